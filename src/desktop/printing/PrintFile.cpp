/*
 * Paints the text view's lines page by page on a QPrinter or a QPdfWriter through one template,
 * and prints a report file through the report page layout. Both printer paths raise a resolution
 * under 300 dots per inch to 600 before painting, since the layout constants are in device dots,
 * and count a printer left in the error state as a failure.
 */
#include "desktop/printing/PrintFile.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include "desktop/platform/QtText.h"
#include "pages/ReportPages.h"

namespace tav::reports {
namespace {

// The fixed layout of the text view's printout, in printer dots.
constexpr int kLeftMargin = 300;
// Each page is divided into 75 line slots, the top one holding the page heading.
constexpr int kSlotsPerPageHeight = 75;
constexpr int kMinimumPageHeight = kSlotsPerPageHeight;
constexpr int kMinimumResolution = 300;
constexpr int kPreferredResolution = 600;

}  // namespace

namespace {

// The text view's printout on a printer or a PDF writer.
template <class Device>
bool PaintTextLines(const QStringList& lines, Device& printer, const QString& pageLabel,
                    int* pages) {
    // Device units are printer dots; a printer left at screen resolution
    // would put the 300-dot margin a third of the page in.
    if (printer.resolution() < kMinimumResolution) {
        printer.setResolution(kPreferredResolution);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const int pageWidth = painter.device()->width();
    // A device reporting under 75 units is treated as 75 high, so the slot below is at least one
    // unit.
    const int pageHeight = std::max(painter.device()->height(), kMinimumPageHeight);
    const int slot = pageHeight / kSlotsPerPageHeight;  // at least 1

    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(slot);
    {
        // The font's cell (ascent, descent and leading) fits the slot, so
        // neighbouring lines never overlap.
        const QFontMetrics metrics(font, painter.device());
        if (metrics.height() > slot) {
            // Example: a slot of 80 units whose font cell measures 94 gets pixel size 80 * 80 / 94
            // = 68.
            font.setPixelSize(std::max(1, slot * slot / metrics.height()));
        }
    }
    painter.setFont(font);
    const int ascent = QFontMetrics(font, painter.device()).ascent();
    // A slot's text stands with its top at the slot's top.
    auto write = [&](int x, int y, const QString& text) { painter.drawText(x, y + ascent, text); };

    int page = 0;
    auto pageHead = [&] {
        ++page;
        write(pageWidth / 2, 0, pageLabel + QString::number(page));
    };
    pageHead();
    // Example: a height of 7000 units gives slot 93 and 7000 / 93 = 75, so breakEvery is 74: lines
    // go on slots 1 to 73, and the 73rd line brings k to 74, which starts a new page.
    const int breakEvery = pageHeight / slot - 1;  // at least 74
    int k = 1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        write(kLeftMargin, k * slot, lines.at(i));
        ++k;
        // No new page follows the last line, so a list ending exactly at a break leaves no blank
        // page.
        const bool last = i + 1 == lines.size();
        if (k % breakEvery == 0 && i != 0 && !last) {
            k = 1;
            if (!printer.newPage()) {
                painter.end();
                return false;
            }
            pageHead();
        }
    }
    if (pages != nullptr) {
        *pages = page;
    }
    return painter.end();
}

}  // namespace

bool PrintTextLines(const QStringList& lines, QPrinter& printer, const QString& pageLabel,
                    int* pages) {
    return PaintTextLines(lines, printer, pageLabel, pages) &&
           printer.printerState() != QPrinter::Error;
}

QByteArray TextLinesPdf(const QStringList& lines, const QPageLayout& pageLayout,
                        const QString& pageLabel, const PdfInfo& info) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPreferredResolution);
        writer.setPageLayout(pageLayout);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        if (!PaintTextLines(lines, writer, pageLabel, nullptr)) {
            return {};
        }
    }
    // An empty result stays empty; otherwise the bytes pass through WithPdfInfo with the document
    // information.
    return bytes.isEmpty() ? bytes : WithPdfInfo(bytes, info);
}

bool IsHtmlFileName(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("htm") || suffix == QLatin1String("html");
}

bool PrintReportFile(const QString& path, QPrinter& printer) {
    const std::optional<PrintedReport> report = ReadPrintedReport(path, 1);
    if (!report) {
        return false;
    }
    // A name set by the caller is kept; otherwise the print job is named after the file.
    if (printer.docName().isEmpty()) {
        printer.setDocName(QFileInfo(path).fileName());
    }
    if (printer.resolution() < kMinimumResolution) {
        printer.setResolution(kPreferredResolution);
    }
    const ReportLayout layout(*report, printer);
    // Success needs a positive result from PaintReport and a printer not in the error state.
    return PaintReport(layout, printer, {}) > 0 && printer.printerState() != QPrinter::Error;
}

}  // namespace tav::reports
