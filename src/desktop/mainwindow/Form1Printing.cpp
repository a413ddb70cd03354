// Printing, preview and PDF export from the main window.
//
// The table is printed from its report file: the file named by the window
// caption when the table was saved or opened, otherwise a fresh temporary
// report "~tmp.html" in the current directory (overwritten each time, and
// deleted when the run ends). The file is read as Open reads it and laid out by the report
// renderer (pages/ReportPages.h), which the print dialog, the PDF export
// and the built-in preview share. The text view is printed by the program
// itself, page by page. Preview hands a temporary report to the desktop.
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>

#include "core/reports/ReportFile.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"
#include "desktop/printing/PrintFile.h"
#include "pages/ReportPages.h"

using tav::text::Id;

namespace {

// The fallback name is written only by the browser preview, when opening the first file fails.
// Each name written is recorded and then removed by RemoveTemporaryReports.
constexpr const char* kTempReport = "~tmp.html";
constexpr const char* kTempReportFallback = "~tmp.htm";
// The desktop's results above this mean success.
constexpr int kShellSucceeded = 32;
// How long the status bar tells of a finished print job.
constexpr int kSentStatusMs = 15000;

}  // namespace

// With the table shown, the report file is printed. A saved or opened table prints its own file;
// otherwise a temporary report is written first, and the failure text then names the temporary
// file. With the text view shown, its lines are printed after the print dialog. With neither
// shown, nothing happens.
void TForm1::SpeedButton5Click() {
    if (IsShown(Grid)) {
        // The file the caption names (the title's mark of incomplete data is
        // never part of it).
        QString file = Caption();
        Id failure = Id::PrintFileFailed;
        if (file.isEmpty()) {
            if (WriteTemporaryReport(kTempReport) != 0) {
                return;  // the writer has said why
            }
            file = QString::fromLatin1(kTempReport);
            failure = Id::PrintTempFailed;
        }
        // An unreadable report ends the command with the failure text matching where the file came
        // from.
        const std::optional<tav::reports::PrintedReport> report =
            tav::reports::ReadPrintedReport(file, InterfaceLanguage);
        if (!report) {
            tav::text::Show(*this, failure, tav::MsgKind::Confirmation);
            return;
        }
        PrintReportPages(*report, failure);
    } else if (IsShown(Pulpit)) {
        ApplyPageSetup(false);
        if (!platform_.PrintDialog(Printer)) {
            return;
        }
        PrintPulpitLines();
    }
}

// A zero result means the file was written. Only then is its absolute path recorded, and only
// once, so removal deletes only files this run wrote. The path is resolved now, so it still names
// the same file if the current directory changes later.
std::uint8_t TForm1::WriteTemporaryReport(const char* name) {
    const std::uint8_t result = WriteReportFile(name);
    if (result == 0) {
        const QString path = QFileInfo(QString::fromLatin1(name)).absoluteFilePath();
        if (!temporaryReports_.contains(path)) {
            temporaryReports_ << path;
        }
    }
    return result;
}

// Removal results are ignored. The list is emptied, so a second call does nothing.
void TForm1::RemoveTemporaryReports() {
    for (const QString& path : std::as_const(temporaryReports_)) {
        QFile::remove(path);
    }
    temporaryReports_.clear();
}

