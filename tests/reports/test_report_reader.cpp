// Reading HTML reports back: the tag search with its two cursors, the import
// of markers, header fields and rows, damaged files, and write -> read ->
// write through real files.
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "ReportFixture.h"
#include "core/platform/Cp1250.h"
#include "core/records/GridData.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "core/reports/TagReader.h"

using tav::records::GridData;
using tav::records::GridRow;
using tav::reports::HtmlImportResult;
using tav::reports::ReportSnapshot;
using tav::reports::TagCursors;

namespace {

// Joins the cells with "|" between them and none in front, so {"A", "A1"} gives "A|A1" and an
// empty row gives "". QCOMPARE can then show a whole row as one string.
std::string Join(const GridRow& row) {
    std::string joined;
    for (std::size_t c = 0; c < row.size(); ++c) {
        joined += (c == 0 ? "" : "|") + row[c];
    }
    return joined;
}

// Runs each row through Join so that a failed comparison prints every row, one list entry per row.
QStringList Joined(const std::vector<GridRow>& rows) {
    QStringList list;
    for (const GridRow& row : rows) {
        list << QString::fromStdString(Join(row));
    }
    return list;
}

// Rows with the given site IDs whose cells are the ID and the column number
// ("A1" .. "A16").
GridData LetteredTable(const std::vector<std::string>& sites) {
    // Row 0 is left for the heading, so the grid gets one row more than there are sites and site r
    // goes to row r + 1. With {"A"} the grid has two rows, and row 1 reads "A", "A1", "A2" and so
    // on.
    GridData grid;
    grid.SetRowCount(static_cast<int>(sites.size()) + 1);
    for (std::size_t r = 0; r < sites.size(); ++r) {
        grid.SetCell(0, static_cast<int>(r) + 1, sites[r]);
        for (int c = 1; c < tav::records::kColumnCount; ++c) {
            grid.SetCell(c, static_cast<int>(r) + 1, sites[r] + std::to_string(c));
        }
    }
    return grid;
}

// Builds the joined text expected for one imported row. Columns below `from` carry `site` and the
// rest carry `first`, so ("A", "B", 6) gives "A|A1|...|A5|B6|...". This is how a row completed by
// the next row's cells is written.
QString LetteredRow(const QString& site, const QString& first, int from) {
    QString row = site;
    for (int c = 1; c < tav::records::kColumnCount; ++c) {
        row += "|" + (c < from ? site : first) + QString::number(c);
    }
    return row;
}

// Writes the grid as a report with company "Firma" and splits it into lines the same way the
// reader gets them. Each test can then damage single lines before importing.
std::vector<std::string> ReportLines(const GridData& grid, int language = 1) {
    ReportSnapshot snapshot{.Rows = grid, .CompanyName = "Firma", .Language = language};
    return tav::reports::SplitLines(tav::reports::WriteHtmlReport(snapshot));
}

// Index of the first line holding `text` after line `from`.
std::size_t LineWith(const std::vector<std::string>& lines, const std::string& text,
                     std::size_t from = 0) {
    // Returns lines.size() when no line matches, so callers check the index with QVERIFY before
    // using it.
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (lines[i].find(text) != std::string::npos) {
            return i;
        }
    }
    return lines.size();
}

// Each call builds new default cursors, so every import in these tests starts from the same cursor
// state. The interface language defaults to 1.
HtmlImportResult Import(const std::vector<std::string>& lines, std::uint8_t interface = 1) {
    TagCursors cursors;
    return tav::reports::ImportHtmlReport(lines, cursors, interface);
}

// Records what the grid reports while rows are loaded: each row-count change as "old->new", plus
// the number of cell notices and of refreshes.
class CountingObserver final : public tav::records::GridObserver {
  public:
    void RowCountChanged(int oldCount, int newCount) override {
        changes << QStringLiteral("%1->%2").arg(oldCount).arg(newCount);
    }
    void CellChanged(int, int) override { ++cells; }
    void Refreshed() override { ++refreshes; }
    QStringList changes;
    int cells = 0;
    int refreshes = 0;
};

}  // namespace

