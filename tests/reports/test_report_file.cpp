// Report file names and the safe writer on real files: new and replaced
// files, permissions, links, devices, a read-only file system and a full one.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "ReportFixture.h"
#include "core/FilePermissions.h"
#include "core/reports/ReportFile.h"

using tav::reports::ReportKind;
using tav::reports::SaveFileSafely;
using tav::test::ScratchFileSystem;

// Registering ReportKind as a metatype lets fileNames_data declare a column of that type and lets
// fileNames fetch it with QFETCH.
Q_DECLARE_METATYPE(ReportKind)

namespace {

std::string Read(const std::string& path) {
    return tav::test::ReadBytes(QString::fromStdString(path));
}

// Existing reports are laid down by the writer under test itself. Callers wrap this in QVERIFY, so
// a failed setup ends the test before any later check.
bool WriteOld(const std::string& path, const std::string& bytes) {
    return SaveFileSafely(path, bytes) == tav::reports::kSaveWritten;
}

// Hidden and system entries are listed too, and only "." and ".." are left out. A temporary file
// left beside the report would therefore make the exact list comparisons below fail.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// The CRLF line end matches the report bytes written elsewhere in these tests.
const std::string kOld = "old report\r\n";

}  // namespace

class TestReportFile : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fileNames_data();
    void fileNames();
    void writesNewFile();
    void replacesFileKeepingItsPermissions();
    void writesThroughSymbolicLink();
    void targetsThatAreNoRegularFile_data();
    void targetsThatAreNoRegularFile();
    void readOnlyFileSystem();
    void folderWithoutWritePermission();
    void fullDisk();
};

void TestReportFile::initTestCase() {
    // Mounts made by this test stay private to it where the system allows,
    // so nothing is left behind even if it dies half way.
    if (::unshare(CLONE_NEWNS) == 0) {
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
}

// Each row gives an input name, the kind expected from it, the final file name and whether the
// overwrite question is skipped. "report.HTM" counts as text and gets ".txt" appended. "a.xhtml"
// counts as HTML yet still gets ".htm" appended. A ".htm" that only sits in a folder name does not
// make the file HTML.
void TestReportFile::fileNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<ReportKind>("kind");
    QTest::addColumn<QString>("finalName");
    QTest::addColumn<bool>("skipsQuestion");
    QTest::newRow("html") << "report.html" << ReportKind::Html << "report.html" << false;
    QTest::newRow("htm") << "/home/k/report.htm" << ReportKind::Html << "/home/k/report.htm"
                         << false;
    QTest::newRow("HTM is text") << "report.HTM" << ReportKind::Text << "report.HTM.txt" << false;
    QTest::newRow("no extension") << "report" << ReportKind::Text << "report.txt" << false;
    QTest::newRow("xhtml") << "a.xhtml" << ReportKind::Html << "a.xhtml.htm" << false;
    QTest::newRow("htm before txt")
        << "notes.htm.txt" << ReportKind::Text << "notes.htm.txt" << false;
    QTest::newRow("dot in a folder only")
        << "/tmp/raporty.htm/marzec" << ReportKind::Text << "/tmp/raporty.htm/marzec.txt" << false;
    QTest::newRow("txt anywhere in the name")
        << "/tmp/x.txt/marzec" << ReportKind::Text << "/tmp/x.txt/marzec" << false;
    // Only the "~tmp.html" rows skip the question. The "~tmp.htm" row expects it to be asked.
    QTest::newRow("print copy") << "~tmp.html" << ReportKind::Html << "~tmp.html" << true;
    QTest::newRow("print copy with folder")
        << "/work/~tmp.html" << ReportKind::Html << "/work/~tmp.html" << true;
    QTest::newRow("preview copy asks") << "~tmp.htm" << ReportKind::Html << "~tmp.htm" << false;
}

void TestReportFile::fileNames() {
    QFETCH(QString, name);
    QFETCH(ReportKind, kind);
    QFETCH(QString, finalName);
    QFETCH(bool, skipsQuestion);
    // The name goes to the report functions as UTF-8 bytes in a std::string.
    const std::string bytes = name.toStdString();
    QCOMPARE(tav::reports::ReportKindOf(bytes), kind);
    QCOMPARE(tav::reports::FinalReportFileName(bytes, kind), finalName.toStdString());
    QCOMPARE(tav::reports::SkipsOverwriteQuestion(bytes), skipsQuestion);
}

