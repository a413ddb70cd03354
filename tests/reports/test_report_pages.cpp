// The printed pages of a report, read back from the PDF they make: page
// count and orientation, every cell exactly once and every row on one line,
// the heading row on every page, site bands kept with their rows, the legend
// after the last row, the page labels in both languages, Polish letters,
// embedded fonts, the document information, and page 1 as a picture.
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

#include "PdfCheck.h"
#include "ReportFixture.h"
#include "core/reports/HtmlReport.h"
#include "pages/ReportPages.h"

using namespace tav::test;
using tav::reports::PrintedReport;

namespace {

QPageLayout A4Landscape() {
    return tav::reports::DefaultReportPageLayout(QPageSize(QPageSize::A4), true);
}

// Writes `bytes` as `name` in `dir`, renders it to "<name>.pdf" and returns
// the PDF's path (empty when something failed).
QString RenderFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes,
                   int* pages = nullptr, const QPageLayout& page = A4Landscape()) {
    const QString path = dir.filePath(name);
    if (!WriteBytes(path, bytes)) {
        return {};
    }
    const auto report = tav::reports::ReadPrintedReport(path, 1);
    if (!report) {
        return {};
    }
    const QByteArray pdf = tav::reports::ReportPdf(
        *report, page,
        {QStringLiteral("Title"), QStringLiteral("Author"), QStringLiteral("Tavelin")}, pages);
    const QString out = path + QStringLiteral(".pdf");
    QFile file(out);
    if (pdf.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) {
        return {};
    }
    return out;
}

// The grey level of each `block` x `block` square of `image`.
std::vector<int> BlockMeans(const QImage& image, int block) {
    std::vector<int> means;
    for (int y = 0; y + block <= image.height(); y += block) {
        for (int x = 0; x + block <= image.width(); x += block) {
            int sum = 0;
            for (int dy = 0; dy < block; ++dy) {
                const uchar* line = image.constScanLine(y + dy);
                for (int dx = 0; dx < block; ++dx) {
                    sum += line[x + dx];
                }
            }
            means.push_back(sum / (block * block));
        }
    }
    return means;
}

}  // namespace

class ReportPagesTest : public QObject {
    Q_OBJECT