// Each slot ending in _data supplies the rows for the slot of the same name through QTest's
// data-driven mechanism.
class TestReportReader : public QObject {
    Q_OBJECT

  private slots:
    void extractTaggedText_data();
    void extractTaggedText();
    void roundTripThroughFile_data();
    void roundTripThroughFile();
    void valuesOfUnescapedReports_data();
    void valuesOfUnescapedReports();
    void notAReport_data();
    void notAReport();
    void markerNumberOnlyDrivesProgress();
    void progressPercent_data();
    void progressPercent();
    void languageMarker_data();
    void languageMarker();
    void parseDecimal_data();
    void parseDecimal();
    void damagedRows_data();
    void damagedRows();
    void reportWithoutRows();
    void loadRowsIntoGrid();
    void loadFileLines_data();
    void loadFileLines();
    void unreadableFile();
    void reportWithCarriageReturnsOnly();
    void rowsLackingACellTagReadInLinearWork();
};

// Each row gives the two cursors going in, the tags, the expected text and the two cursors coming
// out. On success TagCursor points one past the line where the pair was found and
// PreviousTagCursor points at that line. On failure TagCursor goes back to the previous cursor and
// the previous cursor is kept.
void TestReportReader::extractTaggedText_data() {
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("previous");
    QTest::addColumn<QString>("startTag");
    QTest::addColumn<QString>("endTag");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursorAfter");
    QTest::addColumn<int>("previousAfter");
    // Lines: 0 "<a>1</a>", 1 "plain", 2 "<b>2</b> and <a>3</a>",
    // 3 "</c>end before start<c>", 4 "<a></a>", 5 "<d>only the start",
    // 6 "<f>x<f>y</f>".
    QTest::newRow("on the cursor line") << 0 << 0 << "<a>"
                                        << "</a>"
                                        << "1" << 1 << 0;
    QTest::newRow("lines without the pair skipped") << 1 << 0 << "<a>"
                                                    << "</a>"
                                                    << "3" << 3 << 2;
    // Only the first pair on a line counts. "<b>2</b>" is read, and the cursor moves past the
    // whole line even though "<a>3</a>" follows on it.
    QTest::newRow("first of two pairs") << 2 << 0 << "<b>"
                                        << "</b>"
                                        << "2" << 3 << 2;
    QTest::newRow("end tag before start tag: found, empty") << 0 << 0 << "<c>"
                                                            << "</c>"
                                                            << "" << 4 << 3;
    QTest::newRow("tags touching: found, empty") << 3 << 0 << "<a>"
                                                 << "</a>"
                                                 << "" << 5 << 4;
    // The end tag is searched from the start of the line, not after the start tag. The text runs
    // from the first "<f>" to "</f>", inner start tag and all.
    QTest::newRow("first start tag, end tag from the line start") << 6 << 0 << "<f>"
                                                                  << "</f>"
                                                                  << "x<f>y" << 7 << 6;
    QTest::newRow("start without end, none left: back to previous") << 0 << 2 << "<d>"
                                                                    << "</d>"
                                                                    << "" << 2 << 2;
    QTest::newRow("none left after the cursor") << 5 << 1 << "<a>"
                                                << "</a>"
                                                << "" << 1 << 1;
    // A cursor beyond the seven lines finds nothing and is treated like any failed search.
    QTest::newRow("cursor past the last line") << 9 << 3 << "<a>"
                                               << "</a>"
                                               << "" << 3 << 3;
}

