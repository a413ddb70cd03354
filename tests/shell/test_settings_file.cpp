// config.cfg as bytes: reading whole or not at all, writing through a
// temporary file, and the language and company fields.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "core/settings/Settings.h"

using tav::SettingsRecordBytes;

namespace {

// Joins `name` to the temporary folder and returns it as a std::string, the form the tav settings
// functions take. The name goes through fromLatin1, so only plain ASCII names come out unchanged.
std::string Path(const QTemporaryDir& dir, const char* name) {
    return QDir(dir.path()).filePath(QString::fromLatin1(name)).toStdString();
}

// Replaces the whole content of `path` with `bytes`. A failed QVERIFY or QCOMPARE here only
// returns from this helper, so the failure is recorded but the calling test goes on.
void WriteBytes(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray ReadBytes(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets every byte of the record to `value`, so any byte a call leaves alone can still be told
// apart afterwards.
SettingsRecordBytes Filled(std::uint8_t value) {
    SettingsRecordBytes record{};
    record.fill(value);
    return record;
}

}  // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT

  private slots:
    // The sizes sit around the record's 123 bytes: no file, an empty one, one byte short and one
    // byte over. A missing file is expected to give 1, and a file of the wrong size 2.
    void readRefusesUnusableFiles_data() {
        QTest::addColumn<int>("size");  // -1: no file at all
        QTest::addColumn<int>("expected");
        QTest::newRow("missing") << -1 << 1;
        QTest::newRow("empty") << 0 << 2;
        QTest::newRow("122 bytes") << 122 << 2;
        QTest::newRow("124 bytes") << 124 << 2;
    }
    void readRefusesUnusableFiles() {
        QFETCH(int, size);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const std::string path = Path(dir, "config.cfg");
        if (size >= 0) {
            WriteBytes(path, QByteArray(size, '\x01'));
        }
        // Filling the record with 0xAB first lets the check after the call show that a refused
        // read writes none of its bytes.
        SettingsRecordBytes record = Filled(0xAB);
        QCOMPARE(tav::ReadSettingsFile(path, record), expected);
        QVERIFY(record == Filled(0xAB));  // untouched
    }

    void readTakesAll123Bytes() {
        QTemporaryDir dir;
        const std::string path = Path(dir, "config.cfg");
        // Byte i holds i*7+3, wrapping at 256. Because 7 is odd, no two of the 123 values are
        // equal: byte 0 is 3, byte 1 is 10, and byte 40 is 283, stored as 27. A byte read from the
        // wrong offset therefore fails the comparison.
        QByteArray bytes(123, '\0');
        for (int i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<char>(i * 7 + 3);
        }
        WriteBytes(path, bytes);
        SettingsRecordBytes record{};
        QCOMPARE(tav::ReadSettingsFile(path, record), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.data()), 123), bytes);
    }

    void writeReplacesTheFileWhole() {
        QTemporaryDir dir;
        const std::string path = Path(dir, "config.cfg");
        // After the write the file must be exactly 123 bytes, so the old 500 bytes have to be
        // dropped, not just overwritten at the front.
        WriteBytes(path, QByteArray(500, 'x'));  // an old, longer file
        SettingsRecordBytes record = Filled(0x5A);
        QCOMPARE(tav::WriteSettingsFile(path, record), 0);
        QCOMPARE(ReadBytes(path), QByteArray(123, '\x5A'));
        // Nothing is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.cfg"});
    }

    // Both failures must return 1. The second also checks that the directory in the way is still
    // there and that no stray file is left in the folder.
    void writeFailuresAreReported() {
        QTemporaryDir dir;
        // No directory to create the file in.
        QCOMPARE(tav::WriteSettingsFile(Path(dir, "missing/config.cfg"), Filled(0)), 1);
        // The name is taken by a directory: the file cannot be created.
        const std::string blocked = Path(dir, "config.cfg");
        QVERIFY(QDir(dir.path()).mkdir("config.cfg"));
        QCOMPARE(tav::WriteSettingsFile(blocked, Filled(0)), 1);
        QVERIFY(QFileInfo(QString::fromStdString(blocked)).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    }

    // config.cfg goes through the reports' safe writer: a link to it is
    // followed and kept, the file keeps its mode, a full disk is a write
    // error.
    void writeFollowsLinksAndKeepsTheMode() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("shared"));
        const std::string real = Path(dir, "shared/config.cfg");
        WriteBytes(real, QByteArray(123, '\x01'));
        // Setting 0660 on the target lets the check after the write show that the mode was kept
        // and not reset.
        QCOMPARE(::chmod(real.c_str(), 0660), 0);
        const std::string link = Path(dir, "config.cfg");
        // The link is relative, so it is resolved from the folder that holds it and points at
        // shared/config.cfg.
        QVERIFY(QFile::link(QStringLiteral("shared/config.cfg"), QString::fromStdString(link)));

        QCOMPARE(tav::WriteSettingsFile(link, Filled(0x22)), 0);
        // The link is still a link after the write: the new bytes reached its target and did not
        // replace the link itself.
        QVERIFY(QFileInfo(QString::fromStdString(link)).isSymLink());
        QCOMPARE(ReadBytes(real), QByteArray(123, '\x22'));
        struct stat st {};
        QCOMPARE(::stat(real.c_str(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t{0660});
        // Linux lets /dev/full be opened but fails every write to it for lack of space. The call
        // reports this as 2, apart from the 1 it gives when the file cannot be created.
        QCOMPARE(tav::WriteSettingsFile("/dev/full", Filled(0)), 2);
    }

    // Only byte 0 decides the language: 0 gives 0, and every other value in these rows gives 1.
    void language_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("language");
        QTest::newRow("Polish") << 0 << 0;
        QTest::newRow("English") << 1 << 1;
        QTest::newRow("7 counts as English") << 7 << 1;
        QTest::newRow("255 counts as English") << 255 << 1;
    }
    void language() {
        QFETCH(int, byte);
        QFETCH(int, language);
        SettingsRecordBytes record{};
        // Only byte 0 is set; the rest of the record stays zero.
        record[0] = static_cast<std::uint8_t>(byte);
        QCOMPARE(int{tav::SettingsLanguage(record)}, language);
    }

    // `stored` is the expected content of the 100 company bytes after StoreSettings; `readBack` is
    // what SettingsCompany returns from them.
    void companyField_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("stored");  // offsets 21..120
        QTest::addColumn<QByteArray>("readBack");
        const QByteArray polish("Zak\xB3\x61\x64 \xA3\xF3\x64\xBC", 10);  // Windows-1250
        QTest::newRow("empty") << QByteArray() << QByteArray(100, '\0') << QByteArray();
        QTest::newRow("Polish letters as single bytes")
            << polish << polish + QByteArray(90, '\0') << polish;
        // Exactly 100 bytes fill the field with no NUL after them, and reading still stops at the
        // field's end.
        QTest::newRow("100 bytes, no terminating NUL")
            << QByteArray(100, 'A') << QByteArray(100, 'A') << QByteArray(100, 'A');
        // With 101 bytes, the 'C' that does not fit is dropped when storing.
        QTest::newRow("101 bytes cut at 100")
            << QByteArray(100, 'B') + "C" << QByteArray(100, 'B') << QByteArray(100, 'B');
    }
    void companyField() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, stored);
        QFETCH(QByteArray, readBack);
        // Start from a record holding a longer name and reserved bytes.
        SettingsRecordBytes record = Filled('R');
        // The 'R's of the starting record are replaced by the name and then by NULs up to the
        // field's end, as the empty and Polish rows show. Byte 0 is set from the first argument.
        tav::StoreSettings(record, 0, name.toStdString());
        QCOMPARE(record[0], std::uint8_t{0});
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(record.data()) + 21, 100), stored);
        // These offsets lie on both sides of the company field. Finding them still 'R' shows the
        // call wrote none of them.
        for (int i : {1, 10, 20, 121, 122}) {
            QCOMPARE(record[static_cast<std::size_t>(i)], std::uint8_t{'R'});
        }
        QCOMPARE(QByteArray::fromStdString(tav::SettingsCompany(record)), readBack);
    }
};

// No application object is created; these byte and file tests need none.
QTEST_APPLESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