// A layout saved by Print Setup wins over the defaults. Otherwise the table gets landscape with 10
// mm margins, and the text view gets portrait with its margins left as they are.
void TForm1::ApplyPageSetup(bool table) {
    if (pageSetup_) {
        Printer.setPageLayout(*pageSetup_);
        return;
    }
    Printer.setPageOrientation(table ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (table) {
        Printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    }
}

void TForm1::PrintReportPages(const tav::reports::PrintedReport& report, Id failure) {
    using namespace tav::reports;
    ApplyPageSetup(report.kind == PrintedReport::Kind::Table);
    // The layout is in printer dots; a printer left at screen resolution
    // would place the table coarsely.
    if (Printer.resolution() < 300) {
        Printer.setResolution(600);
    }
    // This first layout only counts the pages for the dialog's page range. The layout is built
    // again after the dialog.
    const int pages = ReportLayout(report, Printer).PageCount();
    if (!platform_.PrintDocumentDialog(Printer, pages)) {
        return;
    }
    Printer.setDocName(tav::text::Q(Id::PrintJobTitle, Language()));
    Printer.setCreator(tav::text::En(Id::PdfCreator));
    // The dialog may have changed the printer, paper or orientation.
    const ReportLayout layout(report, Printer);
    // A range left at its defaults prints every page. Copies go to PaintReport only when the
    // printer cannot make them itself.
    PrintRange range;
    if (Printer.printRange() == QPrinter::PageRange) {
        range.fromPage = Printer.fromPage();
        range.toPage = Printer.toPage();
    }
    if (!Printer.supportsMultipleCopies()) {
        range.copies = Printer.copyCount();
    }
    const int printed = PaintReport(layout, Printer, range);
    // A negative page count or a printer in the error state both end with the failure text.
    if (printed < 0 || Printer.printerState() == QPrinter::Error) {
        tav::text::Show(*this, failure, tav::MsgKind::Confirmation);
        return;
    }
    // When the printer makes the copies itself, the pages painted are multiplied by its copy
    // count: 3 pages and 2 copies are told as 6.
    ShowSentToPrinter(printed * (Printer.supportsMultipleCopies() ? Printer.copyCount() : 1));
}

void TForm1::ShowSentToPrinter(int pages) {
    // For PDF output the status bar names the file rather than a printer. The message fades after
    // 15 seconds.
    const QString printer = Printer.outputFormat() == QPrinter::PdfFormat ? Printer.outputFileName()
                                                                          : Printer.printerName();
    const QString text = tav::text::Q(Id::SentToPrinter, Language()).arg(printer).arg(pages);
    StatusBar->showMessage(text, kSentStatusMs);
}

void TForm1::PrintPulpitLines() {
    QStringList lines;
    const QTextDocument* document = Pulpit->document();
    // Each text block becomes one printed line. An empty document gives an empty list.
    if (!document->isEmpty()) {
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            lines << block.text();
        }
    }
    const std::uint8_t language = Language();
    Printer.setDocName(tav::text::Q(Id::PrintJobTitle, language));
    Printer.setCreator(tav::text::En(Id::PdfCreator));
    int pages = 0;
    if (!tav::reports::PrintTextLines(lines, Printer, tav::text::Q(Id::PageLabel, language),
                                      &pages)) {
        tav::text::Show(*this, Id::PrintFailed, tav::MsgKind::Error);
        return;
    }
    ShowSentToPrinter(pages * (Printer.supportsMultipleCopies() ? Printer.copyCount() : 1));
}

// Without a saved layout, the dialog starts from the defaults for what is shown: the table layout
// unless the text view is shown. Accepting it stores the layout, which from then on overrides the
// defaults in printing and PDF export.
void TForm1::PrintSetup1Click() {
    if (!pageSetup_) {
        ApplyPageSetup(!IsShown(Pulpit));
    }
    if (platform_.PrinterSetupDialog(Printer)) {
        pageSetup_ = Printer.pageLayout();
    }
}

// Preview is for the table only. The built-in preview is offered only when no viewer opened the
// file. When the report was not written, the writer has already said why.
void TForm1::SpeedButton15Click() {
    if (!IsShown(Grid)) {
        return;
    }
    if (OpenPreviewInBrowser() == BrowserPreview::NoViewer) {
        OfferBuiltInPreview();
    }
}

void TForm1::OfferBuiltInPreview() {
    using namespace tav::reports;
    // The error, and the program's own preview of the same pages instead.
    const std::uint8_t language = Language();
    const QString question = tav::text::Q(Id::PreviewFailed, language) + QStringLiteral("\n\n") +
                             tav::text::Q(Id::PreviewOffer, language);
    if (platform_.MessageDialog(question, tav::MsgKind::Confirmation, tav::kBtnYes | tav::kBtnNo) !=
        tav::Answer::Yes) {
        return;
    }
    // This reads the first temporary report, which OpenPreviewInBrowser has just written.
    const std::optional<PrintedReport> report =
        ReadPrintedReport(QString::fromLatin1(kTempReport), InterfaceLanguage);
    if (!report) {
        tav::text::Show(*this, Id::PreviewFailed, tav::MsgKind::Confirmation);
        return;
    }
    ApplyPageSetup(report->kind == PrintedReport::Kind::Table);
    if (Printer.resolution() < 300) {
        Printer.setResolution(600);
    }
    Printer.setDocName(tav::text::Q(Id::PrintJobTitle, language));
    // The pages are laid out again for whichever printer the preview passes in, so changes made in
    // the preview are followed.
    platform_.PrintPreview(Printer, [&report](QPrinter& printer) {
        const ReportLayout layout(*report, printer);
        PaintReport(layout, printer, {});
    });
}