// Runs every row through both the free function and TagScanner. Both must give the same text and
// leave the cursors in the same state.
void TestReportReader::extractTaggedText() {
    QFETCH(int, cursor);
    QFETCH(int, previous);
    QFETCH(QString, startTag);
    QFETCH(QString, endTag);
    QFETCH(QString, result);
    QFETCH(int, cursorAfter);
    QFETCH(int, previousAfter);
    const std::vector<std::string> lines = {"<a>1</a>",
                                            "plain",
                                            "<b>2</b> and <a>3</a>",
                                            "</c>end before start<c>",
                                            "<a></a>",
                                            "<d>only the start",
                                            "<f>x<f>y</f>"};
    // Braced in the order TagCursor, PreviousTagCursor, as the checks below read them back.
    TagCursors cursors{cursor, previous};
    QCOMPARE(tav::reports::ExtractTaggedText(lines, cursors, startTag.toStdString(),
                                             endTag.toStdString()),
             result.toStdString());
    QCOMPARE(cursors.TagCursor, cursorAfter);
    QCOMPARE(cursors.PreviousTagCursor, previousAfter);
    // The import's scanner gives the same text and cursors.
    tav::reports::TagScanner scanner(lines);
    // A second copy of the cursors, so the scanner starts from exactly the state the free function
    // had.
    TagCursors indexed{cursor, previous};
    QCOMPARE(scanner.Extract(indexed, startTag.toStdString(), endTag.toStdString()),
             result.toStdString());
    QCOMPARE(indexed.TagCursor, cursorAfter);
    QCOMPARE(indexed.PreviousTagCursor, previousAfter);
}

// One row for each language 0 to 4 with plain cells, and one with awkward cells in language 2.
void TestReportReader::roundTripThroughFile_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("awkwardCells");
    for (int language = 0; language <= 4; ++language) {
        QTest::addRow("language %d", language) << language << false;
    }
    QTest::newRow("awkward cells") << 2 << true;
}

