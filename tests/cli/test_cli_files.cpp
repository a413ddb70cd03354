// tavelin-cli without a welder: the command line, help, report conversion and
// the CSV and JSON writers.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CliRun.h"
#include "cli/Export.h"
#include "core/RunTool.h"
#include "core/XlsxCells.h"
#include "core/platform/Cp1250.h"
#include "core/records/GridData.h"
#include "core/reports/ReportSnapshot.h"
#include "core/reports/TextReport.h"

using tav::test::Bytes;
using tav::test::CliResult;
using tav::test::ReadAll;
using tav::test::RunCliProgram;

namespace {

// Builds the path of a reference report in the test-data directory that the build passes in as
// TAVELIN_TEST_DATA. The same files serve as convert input and as expected output.
QString Golden(const QString& name) {
    return QStringLiteral(TAVELIN_TEST_DATA "/reports/") + name;
}

}  // namespace

// Each case runs the CLI as a separate process. Checks look only at its exit status, stdout,
// stderr and the files it leaves in the per-test temporary directory.
class CliFilesTest : public QObject {
    Q_OBJECT

  private slots:
    // QtTest calls init before every test function and every data row, so each starts with an
    // empty directory. Replacing the pointer deletes the previous QTemporaryDir and its contents.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void usageErrorsGive2_data();
    void usageErrorsGive2();
    void helpForToolAndCommands();
    void convertGoldenReportsGivesGoldenBytes_data();
    void convertGoldenReportsGivesGoldenBytes();
    void convertToCsvAndJson();
    void convertToSpreadsheet();
    void convertRefusesWhatCannotBeConverted();
    void convertNeverOverwritesWithoutForce();
    void convertToPdf();
    void csvQuoting_data();
    void csvQuoting();
    void jsonEscapesControlCharacters();

  private:
    // Names a file inside the current temporary directory, so init must have run first.
    QString Path(const QString& name) const { return dir_->filePath(name); }
    // QVERIFY returns only from this helper on a failed open. The QFile closes when it leaves
    // scope, so the bytes are on disk before the CLI is started.
    void WriteFile(const QString& name, const QByteArray& bytes) {
        QFile file(Path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A fresh directory for every test function.
    std::unique_ptr<QTemporaryDir> dir_;
};

// Each row is a command line that must be refused before any work is done: an unknown command or
// option, an option of another command, a missing value, a bad port or date, an incomplete or
// reversed period, or a wrong file count.
void CliFilesTest::usageErrorsGive2_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no command") << QStringList{};
    QTest::newRow("unknown command") << QStringList{"fetch"};
    QTest::newRow("unknown option") << QStringList{"ports", "--verbose"};
    QTest::newRow("option of another command") << QStringList{"find", "--yes"};
    QTest::newRow("missing value") << QStringList{"download", "-o"};
    QTest::newRow("no output file") << QStringList{"download"};
    QTest::newRow("bad language") << QStringList{"--lang", "de", "ports"};
    // COM21 lies past the twenty port names the program lists, COM1 to COM20.
    QTest::newRow("bad port") << QStringList{"find", "--port", "COM21"};
    QTest::newRow("port without number") << QStringList{"find", "--port", "ttyUSB0"};
    QTest::newRow("from without to")
        << QStringList{"download", "--from", "2009-03-01", "-o", "x.htm"};
    // A month or day without its leading zero is refused, so only the full YYYY-MM-DD form passes.
    QTest::newRow("date form") << QStringList{"download",   "--from", "2009-3-1", "--to",
                                              "2009-03-31", "-o",     "x.htm"};
    QTest::newRow("from after to")
        << QStringList{"download", "--from", "2009-04-01", "--to", "2009-03-31", "-o", "x.htm"};
    QTest::newRow("stray argument") << QStringList{"find", "COM3"};
    QTest::newRow("convert with one file") << QStringList{"convert", "in.htm"};
    QTest::newRow("convert with three files") << QStringList{"convert", "a.htm", "b.htm", "c.htm"};
    // The text command writes text only, so a .csv output name is a usage error.
    QTest::newRow("text as csv") << QStringList{"text", "-o", "t.csv"};
}

// RunCliProgram runs the CLI in dir_, so a relative name such as x.htm would land there. The
// empty-directory check proves no file was created even partly.
void CliFilesTest::usageErrorsGive2() {
    QFETCH(QStringList, args);
    const CliResult r = RunCliProgram(args, dir_->path());
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.startsWith("tavelin-cli: "), r.err);
    QVERIFY(QDir(dir_->path()).isEmpty());
}