  private slots:
    void tablePages_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("headingLine");  // the heading row's first line
        QTest::addColumn<QString>("legend");
        QTest::addColumn<QString>("label");      // %1 page, %2 pages
        QTest::addColumn<QString>("continued");  // after a site's heading on the next page
        QTest::addColumn<QString>("totals");     // below the legend
        const QString pl = QStringLiteral("Data\\s+Godzina\\s+Nr\\s+Nr\\s+Producent");
        const QString en = QStringLiteral("Fusion\\s+Fusion\\s+Operator\\s+Fusion");
        // Every numbered cell is an unknown evaluation code: every row an
        // error.
        QTest::newRow("1 row, Polish")
            << 1 << 0 << pl << "LEGENDA:"
            << "Strona %1 z %2"
            << "(cd.)"
            << "Zgrzewy: 1 (zaakceptowane: 0, niezaakceptowane: 0, z błędem: 1)";
        QTest::newRow("40 rows, English")
            << 40 << 1 << en << "LEGEND:"
            << "Page %1 of %2"
            << "(cont.)"
            << "40 fusions: 0 accepted, 0 not accepted, 40 with errors";
        QTest::newRow("41 rows, Polish")
            << 41 << 0 << pl << "LEGENDA:"
            << "Strona %1 z %2"
            << "(cd.)"
            << "Zgrzewy: 41 (zaakceptowane: 0, niezaakceptowane: 0, z błędem: 41)";
        QTest::newRow("500 rows, English")
            << 500 << 1 << en << "LEGEND:"
            << "Page %1 of %2"
            << "(cont.)"
            << "500 fusions: 0 accepted, 0 not accepted, 500 with errors";
    }

    void tablePages() {
        QFETCH(int, rows);
        QFETCH(int, language);
        QFETCH(QString, headingLine);
        QFETCH(QString, legend);
        QFETCH(QString, label);
        QFETCH(QString, continued);
        QFETCH(QString, totals);
        QTemporaryDir dir;
        tav::records::GridData grid;
        FillNumberedTable(grid, rows, 7);
        int pages = 0;
        const QString pdf =
            RenderFile(dir, QStringLiteral("r.htm"),
                       tav::reports::WriteHtmlReport(SnapshotOf(grid, language)), &pages);
        QVERIFY(!pdf.isEmpty());

        QCOMPARE(PdfPages(pdf), pages);
        QVERIFY2(
            PdfInfoField(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("842 x 595")),
            qPrintable(PdfInfoField(pdf, QStringLiteral("Page size"))));
        // A landscape A4 page holds a good number of rows: the text stays
        // large enough to read and the layout has not collapsed.
        QVERIFY2(pages <= 1 + rows / 25, qPrintable(QString::number(pages)));

        const QStringList texts = PdfPageTexts(pdf);
        QCOMPARE(texts.size(), pages);
        std::map<QString, int> seen;
        std::map<int, int> rowPage;
        const QRegularExpression heading(headingLine);
        const QRegularExpression cell(QStringLiteral("^r(\\d+)c(\\d+)$"));
        for (int p = 0; p < pages; ++p) {
            const QStringList lines = texts[p].split(QLatin1Char('\n'));
            QCOMPARE(int(lines.filter(heading).size()), 1);
            QVERIFY2(texts[p].contains(label.arg(p + 1).arg(pages)),
                     qPrintable(texts[p].right(200)));
            QVERIFY(texts[p].contains(QStringLiteral("Data wydruku: 2024.03.05 14:22")));
            bool bandOpen = false;
            for (const QString& line : lines) {
                const QStringList words = Words(line);
                if (line.contains(QRegularExpression(QStringLiteral(": S\\d+$")))) {
                    bandOpen = true;
                }
                int rowOfLine = -1;
                for (const QString& w : words) {
                    const QRegularExpressionMatch m = cell.match(w);
                    if (!m.hasMatch()) {
                        continue;
                    }
                    ++seen[w];
                    // A row stands on one line: all its cells share it.
                    const int r = m.captured(1).toInt();
                    QVERIFY2(rowOfLine == -1 || rowOfLine == r, qPrintable(line));
                    rowOfLine = r;
                    rowPage[r] = p;
                    bandOpen = false;
                }
                if (rowOfLine != -1) {
                    QCOMPARE(int(words.filter(cell).size()), 16);
                }
            }
            // A site's band never ends a page without its rows.
            QVERIFY2(!bandOpen, qPrintable(QStringLiteral("page %1").arg(p + 1)));
        }
        QCOMPARE(int(seen.size()), rows * 16);
        for (const auto& [word, count] : seen) {
            QVERIFY2(count == 1, qPrintable(word));
        }
        // Each site's band once, the legend below the last row.
        const QString all = texts.join(QLatin1Char('\f'));
        for (int s = 0; s <= (rows - 1) / 7; ++s) {
            QCOMPARE(int(all.count(QRegularExpression(QStringLiteral(": S%1\\s*\\n").arg(s)))), 1);
        }
        const QString& last = texts.last();
        QVERIFY(last.indexOf(legend) > last.indexOf(QStringLiteral("r%1c16").arg(rows)));
        QCOMPARE(all.count(legend), 1);
        // The totals below the legend.
        QVERIFY2(last.indexOf(totals) > last.indexOf(legend), qPrintable(last.right(300)));
        // A page whose first row goes on with the site of the page before
        // repeats the site's heading, marked as continued; no other does.
        int continuations = 0;
        for (int p = 1; p < pages; ++p) {
            int first = rows + 1;
            for (const auto& [r, page] : rowPage) {
                if (page == p) {
                    first = std::min(first, r);
                }
            }
            QVERIFY(first <= rows);
            const bool goesOn = first > 1 && (first - 1) / 7 == (first - 2) / 7;
            const QString band = QStringLiteral(": S%1 %2").arg((first - 1) / 7).arg(continued);
            QVERIFY2(texts[p].contains(band) == goesOn,
                     qPrintable(QStringLiteral("page %1, row %2").arg(p + 1).arg(first)));
            continuations += goesOn ? 1 : 0;
        }
        QCOMPARE(int(all.count(continued)), continuations);
        if (rows == 500) {
            QVERIFY(continuations > 0);
        }
        // Page 1 carries the header block with the Polish letters intact.
        QVERIFY(texts[0].contains(QStringLiteral("Zakład Łódź Żółć")));
        QVERIFY(texts[0].contains(QStringLiteral("ZT-400 v1.3")));
        QVERIFY(texts[0].contains(QStringLiteral("Wydruk do: 2024.03.05")));
        QCOMPARE(rowPage[1], 0);
    }

    // Cells too wide for the page even at 7 points wrap inside their
    // column; nothing is cut and the text never goes below 7 points.
    void wideCellsWrapAtSevenPoints() {
        QTemporaryDir dir;
        tav::records::GridData grid;
        FillNumberedTable(grid, 3, 7);
        const std::string longValue = "Elektrozłączka" + std::string(60, 'X') + "Koniec";
        for (int c = 6; c <= 8; ++c) {
            grid.SetCell(c, 2, tav::cp1250::FromUtf8(longValue));
        }
        const std::string html = tav::reports::WriteHtmlReport(SnapshotOf(grid, 0));
        const auto report = tav::reports::PrintedReportFromBytes(html, true, 0);
        QVERIFY(report);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(1200);
        writer.setPageLayout(A4Landscape());
        const tav::reports::ReportLayout layout(*report, writer);
        QCOMPARE(layout.BodyPointSize(), 7.0);

        const QString pdf = RenderFile(dir, QStringLiteral("wide.htm"), html);
        // Wrapped pieces may interleave with the next column in the text;
        // nothing is lost when every letter is there.
        const QString text = PdfPageTexts(pdf).join(QString());
        QCOMPARE(int(text.count(QStringLiteral("Elektrozłączka"))), 3);
        QCOMPARE(int(text.count(QStringLiteral("Koniec"))), 3);
        QCOMPARE(int(text.count(QLatin1Char('X'))), 3 * 60);
        for (int c = 1; c <= 16; ++c) {
            QVERIFY(Words(text).contains(QStringLiteral("r3c%1").arg(c)));
            QVERIFY(Words(text).contains(QStringLiteral("r1c%1").arg(c)));
        }
    }

    // Fusions not accepted ("-", the error codes) are marked on the page
    // with a mark before their code, the accepted one is not; the cells stay
    // as the report holds them; the totals come below the legend in the
    // document's language.
    void failedFusionsMarked_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("totals");
        QTest::newRow("Polish")
            << 0 << "Zgrzewy: 4 (zaakceptowane: 1, niezaakceptowane: 1, z błędem: 2)";
        QTest::newRow("English") << 1 << "4 fusions: 1 accepted, 1 not accepted, 2 with errors";
        QTest::newRow("Czech") << 2 << "4 fusions: 1 accepted, 1 not accepted, 2 with errors";
    }
    void failedFusionsMarked() {
        QFETCH(int, language);
        QFETCH(QString, totals);
        QTemporaryDir dir;
        tav::records::GridData grid;
        FillReportFixture(grid);
        const std::string html = tav::reports::WriteHtmlReport(FixtureSnapshot(grid, language));
        const auto report = tav::reports::PrintedReportFromBytes(html, true, 1);
        QVERIFY(report);
        QCOMPARE(int(report->rows.size()), 4);
        const bool failed[] = {false, true, true, true};
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(report->rows[static_cast<std::size_t>(r)].failed, failed[r]);
        }
        QCOMPARE(report->totals, totals);

        const QString pdf = RenderFile(dir, QStringLiteral("marked.htm"), html);
        QVERIFY(!pdf.isEmpty());
        const QString text = PdfPageTexts(pdf).join(QString());
        const QString mark(QChar(0x2717));
        QCOMPARE(int(text.count(mark)), 3);
        for (const char* code : {"-", "3", "1"}) {
            const QRegularExpression marked(
                mark + QStringLiteral("\\s*") +
                    QRegularExpression::escape(QString::fromLatin1(code)) + QStringLiteral("\\s*$"),
                QRegularExpression::MultilineOption);
            QVERIFY2(text.contains(marked), code);
        }
        QVERIFY(text.indexOf(totals) > text.lastIndexOf(QStringLiteral("kolano 90")));
    }

    // A text report prints its lines in a fixed-pitch font, every line
    // whole, Polish letters intact.
    void textReportInFixedPitch() {
        QTemporaryDir dir;
        QFile golden(QStringLiteral(TAVELIN_TEST_DATA "/reports/report_0.txt"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QByteArray bytes = golden.readAll();
        int pages = 0;
        const QString pdf =
            RenderFile(dir, QStringLiteral("r.txt"), bytes.toStdString(), &pages,
                       tav::reports::DefaultReportPageLayout(QPageSize(QPageSize::A4), false));
        QVERIFY(!pdf.isEmpty());
        QCOMPARE(pages, 1);
        const QString fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
        QVERIFY2(fonts.contains(QStringLiteral("Mono")), qPrintable(fonts));
        const QString text = PdfPageTexts(pdf).join(QString());
        const QString source = tav::test::RunTool(
            QStringLiteral("iconv"),
            {QStringLiteral("-f"), QStringLiteral("cp1250"), QStringLiteral("-t"),
             QStringLiteral("utf-8"), dir.filePath(QStringLiteral("r.txt"))});
        // pdftotext gives runs of blanks as one.
        const QRegularExpression blanks(QStringLiteral(" +"));
        const QString spaced = QString(text).replace(blanks, QStringLiteral(" "));
        for (const QString& line : source.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            QVERIFY2(spaced.contains(line.trimmed().replace(blanks, QStringLiteral(" "))),
                     qPrintable(line));
        }
        QVERIFY(text.contains(QStringLiteral("Zakład Instalacji Wodnych Łódź & Syn")));
        QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
    }

    // The PDF carries title, author and creator, and embeds every font.
    void pdfInformationAndFonts() {
        QTemporaryDir dir;
        QFile golden(QStringLiteral(TAVELIN_TEST_DATA "/reports/report_0.htm"));
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const auto report =
            tav::reports::PrintedReportFromBytes(golden.readAll().toStdString(), true, 1);
        QVERIFY(report);
        const tav::reports::PdfInfo info{tav::reports::PdfTitleOf(*report, QString()),
                                         report->company, QStringLiteral("Tavelin 3.2")};
        const QByteArray bytes = tav::reports::ReportPdf(*report, A4Landscape(), info);
        const QString pdf = dir.filePath(QStringLiteral("info.pdf"));
        QVERIFY(WriteBytes(pdf, bytes.toStdString()));
        QCOMPARE(PdfInfoField(pdf, QStringLiteral("Title")),
                 QStringLiteral("RAPORT ZGRZEWANIA - Zakład Instalacji Wodnych Łódź & Syn"));
        QCOMPARE(PdfInfoField(pdf, QStringLiteral("Author")),
                 QStringLiteral("Zakład Instalacji Wodnych Łódź & Syn"));
        QCOMPARE(PdfInfoField(pdf, QStringLiteral("Creator")), QStringLiteral("Tavelin 3.2"));
        const QStringList fonts =
            RunTool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n')).mid(2);
        int embedded = 0;
        for (const QString& line : fonts) {
            if (line.trimmed().isEmpty()) {
                continue;
            }
            QVERIFY2(
                line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))),
                qPrintable(line));
            ++embedded;
        }
        QVERIFY(embedded >= 2);
        // Vector text: the words are text, not pictures.
        QVERIFY(PdfPageTexts(pdf).first().contains(QStringLiteral("ELEKTROMUFA12")));
    }

    void unreadableFiles() {
        QTemporaryDir dir;
        tav::reports::ReadStatus status = tav::reports::ReadStatus::Ok;
        QVERIFY(
            !tav::reports::ReadPrintedReport(dir.filePath(QStringLiteral("none.htm")), 1, &status));
        QCOMPARE(status, tav::reports::ReadStatus::CannotRead);
        QVERIFY(WriteBytes(dir.filePath(QStringLiteral("page.htm")), "<html>hello</html>\r\n"));
        QVERIFY(
            !tav::reports::ReadPrintedReport(dir.filePath(QStringLiteral("page.htm")), 1, &status));
        QCOMPARE(status, tav::reports::ReadStatus::NotAReport);
    }

    // Page 1 of the four-row report, seen at a coarse 18 dpi in grey, against
    // the reference picture: a layout that collapses, overflows or loses its
    // header block changes many blocks; font smoothing changes none.
    void firstPageLooksAsBefore() {
        QTemporaryDir dir;
        tav::records::GridData grid;
        FillReportFixture(grid);
        const QString pdf = RenderFile(dir, QStringLiteral("fixture.htm"),
                                       tav::reports::WriteHtmlReport(FixtureSnapshot(grid, 0)));
        QVERIFY(!pdf.isEmpty());
        const QImage page = PdfPageImage(pdf, dir.filePath(QStringLiteral("page1")), 18);
        const QString referencePath =
            QStringLiteral(TAVELIN_TEST_DATA "/reports/page1_a4_landscape.png");
        if (qEnvironmentVariableIsSet("TAVELIN_UPDATE_REFERENCE")) {
            QVERIFY(page.save(referencePath));
        }
        const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_Grayscale8);
        QVERIFY(!reference.isNull());
        QCOMPARE(page.size(), reference.size());
        const std::vector<int> got = BlockMeans(page, 6);
        const std::vector<int> want = BlockMeans(reference, 6);
        int differing = 0;
        for (std::size_t i = 0; i < got.size(); ++i) {
            if (std::abs(got[i] - want[i]) > 40) {
                ++differing;
            }
        }
        QVERIFY2(
            differing * 100 <= static_cast<int>(got.size()) * 2,
            qPrintable(QStringLiteral("%1 of %2 blocks differ").arg(differing).arg(got.size())));
        // The page is not blank.
        QVERIFY(*std::min_element(want.begin(), want.end()) < 200);
    }
};

QTEST_MAIN(ReportPagesTest)
#include "test_report_pages.moc"