// A report written, saved, loaded and read gives the same cells (an empty
// site ID as "-"), header fields and language; written again it is the same
// file byte for byte.
void TestReportReader::roundTripThroughFile() {
    QFETCH(int, language);
    QFETCH(bool, awkwardCells);
    GridData grid;
    tav::test::FillReportFixture(grid);
    if (awkwardCells) {
        grid.SetCell(3, 1, " 7 ");                 // blanks at both ends survive
        grid.SetCell(1, 2, "x</data>y");           // its own end tag
        grid.SetCell(6, 3, "&lt;&amp;");           // entity texts as typed
        grid.SetCell(7, 4, "<!lok9/lok><ocena>");  // other tags of the file
        grid.SetCell(0, 2, "A/lok>B");
    }
    // The fixture snapshot supplies the header fields compared below. The awkward cells are
    // already in the grid at this point.
    const ReportSnapshot written = tav::test::FixtureSnapshot(grid, language);
    const std::string bytes = tav::reports::WriteHtmlReport(written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("report.htm").toStdString();
    // Saving must report kSaveWritten before the file is loaded, or the load below would read
    // something else.
    QCOMPARE(tav::reports::SaveFileSafely(path, bytes), tav::reports::kSaveWritten);
    std::vector<std::string> lines;
    QVERIFY(tav::reports::LoadFileLines(path, lines));

    // The previous cursor starts at 17 rather than 0. The checks below still expect the complete
    // header and all four rows.
    TagCursors cursors{0, 17};
    // The interface language here is 0, so each language 0 to 4 must come from the document marker
    // itself.
    const HtmlImportResult read = tav::reports::ImportHtmlReport(lines, cursors, 0);
    QVERIFY(read.IsReport);
    QCOMPARE(read.MarkerRowCount, 4);
    QCOMPARE(static_cast<int>(read.DocumentLanguage), language);
    QCOMPARE(read.CompanyName, written.CompanyName);
    QCOMPARE(read.TypeLine, written.TypeLine);
    QCOMPARE(read.DownloadTime, written.DownloadTime);
    QCOMPARE(read.PeriodFrom, written.PeriodFrom);
    QCOMPARE(read.PeriodTo, written.PeriodTo);
    QCOMPARE(read.Rows.size(), std::size_t{4});
    for (int r = 1; r <= 4; ++r) {
        GridRow expected = grid.Row(r);
        if (expected[0].empty()) {
            expected[0] = "-";
        }
        // read.Rows has no heading row, so grid row r is compared with Rows[r - 1].
        QCOMPARE(Join(read.Rows[static_cast<std::size_t>(r - 1)]), Join(expected));
    }

    GridData again;
    // The second snapshot is built only from what the import returned. A byte-for-byte match
    // therefore shows that no field or cell was lost, and that the "-" read back for an empty site
    // ID writes out the same as the empty ID did.
    tav::reports::LoadRowsIntoGrid(read.Rows, again);
    const ReportSnapshot rewritten{.Rows = again,
                                   .CompanyName = read.CompanyName,
                                   .TypeLine = read.TypeLine,
                                   .DownloadTime = read.DownloadTime,
                                   .PeriodFrom = read.PeriodFrom,
                                   .PeriodTo = read.PeriodTo,
                                   .Language = read.DocumentLanguage};
    TAV_COMPARE_BYTES(tav::reports::WriteHtmlReport(rewritten), bytes);
}

// Each row replaces the manufacturer cell line of a one-row report with a line such as an
// escaping-free writer would produce.
void TestReportReader::valuesOfUnescapedReports_data() {
    QTest::addColumn<QString>("cellLine");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "<td><prod>FRI</prod></td> "
                           << "FRI";
    QTest::newRow("raw < and &") << "<td><prod>A<B & C</prod></td> "
                                 << "A<B & C";
    // The end tag is found from the start of the line, so the first "</prod>" ends the value and
    // "y" is dropped.
    QTest::newRow("raw own end tag cuts the cell") << "<td><prod>x</prod>y</prod></td> "
                                                   << "x";
    // Each entity text is resolved once: "&amp;amp;" becomes "&amp;", and "&quot;" is left as it
    // is because it is not one of the three.
    QTest::newRow("entity texts are resolved")
        << "<td><prod>&lt;b&gt; &amp;amp; &quot;</prod></td> "
        << "<b> &amp; &quot;";
}

// Files of writers that escaped nothing still read as they always did, unless
// a value holds one of the three entity texts.
void TestReportReader::valuesOfUnescapedReports() {
    QFETCH(QString, cellLine);
    QFETCH(QString, value);
    std::vector<std::string> lines = ReportLines(LetteredTable({"A"}));
    // Finds the single manufacturer cell line. With one row there is only one line holding
    // "<td><prod>".
    const std::size_t prod = LineWith(lines, "<td><prod>");
    QVERIFY(prod < lines.size());
    lines[prod] = cellLine.toStdString();
    const HtmlImportResult read = Import(lines);
    QCOMPARE(read.Rows.size(), std::size_t{1});
    // Column 6 is the cell read from the "<prod>" line. Column 7 still reading "A7" shows that the
    // replaced line did not disturb the next cell's search.
    QCOMPARE(read.Rows[0][6], value.toStdString());
    QCOMPARE(read.Rows[0][7], std::string("A7"));
}

// Each row is a file the import must reject, with no rows returned. An empty marker counts as no
// report, while a marker with non-numeric text still counts as one (see
// markerNumberOnlyDrivesProgress). The tag search works line by line, so a marker split over two
// lines is never found.
void TestReportReader::notAReport_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no lines") << QStringList{};
    QTest::newRow("no marker") << QStringList{"<html>", "<!lokA/lok>", "<td><data>1</data></td>"};
    QTest::newRow("empty marker") << QStringList{"<!morvalentfusionreport/morvalentfusionreport> ",
                                                 "<!lokA/lok>"};
    QTest::newRow("marker halves on two lines")
        << QStringList{"<!morvalentfusionreport5", "/morvalentfusionreport>"};
}

// QStringList cannot be imported directly, so the lines are turned into std::string first.
void TestReportReader::notAReport() {
    QFETCH(QStringList, lines);
    std::vector<std::string> bytes;
    for (const QString& line : lines) {
        bytes.push_back(line.toStdString());
    }
    const HtmlImportResult read = Import(bytes);
    QVERIFY(!read.IsReport);
    QVERIFY(read.Rows.empty());
}

