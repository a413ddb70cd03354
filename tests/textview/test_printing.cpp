// Printing and preview: the text view printed page by page to a PDF file
// through QPrinter (pages counted with pdfinfo, text read with pdftotext),
// report files printed to PDF, and the table's print and preview handing
// the right file to the desktop, with the fallbacks and messages when the
// desktop fails.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "core/RunTool.h"
#include "core/XlsxCells.h"
#include "desktop/platform/QtText.h"
#include "desktop/printing/PrintFile.h"
#include "gui/WindowFixture.h"

using tav::test::RunTool;
using tav::test::WindowFixture;

namespace {

int PageCount(const QString& pdf) {
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const QRegularExpressionMatch m = pages.match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString PdfTitle(const QString& pdf) {
    const QRegularExpression title(QStringLiteral("Title:\\s+([^\\n]*)"));
    const QRegularExpressionMatch m = title.match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The words of one page's text (1-based), in reading order.
QStringList PageWords(const QString& pdf, int page) {
    const QString n = QString::number(page);
    const QString text =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                              QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

QString Numbered(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i) {
        lines << QStringLiteral("L%1").arg(i);
    }
    return lines.join(QLatin1Char('\n'));
}

// A table of one record shown in the window, as a download leaves it.
void ShowTable(TForm1& form) {
    form.SetGridHeaders();
    form.GridCells.SetRowCount(2);
    for (int col = 0; col < 17; ++col) {
        form.GridCells.SetCell(col, 1, std::to_string(col + 1));
    }
    form.EnterTableView(true);
    form.SetCaption(QString());
}

}  // namespace

class PrintingTest : public QObject {
    Q_OBJECT

  private slots:
    // The pages of the text view: 73 lines below the page label on each
    // page, line 74 first on page 2 below "Page 2"; no empty page after an
    // exact multiple; the job title.
    void textViewPrintsPageByPage_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::newRow("one line") << 1 << 1;
        QTest::newRow("73 lines") << 73 << 1;
        QTest::newRow("74 lines") << 74 << 2;
        QTest::newRow("146 lines, no empty third page") << 146 << 2;
        QTest::newRow("147 lines") << 147 << 3;
    }

    void textViewPrintsPageByPage() {
        QFETCH(int, lines);
        QFETCH(int, pages);
        WindowFixture fx;
        TForm1& form = fx.Form();
        form.Pulpit->setPlainText(Numbered(lines));
        form.EnterTextView(true);
        const QString pdf = fx.PathOf(QStringLiteral("out.pdf"));
        fx.Platform().QueuePrintDialog(true, pdf);
        form.SpeedButton5Click();

        QCOMPARE(fx.Platform().PrintDialogs(), 1);
        QVERIFY(fx.Platform().Messages().empty());
        QCOMPARE(PageCount(pdf), pages);
        QCOMPARE(PdfTitle(pdf), QStringLiteral("Rizede - Printing data..."));
        for (int page = 1; page <= pages; ++page) {
            const int first = (page - 1) * 73 + 1;
            const int last = std::min(lines, page * 73);
            QStringList expected{QStringLiteral("Page"), QString::number(page)};
            for (int i = first; i <= last; ++i) {
                expected << QStringLiteral("L%1").arg(i);
            }
            QCOMPARE(PageWords(pdf, page), expected);
        }
    }

    // Polish interface: "Strona n" and the Polish job title. An empty line
    // keeps its slot; a long line is not wrapped.
    void textViewInPolish() {
        WindowFixture fx(WindowFixture::MakeConfig(0, "Firma"));
        TForm1& form = fx.Form();
        form.Pulpit->setPlainText(QStringLiteral("A\n\nB ") + QString(400, QLatin1Char('x')) +
                                  QStringLiteral(" END"));
        form.EnterTextView(true);
        const QString pdf = fx.PathOf(QStringLiteral("pl.pdf"));
        fx.Platform().QueuePrintDialog(true, pdf);
        form.SpeedButton5Click();
        QCOMPARE(PageCount(pdf), 1);
        QCOMPARE(PdfTitle(pdf), tav::FromUtf8("Rizede - Drukowanie danych..."));
        const QStringList words = PageWords(pdf, 1);
        QCOMPARE(words.mid(0, 3), (QStringList{"Strona", "1", "A"}));
        QVERIFY2(!words.contains(QStringLiteral("END")), qPrintable(words.join(' ')));
    }

    // A page under 75 device units is printed as if 75 high, never a
    // division by zero; a cancelled print dialog prints nothing.
    void tinyPageAndCancelledDialog() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        form.Pulpit->setPlainText(Numbered(80));
        form.EnterTextView(true);
        form.Printer.setOutputFormat(QPrinter::PdfFormat);
        form.Printer.setResolution(600);
        form.Printer.setFullPage(true);
        form.Printer.setPageSize(
            QPageSize(QSizeF(4, 4), QPageSize::Point, QString(), QPageSize::ExactMatch));
        const QString pdf = fx.PathOf(QStringLiteral("tiny.pdf"));
        fx.Platform().QueuePrintDialog(true, pdf);
        form.SpeedButton5Click();
        QCOMPARE(PageCount(pdf), 2);

        const QString none = fx.PathOf(QStringLiteral("none.pdf"));
        fx.Platform().QueuePrintDialog(false, none);
        form.SpeedButton5Click();
        QVERIFY(!QFile::exists(none));
        QVERIFY(fx.Platform().Messages().empty());
    }