// Help goes to stdout with status 0. The tool and each of the six commands accept --help and -h,
// and --lang pl switches the usage text to Polish.
void CliFilesTest::helpForToolAndCommands() {
    CliResult r = RunCliProgram({"--help"});
    QCOMPARE(r.status, 0);
    QVERIFY(r.out.startsWith("Usage: tavelin-cli"));
    for (const char* command : {"ports", "find", "download", "text", "erase", "convert"}) {
        r = RunCliProgram({command, "--help"});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith("Usage: tavelin-cli " + QByteArray(command)), command);
        r = RunCliProgram({"--lang", "pl", command, "-h"});
        QCOMPARE(r.status, 0);
        QVERIFY(QString::fromUtf8(r.out).startsWith(QString::fromUtf8("Użycie: tavelin-cli ")));
    }
    // --lang may follow -h, also in the --lang=pl form, and the Polish general help must describe
    // the erase command.
    r = RunCliProgram({"-h", "--lang=pl"});
    QCOMPARE(r.status, 0);
    QVERIFY(QString::fromUtf8(r.out).contains(QString::fromUtf8("wymazuje pamięć zgrzewarki")));

    // An unknown command stays a usage error (2), and its message follows the chosen language.
    r = RunCliProgram({"--lang", "pl", "nosuch"});
    QCOMPARE(r.status, 2);
    QVERIFY(QString::fromUtf8(r.err).contains(QString::fromUtf8("nieznane polecenie: nosuch")));
}