// A marker of 5 over 200 rows imports all 200; the bar is full long before
// the end. A marker that is no number imports all rows as well.
void TestReportReader::markerNumberOnlyDrivesProgress() {
    // Site IDs run from 1000 to 1199, so the last row's ID shows that all 200 rows came in, in
    // order.
    std::vector<std::string> sites;
    for (int i = 0; i < 200; ++i) {
        sites.push_back(std::to_string(1000 + i));
    }
    std::vector<std::string> lines = ReportLines(LetteredTable(sites));
    // The writer sets the marker to the row count, 200. That line is then rewritten below with a
    // wrong count.
    const std::size_t marker = LineWith(lines, "<!morvalentfusionreport200/");
    QVERIFY(marker < lines.size());

    for (const std::string& number : {std::string("5"), std::string("five")}) {
        lines[marker] = "<!morvalentfusionreport" + number + "/morvalentfusionreport> ";
        std::vector<std::pair<int, int>> calls;
        TagCursors cursors;
        const HtmlImportResult read = tav::reports::ImportHtmlReport(
            lines, cursors, 1, [&](int rows, std::int32_t n) { calls.emplace_back(rows, n); });
        // Marker text that is not a number reads as 0, and the callback receives 0 as well.
        const int expectedMarker = number == "5" ? 5 : 0;
        QVERIFY(read.IsReport);
        QCOMPARE(read.MarkerRowCount, expectedMarker);
        QCOMPARE(read.Rows.size(), std::size_t{200});
        QCOMPARE(read.Rows[199][0], std::string("1199"));
        QCOMPARE(calls.size(), std::size_t{200});
        QCOMPARE(calls.front(), std::make_pair(1, expectedMarker));
        QCOMPARE(calls.back(), std::make_pair(200, expectedMarker));
    }
}

// Each row gives the rows read so far, the marker's value and the percent expected. The marker's
// value is the divisor, and values of 0 or less give 0.
void TestReportReader::progressPercent_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("marker");
    QTest::addColumn<int>("percent");
    // The window's row count counts the heading row and the empty row after
    // the rows so far.
    QTest::newRow("first row of 8") << 1 << 8 << 37;
    // (1 + 2) × 100 / 300 is 1 after integer division. For the row above, (1 + 2) × 100 / 8 = 37.5
    // becomes 37.
    QTest::newRow("truncated") << 1 << 300 << 1;
    QTest::newRow("reaches full") << 6 << 8 << 100;
    // (150 + 2) × 100 / 5 = 3040 is held at 100.
    QTest::newRow("beyond full") << 150 << 5 << 100;
    QTest::newRow("negative marker") << 3 << -5 << 0;
    QTest::newRow("no marker") << 3 << 0 << 0;
}

void TestReportReader::progressPercent() {
    QFETCH(int, rows);
    QFETCH(int, marker);
    QFETCH(int, percent);
    QCOMPARE(tav::reports::ImportProgressPercent(rows, marker), percent);
}

// A number from 0 to 4 is taken as the language. 260 keeps its lowest 8 bits, which gives 4.
// Numbers outside that range, and empty or missing markers, take the interface language, and an
// interface value of 7 reads as 1. Text that is not a decimal number gives -1.
void TestReportReader::languageMarker_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("interface");
    QTest::addColumn<int>("language");
    QTest::newRow("0") << "0" << 1 << 0;
    QTest::newRow("4") << "4" << 0 << 4;
    QTest::newRow("7, Polish interface") << "7" << 0 << 0;
    QTest::newRow("7, English interface") << "7" << 1 << 1;
    QTest::newRow("260: lowest 8 bits") << "260" << 0 << 4;
    QTest::newRow("-1: out of range") << "-1" << 0 << 0;
    QTest::newRow("letter") << "x" << 0 << -1;
    QTest::newRow("blank before digit") << " 3" << 1 << -1;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("missing") << "<none>" << 1 << 1;
    QTest::newRow("damaged interface language counts as English") << "" << 7 << 1;
}

