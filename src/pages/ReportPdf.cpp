// The report as a PDF: its pages written in memory, and the document
// information Qt does not write (the author) added as an update section.
#include "pages/ReportPages.h"

#include <QBuffer>
#include <QDateTime>
#include <QPdfWriter>
#include <QRegularExpression>

namespace tav::reports {
namespace {

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
QByteArray PdfString(const QString& text) {
    // Writes the opening "<FEFF" so that the hexadecimal string starts with the byte-order mark.
    QByteArray out = "<FEFF";
    for (const QChar c : text) {
        // Each UTF-16 code unit becomes four uppercase hex digits, zero-padded: 'A' (0x41) gives
        // "0041", so "Ab" is written as "<FEFF00410062>". A character outside the basic plane
        // arrives as two surrogate units, each written in turn.
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    }
    out += '>';
    return out;
}

}  // namespace

QByteArray WithPdfInfo(const QByteArray& pdf, const PdfInfo& info) {
    // The last trailer names the catalogue and the object count; the update
    // adds one information dictionary and points a new trailer at it.
    const qsizetype trailer = pdf.lastIndexOf("trailer");
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    // The PDF comes back untouched when there is no "trailer" keyword or no "startxref" after the
    // last one. A missing startxref gives -1, which is below any found trailer.
    if (trailer < 0 || startxref < trailer) {
        return pdf;
    }
    // The text between the last "trailer" and "startxref" is the trailer dictionary, and /Size and
    // /Root are looked for only there.
    const QByteArray dictionary = pdf.mid(trailer, startxref - trailer);
    static const QRegularExpression kSize(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression kRoot(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression kStart(QStringLiteral("startxref\\s+(\\d+)"));
    const QString trailerText = QString::fromLatin1(dictionary);
    const QRegularExpressionMatch size = kSize.match(trailerText);
    const QRegularExpressionMatch root = kRoot.match(trailerText);
    // The number after the last startxref is the offset of the previous cross-reference section,
    // which the new trailer's /Prev points back to.
    const QRegularExpressionMatch start = kStart.match(QString::fromLatin1(pdf.mid(startxref)));
    if (!size.hasMatch() || !root.hasMatch() || !start.hasMatch()) {
        return pdf;
    }
    // /Size is one past the highest object number, so it is free for the new information
    // dictionary: with /Size 12 the dictionary becomes object 12 and the new /Size is 13.
    const int object = size.captured(1).toInt();
    QByteArray out = pdf;
    // The new object must begin on a line of its own.
    if (!out.endsWith('\n')) {
        out += '\n';
    }
    // This byte offset of the new object is what its cross-reference entry records.
    const qsizetype objectOffset = out.size();
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + PdfString(info.title) +
           "\n/Author " + PdfString(info.author) + "\n/Creator " + PdfString(info.creator) +
           "\n/Producer " + PdfString(info.creator) + "\n/CreationDate (D:" +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)\n>>\nendobj\n";
    // The new cross-reference section holds entry 0 (the head of the free list) and a subsection
    // of one entry for the new object. Each entry is a 10-digit offset, a 5-digit generation and
    // "n".
    const qsizetype xrefOffset = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    // The new trailer keeps the old /Root and adds /Info. /Prev chains it to the earlier section,
    // so readers still find every original object.
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " +
           root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(object) + " 0 R\n/Prev " +
           start.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefOffset) +
           "\n%%EOF\n";
    return out;
}

QByteArray ReportPdf(const PrintedReport& report, const QPageLayout& pageLayout,
                     const PdfInfo& info, int* pages) {
    QByteArray bytes;
    {
        // The inner scope ends the writer and the buffer before `bytes` is checked and handed on.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The layout converts points with Pt (points × dpi / 72), so at 1200 dpi one point is
        // about 16.67 device units.
        writer.setResolution(1200);
        writer.setPageLayout(pageLayout);
        // Only the title and the creator are set on the writer; the author is added afterwards by
        // WithPdfInfo.
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        const ReportLayout layout(report, writer);
        // An empty range means every page, one copy.
        const int painted = PaintReport(layout, writer, {});
        // On failure `*pages` is left as it was.
        if (painted < 0) {
            return {};
        }
        if (pages != nullptr) {
            *pages = painted;
        }
    }
    if (bytes.isEmpty()) {
        return {};
    }
    return WithPdfInfo(bytes, info);
}

// A table gives "title - company", or the title alone without a company. A text report gives its
// first line that is not blank, trimmed. When every line is blank, `fileName` is used.
QString PdfTitleOf(const PrintedReport& report, const QString& fileName) {
    if (report.kind == PrintedReport::Kind::Table) {
        return report.company.isEmpty() ? report.title
                                        : report.title + QStringLiteral(" - ") + report.company;
    }
    for (const QString& line : report.lines) {
        if (!line.trimmed().isEmpty()) {
            return line.trimmed();
        }
    }
    return fileName;
}

}  // namespace tav::reports