// One data row per reference report, named after its file.
void CliFilesTest::convertGoldenReportsGivesGoldenBytes_data() {
    QTest::addColumn<QString>("golden");
    for (const char* name :
         {"report_0.htm", "report_1.htm", "report_2.htm", "report_3.htm", "report_4.htm"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

// Converting a reference report to .html must give back the very same bytes. This proves that
// reading and rewriting a report loses nothing.
void CliFilesTest::convertGoldenReportsGivesGoldenBytes() {
    QFETCH(QString, golden);
    const CliResult r = RunCliProgram({"convert", Golden(golden), Path("out.html")});
    QVERIFY2(r.status == 0, r.err);
    QCOMPARE(ReadAll(Path("out.html")), ReadAll(Golden(golden)));
}

// A report converted to .xlsx: the workbook in the report's language, its
// rows as a spreadsheet reader sees them; an existing file stays without
// --force.
void CliFilesTest::convertToSpreadsheet() {
    // The workbook is read back by Python through ReadXlsxWithPython, as a JSON object with the
    // sheet names and each sheet's rows.
    CliResult r = RunCliProgram({"convert", Golden("report_1.htm"), Path("r.xlsx")});
    QVERIFY2(r.status == 0, r.err);
    const QJsonObject book = tav::test::ReadXlsxWithPython(Path("r.xlsx"));
    // report_1 gives two sheets, the first named Report. report_0 below gives Raport, so the name
    // follows the report's language.
    QCOMPARE(book["sheets"].toArray().size(), 2);
    QCOMPARE(book["sheets"].toArray()[0].toString(), QString("Report"));
    const QByteArray rows = QJsonDocument(book["sheet0"].toObject()["rows"].toArray()).toJson();
    // Text with angle brackets reaches the cells as plain text, not as markup.
    QVERIFY(rows.contains("Zgrzewarka ZT-400 <v1.3>"));
    QVERIFY(rows.contains("A<B"));
    // The first sheet must carry a non-empty filter range.
    QVERIFY(!book["sheet0"].toObject()["filter"].toString().isEmpty());

    // r.xlsx exists now, so without --force the convert gives status 5. With --force it is
    // replaced, which the changed sheet name shows.
    r = RunCliProgram({"convert", Golden("report_0.htm"), Path("r.xlsx")});
    QCOMPARE(r.status, 5);
    r = RunCliProgram({"convert", "--force", Golden("report_0.htm"), Path("r.xlsx")});
    QCOMPARE(r.status, 0);
    QCOMPARE(tav::test::ReadXlsxWithPython(Path("r.xlsx"))["sheets"].toArray()[0].toString(),
             QString("Raport"));
}

void CliFilesTest::convertToCsvAndJson() {
    // Python's csv reader sees a heading row and four records from report_0.
    CliResult r = RunCliProgram({"convert", Golden("report_0.htm"), Path("r.csv")});
    QVERIFY2(r.status == 0, r.err);
    const QJsonArray rows = tav::test::ReadCsvWithPython(Path("r.csv"));
    QCOMPARE(rows.size(), 5);
    // Headings follow the report's language, here Polish.
    QCOMPARE(rows[0].toArray()[0].toString(), QString("Lokalizacja"));
    // An empty site ID comes back from an HTML report as "-", which starts
    // like a formula.
    QCOMPARE(rows[1].toArray()[0].toString(), QString("'-"));
    // Column 7 holds the fitting type, whose Polish letters reach the CSV intact.
    QCOMPARE(rows[2].toArray()[7].toString(), QString::fromUtf8("Trójnik 63"));
    QCOMPARE(rows[4].toArray()[0].toString(), QString("Hala <2> & Co"));
    // An empty cell stays empty and gets no apostrophe.
    QCOMPARE(rows[3].toArray()[14].toString(), QString());
    // The welder's evaluation codes "+" and "-" cannot start a formula.
    QCOMPARE(rows[1].toArray()[16].toString(), QString("'+"));
    QCOMPARE(rows[2].toArray()[16].toString(), QString("'-"));
    // A numeric evaluation code is written unchanged.
    QCOMPARE(rows[3].toArray()[16].toString(), QString("3"));

    // JSON carries the report's header fields and its language number beside the records.
    r = RunCliProgram({"convert", Golden("report_1.htm"), Path("r.json")});
    QVERIFY2(r.status == 0, r.err);
    const QJsonObject root = QJsonDocument::fromJson(ReadAll(Path("r.json"))).object();
    QCOMPARE(root["company"].toString(), QString::fromUtf8("Zakład Instalacji Wodnych Łódź & Syn"));
    QCOMPARE(root["typeLine"].toString(), QString("Zgrzewarka ZT-400 <v1.3>"));
    QCOMPARE(root["periodTo"].toString(), QString("Wydruk do: 2024.03.05"));
    // report_1 has language 1, the same report whose sheet was named Report.
    QCOMPARE(root["language"].toInt(), 1);
    const QJsonArray records = root["records"].toArray();
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[3].toObject()["fittingManufacturer"].toString(), QString("A<B"));

    // A text file is text: it is written as the window saves its text view.
    const std::vector<std::string> lines = {"Wykaz", "  Nr 1  +"};
    // The file has CR LF ends, yet the expected bytes are WriteTextViewCopy of the bare lines. So
    // the ends are stripped and each line is rewritten the way the text view saves it.
    WriteFile("plain.txt", "Wykaz\r\n  Nr 1  +\r\n");
    r = RunCliProgram({"convert", Path("plain.txt"), Path("copy.txt")});
    QVERIFY2(r.status == 0, r.err);
    QCOMPARE(ReadAll(Path("copy.txt")), Bytes(tav::reports::WriteTextViewCopy(lines)));
}

void CliFilesTest::convertRefusesWhatCannotBeConverted() {
    // An HTML page that is not a report gives status 6 and a message in the chosen language, and
    // no output file appears.
    WriteFile("page.htm", "<html><body>not a report</body></html>\r\n");
    CliResult r = RunCliProgram({"convert", Path("page.htm"), Path("out.txt")});
    QCOMPARE(r.status, 6);
    QVERIFY(r.err.contains("This is not a valid fusion report file"));
    QVERIFY(!QFileInfo::exists(Path("out.txt")));

    r = RunCliProgram({"--lang", "pl", "convert", Path("page.htm"), Path("out.txt")});
    QCOMPARE(r.status, 6);
    QVERIFY(QString::fromUtf8(r.err).contains(
        QString::fromUtf8("To nie jest plik raportu zgrzewania lub plik jest uszkodzony!")));

    // A plain text file cannot become an HTML report. Asking for that is a usage error (2), and
    // nothing is written.
    WriteFile("plain.txt", "text\r\n");
    r = RunCliProgram({"convert", Path("plain.txt"), Path("out.htm")});
    QCOMPARE(r.status, 2);
    QVERIFY(!QFileInfo::exists(Path("out.htm")));

    // A missing input gives status 1 with the system's error text.
    r = RunCliProgram({"convert", Path("missing.htm"), Path("out.htm")});
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains("No such file or directory"));
}

void CliFilesTest::convertNeverOverwritesWithoutForce() {
    // Status 5 covers an output that must not or cannot be written: an existing file without
    // --force, or a missing directory.
    WriteFile("taken.txt", "keep me");
    CliResult r = RunCliProgram({"convert", Golden("report_0.htm"), Path("taken.txt")});
    QCOMPARE(r.status, 5);
    QCOMPARE(ReadAll(Path("taken.txt")), QByteArray("keep me"));

    r = RunCliProgram({"convert", "--force", Golden("report_0.htm"), Path("taken.txt")});
    QCOMPARE(r.status, 0);
    // With --force the report replaces the old content, and its text output holds WYKAZ.
    QVERIFY(ReadAll(Path("taken.txt")).contains("WYKAZ"));

    // A name without ".txt" gains it, as in the window's Save as; the
    // temporary file is renamed into place and nothing else is left.
    r = RunCliProgram({"convert", Golden("report_0.htm"), Path("plain")});
    QCOMPARE(r.status, 0);
    QVERIFY(QFileInfo::exists(Path("plain.txt")));
    // Only taken.txt and plain.txt remain, so no temporary file was left behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files).size(), 2);

    // The directory nodir does not exist, so the output cannot be created: status 5.
    r = RunCliProgram({"convert", Golden("report_0.htm"), Path("nodir/out.csv")});
    QCOMPARE(r.status, 5);
}

// A report to PDF without a display: the printed pages, landscape A4 unless
// asked otherwise, the document information set; a text file as text; the
// exit statuses of convert.
void CliFilesTest::convertToPdf() {
    // DISPLAY and QT_QPA_PLATFORM are passed empty, so the PDF must be produced without a window
    // system.
    CliResult r = RunCliProgram({"convert", Golden("report_0.htm"), Path("r.pdf")}, dir_->path(),
                                {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    QVERIFY2(r.status == 0, r.err);
    // A successful convert prints nothing on stderr.
    QVERIFY2(r.err.isEmpty(), r.err);
    const QString info = tav::test::RunTool("pdfinfo", {Path("r.pdf")});
    QVERIFY2(info.contains(QRegularExpression("Pages: +1\\n")), qPrintable(info));
    // 842 x 595 points is A4 in landscape, the default when no paper or orientation is given.
    QVERIFY(info.contains("842 x 595 pts (A4)"));
    QVERIFY(
        info.contains(QString::fromUtf8("Author:          Zakład Instalacji Wodnych Łódź & Syn")));
    QVERIFY(info.contains("Creator:         Tavelin 3.2"));
    const QString text = tav::test::RunTool("pdftotext", {"-layout", Path("r.pdf"), "-"});
    QVERIFY(text.contains(QString::fromUtf8("Trójnik 63")));
    // The page footer follows the report's language: Polish for report_0 here, English for
    // report_1 below.
    QVERIFY(text.contains("Strona 1 z 1"));

    r = RunCliProgram(
        {"convert", "--paper", "letter", "--portrait", Golden("report_1.htm"), Path("letter.pdf")});
    QVERIFY2(r.status == 0, r.err);
    QVERIFY(tav::test::RunTool("pdfinfo", {Path("letter.pdf")}).contains("612 x 792 pts (letter)"));
    QVERIFY(tav::test::RunTool("pdftotext", {Path("letter.pdf"), "-"}).contains("Page 1 of 1"));

    // A text file is printed as text, in a monospaced font that pdffonts lists.
    r = RunCliProgram({"convert", Golden("report_0.txt"), Path("text.pdf")});
    QVERIFY2(r.status == 0, r.err);
    QVERIFY(tav::test::RunTool("pdffonts", {Path("text.pdf")}).contains("Mono"));

    WriteFile("page.htm", "<html><body>not a report</body></html>\r\n");
    r = RunCliProgram({"convert", Path("page.htm"), Path("page.pdf")});
    QCOMPARE(r.status, 6);
    QVERIFY(!QFileInfo::exists(Path("page.pdf")));
    // r.pdf exists from the first run, so this refusal is status 5. A missing directory is also 5,
    // and a3 is not an accepted paper name, which gives 2.
    r = RunCliProgram({"convert", Golden("report_0.htm"), Path("r.pdf")});
    QCOMPARE(r.status, 5);
    r = RunCliProgram({"convert", Golden("report_0.htm"), Path("nodir/r.pdf")});
    QCOMPARE(r.status, 5);
    r = RunCliProgram({"convert", "--paper", "a3", Golden("report_0.htm"), Path("a3.pdf")});
    QCOMPARE(r.status, 2);
}

// Each row pairs a cell with the exact field CsvField writes. Fields with a comma, quote or line
// end are quoted with inner quotes doubled, and a cell that could start a formula gets an
// apostrophe first.
void CliFilesTest::csvQuoting_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "39.5"
                           << "39.5";
    QTest::newRow("blanks kept") << "  7"
                                 << "  7";
    QTest::newRow("comma") << "6,3"
                           << "\"6,3\"";
    QTest::newRow("quotes") << "R \"63\""
                            << "\"R \"\"63\"\"\"";
    QTest::newRow("line end") << "a\r\nb"
                              << "\"a\r\nb\"";
    QTest::newRow("empty") << ""
                           << "";
    // What a spreadsheet would take for a formula gets a leading apostrophe,
    // the welder's evaluation codes too (right-aligned behind a blank).
    QTest::newRow("formula") << "=HYPERLINK(\"http://x\")"
                             << "\"'=HYPERLINK(\"\"http://x\"\")\"";
    // The apostrophe goes in before quoting, so it sits inside the quotes: =1,2 becomes "'=1,2".
    QTest::newRow("formula with a comma") << "=1,2"
                                          << "\"'=1,2\"";
    QTest::newRow("plus sign") << "+"
                               << "'+";
    // Leading blanks do not hide a sign, so the welder's right-aligned codes " +" and " -" still
    // get the apostrophe in front of the blank.
    QTest::newRow("evaluation +") << " +"
                                  << "' +";
    QTest::newRow("evaluation -") << " -"
                                  << "' -";
    QTest::newRow("at sign") << "@SUM(A1)"
                             << "'@SUM(A1)";
    // A minus followed by more than a number is treated as a formula and gets the apostrophe.
    QTest::newRow("minus and text") << "-2+3+cmd|' /C calc'!A0"
                                    << "'-2+3+cmd|' /C calc'!A0";
    QTest::newRow("tab first") << "\t=1"
                               << "'\t=1";
    // A carriage return first both earns the apostrophe and forces quotes, since it is a line-end
    // character.
    QTest::newRow("carriage return first") << "\r=1"
                                           << "\"'\r=1\"";
    // Plain numbers stay numbers.
    QTest::newRow("negative number") << "-5"
                                     << "-5";
    // A sign followed by a number, with or without a decimal point, is left as it is.
    QTest::newRow("signed decimal") << "+3.5"
                                    << "+3.5";
    QTest::newRow("negative behind blanks") << " -3"
                                            << " -3";
    // A decimal comma still counts as a number, so no apostrophe is added; the comma alone makes
    // the field quoted.
    QTest::newRow("negative decimal comma") << "-0,5"
                                            << "\"-0,5\"";
    // A sign with no digit after it is not a number, so -. gets the apostrophe.
    QTest::newRow("sign without digits") << "-."
                                         << "'-.";
    // Only the start of the cell matters, so an equals sign inside the text is left alone.
    QTest::newRow("equals in the middle") << "a=b"
                                          << "a=b";
}

void CliFilesTest::csvQuoting() {
    QFETCH(QString, cell);
    QFETCH(QString, written);
    // CsvField works on std::string, so each row goes through UTF-8 both ways.
    QCOMPARE(QString::fromStdString(tav::cli::CsvField(cell.toStdString())), written);
}

void CliFilesTest::jsonEscapesControlCharacters() {
    tav::records::GridData grid;
    // SetCell takes the column, then the row. Row 1 is the first data row, and columns 0 and 7
    // come back as siteId and fittingType. The CP1250 text holds a quote and a backslash that JSON
    // must escape.
    grid.SetCell(0, 1, tav::cp1250::FromUtf8("Ł\"\\"));
    // The explicit length keeps all seven bytes, among them 0x01, tab, 0x1a, 0x7f and 0x81.
    grid.SetCell(7, 1, std::string("a\x01\tb\x1a\x7f\x81", 7));
    // The snapshot fields are: grid, company (with a newline), type line, download time, period
    // from, period to, and language 0.
    const tav::reports::ReportSnapshot snapshot{grid, "c\nd", "", "", "", "", 0};
    const std::string json = tav::cli::WriteJsonReport(snapshot);
    // Only the newlines that lay out the JSON text itself may appear raw. The tab, 0x01 and the
    // company's newline must all be escaped.
    for (const unsigned char c : json) {
        QVERIFY2(c >= 0x20 || c == '\n', "raw control character in the JSON text");
    }
    QVERIFY(json.find("\\u0001") != std::string::npos);
    QVERIFY(json.find("\\u0081") != std::string::npos);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(Bytes(json), &error);
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(doc.object()["company"].toString(), QString("c\nd"));
    const QJsonObject record = doc.object()["records"].toArray()[0].toObject();
    QCOMPARE(record["siteId"].toString(), QString::fromUtf8("Ł\"\\"));
    // 0x7f is not below 0x20 and may stay raw, while 0x81 reads back as U+0081.
    QCOMPARE(record["fittingType"].toString(), QString::fromUtf8("a\x01\tb\x1a\x7f\xc2\x81"));

    // An empty table (one empty data row) has no records.
    const tav::records::GridData empty;
    // An empty grid with language 1.
    const tav::reports::ReportSnapshot none{empty, "", "", "", "", "", 1};
    QCOMPARE(QJsonDocument::fromJson(Bytes(tav::cli::WriteJsonReport(none)))
                 .object()["records"]
                 .toArray()
                 .size(),
             0);
    // The first CR LF is also the last two bytes, so an empty table gives exactly one line: the
    // headings.
    QCOMPARE(tav::cli::WriteCsvReport(none).find("\r\n"),
             tav::cli::WriteCsvReport(none).size() - 2);
}

// Runs without a GUI application object. The moc file supplies the meta-object for the class
// declared in this .cpp.
QTEST_GUILESS_MAIN(CliFilesTest)
#include "test_cli_files.moc"