void TestReportReader::languageMarker() {
    QFETCH(QString, marker);
    QFETCH(int, interface);
    QFETCH(int, language);
    // The report is written in language 2, which matches none of the expected results. Every
    // result must therefore come from the edited marker or from the interface.
    std::vector<std::string> lines = ReportLines(LetteredTable({"A"}), 2);
    const std::size_t line = LineWith(lines, "<!jezykdokum");
    QVERIFY(line < lines.size());
    if (marker == "<none>") {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(line));
    } else {
        lines[line] = "<!jezykdokum" + marker.toStdString() + "/jezykdokum> ";
    }
    const HtmlImportResult read = Import(lines, static_cast<std::uint8_t>(interface));
    QCOMPARE(static_cast<int>(read.DocumentLanguage), language);
    // The header fields and rows are read whatever the marker says.
    QCOMPARE(read.CompanyName, std::string("Firma"));
    QCOMPARE(read.Rows.size(), std::size_t{1});
}

// An optional sign, then only decimal digits, within int range. 2147483648 is one past the largest
// int, so it is rejected. So are blanks, hex, trailing letters and a bare sign.
void TestReportReader::parseDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("digit") << "5" << true << 5;
    QTest::newRow("signs") << "-12" << true << -12;
    QTest::newRow("plus") << "+7" << true << 7;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("blank before") << " 5" << false << 0;
    QTest::newRow("blank after") << "5 " << false << 0;
    QTest::newRow("letter after") << "5a" << false << 0;
    QTest::newRow("hex") << "0x5" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
}

// When the text is rejected, the test compares only that no value was returned.
void TestReportReader::parseDecimal() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const auto parsed = tav::reports::ParseDecimal(text.toStdString());
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, value);
    }
}

// The first letter of the damage column picks the row, and the rest is the text of the line to
// replace within that row.
void TestReportReader::damagedRows_data() {
    QTest::addColumn<QString>("damage");  // "<row letter> <line text to find>"
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QStringList>("rows");
    // Row A lost its manufacturer line: the search runs on into row B, whose
    // cells from column 6 on complete row A; row B is lost and C comes next.
    QTest::newRow("missing cell line shifts the rows")
        << "A <td><prod>"
        << "<td>gone</td> " << QStringList{LetteredRow("A", "B", 6), LetteredRow("C", "C", 1)};
    // A tag missing from the rest of the file: the cell stays empty and the
    // next search starts again at the last line found.
    QTest::newRow("missing in the last row")
        << "C <td><ocena>"
        << "<td>gone</td> "
        << QStringList{LetteredRow("A", "A", 1), LetteredRow("B", "B", 1),
                       LetteredRow("C", "C", 1).chopped(3)};
    // Row B's site-ID comment becomes empty. The import stops there, so rows B and C are lost even
    // though their cell lines are intact.
    QTest::newRow("empty site-ID comment ends the rows")
        << "B <!lokB/lok>"
        << "<!lok/lok> " << QStringList{LetteredRow("A", "A", 1)};
}

void TestReportReader::damagedRows() {
    QFETCH(QString, damage);
    QFETCH(QString, replacement);
    QFETCH(QStringList, rows);
    std::vector<std::string> lines = ReportLines(LetteredTable({"A", "B", "C"}));
    // The row's site-ID comment is found first, so that the search below finds the damaged tag
    // inside that row; the same tag appears in every row.
    const std::size_t rowStart = LineWith(lines, "<!lok" + damage.left(1).toStdString() + "/lok>");
    const std::size_t line = LineWith(lines, damage.mid(2).toStdString(), rowStart);
    QVERIFY(line < lines.size());
    lines[line] = replacement.toStdString();
    QCOMPARE(Joined(Import(lines).Rows), rows);
}