void TestReportFile::writesNewFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("raport.htm").toStdString();
    // Under umask 027 a new file created with the usual 0666 gets 0666 & ~027 = 0640, which is the
    // mode checked below. The mask is put back before any QCOMPARE, because a failing compare
    // returns at once and would leave it set.
    const mode_t oldMask = ::umask(027);
    const std::uint8_t result = SaveFileSafely(path, "<html>\r\n");
    ::umask(oldMask);
    QCOMPARE(result, tav::reports::kSaveWritten);
    QCOMPARE(Read(path), std::string("<html>\r\n"));
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t{0640});
    // A single entry means no temporary file was left beside the new report.
    QCOMPARE(Entries(dir.path()), QStringList{"raport.htm"});

    // A name without a folder is written in the current directory.
    const QString previous = QDir::currentPath();
    // The working directory is restored before the compares for the same reason as the umask: a
    // failed compare leaves the function early.
    QVERIFY(QDir::setCurrent(dir.path()));
    const std::uint8_t here = SaveFileSafely("tutaj.txt", "x");
    QDir::setCurrent(previous);
    QCOMPARE(here, tav::reports::kSaveWritten);
    QCOMPARE(Read(dir.filePath("tutaj.txt").toStdString()), std::string("x"));
}

void TestReportFile::replacesFileKeepingItsPermissions() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("raport.txt").toStdString();
    // The old content is 5000 bytes and the new one is 3, so a replace that kept any old bytes
    // would show them in Read.
    QVERIFY(WriteOld(path, std::string(5000, 'o')));
    // 0604 differs from what a fresh file would get under the usual masks, so finding it
    // afterwards shows the old mode was carried over.
    QCOMPARE(::chmod(path.c_str(), 0604), 0);

    QCOMPARE(SaveFileSafely(path, "new"), tav::reports::kSaveWritten);
    QCOMPARE(Read(path), std::string("new"));
    struct stat st {};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t{0604});
    QCOMPARE(Entries(dir.path()), QStringList{"raport.txt"});
}

void TestReportFile::writesThroughSymbolicLink() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("reports"));
    const std::string file = dir.filePath("reports/real.htm").toStdString();
    const std::string link = dir.filePath("link.htm").toStdString();
    QVERIFY(WriteOld(file, kOld));
    // The relative target is resolved against the link's own folder, which here is dir.
    QCOMPARE(::symlink("reports/real.htm", link.c_str()), 0);

    QCOMPARE(SaveFileSafely(link, "new"), tav::reports::kSaveWritten);
    struct stat st {};
    // lstat looks at the link itself, so this checks the link was written through and not replaced
    // by a regular file.
    QCOMPARE(::lstat(link.c_str(), &st), 0);
    QVERIFY(S_ISLNK(st.st_mode));
    QCOMPARE(Read(file), std::string("new"));
    // No temporary file is left beside the real target either.
    QCOMPARE(Entries(dir.filePath("reports")), QStringList{"real.htm"});

    // A link to a file that does not exist is no way to create that file
    // (a link planted in a shared folder could name any file of the user):
    // refused as a failed write, nothing made, the link left as it was.
    for (const QString& target :
         {dir.filePath("reports/later.htm"), QString("reports/later.htm")}) {
        // The link from the previous pass is removed first, since symlink fails on an existing
        // name. Both an absolute and a relative dangling target are tried.
        const std::string dangling = dir.filePath("later.htm").toStdString();
        ::unlink(dangling.c_str());
        QCOMPARE(::symlink(target.toLocal8Bit().constData(), dangling.c_str()), 0);
        int error = 0;
        // The optional third argument receives the errno of the failed step.
        QCOMPARE(SaveFileSafely(dangling, "later", &error), tav::reports::kSaveWriteError);
        QCOMPARE(error, ENOENT);
        QVERIFY(!QFileInfo::exists(dir.filePath("reports/later.htm")));
        QCOMPARE(::lstat(dangling.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        QCOMPARE(Entries(dir.filePath("reports")), QStringList{"real.htm"});
    }
}

// Result codes are stored as int so the column type is simple. Each expected error is the errno
// the writer reports for that target.
void TestReportFile::targetsThatAreNoRegularFile_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("error");
    QTest::newRow("directory") << "dir" << int{tav::reports::kSaveOpenError} << EISDIR;
    // A non-blocking write-only open of a FIFO that has no reader fails with ENXIO.
    QTest::newRow("pipe without reader") << "fifo" << int{tav::reports::kSaveOpenError} << ENXIO;
    // /dev/full accepts the open but fails every write with ENOSPC, so this row is a write error
    // and not an open error.
    QTest::newRow("full device") << "/dev/full" << int{tav::reports::kSaveWriteError} << ENOSPC;
    QTest::newRow("null device") << "/dev/null" << int{tav::reports::kSaveWritten} << 0;
    QTest::newRow("missing folder")
        << "no/such/file.htm" << int{tav::reports::kSaveOpenError} << ENOENT;
}

