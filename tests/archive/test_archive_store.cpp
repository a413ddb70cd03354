// The archive engine and the logic above it on a real SQLite file: storing a
// download (bytes, chain, fusions once), the migration from an empty file, a
// damaged file set aside, a file that is no archive and a newer schema
// refused, storing from two
// connections at once, a process killed while storing, and the check that
// finds changed, removed and inserted entries.
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/Recorder.h"
#include "core/archive/SqliteArchive.h"
#include "sim/Lines.h"
#include "sim/Records.h"

using namespace tav::archive;

namespace {

// The bytes a welder sends for a table download of `store`.
std::string TableBytes(const tav::sim::RecordStore& store) {
    std::string bytes;
    for (const std::string& line :
         tav::sim::TableAnswer(store, tav::sim::Language::Polish, "2009.05.04 12:00")) {
        bytes += line + "\r\n";
    }
    return bytes;
}

tav::sim::RecordStore Records(std::size_t count, std::uint32_t seed = 1) {
    tav::sim::GeneratorOptions options;
    options.count = count;
    options.sites = 3;
    options.seed = seed;
    return tav::sim::GenerateRecords(options);
}

DownloadFacts TableFacts(const std::string& bytes, int announced) {
    DownloadFacts f;
    f.kind = DownloadKind::Table;
    f.frame = "TZCXXXXXXXX-XXXXXXXXXXXX\r\n";
    f.port = "COM3";
    f.device = "/dev/pts/9";
    f.startedAt = "2026-12-12T10:00:00.000Z";
    f.endedAt = "2026-12-12T10:00:01.000Z";
    f.typeLine = "Zgrzewarka ZT-400 v2.1";
    f.announced = announced;
    f.programVersion = "test";
    f.bytes = bytes;
    CompleteFacts(f);
    return f;
}

// Runs one statement on the archive file behind the program's back.
void Tamper(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    const QString message = error != nullptr ? QString::fromUtf8(error) : QString();
    sqlite3_free(error);
    sqlite3_close(db);
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

}  // namespace

class ArchiveStoreTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { QVERIFY(dir_.isValid()); }

    // A download is stored with its bytes, hashes, chain link and records;
    // the same fusions downloaded again are the same fusions, now with two
    // downloads; a new empty file is migrated to the present schema.
    void storesDownloadsChainedWithFusionsOnce() {
        const QString path = dir_.filePath("store/a.sqlite");  // the folder is made
        SqliteArchive a(path.toStdString());
        QCOMPARE(a.SchemaVersion(), kSchemaVersion);
        QCOMPARE(a.PcId().size(), std::size_t{32});

        const std::string bytes = TableBytes(Records(7));
        const std::int64_t first = StoreDownload(a, TableFacts(bytes, 7));
        const std::int64_t second = StoreDownload(a, TableFacts(bytes, 7));

        const auto d1 = a.ShowDownload(first);
        const auto d2 = a.ShowDownload(second);
        QVERIFY(d1 && d2);
        QCOMPARE(d1->facts.bytes, bytes);
        QCOMPARE(d1->bytesSha256, Sha256Hex(bytes));
        QCOMPARE(d1->seq, 1);
        QCOMPARE(d1->prevChainSha256, kChainStart);
        QCOMPARE(d2->seq, 2);
        QCOMPARE(d2->prevChainSha256, d1->chainSha256);
        QCOMPARE(d1->uid, a.PcId() + ":" + d1->chainSha256);
        QVERIFY(d2->uid != d1->uid);  // the same content twice
        QCOMPARE(d1->fusions.size(), std::size_t{7});
        QCOMPARE(d1->facts.received, 7);
        QCOMPARE(d1->facts.end, DownloadEnd::Complete);
        // The record line and the cells exactly as cut.
        QCOMPARE(d1->fusions[0].line.substr(0, 1), std::string("|"));
        QCOMPARE(d1->fusions[0].cells[0], d1->fusions[0].line.substr(1, 10));

        const std::vector<FusionHit> all = a.SearchFusions({});
        QCOMPARE(all.size(), std::size_t{7});
        for (const FusionHit& hit : all) {
            QCOMPARE(hit.downloads, (std::vector<std::int64_t>{first, second}));
        }
        QVERIFY(CheckArchive(a).Intact());

        const auto list = a.ListDownloads();
        QCOMPARE(list.size(), std::size_t{2});
        QCOMPARE(list[0].id, second);  // newest first
        QVERIFY(a.SetNote(first, "site 12, pipe B"));
        QCOMPARE(a.ShowDownload(first)->note, std::string("site 12, pipe B"));
        QVERIFY(!a.SetNote(999, "x"));
        QVERIFY(CheckArchive(a).Intact());  // a note is not part of the chain
    }

