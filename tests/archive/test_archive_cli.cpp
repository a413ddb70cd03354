// The archive end to end: the real tavelin-cli downloading from the
// simulated welder on a pseudo-terminal stores every download; the archive
// commands read them back (list, show, export equal to the download's own
// file, fusions and their filters, stats), check finds a tampered entry,
// verify tells an untouched report from an edited one, and storing never
// changes how a download ends.
#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "../cli/CliRun.h"
#include "core/ArchiveAttacks.h"
#include "core/SampleStores.h"
#include "core/SimHarness.h"
#include "core/XlsxCells.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/platform/Cp1250.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportSnapshot.h"
#include "core/reports/TextReport.h"
#include "sim/Records.h"

using tav::test::CliResult;
using tav::test::ReadAll;
using tav::test::RunCliProgram;
using tav::test::SimHarness;
using tav::test::SmallStore;

namespace {

// Harness options where only the welder's records are set and everything else keeps its default.
SimHarness::Options WithRecords(tav::sim::RecordStore store) {
    SimHarness::Options options;
    options.records = std::move(store);
    return options;
}

// Empty parts are skipped, so a trailing newline adds no empty line and a count equals the number
// of printed lines.
QStringList Lines(const QByteArray& out) {
    return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
}

// Writes to the archive file directly through SQLite, past the program. A failing QCOMPARE returns
// from this helper only, but the test is still marked failed.
void Tamper(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

class ArchiveCliTest : public QObject {
    Q_OBJECT

  private:
    QString Path(const QString& name) const { return dir_->filePath(name); }

    // Every command of a test uses this archive (through the environment,
    // as a user sets it once).
    void UseArchive(const QString& name) {
        archive_ = Path(name);
        qputenv("TAVELIN_ARCHIVE", archive_.toUtf8());
    }

    // The temporary directory is passed as where the program runs, so the relative names given to
    // -o are read back through Path.
    CliResult Run(const QStringList& args) {
        const CliResult r = RunCliProgram(args, dir_->path());
        return r;
    }

    // The report `from` as the user kept it: read back and written as `file`
    // by the program's own reader and writers, with `edit` made to its table.
    void WriteReport(const QString& from, const QString& file,
                     const std::function<void(tav::records::GridData&)>& edit) {
        std::vector<std::string> lines;
        QVERIFY(tav::reports::LoadFileLines(Path(from).toStdString(), lines));
        tav::reports::TagCursors cursors{};
        // The table is rebuilt from the HTML of the earlier download; IsReport must hold, or the
        // edits below would act on an empty grid.
        const auto imported = tav::reports::ImportHtmlReport(lines, cursors, 1);
        QVERIFY(imported.IsReport);
        tav::records::GridData grid;
        tav::reports::LoadRowsIntoGrid(imported.Rows, grid);
        edit(grid);
        const tav::reports::ReportSnapshot snapshot{grid,
                                                    imported.CompanyName,
                                                    imported.TypeLine,
                                                    imported.DownloadTime,
                                                    imported.PeriodFrom,
                                                    imported.PeriodTo,
                                                    imported.DocumentLanguage};
        // A name ending in ".htm" gets the HTML writer and any other name the text writer, which
        // lets the same edit be checked in both report formats.
        const std::string bytes = file.endsWith(".htm") ? tav::reports::WriteHtmlReport(snapshot)
                                                        : tav::reports::WriteTextReport(snapshot);
        QFile out(Path(file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes.data(), static_cast<qint64>(bytes.size()));
        out.close();
    }

  private slots:
    void init() {
        // Qt runs init before every test function and every data row, so each one starts with a
        // new, empty directory and therefore a new archive.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }
    // Leaves the variable at "off" so that nothing started after this test run stores downloads.
    void cleanupTestCase() { qputenv("TAVELIN_ARCHIVE", "off"); }

    // A download lands in the archive; its report rebuilt from the stored
    // bytes is byte for byte the file the download wrote, in every kind.
    void exportEqualsTheDownloadsFile_data() {
        // download is the program's arguments before the port and file, file is the name the
        // download writes, and kind is the entry kind the archive lists.
        QTest::addColumn<QStringList>("download");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::newRow("html") << QStringList{"download"} << "r.htm"
                              << "table";
        QTest::newRow("text report") << QStringList{"download"} << "r.txt"
                                     << "table";
        QTest::newRow("csv") << QStringList{"download", "--company", "Firma Ł"} << "r.csv"
                             << "table";
        QTest::newRow("json") << QStringList{"download"} << "r.json"
                              << "table";
        QTest::newRow("period") << QStringList{"download", "--from", "2009-03-16", "--to",
                                               "2009-03-31"}
                                << "p.htm"
                                << "period";
        QTest::newRow("text") << QStringList{"text"} << "t.txt"
                              << "text";
    }
    void exportEqualsTheDownloadsFile() {
        QFETCH(QStringList, download);
        QFETCH(QString, file);
        QFETCH(QString, kind);
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        CliResult r = Run(download + QStringList{"--port", "COM3", "-o", file});
        QCOMPARE(r.status, 0);

        r = Run({"archive", "list"});
        QCOMPARE(r.status, 0);
        const QStringList list = Lines(r.out);
        QCOMPARE(list.size(), 1);
        // The list fields are separated by two spaces: 0 is the entry number, 2 the kind, 3
        // received/held, 4 the state and 5 the start of the hash.
        const QStringList fields = list[0].split("  ");
        QCOMPARE(fields[0], QString("1"));
        QCOMPARE(fields[2], kind);
        QCOMPARE(fields[4], QString("complete"));
        // Table downloads of SmallStore get all 3 records. The period 2009-03-16 to 2009-03-31
        // holds 1 of the 3. A text download has no record count, so field 3 is not checked for it.
        const QString received = kind == "text" ? "" : kind == "period" ? "1/3" : "3/3";
        if (!received.isEmpty()) {
            QCOMPARE(fields[3], received);
        }

        // The bytes as received, and their hash as listed.
        r = Run({"archive", "export", "1", "--raw", "-o", "raw.bin"});
        QCOMPARE(r.status, 0);
        const QByteArray raw = ReadAll(Path("raw.bin"));
        // The raw bytes hold a record line for table kinds and the year for the text kind, which
        // shows they are the welder's answer rather than a rebuilt report.
        QVERIFY(raw.contains(kind == "text" ? "2009" : "|2009.03.20|09:00|"));
        // The listed hash is the first 12 hex digits of the SHA-256 of the raw bytes.
        QCOMPARE(
            fields[5],
            QString(QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().left(12)));

        const QStringList company =
            download.contains("--company") ? QStringList{"--company", "Firma Ł"} : QStringList{};
        const QString exported = "e." + QFileInfo(file).suffix();
        r = Run(QStringList{"archive", "export", "1", "-o", exported} + company);
        QCOMPARE(r.status, 0);
        // Rebuilt from the stored bytes alone, the export must equal the file the download wrote,
        // byte for byte.
        QCOMPARE(ReadAll(Path(exported)), ReadAll(Path(file)));

        r = Run({"archive", "show", "1", "--json"});
        QCOMPARE(r.status, 0);
        const QJsonObject shown = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(shown["kind"].toString(), kind);
        QCOMPARE(shown["port"].toString(), QString("COM3"));
        QCOMPARE(shown["typeLine"].toString(), QString("Zgrzewarka ZT-400 v2.1"));
        // 0 records for text, 1 for the period, 3 for a table, matching field 3 of the list.
        QCOMPARE(shown["records"].toArray().size(), kind == "text" ? 0 : kind == "period" ? 1 : 3);
        QCOMPARE(Run({"archive", "check"}).status, 0);
    }

    // download --new: with no archived fusion of this welder the period is
    // today alone, and it says so; after the all-records download the period
    // starts at the date of the newest archived fusion and ends today, and
    // only a fusion the welder made since is counted as new.
    void downloadNewRecords_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("fromToday");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("noneNew");
        QTest::addColumn<QString>("oneNew");
        QTest::addColumn<QString>("twoNew");
        QTest::newRow("English") << "en"
                                 << "new records are counted from today"
                                 << "New records of the period 2009-03-20 - "
                                 << "0 new fusions"
                                 << "1 new fusion"
                                 << "2 new fusions";
        QTest::newRow("Polish") << "pl"
                                << "nowe zgrzewy liczone są od dziś"
                                << "Nowe zgrzewy z okresu 2009-03-20 - "
                                << "0 nowych zgrzewów"
                                << "1 nowy zgrzew"
                                << "2 nowe zgrzewy";
    }
    void downloadNewRecords() {
        QFETCH(QString, lang);
        QFETCH(QString, fromToday);
        QFETCH(QString, period);
        QFETCH(QString, noneNew);
        QFETCH(QString, oneNew);
        QFETCH(QString, twoNew);
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        // Shared by every run below, with each run writing a file of its own.
        const QStringList onlyNew{"--lang", lang, "download", "--new", "--port", "COM3"};
        const auto err = [](const CliResult& r) { return QString::fromUtf8(r.err); };

        // With an empty archive the period is today alone, so none of the SmallStore fusions
        // counts as new. The TZD request is still sent to the welder.
        CliResult r = Run(onlyNew + QStringList{"-o", "n0.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY2(err(r).contains(fromToday), r.err);
        QVERIFY2(err(r).contains(noneNew), r.err);
        QVERIFY(sim.Welder().Received("TZD"));

        // After this full download the newest archived fusion is dated 2009-03-20, so --new counts
        // from that date to today.
        QCOMPARE(Run({"download", "--port", "COM3", "-o", "all.htm"}).status, 0);
        r = Run(onlyNew + QStringList{"-o", "n1.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY2(err(r).contains(period + QDate::currentDate().toString(Qt::ISODate)), r.err);
        QVERIFY2(err(r).contains(noneNew), r.err);
        QVERIFY(!err(r).contains(fromToday));

        // Two fusions made since the last download: one on the newest
        // archived date, one a day later.
        tav::sim::RecordStore store = SmallStore();
        // Two fusions made after the full download: one at 10:00 on the newest archived date and
        // one on the next day. Both must count, including the one on the date the period starts.
        const tav::sim::RecordStore later = tav::sim::ParseRecordText(
            "site 1024\n"
            "2009.03.20;10:00;2;15;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;+\n"
            "2009.03.21;08:00;2;16;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;+\n",
            "later");
        store.insert(store.end(), later.begin(), later.end());
        sim.Welder().SetRecords(store);
        r = Run(onlyNew + QStringList{"-o", "n2.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY2(err(r).contains(twoNew), r.err);
        // Run again at once, those two are already archived, so nothing is new.
        r = Run(onlyNew + QStringList{"-o", "n3.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY2(err(r).contains(noneNew), r.err);
        const tav::sim::RecordStore next = tav::sim::ParseRecordText(
            "site 1024\n2009.03.22;08:00;2;17;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;+\n",
            "next");
        store.insert(store.end(), next.begin(), next.end());
        sim.Welder().SetRecords(store);
        // Only the 2009-03-22 fusion is new, which checks the singular form of the message.
        r = Run(onlyNew + QStringList{"-o", "n4.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY2(err(r).contains(oneNew), r.err);
        // --new together with an explicit period is a usage error, exit 2.
        QCOMPARE(
            Run({"download", "--new", "--from", "2009-03-01", "--to", "2009-03-02", "-o", "x.htm"})
                .status,
            2);
    }

    // erase --yes never destroys the only copy: while the archive lacks the
    // welder's records nothing is sent (exit 11, the reason in the
    // interface language); after the all-records download the erase goes
    // on and is stored as an entry of the kind "erase" with the count the
    // welder held; --force erases anyway.
    void eraseGuardedByTheArchive_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("English") << "en"
                                 << "The archive does not hold all 3 records of this welder; use "
                                    "--force to erase anyway.";
        QTest::newRow("Polish") << "pl"
                                << "Archiwum nie zawiera wszystkich 3 zgrzewów tej zgrzewarki; "
                                   "użyj --force, aby mimo to skasować.";
    }
    void eraseGuardedByTheArchive() {
        QFETCH(QString, lang);
        QFETCH(QString, refusal);
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        const QStringList erase{"--lang", lang, "erase", "--yes", "--port", "COM3"};
        CliResult r = Run(erase);
        // The refusal comes before anything reaches the welder: exit 11 and no TZERASE frame.
        QCOMPARE(r.status, 11);
        QVERIFY2(QString::fromUtf8(r.err).contains(refusal), r.err);
        QVERIFY(!sim.Welder().Received("TZERASE"));

        QCOMPARE(Run({"download", "--port", "COM3", "-o", "all.htm"}).status, 0);
        r = Run(erase);
        QCOMPARE(r.status, 0);
        QVERIFY(sim.Welder().Received("TZERASE"));
        r = Run({"archive", "list"});
        // The newest entry is listed first; the erase is stored with 0 received of the 3 the
        // welder held.
        const QStringList fields = Lines(r.out).first().split("  ");
        QCOMPARE(fields[2], QString("erase"));
        QCOMPARE(fields[3], QString("0/3"));
        QCOMPARE(fields[4], QString("complete"));
        QCOMPARE(Run({"archive", "check"}).status, 0);

        // New records since: refused again, erased with --force.
        sim.Welder().SetRecords(SmallStore());
        sim.Welder().ClearFrames();
        QCOMPARE(Run({"erase", "--yes", "--port", "COM3"}).status, 0);  // 3 held, 3 archived
        tav::sim::RecordStore more = SmallStore();
        // A copy of the first record with its time changed to 09:30 gives a fourth record the
        // archive lacks, so the next erase is refused.
        more.push_back(more.front());
        more.back().fields[1] = "09:30";
        sim.Welder().SetRecords(more);
        QCOMPARE(Run({"erase", "--yes", "--port", "COM3"}).status, 11);
        QCOMPARE(Run({"erase", "--yes", "--force", "--port", "COM3"}).status, 0);
    }

    // The fusions, each once however often downloaded, with their downloads;
    // the filters; the statistics.
    void fusionsFiltersAndStats() {
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        QCOMPARE(Run({"download", "--port", "COM3", "-o", "1.htm"}).status, 0);
        // The same three records downloaded twice must still give three fusions, not six.
        QCOMPARE(Run({"download", "--port", "COM3", "-o", "2.htm"}).status, 0);

        CliResult r = Run({"archive", "fusions", "--json"});
        QCOMPARE(r.status, 0);
        const QJsonArray all = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all[0].toObject()["siteId"].toString(), QString("ŁÓDŹ"));
        // The fusion number keeps its leading blanks as stored.
        QCOMPARE(all[0].toObject()["fusionNumber"].toString(), QString("  12"));
        // The third fusion lists both downloads that carried it.
        QCOMPARE(all[2].toObject()["downloads"].toArray(), (QJsonArray{1, 2}));

        // Each filter with the number of SmallStore fusions it must leave. --eval accepts both the
        // "=" form and a comma-separated list.
        const QList<QPair<QStringList, int>> filters = {
            {{"--site", "1024"}, 1},
            {{"--site", "ŁÓDŹ"}, 2},
            {{"--from", "2009-03-16", "--to", "2009-03-31"}, 1},
            {{"--from", "2009-03-15", "--to", "2009-03-15"}, 2},
            {{"--operator", "1"}, 2},
            {{"--eval=-,1"}, 2},
            {{"--site", "ŁÓDŹ", "--eval", "+"}, 1},
            {{"--site", "9999"}, 0},
        };
        for (const auto& [filter, count] : filters) {
            r = Run(QStringList{"archive", "fusions", "--json"} + filter);
            QCOMPARE(r.status, 0);
            QVERIFY2(QJsonDocument::fromJson(r.out).array().size() == count,
                     qPrintable(filter.join(' ')));
        }
        r = Run({"archive", "fusions", "--csv", "--site", "1024"});
        QCOMPARE(r.status, 0);
        // A heading line plus the single fusion at site 1024.
        QCOMPARE(Lines(r.out).size(), 2);
        // The CSV starts with a UTF-8 byte order mark followed by the heading line.
        QVERIFY(r.out.startsWith("\xEF\xBB\xBFsiteId,date,"));
        // The data row ends with ",1 2" and a CRLF line end.
        QVERIFY(r.out.contains(",1 2\r\n"));
        // As a spreadsheet: the filtered fusions below the headings, the
        // welders' one type line in the header.
        r = Run({"archive", "fusions", "--xlsx", "--site", "ŁÓDŹ", "-o", "f.xlsx"});
        QCOMPARE(r.status, 0);
        const QJsonObject book = tav::test::ReadXlsxWithPython(Path("f.xlsx"));
        const QJsonArray sheetRows = book["sheet0"].toObject()["rows"].toArray();
        const QByteArray shown = QJsonDocument(sheetRows).toJson();
        QVERIFY(shown.contains("Zgrzewarka ZT-400 v2.1"));
        // The last two rows of the sheet are the two ŁÓDŹ fusions the filter left.
        QCOMPARE(sheetRows.last().toArray()[0].toArray()[1].toString(), QString("ŁÓDŹ"));
        QCOMPARE(sheetRows.at(sheetRows.size() - 2).toArray()[0].toArray()[1].toString(),
                 QString("ŁÓDŹ"));
        // Without a site filter the same export exits 5.
        QCOMPARE(Run({"archive", "fusions", "--xlsx", "-o", "f.xlsx"}).status, 5);

        r = Run({"archive", "stats", "--by", "site", "--json"});
        QCOMPARE(r.status, 0);
        const QJsonArray stats = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(stats.size(), 2);
        // The two site groups come with 1024 first and ŁÓDŹ second. ŁÓDŹ has one accepted and one
        // not accepted fusion.
        const QJsonObject lodz = stats[1].toObject();
        QCOMPARE(lodz["group"].toString(), QString("ŁÓDŹ"));
        QCOMPARE(lodz["fusions"].toInt(), 2);
        QCOMPARE(lodz["accepted"].toInt(), 1);
        QCOMPARE(lodz["notAccepted"].toInt(), 1);
        QCOMPARE(stats[0].toObject()["code1"].toInt(), 1);
    }

    // check finds one changed byte and a removed entry, and names them.
    void checkFindsTampering() {
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        // Three entries, so the checks below can show that only the changed or removed entry is
        // named.
        for (const char* name : {"1.htm", "2.htm", "3.htm"}) {
            QCOMPARE(Run({"download", "--port", "COM3", "-o", name}).status, 0);
        }
        CliResult r = Run({"archive", "check"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains("intact: 3"));

        // Changes one voltage value inside the stored bytes of entry 2, without touching its hash
        // or its fusions.
        Tamper(archive_,
               "UPDATE downloads SET bytes = CAST(replace(CAST(bytes AS TEXT), '39.6', '39.7') "
               "AS BLOB) WHERE id = 2");
        r = Run({"archive", "check"});
        QCOMPARE(r.status, 9);
        QVERIFY(r.out.contains("entry 2 (id 2)"));
        QVERIFY(r.out.contains("bytes changed"));
        QVERIFY(!r.out.contains("entry 1 ") && !r.out.contains("entry 3 "));

        // The links of download 3 are removed first, so no fusion row still points at the removed
        // download.
        Tamper(archive_,
               "DELETE FROM download_fusions WHERE download_id = 3; "
               "DELETE FROM downloads WHERE id = 3");
        r = Run({"archive", "check"});
        QCOMPARE(r.status, 9);
        QVERIFY(r.out.contains("entry 3") && r.out.contains("entry missing"));
    }

    // verify, grouped, in both languages, text and JSON: an untouched report
    // matches; a changed value, a renamed site (which alone still matches),
    // a changed date, a row the welder never sent and a deleted row are
    // each told in their group; a text report names its download too.
    void verifyGroups_data() {
        // file is the report written from the download, edit selects the change made by
        // verifyGroups, status is the expected exit code, and english and polish are the exact
        // texts expected on stdout.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("status");
        // changed, renamed_sites, moved, unknown, missing
        QTest::addColumn<QList<int>>("groups");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("polish");
        // Header of every report that does not match; %1 is the number of rows in the edited
        // report.
        const QString differs =
            "The report does not match the archive (%1 rows in the report).\n\n";
        const QString rozne = "Raport niezgodny z archiwum (wierszy w raporcie: %1).\n\n";
        QTest::newRow("untouched html")
            << "v.htm"
            << "" << 0 << QList<int>{0, 0, 0, 0, 0} << "The report matches the archive: 3 rows.\n"
            << "Raport zgodny z archiwum: wierszy 3.\n";
        QTest::newRow("untouched text")
            << "v.txt"
            << "" << 0 << QList<int>{0, 0, 0, 0, 0} << "The report matches the archive: 3 rows.\n"
            << "Raport zgodny z archiwum: wierszy 3.\n";
        QTest::newRow("changed value")
            << "v.htm"
            << "cell" << 8 << QList<int>{1, 0, 0, 0, 0}
            << differs.arg(3) +
                   "Values changed (1):\n"
                   "  row 2, Fus. volt. average[V]: archived '39.6', report '39.7'\n"
            << rozne.arg(3) +
                   "Zmienione wartości (1):\n"
                   "  wiersz 2, U zgrz. wykonane[V]: w archiwum '39.6', w raporcie '39.7'\n";
        // A renamed site alone still matches (exit 0) but is listed in its own group.
        QTest::newRow("renamed site") << "v.htm"
                                      << "site" << 0 << QList<int>{0, 1, 0, 0, 0}
                                      << "The report matches the archive: 3 rows.\n\n"
                                         "Site IDs shown under another name (1):\n"
                                         "  ŁÓDŹ shown as 'ul. Główna 5' (rows 1-2)\n"
                                      << "Raport zgodny z archiwum: wierszy 3.\n\n"
                                         "Lokalizacje pokazane pod inną nazwą (1):\n"
                                         "  ŁÓDŹ pokazana jako 'ul. Główna 5' (wiersze 1-2)\n";
        QTest::newRow("changed date")
            << "v.htm"
            << "date" << 8 << QList<int>{0, 0, 1, 0, 0}
            << differs.arg(3) +
                   "Fusions whose date, time or number was changed (1):\n"
                   "  row 3, Date: archived '2009.03.20', report '2009.03.21'\n"
            << rozne.arg(3) +
                   "Zgrzewy ze zmienioną datą, godziną lub numerem (1):\n"
                   "  wiersz 3, Data zgrzewu: w archiwum '2009.03.20', w raporcie '2009.03.21'\n";
        QTest::newRow("unknown row")
            << "v.htm"
            << "extra" << 8 << QList<int>{0, 0, 0, 1, 0}
            << differs.arg(4) + "Rows not in the archive (1):\n  row 4\n"
            << rozne.arg(4) + "Wiersze, których nie ma w archiwum (1):\n  wiersz 4\n";
        // The archived second fusion as verify prints it. This is the row removed by the "delete"
        // edit.
        const QString record =
            "ŁÓDŹ | 2009.03.15 | 08:05 | 1 | 13 | M | ZKP | T 90 | 39.5 | 39.6 | 95 | 95 | 8 | 8 | "
            "21 | 0.84 | -\n";
        QTest::newRow("deleted row")
            << "v.htm"
            << "delete" << 8 << QList<int>{0, 0, 0, 0, 1}
            << differs.arg(2) +
                   "Fusions of the report's download 1 missing from the report (1):\n"
                   "  record 2: " +
                   record
            << rozne.arg(2) + "Zgrzewy pobrania 1 brakujące w raporcie (1):\n  zgrzew 2: " + record;
        QTest::newRow("deleted row in text")
            << "v.txt"
            << "delete" << 8 << QList<int>{0, 0, 0, 0, 1}
            << differs.arg(2) +
                   "Fusions of the report's download 1 missing from the report (1):\n"
                   "  record 2: " +
                   record
            << rozne.arg(2) + "Zgrzewy pobrania 1 brakujące w raporcie (1):\n  zgrzew 2: " + record;
    }
    void verifyGroups() {
        QFETCH(QString, file);
        QFETCH(QString, edit);
        QFETCH(int, status);
        QFETCH(QList<int>, groups);
        QFETCH(QString, english);
        QFETCH(QString, polish);
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        QCOMPARE(Run({"download", "--port", "COM3", "-o", "d.htm"}).status, 0);
        // SetCell takes the column and then the row, and rows 1 to 3 hold the three fusions.
        // Column 9 is the achieved voltage, column 0 the site and column 1 the date. "extra"
        // copies row 3 into a new row 4 with another date and voltage so that it matches no
        // archived fusion. "delete" removes row 2, leaving two rows.
        WriteReport("d.htm", file, [&](tav::records::GridData& grid) {
            if (edit == "cell") {
                grid.SetCell(9, 2, "39.7");
            } else if (edit == "site") {
                for (int row = 1; row <= 2; ++row) {
                    grid.SetCell(0, row, tav::cp1250::FromUtf8("ul. Główna 5"));
                }
            } else if (edit == "date") {
                grid.SetCell(1, 3, "2009.03.21");
            } else if (edit == "extra") {
                grid.SetRowCount(5);
                for (int c = 0; c < tav::records::kColumnCount; ++c) {
                    grid.SetCell(c, 4, grid.Cell(c, 3));
                }
                grid.SetCell(1, 4, "2011.01.01");
                grid.SetCell(9, 4, "30.0");
            } else if (edit == "delete") {
                grid.DeleteRows(2, 2);
            }
        });

        // Without --lang the text is English.
        CliResult r = Run({"verify", file});
        QCOMPARE(r.status, status);
        QCOMPARE(QString::fromUtf8(r.out), english);
        r = Run({"verify", "--lang", "pl", file});
        QCOMPARE(r.status, status);
        QCOMPARE(QString::fromUtf8(r.out), polish);

        for (const char* lang : {"en", "pl"}) {
            r = Run({"verify", "--json", "--lang", lang, file});
            QCOMPARE(r.status, status);
            const QJsonObject json = QJsonDocument::fromJson(r.out).object();
            // Only the untouched report and the site-only rename count as matching.
            QCOMPARE(json["matches"].toBool(), edit.isEmpty() || edit == "site");
            // Every edit still resolves to download 1.
            QCOMPARE(json["download"].toInt(), 1);
            QList<int> sizes;
            for (const char* group : {"changed", "renamed_sites", "moved", "unknown", "missing"}) {
                sizes << json[group].toArray().size();
            }
            QCOMPARE(sizes, groups);
            if (edit == "cell") {
                const QJsonObject changed = json["changed"][0].toObject();
                QCOMPARE(changed["row"].toInt(), 2);
                QCOMPARE(changed["field"].toString(), QString("voltageAchieved"));
                QCOMPARE(changed["archived"].toString(), QString("39.6"));
                QCOMPARE(changed["report"].toString(), QString("39.7"));
                QCOMPARE(changed["heading"].toString(),
                         QString(lang == std::string("pl") ? "U zgrz. wykonane[V]"
                                                           : "Fus. volt. average[V]"));
            } else if (edit == "site") {
                const QJsonObject site = json["renamed_sites"][0].toObject();
                QCOMPARE(site["archived"].toString(), QString("ŁÓDŹ"));
                QCOMPARE(site["shown"].toString(), QString("ul. Główna 5"));
                QCOMPARE(site["rows"].toArray(), (QJsonArray{1, 2}));
            } else if (edit == "date") {
                const QJsonObject moved = json["moved"][0].toObject();
                QCOMPARE(moved["row"].toInt(), 3);
                QCOMPARE(moved["cells"][0]["field"].toString(), QString("date"));
                QCOMPARE(moved["cells"][0]["archived"].toString(), QString("2009.03.20"));
            } else if (edit == "extra") {
                QCOMPARE(json["unknown"][0]["row"].toInt(), 4);
            } else if (edit == "delete") {
                const QJsonObject missing = json["missing"][0].toObject();
                QCOMPARE(missing["record"].toInt(), 2);
                QCOMPARE(missing["fusion"]["fusionNumber"].toString(), QString("  13"));
            }
        }
    }

    // The attack as it was seen: one voltage edited in a saved report and one
    // fusion row carrying the edited cells inserted into the archive file.
    // verify says the report does not match and names the archived value;
    // check names the row that no download's bytes give.
    void forgedReportAndFusionRow() {
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        QCOMPARE(Run({"download", "--port", "COM3", "-o", "d.htm"}).status, 0);
        WriteReport("d.htm", "forged.htm",
                    [](tav::records::GridData& grid) { grid.SetCell(9, 2, "41.0"); });
        std::vector<std::string> sql;
        {
            // Opened in its own block so that this archive handle is closed before Tamper writes
            // to the same file.
            tav::archive::SqliteArchive a(archive_.toStdString());
            const tav::archive::StoredDownload d = *a.ShowDownload(1);
            // The second fusion, which is the one shown in report row 2.
            const tav::archive::FusionRecord& real = d.fusions[1];
            // SQL that inserts a fusion row equal to the real one except that column 9 holds 41.0.
            // It reproduces the edit made to forged.htm.
            sql = tav::test::AttackSql(tav::test::ArchiveAttack::InsertedRow,
                                       tav::test::SqlDialect{}, d.facts.typeLine, real,
                                       tav::test::ForgedFusion(real, 9, "41.0"), 1);
        }
        for (const std::string& statement : sql) {
            Tamper(archive_, statement.c_str());
        }

        CliResult r = Run({"verify", "forged.htm"});
        QCOMPARE(r.status, 8);
        // The inserted row does not make the edited report match: verify still names the archived
        // 39.6.
        QCOMPARE(QString::fromUtf8(r.out),
                 QString("The report does not match the archive (3 rows in the report).\n\n"
                         "Values changed (1):\n"
                         "  row 2, Fus. volt. average[V]: archived '39.6', report '41.0'\n"));
        // The untouched report still matches with the extra row in the archive.
        QCOMPARE(Run({"verify", "d.htm"}).status, 0);
        r = Run({"archive", "check"});
        QCOMPARE(r.status, 9);
        // check finds the inserted row because none of the stored downloads' bytes produce it.
        QVERIFY2(r.out.contains("is linked to no download"), r.out.constData());
    }

    // A file that is no fusion report is refused as one (exit 6), not said to
    // match the archive with no rows; a text report the program wrote,
    // header and rows, still verifies.
    void verifyRefusesWhatIsNoReport() {
        SimHarness sim(WithRecords(SmallStore()));
        UseArchive("a.sqlite");
        QCOMPARE(Run({"download", "--port", "COM3", "-o", "d.txt"}).status, 0);
        // A text report the program wrote is accepted, which shows that the refusals below come
        // from the content and not the format.
        QCOMPARE(Run({"verify", "d.txt"}).status, 0);
        const std::pair<const char*, QByteArray> notReports[] = {
            {"empty.txt", QByteArray()},
            {"prose.txt", QByteArray("Dear inspector,\nthe fusions are fine.\n")},
            {"noise.bin", QByteArray("\x00\x9f|\xff\r\n\x01|\x02", 10).repeated(500)},
            {"page.htm",
             QByteArray("<html><body><table><tr><td>1</td></tr></table></body></html>")},
        };
        for (const auto& [name, bytes] : notReports) {
            QFile file(Path(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            const CliResult r = Run({"verify", name});
            QVERIFY2(r.status == 6, name);
            QVERIFY2(r.err.contains("This is not a valid fusion report file"), r.err.constData());
            // Nothing on stdout may claim a match, not even one with zero rows.
            QVERIFY2(!r.out.contains("matches"), r.out.constData());
        }
    }

    // Storing never changes a download: an archive that cannot be written is
    // one warning (the file is written, exit 0); a file that is no archive
    // is refused and left as it is; a damaged archive is set aside and a new
    // one started; TAVELIN_ARCHIVE=off stores nothing.
    void storingFailuresLeaveTheDownloadAlone() {
        SimHarness sim(WithRecords(SmallStore()));
        // The path leads through "no", which is created below as a plain file, so the archive's
        // folder cannot be made.
        qputenv("TAVELIN_ARCHIVE", Path("no/such/dir/\x01/x").toUtf8());
        QFile blocker(Path("no"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where a folder must be
        blocker.close();
        CliResult r = Run({"download", "--port", "COM3", "-o", "w.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY(QFile::exists(Path("w.htm")));
        // The warning appears once, not once per attempt.
        QCOMPARE(r.err.count("Warning: the download was not stored in the archive"), 1);

        UseArchive("foreign.sqlite");
        QFile foreign(archive_);
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        // 3000 bytes without the SQLite header, so the file is not taken for a damaged archive.
        foreign.write(QByteArray(3000, 'z'));
        foreign.close();
        r = Run({"download", "--port", "COM3", "-o", "f.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("is not a Tavelin archive"), r.err);
        QCOMPARE(ReadAll(archive_), QByteArray(3000, 'z'));
        // No set-aside copy is made next to the foreign file.
        QVERIFY(QDir(dir_->path()).entryList({"foreign.sqlite?*"}).isEmpty());

        UseArchive("damaged.sqlite");
        QFile damaged(archive_);
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Starts with the 16-byte SQLite header, including its NUL, so the file is treated as a
        // damaged archive and not a foreign file.
        damaged.write(QByteArray("SQLite format 3", 16) + QByteArray(3000, 'z'));
        damaged.close();
        r = Run({"download", "--port", "COM3", "-o", "d.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.contains("The archive file was damaged; it was set aside as "));
        QCOMPARE(QDir(dir_->path()).entryList({"damaged.sqlite.damaged-*"}).size(), 1);
        // The new archive holds only this download.
        QCOMPARE(Lines(Run({"archive", "list"}).out).size(), 1);

        qputenv("TAVELIN_ARCHIVE", "off");
        r = Run({"download", "--port", "COM3", "-o", "off.htm"});
        QCOMPARE(r.status, 0);
        QVERIFY(!r.err.contains("archive"));
        r = Run({"archive", "list"});
        // With the archive off, the archive commands have no file to read and exit 2.
        QCOMPARE(r.status, 2);
        // --archive names a file even then.
        r = Run({"archive", "list", "--archive", "damaged.sqlite"});
        QCOMPARE(r.status, 0);
        QCOMPARE(Lines(r.out).size(), 1);
    }

    // Each row must end with exit 2, nothing on stdout and the program's prefix on stderr.
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{"archive"};
        QTest::newRow("unknown command") << QStringList{"archive", "drop"};
        QTest::newRow("show without id") << QStringList{"archive", "show"};
        QTest::newRow("show bad id") << QStringList{"archive", "show", "x1"};
        QTest::newRow("show missing id") << QStringList{"archive", "show", "99"};
        QTest::newRow("option of another") << QStringList{"archive", "list", "--site", "1"};
        QTest::newRow("extra argument") << QStringList{"archive", "check", "now"};
        QTest::newRow("bad date") << QStringList{"archive", "fusions", "--from", "2009-13-01"};
        QTest::newRow("from after to")
            << QStringList{"archive", "fusions", "--from", "2009-03-02", "--to", "2009-03-01"};
        QTest::newRow("bad eval") << QStringList{"archive", "fusions", "--eval", "x"};
        QTest::newRow("csv and json") << QStringList{"archive", "fusions", "--csv", "--json"};
        QTest::newRow("xlsx and csv")
            << QStringList{"archive", "fusions", "--xlsx", "--csv", "-o", "f.xlsx"};
        QTest::newRow("xlsx without file") << QStringList{"archive", "fusions", "--xlsx"};
        QTest::newRow("file without xlsx") << QStringList{"archive", "fusions", "-o", "f.xlsx"};
        QTest::newRow("bad by") << QStringList{"archive", "stats", "--by", "week"};
        QTest::newRow("export without file") << QStringList{"archive", "export", "1"};
        QTest::newRow("verify without report") << QStringList{"verify"};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        UseArchive("u.sqlite");
        { tav::archive::SqliteArchive created(archive_.toStdString()); }
        const CliResult r = Run(args);
        QCOMPARE(r.status, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.contains("tavelin-cli: "));
    }

  private:
    // Replaced by init for every test function and data row.
    std::unique_ptr<QTemporaryDir> dir_;
    // Set by UseArchive. Tamper and SqliteArchive open this path directly.
    QString archive_;
};

// A test main with a QCoreApplication and no windows.
QTEST_GUILESS_MAIN(ArchiveCliTest)
#include "test_archive_cli.moc"