// Devices and pipes are written into, never replaced by a file; a directory
// or a missing folder is an open error.
void TestReportFile::targetsThatAreNoRegularFile() {
    QFETCH(QString, target);
    QFETCH(int, result);
    QFETCH(int, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("dir"));
    QCOMPARE(::mkfifo(dir.filePath("fifo").toLocal8Bit().constData(), 0600), 0);
    // Absolute targets such as the devices are used as they are. All other targets are placed
    // inside the temporary folder.
    const std::string path =
        target.startsWith('/') ? target.toStdString() : dir.filePath(target).toStdString();
    struct stat before {};
    // Whether the target existed is recorded so that a missing target can be checked to stay
    // missing afterwards.
    const bool existed = ::stat(path.c_str(), &before) == 0;

    int got = 0;
    QCOMPARE(int{SaveFileSafely(path, std::string(4096, 'x'), &got)}, result);
    // The errno is only checked on failure. The 0 in the null device row is never compared.
    if (result != tav::reports::kSaveWritten) {
        QCOMPARE(got, error);
    }
    struct stat after {};
    QCOMPARE(::stat(path.c_str(), &after) == 0, existed);
    if (existed) {
        // An unchanged file type and device number show the device or pipe was written into, not
        // swapped for a regular file.
        QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        QCOMPARE(after.st_rdev, before.st_rdev);
    }
    // Even the missing-folder row must leave only the two prepared entries behind.
    QCOMPARE(Entries(dir.path()), (QStringList{"dir", "fifo"}));
}

// A read-only file system: nothing is created or changed, the old report
// stays as it was.
void TestReportFile::readOnlyFileSystem() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScratchFileSystem scratch(dir.path());
    const std::string old = dir.filePath("raport.htm").toStdString();
    // The options are tmpfs ones (a 64 KiB size and a mode). Where mounting is not allowed, the
    // test is skipped.
    if (!scratch.Mount("size=64k,mode=0755")) {
        QSKIP("cannot mount a tmpfs here");
    }
    // The old report is written while the file system is still writable. Only after that is it
    // made read-only.
    QVERIFY(WriteOld(old, kOld));
    QVERIFY(scratch.MakeReadOnly());

    int error = 0;
    QCOMPARE(SaveFileSafely(old, "new", &error), tav::reports::kSaveOpenError);
    // On a mismatch the message shows strerror of the error that actually came back.
    QVERIFY2(error == EROFS, std::strerror(error));
    QCOMPARE(SaveFileSafely(dir.filePath("nowy.htm").toStdString(), "new"),
             tav::reports::kSaveOpenError);
    QCOMPARE(Read(old), kOld);
    QCOMPARE(Entries(dir.path()), QStringList{"raport.htm"});
}