    // A printer that cannot start is reported, not taken for a printout.
    void printerFailureIsReported() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        form.Pulpit->setPlainText(QStringLiteral("A"));
        form.EnterTextView(true);
        fx.Platform().QueuePrintDialog(true, fx.PathOf(QStringLiteral("no/such/dir/x.pdf")));
        form.SpeedButton5Click();
        QCOMPARE(fx.Platform().MessageTexts(),
                 QStringList{QStringLiteral("Error! The data cannot be printed.")});
    }

    // Report files printed as the desktop's print action prints them: an
    // HTML report laid out as a document, a text report as lines.
    void reportFilesPrintToPdf_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("word");
        QTest::newRow("html report") << "report_1.htm"
                                     << "REPORT";
        QTest::newRow("text report") << "report_1.txt"
                                     << "REPORT";
    }

    void reportFilesPrintToPdf() {
        QFETCH(QString, file);
        QFETCH(QString, word);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(tav::reports::PrintReportFile(QStringLiteral(TAVELIN_TEST_DATA "/reports/") + file,
                                              printer));
        QVERIFY(PageCount(pdf) >= 1);
        QVERIFY(PageWords(pdf, 1).contains(word));
        QCOMPARE(PdfTitle(pdf), file);
    }

    // The report's values stand on one line and its heading row once at
    // the top of the page.
    void htmlReportTableKeepsItsRows() {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        QVERIFY(tav::reports::PrintReportFile(
            QStringLiteral(TAVELIN_TEST_DATA "/reports/report_1.htm"), printer));
        const QStringList lines = RunTool(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                      .split(QLatin1Char('\n'));
        const QRegularExpression headings(QStringLiteral("\\bOperator\\b"));
        const QRegularExpression record(QStringLiteral("2024\\.03\\.01 +08:15 +1 +0001 +A +FRI"));
        QCOMPARE(int(lines.filter(headings).size()), 1);
        QCOMPARE(int(lines.filter(record).size()), 1);
    }

    void reportFileFailures() {
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("x.pdf")));
        QVERIFY(
            !tav::reports::PrintReportFile(dir.filePath(QStringLiteral("missing.htm")), printer));
        // A printer that cannot start fails the print.
        for (const char* file : {"report_1.htm", "report_1.txt"}) {
            QPrinter broken(QPrinter::HighResolution);
            broken.setOutputFormat(QPrinter::PdfFormat);
            broken.setOutputFileName(dir.filePath(QStringLiteral("no/such/dir/x.pdf")));
            QVERIFY2(
                !tav::reports::PrintReportFile(
                    QStringLiteral(TAVELIN_TEST_DATA "/reports/") + QLatin1String(file), broken),
                file);
        }
    }

    // The table saved or opened: the file the caption names is printed
    // through the print dialog, in landscape, and the status bar says where
    // it went; a caption file that is gone gives its message and no dialog.
    void tablePrintsTheCaptionFile() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        ShowTable(form);
        const QString saved = fx.PathOf(QStringLiteral("saved report.htm"));
        QVERIFY(QFile::copy(QStringLiteral(TAVELIN_TEST_DATA "/reports/report_1.htm"), saved));
        form.SetCaption(saved);
        const QString pdf = fx.PathOf(QStringLiteral("printed.pdf"));
        fx.Platform().QueuePrintDialog(true, pdf);
        form.SpeedButton5Click();

        QCOMPARE(fx.Platform().PrintDialogs(), 1);
        QVERIFY(fx.Platform().Messages().empty());
        QCOMPARE(PageCount(pdf), 1);
        const QStringList words = PageWords(pdf, 1);
        // The file's record, not the table's.
        QVERIFY(words.contains(QStringLiteral("ELEKTROMUFA12")));
        QVERIFY(!words.contains(QStringLiteral("17")));
        QVERIFY(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("842 x 595")));
        QCOMPARE(form.StatusBar->currentMessage(), QStringLiteral("Sent to %1: 1 pages").arg(pdf));
        QVERIFY(!QFile::exists(fx.PathOf(QStringLiteral("~tmp.html"))));

        form.SetCaption(fx.PathOf(QStringLiteral("gone.htm")));
        form.SpeedButton5Click();
        QCOMPARE(fx.Platform().PrintDialogs(), 1);
        QCOMPARE(fx.Platform().MessageTexts(),
                 QStringList{QStringLiteral("Error! The fusion report cannot be printed. Open the "
                                            "file in a web browser and start printing!")});
        QCOMPARE(fx.Platform().Messages()[0].kind, tav::MsgKind::Confirmation);
        QVERIFY(fx.Platform().ShellCalls().empty());
    }

    // The table in no file: "~tmp.html" is written first; a cancelled print
    // dialog then prints nothing and shows nothing.
    void tablePrintsATemporaryReport() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        ShowTable(form);
        const QString pdf = fx.PathOf(QStringLiteral("cancelled.pdf"));
        fx.Platform().QueuePrintDialog(false, pdf);
        form.SpeedButton5Click();
        QCOMPARE(fx.Platform().PrintDialogs(), 1);
        QVERIFY(QFile::exists(fx.PathOf(QStringLiteral("~tmp.html"))));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(fx.Platform().Messages().empty());
        QVERIFY(form.StatusBar->currentMessage().isEmpty());
        QCOMPARE(form.Caption(), QString());

        // Accepted, the temporary report's pages are printed: the table's
        // one record, with the page label of the document's language.
        fx.Platform().QueuePrintDialog(true, pdf);
        form.SpeedButton5Click();
        const QStringList words = PageWords(pdf, 1);
        QVERIFY2(words.contains(QStringLiteral("17")), qPrintable(words.join(' ')));
        QVERIFY(RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                    .contains(QStringLiteral("Page 1 of 1")));
    }

    // The page setup chosen once holds for every later print of the session;
    // the table otherwise prints in landscape, the text view in portrait.
    void pageSetupIsRemembered() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        ShowTable(form);
        const QString landscape = fx.PathOf(QStringLiteral("landscape.pdf"));
        fx.Platform().QueuePrintDialog(true, landscape);
        form.SpeedButton5Click();
        QVERIFY(
            RunTool(QStringLiteral("pdfinfo"), {landscape}).contains(QStringLiteral("842 x 595")));

        fx.Platform().QueuePrinterSetup(true, QPageLayout::Portrait);
        form.PrintSetup1Click();
        const QString portrait = fx.PathOf(QStringLiteral("portrait.pdf"));
        fx.Platform().QueuePrintDialog(true, portrait);
        form.SpeedButton5Click();
        QVERIFY(
            RunTool(QStringLiteral("pdfinfo"), {portrait}).contains(QStringLiteral("595 x 842")));
        // Still portrait after a text-view print.
        form.Pulpit->setPlainText(QStringLiteral("text"));
        form.EnterTextView(true);
        fx.Platform().QueuePrintDialog(true, fx.PathOf(QStringLiteral("text.pdf")));
        form.SpeedButton5Click();
        QCOMPARE(form.StatusBar->currentMessage(),
                 QStringLiteral("Sent to %1: 1 pages").arg(fx.PathOf(QStringLiteral("text.pdf"))));
        ShowTable(form);
        fx.Platform().QueuePrintDialog(true, portrait);
        form.SpeedButton5Click();
        QVERIFY(
            RunTool(QStringLiteral("pdfinfo"), {portrait}).contains(QStringLiteral("595 x 842")));
    }

    // Export to PDF: the table's pages and the text view's, written where
    // the save dialog says, with the company as the author.
    void exportToPdf() {
        WindowFixture fx(WindowFixture::MakeConfig(0,
                                                   "Firma \xA3\xF3"
                                                   "d\x9F"));
        TForm1& form = fx.Form();
        ShowTable(form);
        const QString table = fx.PathOf(QStringLiteral("tabela"));
        fx.Platform().QueueSaveFile(table);
        form.EksportujPDF1Click();
        QVERIFY(fx.Platform().Messages().empty());
        const QString tablePdf = table + QStringLiteral(".pdf");
        QCOMPARE(PageCount(tablePdf), 1);
        QVERIFY(
            RunTool(QStringLiteral("pdfinfo"), {tablePdf}).contains(QStringLiteral("842 x 595")));
        QVERIFY(RunTool(QStringLiteral("pdfinfo"), {tablePdf})
                    .contains(QRegularExpression(QStringLiteral("Author: +Firma Łódź"))));
        QVERIFY(PageWords(tablePdf, 1).contains(QStringLiteral("Strona")));

        form.Pulpit->setPlainText(QStringLiteral("Zażółć gęślą jaźń\nline 2"));
        form.EnterTextView(true);
        const QString text = fx.PathOf(QStringLiteral("tekst.pdf"));
        fx.Platform().QueueSaveFile(text);
        form.EksportujPDF1Click();
        QCOMPARE(PageCount(text), 1);
        QVERIFY(RunTool(QStringLiteral("pdftotext"), {text, QStringLiteral("-")})
                    .contains(QStringLiteral("Zażółć gęślą jaźń")));
        // An existing file is replaced only when the user agrees.
        fx.Platform().QueueSaveFile(text);
        fx.Platform().QueueAnswer(tav::Answer::No);
        const QByteArray before = [&] {
            QFile f(text);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        form.Pulpit->setPlainText(QStringLiteral("other"));
        form.EksportujPDF1Click();
        QFile after(text);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        // A folder that cannot be written gives the save error.
        fx.Platform().ClearMessages();
        fx.Platform().QueueSaveFile(fx.PathOf(QStringLiteral("no/such/dir/x.pdf")));
        form.EksportujPDF1Click();
        QCOMPARE(fx.Platform().Messages().size(), std::size_t{1});
        QCOMPARE(fx.Platform().Messages()[0].kind, tav::MsgKind::Error);
    }

    // Export to spreadsheet: the table as a workbook where the save dialog
    // says (".xlsx" appended), sheets and header labels in the interface
    // language of a table without a document language, the company in the
    // header, the numbers as numbers; the text view offers no spreadsheet.
    void exportToSpreadsheet_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("companyLabel");
        QTest::newRow("Polish") << 0 << "Raport"
                                << "Firma";
        QTest::newRow("English") << 1 << "Report"
                                 << "Company";
    }
    void exportToSpreadsheet() {
        QFETCH(int, language);
        QFETCH(QString, sheet);
        QFETCH(QString, companyLabel);
        WindowFixture fx(WindowFixture::MakeConfig(static_cast<std::uint8_t>(language),
                                                   "Firma \xA3\xF3"
                                                   "d\x9F"));
        TForm1& form = fx.Form();
        ShowTable(form);
        form.Plik1->aboutToShow();
        QVERIFY(form.EksportujXLSX1->isEnabled());
        const QString path = fx.PathOf(QStringLiteral("tabela"));
        fx.Platform().QueueSaveFile(path);
        form.EksportujXLSX1Click();
        QVERIFY(fx.Platform().Messages().empty());
        const QJsonObject book = tav::test::ReadXlsxWithPython(path + QStringLiteral(".xlsx"));
        QCOMPARE(book["sheets"].toArray().first().toString(), sheet);
        const QJsonArray rows = book["sheet0"].toObject()["rows"].toArray();
        QVERIFY(rows.size() > 3);
        const QJsonArray first = rows[0].toArray();
        QVERIFY2(first[0].toArray()[1].toString().startsWith(companyLabel),
                 qPrintable(QJsonDocument(first).toJson()));
        QVERIFY(QString::fromUtf8(QJsonDocument(rows).toJson())
                    .contains(QString::fromUtf8("Firma Łódź")));
        // The last row is the table's row: "9" in the nominal voltage column is a number.
        const QJsonArray last = rows.last().toArray();
        QCOMPARE(last[8].toArray()[0].toString(), QStringLiteral("number"));
        QCOMPARE(last[8].toArray()[1].toDouble(), 9.0);
        QVERIFY(!book["sheet0"].toObject()["freeze"].toString().isEmpty());

        // The text view is not a table: no spreadsheet from it.
        form.Pulpit->setPlainText(QStringLiteral("text"));
        form.EnterTextView(true);
        form.Plik1->aboutToShow();
        QVERIFY(!form.EksportujXLSX1->isEnabled());
    }

    // Preview: "~tmp.html" opened; when the desktop cannot, "~tmp.htm";
    // when neither opens, the message.
    void previewFallsBack_data() {
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("message");
        QTest::newRow("first opens") << QList<int>{42} << QStringList{"~tmp.html"} << false;
        QTest::newRow("fallback opens")
            << QList<int>{2, 42} << QStringList{"~tmp.html", "~tmp.htm"} << false;
        QTest::newRow("neither opens")
            << QList<int>{32, 0} << QStringList{"~tmp.html", "~tmp.htm"} << true;
    }

    void previewFallsBack() {
        QFETCH(QList<int>, results);
        QFETCH(QStringList, opened);
        QFETCH(bool, message);
        WindowFixture fx;
        TForm1& form = fx.Form();
        ShowTable(form);
        form.SetCaption(fx.PathOf(QStringLiteral("other.htm")));  // not used by preview
        for (int r : results) {
            fx.Platform().QueueShellResult(r);
        }
        if (message) {
            fx.Platform().QueueAnswer(tav::Answer::No);
        }
        form.SpeedButton15Click();
        QStringList files;
        for (const auto& call : fx.Platform().ShellCalls()) {
            QCOMPARE(call.verb, QStringLiteral("open"));
            files << call.file;
            QVERIFY2(QFile::exists(fx.PathOf(call.file)), qPrintable(call.file));
        }
        QCOMPARE(files, opened);
        const QStringList expected =
            message ? QStringList{QStringLiteral(
                          "Error! For unknown reasons the fusion report cannot be previewed. Save "
                          "the report as HTML file and try to open it in a web browser!\n\n"
                          "Show the program's own print preview instead?")}
                    : QStringList{};
        QCOMPARE(fx.Platform().MessageTexts(), expected);
        QCOMPARE(fx.Platform().PrintPreviews(), 0);
    }

    // When nothing can show the report, the built-in preview shows the
    // pages of the same temporary report.
    void previewFallsBackToTheBuiltInPreview() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        ShowTable(form);
        fx.Platform().QueueShellResult(2);
        fx.Platform().QueueShellResult(2);
        fx.Platform().QueueAnswer(tav::Answer::Yes);
        const QString pdf = fx.PathOf(QStringLiteral("preview.pdf"));
        fx.Platform().QueuePrintPreview(pdf);
        form.SpeedButton15Click();
        QCOMPARE(fx.Platform().PrintPreviews(), 1);
        QCOMPARE(fx.Platform().Messages().size(), std::size_t{1});
        QCOMPARE(fx.Platform().Messages()[0].buttons, unsigned(tav::kBtnYes | tav::kBtnNo));
        QCOMPARE(PageCount(pdf), 1);
        QVERIFY(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("842 x 595")));
        QVERIFY(PageWords(pdf, 1).contains(QStringLiteral("17")));
    }

    // The fallback name is no temporary name of its own: an existing
    // "~tmp.htm" is replaced only when the user agrees; "~tmp.html" never
    // asks.
    void previewFallbackAsksBeforeReplacing() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        ShowTable(form);
        for (const char* name : {"~tmp.html", "~tmp.htm"}) {
            QFile old(fx.PathOf(QString::fromLatin1(name)));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        fx.Platform().QueueShellResult(2);
        fx.Platform().QueueAnswer(tav::Answer::No);
        form.SpeedButton15Click();

        QCOMPARE(int(fx.Platform().ShellCalls().size()), 1);
        const QStringList messages = fx.Platform().MessageTexts();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("~tmp.htm' already exists.Replace?")),
                 qPrintable(messages[0]));
        QFile kept(fx.PathOf(QStringLiteral("~tmp.htm")));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old"));
        QFile fresh(fx.PathOf(QStringLiteral("~tmp.html")));
        QVERIFY(fresh.open(QIODevice::ReadOnly));
        QVERIFY(fresh.readAll() != QByteArray("old"));
    }

    // Preview with the text view does nothing; print with neither view
    // does nothing; printer setup runs the dialog on the window's printer.
    void commandsWithoutATable() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        form.SpeedButton5Click();
        form.Pulpit->setPlainText(QStringLiteral("text"));
        form.EnterTextView(true);
        form.SpeedButton15Click();
        QVERIFY(fx.Platform().ShellCalls().empty());
        QCOMPARE(fx.Platform().PrintDialogs(), 0);
        QVERIFY(fx.Platform().Messages().empty());
        fx.Platform().QueuePrinterSetup(true);
        form.PrintSetup1Click();
        QCOMPARE(fx.Platform().PrinterSetupDialogs(), 1);
    }
};

QTEST_MAIN(PrintingTest)
#include "test_printing.moc"