    // How a download ended is completed from its bytes: the count received
    // against the count announced, a text download without a line.
    void completesTheFacts() {
        const std::string bytes = TableBytes(Records(5));
        DownloadFacts f = TableFacts(bytes, 6);
        QCOMPARE(f.received, 5);
        QCOMPARE(f.end, DownloadEnd::CountMismatch);

        DownloadFacts text = TableFacts("", -1);
        text.kind = DownloadKind::Text;
        text.end = DownloadEnd::Complete;
        CompleteFacts(text);
        QCOMPARE(text.end, DownloadEnd::Silent);

        // Whole memory: byte 26 closes a line, also an empty one.
        QCOMPARE(ParseTextBytes(std::string("AB\r\nC\x1a"), DownloadKind::Memory),
                 (std::vector<std::string>{"AB", "C"}));
        QCOMPARE(ParseTextBytes(std::string("AB\r\n\x1a"), DownloadKind::Memory),
                 (std::vector<std::string>{"AB", ""}));
        // All fusions: bytes outside 32..124 shown as blanks.
        QCOMPARE(ParseTextBytes(std::string("a}\x01\xe9\r\n"), DownloadKind::Text),
                 (std::vector<std::string>{"a   "}));
    }

    // A damaged archive is kept under a new name and a new archive started;
    // a file that is no SQLite file at all is not the program's to rename
    // and is refused; a newer schema is refused and left alone.
    void damagedFileSetAsideNewerRefused() {
        const QString foreign = dir_.filePath("foreign.sqlite");
        {
            std::ofstream out(foreign.toStdString(), std::ios::binary);
            out << std::string(5000, 'x');
        }
        try {
            SqliteArchive a(foreign.toStdString());
            QFAIL("a file that is no archive was opened");
        } catch (const ArchiveError& e) {
            QCOMPARE(e.GetKind(), ArchiveError::Kind::Foreign);
        }
        QCOMPARE(QFileInfo(foreign).size(), 5000);
        QVERIFY(QDir(dir_.path()).entryList({"foreign.sqlite?*"}).isEmpty());

        const QString damaged = dir_.filePath("damaged.sqlite");
        {
            std::ofstream out(damaged.toStdString(), std::ios::binary);
            out << std::string("SQLite format 3", 16) << std::string(5000, 'x');
        }
        {
            SqliteArchive a(damaged.toStdString());
            QVERIFY(!a.SetAside().empty());
            QVERIFY(QFile::exists(QString::fromStdString(a.SetAside())));
            QCOMPARE(QFileInfo(QString::fromStdString(a.SetAside())).size(), 5016);
            StoreDownload(a, TableFacts(TableBytes(Records(2)), 2));
        }
        SqliteArchive reopened(damaged.toStdString());
        QVERIFY(reopened.SetAside().empty());
        QCOMPARE(reopened.ListDownloads().size(), std::size_t{1});

        const QString newer = dir_.filePath("newer.sqlite");
        { SqliteArchive a(newer.toStdString()); }
        Tamper(newer, "UPDATE meta SET value = '99' WHERE key = 'schema_version'");
        try {
            SqliteArchive a(newer.toStdString());
            QFAIL("a newer archive was opened");
        } catch (const ArchiveError& e) {
            QVERIFY(!e.Damaged());
        }
        QVERIFY(QDir(dir_.path()).entryList({"newer.sqlite.damaged*"}).isEmpty());
    }

    // An archive of schema version 1 (before the erase entries): a query
    // leaves it as it is; the comparison before a new-records download or
    // an erase brings it up to date, as storing does; its downloads and
    // chain stay as they were, it takes an erase entry, and the check
    // passes over both. With no archive yet the comparison makes none.
    void migratesVersionOneForward() {
        const QString path = dir_.filePath("v1.sqlite");
        std::int64_t stored = 0;
        {
            SqliteArchive a(path.toStdString());
            stored = StoreDownload(a, TableFacts(TableBytes(Records(4)), 4));
        }
        // What version 1 left: no kind index, version "1".
        Tamper(path, "DROP INDEX downloads_kind");
        Tamper(path, "UPDATE meta SET value = '1' WHERE key = 'schema_version'");

        try {
            SqliteArchive read(path.toStdString(), OpenMode::Read);
            QFAIL("a query opened an archive of version 1");
        } catch (const ArchiveError& e) {
            QCOMPARE(e.GetKind(), ArchiveError::Kind::Older);
        }
        QCOMPARE(OpenToCompare(path.toStdString())->SchemaVersion(), 2);
        const QString none = dir_.filePath("none.sqlite");
        QVERIFY(OpenToCompare(none.toStdString()) == nullptr);
        QVERIFY(!QFile::exists(none));

        SqliteArchive a(path.toStdString());
        QCOMPARE(a.SchemaVersion(), 2);
        const auto before = a.ShowDownload(stored);
        QVERIFY(before);
        QCOMPARE(before->fusions.size(), std::size_t{4});

        DownloadFacts erase = TableFacts("OK\r\n", 4);
        erase.kind = DownloadKind::Erase;
        erase.frame = "TZERASEXXXX-XXXXXXXXXXXX\r\n";
        erase.end = DownloadEnd::Complete;
        CompleteFacts(erase);
        QCOMPARE(erase.received, 0);
        QCOMPARE(erase.end, DownloadEnd::Complete);
        const std::int64_t erased = StoreDownload(a, erase);
        const auto list = a.ListDownloads();
        QCOMPARE(list.front().id, erased);
        QCOMPARE(KindName(list.front().kind), std::string_view("erase"));
        QCOMPARE(list.front().announced, 4);
        QCOMPARE(a.ShowDownload(erased)->facts.bytes, std::string("OK\r\n"));
        QVERIFY(a.ShowDownload(erased)->fusions.empty());
        QVERIFY(CheckArchive(a).Intact());
    }