// A report whose table has no rows (the row lines taken out) imports none,
// and putting that into a table leaves row 1 empty rather than what it held.
// The writer never writes such a report: an emptied table is written as one
// row "-" of empty cells, and that row comes back.
void TestReportReader::reportWithoutRows() {
    GridData empty;
    std::vector<std::string> lines = ReportLines(empty);
    // An empty grid writes one row: "-" followed by 16 empty cells.
    QCOMPARE(Joined(Import(lines).Rows), QStringList{"-" + QString("|").repeated(16)});

    // The row lines run from the first line holding "<br/>" up to the line holding "<! ====". The
    // erase removes that range and keeps the closing line.
    const std::size_t first = LineWith(lines, "<br/>");
    const std::size_t closing = LineWith(lines, "<! ====");
    QVERIFY(first < closing && closing < lines.size());
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                lines.begin() + static_cast<std::ptrdiff_t>(closing));
    const HtmlImportResult read = Import(lines);
    QVERIFY(read.IsReport);
    // The marker still says 1 although no row is left, which shows the rows read do not depend on
    // the marker.
    QCOMPARE(read.MarkerRowCount, 1);
    QCOMPARE(read.CompanyName, std::string("Firma"));
    QVERIFY(read.Rows.empty());

    // Two rows plus a heading, so the load must shrink the grid and keep the heading cell.
    GridData grid = LetteredTable({"X", "Y"});
    grid.SetCell(0, 0, "heading");
    tav::reports::LoadRowsIntoGrid(read.Rows, grid);
    // With no rows loaded, the grid keeps its heading and one row without cells. The joined text
    // of that row is "", not "X|X1|...".
    QCOMPARE(grid.RowCount(), 2);
    QCOMPARE(Join(grid.Row(1)), Join(GridRow{}));
    QCOMPARE(grid.Cell(0, 0), std::string("heading"));
}

void TestReportReader::loadRowsIntoGrid() {
    // Four data rows plus the heading make five rows, so loading two rows changes the count from 5
    // to 3.
    GridData grid = LetteredTable({"A", "B", "C", "D"});
    CountingObserver observer;
    grid.SetObserver(&observer);
    const std::vector<GridRow> rows = {GridRow{"X", "1"}, GridRow{"Y", "", "2"}};
    tav::reports::LoadRowsIntoGrid(rows, grid);
    QCOMPARE(grid.RowCount(), 3);
    // Rows are compared by their joined text. Any of row 1's old cells ("A2" and on) left behind
    // would show up in the joined text and fail the check.
    QCOMPARE(Join(grid.Row(1)), Join(rows[0]));
    QCOMPARE(Join(grid.Row(2)), Join(rows[1]));
    // One refresh instead of a notice per cell.
    QCOMPARE(observer.changes, QStringList{"5->3"});
    QCOMPARE(observer.refreshes, 1);
    QCOMPARE(observer.cells, 0);
    // The grid must still hold the observer after the load.
    QCOMPARE(grid.Observer(), &observer);
}

// CR LF, a lone LF and a lone CR each end a line. A final line end adds no empty line, and an
// empty file gives no lines.
void TestReportReader::loadFileLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("CR LF") << QByteArray("a \r\nb \r\n") << QStringList{"a ", "b "};
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("no last line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nc\r\n") << QStringList{"", "", "c"};
    QTest::newRow("lone CR ends a line") << QByteArray("x\ry\r\n") << QStringList{"x", "y"};
    QTest::newRow("CR only") << QByteArray("a\r\rb\r") << QStringList{"a", "", "b"};
    // LF followed by CR is not taken as one line end, so the empty line between them stays.
    QTest::newRow("LF CR is two line ends") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
}

void TestReportReader::loadFileLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("lines.txt").toStdString();
    QCOMPARE(tav::reports::SaveFileSafely(
                 path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
             tav::reports::kSaveWritten);
    // Filled with "old" beforehand, so the comparison shows the loaded lines replace what the
    // vector held instead of being added to it.
    std::vector<std::string> loaded = {"old"};
    QVERIFY(tav::reports::LoadFileLines(path, loaded));
    QStringList got;
    for (const std::string& line : loaded) {
        got << QString::fromStdString(line);
    }
    QCOMPARE(got, lines);
}

void TestReportReader::unreadableFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<std::string> lines = {"kept"};
    int error = 0;
    // A missing file fails with ENOENT in the error out-parameter.
    QVERIFY(!tav::reports::LoadFileLines(dir.filePath("missing.htm").toStdString(), lines, &error));
    QCOMPARE(error, ENOENT);
    // Opening a directory fails with EISDIR.
    QVERIFY(!tav::reports::LoadFileLines(dir.path().toStdString(), lines, &error));
    QCOMPARE(error, EISDIR);
    // Neither failed load touched the vector passed in.
    QCOMPARE(lines, std::vector<std::string>{"kept"});
}