// A desktop result above 32 counts as opened. If the first file does not open, for example with a
// result of 2, the .htm copy is written and tried. Only when both fail is NoViewer returned.
TForm1::BrowserPreview TForm1::OpenPreviewInBrowser() {
    if (WriteTemporaryReport(kTempReport) != 0) {
        return BrowserPreview::NotWritten;
    }
    if (platform_.ShellExecute(QStringLiteral("open"), QString::fromLatin1(kTempReport)) >
        kShellSucceeded) {
        return BrowserPreview::Opened;
    }
    if (WriteTemporaryReport(kTempReportFallback) != 0) {
        return BrowserPreview::NotWritten;
    }
    if (platform_.ShellExecute(QStringLiteral("open"), QString::fromLatin1(kTempReportFallback)) >
        kShellSucceeded) {
        return BrowserPreview::Opened;
    }
    return BrowserPreview::NoViewer;
}

// The table is read from its report file as printing does it, and the text view gives its lines.
// With neither shown, or with the path chooser cancelled, nothing is written.
void TForm1::EksportujPDF1Click() {
    using namespace tav::reports;
    const std::uint8_t language = Language();
    std::optional<PrintedReport> report;
    QStringList textLines;
    if (IsShown(Grid)) {
        QString file = Caption();
        Id failure = Id::PrintFileFailed;
        if (file.isEmpty()) {
            if (WriteTemporaryReport(kTempReport) != 0) {
                return;
            }
            file = QString::fromLatin1(kTempReport);
            failure = Id::PrintTempFailed;
        }
        report = ReadPrintedReport(file, InterfaceLanguage);
        if (!report) {
            tav::text::Show(*this, failure, tav::MsgKind::Confirmation);
            return;
        }
    } else if (IsShown(Pulpit)) {
        const QTextDocument* document = Pulpit->document();
        if (!document->isEmpty()) {
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                textLines << block.text();
            }
        }
    } else {
        return;
    }

    const std::optional<QString> chosen =
        ChooseExportPath(Id::ExportPdfFilter, QLatin1String(".pdf"));
    if (!chosen) {
        return;
    }
    const QString path = *chosen;

    const QString company = tav::FromCp1250(CompanyName());
    PdfInfo info;
    info.creator = tav::text::En(Id::PdfCreator);
    QByteArray pdf;
    if (report) {
        info.title = PdfTitleOf(*report, QFileInfo(path).completeBaseName());
        // The author is the company named in the report, else the program's own company name. The
        // page is the saved layout, else the default layout for the printer's paper size.
        info.author = report->company.isEmpty() ? company : report->company;
        const QPageLayout page =
            pageSetup_ ? *pageSetup_
                       : DefaultReportPageLayout(Printer.pageLayout().pageSize(),
                                                 report->kind == PrintedReport::Kind::Table);
        pdf = ReportPdf(*report, page, info);
    } else {
        info.title = QFileInfo(path).completeBaseName();
        info.author = company;
        const QPageLayout page =
            pageSetup_ ? *pageSetup_
                       : DefaultReportPageLayout(Printer.pageLayout().pageSize(), false);
        pdf = TextLinesPdf(textLines, page, tav::text::Q(Id::PageLabel, language), info);
    }
    // An empty result means the PDF could not be made, and nothing is saved.
    if (pdf.isEmpty()) {
        tav::text::Show(*this, Id::PrintFailed, tav::MsgKind::Error);
        return;
    }
    const QByteArray name = QFile::encodeName(path);
    // SaveSucceeded tells the user how the save went.
    tav::text::SaveSucceeded(
        platform_,
        SaveFileSafely(name.toStdString(),
                       std::string_view(pdf.constData(), static_cast<std::size_t>(pdf.size()))),
        language);
}