    // The erase guard: the archive holds all the welder's records when the
    // newest complete all-records download of a welder with the same type
    // line brought at least as many; an erase, a period download or another
    // welder's download does not count.
    void holdsAllOnlyAfterACompleteDownload() {
        SqliteArchive a(dir_.filePath("guard.sqlite").toStdString());
        const std::string welder = "Zgrzewarka ZT-400 v2.1";
        QVERIFY(!ArchiveHoldsAll(a, welder, 1));
        StoreDownload(a, TableFacts(TableBytes(Records(5)), 5));
        QVERIFY(ArchiveHoldsAll(a, welder, 5));
        QVERIFY(!ArchiveHoldsAll(a, welder, 6));
        QVERIFY(!ArchiveHoldsAll(a, "Zgrzewarka ZT-200 v1.0", 5));
        DownloadFacts period = TableFacts(TableBytes(Records(9)), 9);
        period.kind = DownloadKind::Period;
        StoreDownload(a, period);
        QVERIFY(!ArchiveHoldsAll(a, welder, 9));
        // An incomplete all-records download is passed over, the complete
        // one before it answers.
        StoreDownload(a, TableFacts(TableBytes(Records(3)), 9));
        QVERIFY(ArchiveHoldsAll(a, welder, 5));
    }

    // Every kind of tampering is named by the check, the derived rows' too; a
    // clean archive passes.
    void checkFindsTampering_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("found");
        QTest::newRow("byte changed")
            << "UPDATE downloads SET bytes = "
               "CAST(replace(CAST(bytes AS TEXT), '2009', '2010') AS BLOB) "
               "WHERE seq = 2"
            << "bytes changed";
        QTest::newRow("fact changed") << "UPDATE downloads SET announced = 99 WHERE seq = 2"
                                      << "content changed";
        QTest::newRow("middle removed")
            << "DELETE FROM download_fusions WHERE download_id = (SELECT id FROM downloads "
               "WHERE seq = 2); DELETE FROM downloads WHERE seq = 2"
            << "entry missing";
        QTest::newRow("last removed")
            << "DELETE FROM download_fusions WHERE download_id = (SELECT id FROM downloads "
               "WHERE seq = 3); DELETE FROM downloads WHERE seq = 3"
            << "entry missing";
        QTest::newRow("record changed")
            << "UPDATE fusions SET c16 = CAST(' -' AS BLOB) WHERE id = 1"
            << "fusion row 1 (place 0) differs from the bytes in c16";
        QTest::newRow("link removed")
            << "DELETE FROM download_fusions WHERE download_id = 1 AND position = 2"
            << "place 2 of the bytes has no fusion row";
        QTest::newRow("link of no download")
            << "INSERT INTO download_fusions (download_id, position, fusion_id) VALUES (99, 0, 1)"
            << "download 99, which the archive does not hold, links fusion row 1 at place 0";
        QTest::newRow("first place moved")
            << "UPDATE fusions SET first_position = 3 WHERE id = 1"
            << "fusion row 1 names place 3 of download 1 as where it came first";
        QTest::newRow("chain rewritten")
            << "UPDATE downloads SET prev_chain_sha256 = '"
               "0000000000000000000000000000000000000000000000000000000000000001' WHERE seq = 3"
            << "chain";
    }
    void checkFindsTampering() {
        QFETCH(QString, sql);
        QFETCH(QString, found);
        const QString path = dir_.filePath(QString(QTest::currentDataTag()) + ".sqlite");
        {
            SqliteArchive a(path.toStdString());
            for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                StoreDownload(a, TableFacts(TableBytes(Records(4, seed)), 4));
            }
            QVERIFY(CheckArchive(a).Intact());
        }
        Tamper(path, sql.toUtf8().constData());
        SqliteArchive a(path.toStdString());
        const CheckReport report = CheckArchive(a);
        QVERIFY(!report.Intact());
        bool named = false;
        for (const CheckProblem& p : report.problems) {
            named = named || QString::fromStdString(p.what).contains(found);
        }
        QVERIFY2(named, qPrintable(QString::fromStdString(report.problems.front().what)));
    }

    // Two connections (the window and the command-line tool) store at the
    // same time: both succeed, one chain, nothing lost.
    void twoWritersAtOnce() {
        const QString path = dir_.filePath("two.sqlite");
        { SqliteArchive created(path.toStdString()); }
        const std::string bytes = TableBytes(Records(30));
        const auto writer = [&](std::uint32_t seed) {
            SqliteArchive a(path.toStdString());
            for (int i = 0; i < 15; ++i) {
                DownloadFacts f = TableFacts(bytes, 30);
                f.startedAt = std::to_string(seed) + "-" + std::to_string(i);
                StoreDownload(a, f);
            }
        };
        std::thread one(writer, 1);
        std::thread two(writer, 2);
        one.join();
        two.join();
        SqliteArchive a(path.toStdString());
        QCOMPARE(a.ListDownloads().size(), std::size_t{30});
        QCOMPARE(a.SearchFusions({}).size(), std::size_t{30});
        const CheckReport report = CheckArchive(a);
        QVERIFY(report.Intact());
        QCOMPARE(report.entries, std::size_t{30});
    }

    // A program killed while storing loses nothing committed before and
    // leaves an archive that opens and checks intact.
    void killedWhileStoring() {
        const QString path = dir_.filePath("killed.sqlite");
        { SqliteArchive created(path.toStdString()); }
        int pipeFds[2];
        QCOMPARE(pipe(pipeFds), 0);
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            close(pipeFds[0]);
            SqliteArchive a(path.toStdString());
            const std::string bytes = TableBytes(Records(400));
            for (std::uint32_t n = 1;; ++n) {
                DownloadFacts f = TableFacts(bytes, 400);
                f.startedAt = std::to_string(n);
                StoreDownload(a, f);
                if (write(pipeFds[1], &n, sizeof n) != sizeof n) {
                    _exit(1);
                }
            }
        }
        close(pipeFds[1]);
        std::uint32_t committed = 0;
        while (committed < 4) {
            QCOMPARE(read(pipeFds[0], &committed, sizeof committed),
                     static_cast<ssize_t>(sizeof committed));
        }
        // In the middle of the next store, most likely.
        usleep(3000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        close(pipeFds[0]);
        QVERIFY(WIFSIGNALED(status));

        SqliteArchive a(path.toStdString());
        QVERIFY(a.SetAside().empty());
        QVERIFY(a.ListDownloads().size() >= committed);
        QVERIFY(CheckArchive(a).Intact());
        StoreDownload(a, TableFacts(TableBytes(Records(3)), 3));
        QVERIFY(CheckArchive(a).Intact());
    }

    // Statistics per group: accepted, not accepted, codes, short fusion time.
    void statistics() {
        const std::string text =
            "site A\n"
            "2009.03.15;07:42;1;12;A;ZKP;M 90;39.5;39.4;120;118;10;10;21;1.25;+\n"
            "2009.03.15;08:05;1;13;M;ZKP;T 90;39.5;39.6;95;95;8;8;21;0.84;-\n"
            "site B\n"
            "2009.04.20;09:00;2;14;A;FRI;M 110;39.5;39.5;100;40;9;9;-3;1.10;3\n";
        SqliteArchive a(dir_.filePath("s.sqlite").toStdString());
        StoreDownload(a, TableFacts(TableBytes(tav::sim::ParseRecordText(text)), 3));
        StatsRow total;
        const auto bySite = Statistics(a, {}, StatsBy::Site, &total);
        QCOMPARE(bySite.size(), std::size_t{2});
        QCOMPARE(bySite[0].group, std::string("A"));
        QCOMPARE(bySite[0].fusions, 2);
        QCOMPARE(bySite[0].accepted, 1);
        QCOMPARE(bySite[0].rejected, 1);
        QCOMPARE(bySite[0].shortTime, 1);
        QCOMPARE(bySite[1].code3, 1);
        QCOMPARE(total.fusions, 3);
        QCOMPARE(total.shortTime, 2);
        const auto byMonth = Statistics(a, {}, StatsBy::Month);
        QCOMPARE(byMonth.size(), std::size_t{2});
        QCOMPARE(byMonth[1].group, std::string("2009-04"));
    }

  private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(ArchiveStoreTest)
#include "test_archive_store.moc"
