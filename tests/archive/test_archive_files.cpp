// The archive's file on the disk. Queries (tavelin-cli archive list, show,
// export, fusions, stats, check and verify) open it read-only: they never
// create, migrate or rename a file, leave a file that is no archive as it
// was (bytes and time), say so when there is no archive, and read a
// read-only copy. Storing creates the file and its WAL and SHM files for the
// user alone whatever the umask, sets aside only a damaged archive, and
// keeps a download pending while another program holds the write lock,
// storing it once the lock has gone and telling the user once.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "../cli/CliRun.h"
#include "core/SimHarness.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/Recorder.h"
#include "core/archive/SqliteArchive.h"
#include "sim/Lines.h"
#include "sim/Records.h"

using namespace tav::archive;
using tav::test::CliResult;
using tav::test::ReadAll;
using tav::test::RunCliProgram;
using tav::test::SimHarness;

namespace {

tav::sim::RecordStore Records(std::size_t count) {
    return tav::sim::GenerateRecords({.count = count, .sites = 2});
}

// A table download of `count` records, as the recorder is handed it.
DownloadFacts TableFacts(std::size_t count, const std::string& startedAt) {
    DownloadFacts f;
    f.kind = DownloadKind::Table;
    f.frame = "TZCXXXXXXXX-XXXXXXXXXXXX\r\n";
    f.port = "COM3";
    f.startedAt = startedAt;
    f.endedAt = startedAt;
    f.typeLine = "Zgrzewarka ZT-400 v2.1";
    f.announced = static_cast<std::int32_t>(count);
    for (const std::string& line :
         tav::sim::TableAnswer(Records(count), tav::sim::Language::Polish, "2009.05.04 12:00")) {
        f.bytes += line + "\r\n";
    }
    return f;
}

// What a file is: its bytes and its modification time, to the nanosecond.
struct FileState {
    QByteArray bytes;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const FileState&) const = default;
};
FileState StateOf(const QString& path) {
    struct stat st {};
    if (::stat(path.toLocal8Bit().constData(), &st) != 0) {
        return {};
    }
    return {ReadAll(path), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? (st.st_mode & 07777U) : 0U;
}

// Another program holding the archive's write lock while it lives.
class WriteLock {
  public:
    explicit WriteLock(const QString& path) {
        sqlite3_open(path.toUtf8().constData(), &db_);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~WriteLock() { Release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    bool Locked() const { return locked_; }
    void Release() {
        if (db_ != nullptr) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

  private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

// Runs tavelin-cli without the capabilities that let root pass over file
// permissions, so a read-only file and folder stop it as they stop a user.
CliResult RunAsUser(const QStringList& args, const QString& dir) {
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start("setpriv", QStringList{"--inh-caps=-dac_override,-dac_read_search",
                                         "--bounding-set=-dac_override,-dac_read_search", "--",
                                         tav::test::CliProgram()} +
                                 args);
    CliResult result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

}  // namespace

class ArchiveFilesTest : public QObject {
    Q_OBJECT

  private:
    QString Path(const QString& name) const { return dir_->filePath(name); }
    CliResult Run(const QStringList& args) { return RunCliProgram(args, dir_->path()); }

    // An archive of one table download from the simulated welder, and the
    // download's HTML report.
    void MakeArchive(const QString& archive, const QString& report) {
        SimHarness::Options options;
        options.records = Records(3);
        SimHarness sim(options);
        const CliResult r = Run({"download", "--archive", archive, "-o", report});
        QVERIFY2(r.status == 0, r.err);
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    void cleanupTestCase() { qputenv("TAVELIN_ARCHIVE", "off"); }

    void queriesLeaveOtherFilesAlone_data();
    void queriesLeaveOtherFilesAlone();
    void queryWithoutAnArchiveCreatesNone();
    void readOnlyCopyIsListedAndVerified();
    void storingSetsAsideOnlyADamagedArchive();
    void storedFilesAreTheUsersAlone();
    void lockedArchiveKeepsTheDownloadPending();
    void lockedArchiveFromTheCommandLine();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

void ArchiveFilesTest::queriesLeaveOtherFilesAlone_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");  // the start of what the message says
    QTest::newRow("a fusion report") << "report"
                                     << "is not a Tavelin archive";
    QTest::newRow("another program's database") << "database"
                                                << "is not a Tavelin archive";
    QTest::newRow("a damaged archive") << "damaged"
                                       << "is damaged";
}

// A file that is no archive, or a damaged one, named as the archive of a
// query: refused with a message, left exactly as it was, nothing created
// beside it; `check` gives 9 for it, the other queries 1.
void ArchiveFilesTest::queriesLeaveOtherFilesAlone() {
    QFETCH(QString, kind);
    QFETCH(QString, said);
    const QString report = Path("report.htm");
    MakeArchive(Path("good.sqlite"), report);
    const QString file = Path("file.sqlite");
    if (kind == "report") {
        QVERIFY(QFile::copy(report, file));
    } else if (kind == "database") {
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db,
                              "CREATE TABLE orders (id INTEGER PRIMARY KEY, item TEXT);"
                              "INSERT INTO orders (item) VALUES ('pipe');",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    } else {
        // Every page after the first overwritten: SQLite finds it corrupt.
        QVERIFY(QFile::copy(Path("good.sqlite"), file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.size() > 8192);
        f.seek(4096);
        f.write(QByteArray(static_cast<int>(f.size()) - 4096, '\x5a'));
        f.close();
    }
    const FileState before = StateOf(file);
    const QStringList filesBefore = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);

    const QList<QStringList> queries = {
        {"archive", "list"},
        {"archive", "show", "1"},
        {"archive", "export", "1", "-o", Path("export.htm")},
        {"archive", "fusions"},
        {"archive", "stats"},
        {"verify", report},
        {"archive", "check"},
    };
    for (const QStringList& query : queries) {
        const CliResult r = Run(query + QStringList{"--archive", file});
        const int expected = query.contains("check") ? 9 : 1;
        QVERIFY2(r.status == expected,
                 qPrintable(query.join(' ') + ": " + QString::number(r.status) + " " + r.err));
        QVERIFY2(r.err.contains(said.toUtf8()), qPrintable(query.join(' ') + ": " + r.err));
        QVERIFY2(!r.out.contains("intact"), r.out);
        QVERIFY2(StateOf(file) == before, qPrintable(query.join(' ')));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
}

// A query of an archive that does not exist says so and exits 10; neither
// the file nor its folder is made.
void ArchiveFilesTest::queryWithoutAnArchiveCreatesNone() {
    const QString missing = Path("none/archive.sqlite");
    for (const QStringList& query : QList<QStringList>{
             {"archive", "list"}, {"archive", "check"}, {"archive", "fusions", "--json"}}) {
        const CliResult r = Run(query + QStringList{"--archive", missing});
        QVERIFY2(r.status == 10, qPrintable(query.join(' ') + ": " + r.err));
        QVERIFY2(r.err.contains("There is no archive at " + missing.toUtf8()), r.err);
        QVERIFY(r.out.isEmpty());
    }
    QVERIFY(!QFileInfo::exists(Path("none")));
}

// A copy of an archive on read-only media (a read-only file in a read-only
// folder, in WAL mode as the program leaves it) is listed and verified.
void ArchiveFilesTest::readOnlyCopyIsListedAndVerified() {
    const QString report = Path("report.htm");
    MakeArchive(Path("archive.sqlite"), report);
    QVERIFY(QDir(dir_->path()).mkdir("copy"));
    const QString copy = Path("copy/archive.sqlite");
    QVERIFY(QFile::copy(Path("archive.sqlite"), copy));
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QVERIFY(QFile::setPermissions(Path("copy"), QFile::ReadOwner | QFile::ExeOwner |
                                                    QFile::ReadGroup | QFile::ExeGroup |
                                                    QFile::ReadOther | QFile::ExeOther));
    const FileState before = StateOf(copy);

    CliResult r = RunAsUser({"archive", "list", "--archive", copy}, dir_->path());
    QVERIFY2(r.status == 0, r.err);
    QCOMPARE(r.out.count('\n'), 1);
    r = RunAsUser({"verify", report, "--archive", copy}, dir_->path());
    QVERIFY2(r.status == 0, r.err);
    QVERIFY2(r.out.contains("The report matches the archive: 3 rows."), r.out);
    r = RunAsUser({"archive", "check", "--archive", copy}, dir_->path());
    QVERIFY2(r.status == 0, r.err);
    QCOMPARE(QDir(Path("copy")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"archive.sqlite"});
    QVERIFY(StateOf(copy) == before);
    QFile::setPermissions(Path("copy"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Storing a download into a file that is no archive refuses it and leaves
// the file alone; a damaged archive is set aside and a new one started.
void ArchiveFilesTest::storingSetsAsideOnlyADamagedArchive() {
    const QString report = Path("report.htm");
    {
        std::ofstream out(report.toStdString(), std::ios::binary);
        out << "<html><body>not an archive</body></html>\r\n";
    }
    const FileState before = StateOf(report);
    std::string told;
    {
        ArchiveRecorder recorder(report.toStdString(), "test");
        recorder.SetFailureNotice([&told](const std::string& why) { told += why; });
        DownloadFacts f = TableFacts(2, "2026-01-01T00:00:00.000Z");
        recorder.DownloadEnded(f);
        QVERIFY(!recorder.LastStored());
    }
    QVERIFY2(told.find("is not a Tavelin archive") != std::string::npos, told.c_str());
    QVERIFY(StateOf(report) == before);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.htm"});

    // A damaged archive: set aside, a new archive holds the download.
    const QString damaged = Path("damaged.sqlite");
    {
        SqliteArchive a(damaged.toStdString());
        StoreDownload(a, TableFacts(2, "2026-01-01T00:00:00.000Z"));
    }
    {
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(4096);
        f.write(QByteArray(static_cast<int>(f.size()) - 4096, '\x5a'));
    }
    {
        SqliteArchive a(damaged.toStdString());
        QVERIFY(!a.SetAside().empty());
        StoreDownload(a, TableFacts(3, "2026-01-02T00:00:00.000Z"));
        QCOMPARE(a.ListDownloads().size(), std::size_t{1});
    }
    QCOMPARE(QDir(dir_->path()).entryList({"damaged.sqlite.damaged-*"}).size(), 1);
}

// A new archive, in a folder anyone may read, is the user's alone, and so
// are its WAL and SHM files, whatever the umask says.
void ArchiveFilesTest::storedFilesAreTheUsersAlone() {
    const QString folder = Path("shared");
    QVERIFY(QDir().mkdir(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::ExeOther);
    const mode_t old = ::umask(022);
    {
        SqliteArchive a((folder + "/archive.sqlite").toStdString());
        StoreDownload(a, TableFacts(2, "2026-01-01T00:00:00.000Z"));
        QCOMPARE(ModeOf(folder + "/archive.sqlite"), 0600U);
        QVERIFY(QFileInfo::exists(folder + "/archive.sqlite-wal"));
        QCOMPARE(ModeOf(folder + "/archive.sqlite-wal"), 0600U);
        QCOMPARE(ModeOf(folder + "/archive.sqlite-shm"), 0600U);
    }
    ::umask(0);
    {
        SqliteArchive a((folder + "/open.sqlite").toStdString());
        QCOMPARE(ModeOf(folder + "/open.sqlite"), 0600U);
    }
    ::umask(old);
    // A new folder for it is the user's alone too.
    { SqliteArchive a(Path("new/deep/archive.sqlite").toStdString()); }
    QCOMPARE(ModeOf(Path("new/deep")), 0700U);
}

// Another program holds the write lock: the download is kept in memory and
// stored, in its order, at the next download after the lock has gone; the
// user hears of it once, and again only for a new failure.
void ArchiveFilesTest::lockedArchiveKeepsTheDownloadPending() {
    const QString path = Path("archive.sqlite");
    { SqliteArchive created(path.toStdString()); }
    ArchiveRecorder recorder(path.toStdString(), "test");
    QStringList told;
    recorder.SetFailureNotice(
        [&told](const std::string& why) { told << QString::fromStdString(why); });

    auto lock = std::make_unique<WriteLock>(path);
    QVERIFY(lock->Locked());
    DownloadFacts first = TableFacts(2, "2026-01-01T00:00:01.000Z");
    recorder.DownloadEnded(first);
    DownloadFacts second = TableFacts(3, "2026-01-01T00:00:02.000Z");
    recorder.DownloadEnded(second);
    QCOMPARE(told.size(), 1);
    lock.reset();

    DownloadFacts third = TableFacts(4, "2026-01-01T00:00:03.000Z");
    recorder.DownloadEnded(third);
    QVERIFY(recorder.LastStored());
    {
        SqliteArchive a(path.toStdString());
        const std::vector<DownloadSummary> list = a.ListDownloads();
        QCOMPARE(list.size(), std::size_t{3});
        QCOMPARE(list[2].received, 2);
        QCOMPARE(list[1].received, 3);
        QCOMPARE(list[0].received, 4);
        QVERIFY(CheckArchive(a).Intact());
    }

    // A new failure is told again.
    lock = std::make_unique<WriteLock>(path);
    DownloadFacts fourth = TableFacts(5, "2026-01-01T00:00:04.000Z");
    recorder.DownloadEnded(fourth);
    QCOMPARE(told.size(), 2);
}

// tavelin-cli while another program holds the archive's lock: the report is
// written, the download kept, and the next command stores it.
void ArchiveFilesTest::lockedArchiveFromTheCommandLine() {
    SimHarness::Options options;
    options.records = Records(3);
    SimHarness sim(options);
    const QString path = Path("archive.sqlite");
    { SqliteArchive created(path.toStdString()); }
    {
        WriteLock lock(path);
        QVERIFY(lock.Locked());
        const CliResult r = Run({"download", "--archive", path, "-o", Path("first.htm")});
        QVERIFY2(r.status == 0, r.err);
        QVERIFY2(r.err.contains("The archive is in use by another program"), r.err);
        QVERIFY(QFileInfo::exists(Path("first.htm")));
    }
    CliResult r = Run({"download", "--archive", path, "-o", Path("second.htm")});
    QVERIFY2(r.status == 0, r.err);
    QVERIFY2(!r.err.contains("in use") && !r.err.contains("not stored"), r.err);
    r = Run({"archive", "list", "--archive", path});
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out.count('\n'), 2);
    r = Run({"archive", "check", "--archive", path});
    QVERIFY2(r.status == 0, r.out + r.err);
}

QTEST_GUILESS_MAIN(ArchiveFilesTest)
#include "test_archive_files.moc"