// A report whose line ends were turned into lone CRs (an old Mac editor, a
// mail program) reads back as the same report.
void TestReportReader::reportWithCarriageReturnsOnly() {
    GridData grid;
    tav::test::FillReportFixture(grid);
    const ReportSnapshot written = tav::test::FixtureSnapshot(grid, 1);
    std::string bytes = tav::reports::WriteHtmlReport(written);
    std::string crOnly;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Drops each LF that directly follows a CR, so every CR LF becomes a lone CR. The check
        // below shows no lone LF was left.
        if (!(bytes[i] == '\n' && i > 0 && bytes[i - 1] == '\r')) {
            crOnly += bytes[i];
        }
    }
    QVERIFY(crOnly.find('\n') == std::string::npos);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string path = dir.filePath("mac.htm").toStdString();
    QCOMPARE(tav::reports::SaveFileSafely(path, crOnly), tav::reports::kSaveWritten);
    std::vector<std::string> lines;
    QVERIFY(tav::reports::LoadFileLines(path, lines));
    // The lines loaded from the CR-only file must equal the lines split from the original CR LF
    // bytes.
    QCOMPARE(lines, tav::reports::SplitLines(bytes));

    TagCursors cursors;
    const HtmlImportResult read = tav::reports::ImportHtmlReport(lines, cursors, 0);
    QVERIFY(read.IsReport);
    QCOMPARE(read.CompanyName, written.CompanyName);
    QCOMPARE(read.Rows.size(), std::size_t{4});
    // Rows[1] holds grid row 2, since the imported rows have no heading.
    QCOMPARE(Join(read.Rows[1]), Join(grid.Row(2)));
}

// Rows whose evaluation cell tag is missing make every search for it run to
// the end of the file and fail; read with one search after another over the
// lines that took minutes for 50,000 rows. The reading looks at each line a
// bounded number of times and gives every row, the missing cell empty.
void TestReportReader::rowsLackingACellTagReadInLinearWork() {
    // Keeps the report lines before the first row's site-ID comment, so the file has a valid
    // header but no rows written by the report writer.
    const std::vector<std::string> report = ReportLines(LetteredTable({"A"}));
    std::vector<std::string> lines(
        report.begin(),
        report.begin() + static_cast<std::ptrdiff_t>(LineWith(report, "<!lokA/lok>")));
    constexpr int kRows = 50000;
    const auto& tags = tav::reports::kCellTags;
    for (int r = 0; r < kRows; ++r) {
        const std::string value = std::to_string(r);
        lines.push_back("<!lok" + value + "/lok>");
        // Writes one line per cell tag from index 1 up to the last tag but one, so every row lacks
        // only its last cell. Each line holds the row number, so row r reads r in every written
        // cell.
        for (std::size_t c = 1; c + 1 < tags.size(); ++c) {
            lines.push_back("<" + std::string(tags[c]) + ">" + value + "</" + std::string(tags[c]) +
                            ">");
        }
    }
    const HtmlImportResult imported = Import(lines);
    QVERIFY(imported.IsReport);
    QCOMPARE(imported.Rows.size(), std::size_t{kRows});
    for (const int r : {0, kRows / 2, kRows - 1}) {
        const GridRow& row = imported.Rows[static_cast<std::size_t>(r)];
        QCOMPARE(row[0], std::to_string(r));
        QCOMPARE(row[15], std::to_string(r));
        QCOMPARE(row[16], std::string());
    }
    // SearchWork counts the lines looked at. It must stay within 40 times the number of lines,
    // whatever the row count.
    QVERIFY2(imported.SearchWork <= 40 * lines.size(),
             qPrintable(
                 QString("%1 line looks for %2 lines").arg(imported.SearchWork).arg(lines.size())));
}

QTEST_GUILESS_MAIN(TestReportReader)
#include "test_report_reader.moc"