// A folder the user may not write into, holding a report the user may
// write: no temporary file can be made beside it, so the report is
// overwritten where it is (same file, same mode, also through a link). A new
// file and a read-only report there are refused, and nothing is left over.
void TestReportFile::folderWithoutWritePermission() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("locked"));
    const QString locked = dir.filePath("locked");
    const std::string report = (locked + "/raport.htm").toStdString();
    const std::string readOnly = (locked + "/stary.htm").toStdString();
    const std::string link = dir.filePath("skrot.htm").toStdString();
    QVERIFY(WriteOld(report, kOld));
    QVERIFY(WriteOld(readOnly, kOld));
    QCOMPARE(::chmod(report.c_str(), 0640), 0);
    QCOMPARE(::chmod(readOnly.c_str(), 0444), 0);
    QCOMPARE(::symlink("locked/raport.htm", link.c_str()), 0);
    struct stat before {};
    QCOMPARE(::stat(report.c_str(), &before), 0);
    // The folder loses its write permission only after all setup inside it is done, since the
    // setup needs to create files and links there.
    QCOMPARE(::chmod(locked.toLocal8Bit().constData(), 0555), 0);

    std::uint8_t written = 0;
    std::uint8_t throughLink = 0;
    std::uint8_t newFile = 0;
    std::uint8_t notWritable = 0;
    int newError = 0;
    bool active = false;
    {
        // The checks run inside this scope. Active() is false when the permission override cannot
        // be given up, and then the results mean nothing.
        const tav::test::FilePermissionsApply permissions;
        active = permissions.Active();
        written = SaveFileSafely(report, "new report\r\n");
        throughLink = SaveFileSafely(link, "via link\r\n");
        newFile = SaveFileSafely((locked + "/nowy.htm").toStdString(), "x", &newError);
        notWritable = SaveFileSafely(readOnly, "x");
    }
    ::chmod(locked.toLocal8Bit().constData(), 0755);
    // The skip comes after the folder is made writable again, so the temporary directory can still
    // be removed.
    if (!active) {
        QSKIP("root without the means to give up its permission override");
    }

    QCOMPARE(written, tav::reports::kSaveWritten);
    QCOMPARE(throughLink, tav::reports::kSaveWritten);
    // The write through the link came last, so the report holds its text.
    QCOMPARE(Read(report), std::string("via link\r\n"));
    struct stat after {};
    QCOMPARE(::lstat(link.c_str(), &after), 0);
    QVERIFY(S_ISLNK(after.st_mode));
    QCOMPARE(::stat(report.c_str(), &after), 0);
    // The same inode proves the report was overwritten in place rather than replaced by a new
    // file.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode & 07777, mode_t{0640});

    QCOMPARE(newFile, tav::reports::kSaveOpenError);
    QCOMPARE(newError, EACCES);
    QCOMPARE(notWritable, tav::reports::kSaveOpenError);
    QCOMPARE(Read(readOnly), kOld);
    // Refused writes left no temporary or new file in the locked folder.
    QCOMPARE(Entries(locked), (QStringList{"raport.htm", "stary.htm"}));
}

// The disk fills up while the report is written: a write error, the old
// report intact, no half-written file left, the space given back.
void TestReportFile::fullDisk() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    ScratchFileSystem scratch(dir.path());
    if (!scratch.Mount("size=64k")) {
        QSKIP("cannot mount a tmpfs here");
    }
    const std::string path = dir.filePath("raport.htm").toStdString();
    // The 20000-byte old report fits in 64 KiB (65536 bytes), but 100000 new bytes cannot be
    // written beside it.
    const std::string old(20000, 'o');
    QVERIFY(WriteOld(path, old));

    int error = 0;
    QCOMPARE(SaveFileSafely(path, std::string(100000, 'n'), &error), tav::reports::kSaveWriteError);
    QCOMPARE(error, ENOSPC);
    QVERIFY(Read(path) == old);
    // Only the old report remains, so the partly written file was removed.
    QCOMPARE(Entries(dir.path()), QStringList{"raport.htm"});

    // 20000 old bytes plus 30000 new ones come to 50000 and fit. If the failed attempt had kept
    // its roughly 45000 bytes, there would not be room for this write.
    QCOMPARE(SaveFileSafely(path, std::string(30000, 'n')), tav::reports::kSaveWritten);
    QCOMPARE(Read(path), std::string(30000, 'n'));
}

// GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestReportFile)
#include "test_report_file.moc"
