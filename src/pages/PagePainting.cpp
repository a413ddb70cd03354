// Painting laid-out pages: the items of one page and its foot, and whole
// reports on a printer or PDF writer.
#include "pages/ReportPages.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include "core/texts/Texts.h"
#include "pages/PageStyle.h"

namespace tav::reports {

using namespace pages;

namespace {

// Picks the Polish or English form of the page label. The lowest-numbered placeholder gets the
// page and the next one the count, so page 2 of 5 fills them with 2 and 5.
QString PageLabel(bool polish, int page, int pages) {
    const text::Pair& pair = text::Get(text::Id::PageOfPages);
    const std::string_view utf8 = polish ? pair.pl : pair.en;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).arg(page).arg(pages);
}

}  // namespace

// The foot takes the last line spacing of the page height: the date on the left, the page label on
// the right, and a rule 2 pt above it. The label counts against PageCount(), the whole layout, so
// a printed sub-range still shows its numbers out of the full report.
void ReportLayout::PaintFoot(QPainter& painter, int index) const {
    const QFont font = SansFont(kFootPt);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &device_);
    const QRectF foot(0, height_ - metrics.lineSpacing(), width_, metrics.lineSpacing());
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, report_.date);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                     PageLabel(report_.polishLabels, index + 1, PageCount()));
    painter.setPen(QPen(kRule, Pt(kLinePt)));
    painter.drawLine(QPointF(0, foot.top() - Pt(2)), QPointF(width_, foot.top() - Pt(2)));
}

// Walks the page's items, each placed at the y and height the layout gave it, paints each by type,
// and paints the foot last. pages_.at throws std::out_of_range for an index outside the layout.
void ReportLayout::PaintPage(QPainter& painter, int index) const {
    const Page& page = pages_.at(static_cast<std::size_t>(index));
    const qreal pad = Pt(kCellPadPt);
    const qreal vpad = Pt(kCellVPadPt);
    const QPen rule(kRule, Pt(kLinePt));
    const QFont bodyFont = SansFont(bodyPt_);
    const QFont boldBody = SansFont(bodyPt_, true);
    const QFont headingFont = SansFont(headingPt_, true);
    // One body line plus both vertical pads; rows given more height than this by the layout are
    // the wrapped ones.
    const qreal oneLine = QFontMetricsF(bodyFont, &device_).lineSpacing() + 2 * vpad;

    for (const Item& item : page.items) {
        switch (item.type) {
            case Item::Type::Header: {
                const QFont titleFont = SansFont(kTitlePt, true);
                const QFontMetricsF title(titleFont, &device_);
                painter.setPen(Qt::black);
                painter.setFont(titleFont);
                painter.drawText(QRectF(0, item.y, width_, title.lineSpacing()), Qt::AlignCenter,
                                 report_.title);
                // Header lines start 4 pt below the centred title and stack one line spacing
                // apart.
                qreal y = item.y + title.lineSpacing() + Pt(4);
                const QFontMetricsF header(SansFont(kHeaderPt), &device_);
                for (const QString* line :
                     {&report_.companyLine, &report_.typeLine, &report_.downloadTime,
                      &report_.periodFrom, &report_.periodTo}) {
                    // Blank header lines leave no gap. For example, a report with no company has
                    // an empty companyLine, so the type line moves up into its place.
                    if (line->trimmed().isEmpty()) {
                        continue;
                    }
                    // The type line is the only one in bold; it is recognised by its address in
                    // the list, not by its text.
                    painter.setFont(SansFont(kHeaderPt, line == &report_.typeLine));
                    painter.drawText(QRectF(0, y, width_, header.lineSpacing()),
                                     Qt::AlignLeft | Qt::AlignVCenter, *line);
                    y += header.lineSpacing();
                }
                break;
            }
            case Item::Type::Headings:
                painter.setFont(headingFont);
                for (std::size_t c = 0; c < kColumns; ++c) {
                    const QRectF cell(columnX_[c], item.y, columnWidth_[c], item.height);
                    painter.fillRect(cell, kHeadingFill);
                    painter.setPen(rule);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    const QRectF box = cell.adjusted(pad, vpad, -pad, -vpad);
                    WrappedText(report_.headings[c], headingFont, &device_, box.width())
                        .Draw(painter, box);
                }
                break;
            case Item::Type::Band:
            // A continued band is the same site heading with report_.siteContinued appended.
            case Item::Type::ContinuedBand: {
                const QRectF band(0, item.y, width_, item.height);
                painter.setPen(rule);
                painter.drawRect(band);
                painter.setPen(kBandText);
                painter.setFont(boldBody);
                QString heading =
                    report_.siteLabel + report_.rows[static_cast<std::size_t>(item.index)].site;
                if (item.type == Item::Type::ContinuedBand) {
                    heading += report_.siteContinued;
                }
                painter.drawText(band.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 heading);
                break;
            }
            case Item::Type::Row: {
                const PrintedReport::Row& row = report_.rows[static_cast<std::size_t>(item.index)];
                // The failed fill takes precedence over the stripe. Striping follows the row's
                // index in the report, not its place on the page, so the stripes keep their order
                // across page breaks.
                if (row.failed) {
                    painter.fillRect(QRectF(0, item.y, width_, item.height), kFailedFill);
                } else if (item.index % 2 == 1) {
                    painter.fillRect(QRectF(0, item.y, width_, item.height), kStripe);
                }
                for (std::size_t c = 0; c < kColumns; ++c) {
                    const QRectF cell(columnX_[c], item.y, columnWidth_[c], item.height);
                    painter.setPen(rule);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    // The evaluation cell of a failed row is bold, and PrintedCell puts the mark
                    // before its text.
                    const QFont& font = PrintedBold(row, c) ? boldBody : bodyFont;
                    painter.setFont(font);
                    const QRectF box = cell.adjusted(pad, vpad, -pad, -vpad);
                    const QString text = PrintedCell(row, c);
                    // Only rows taller than one and a half lines are wrapped. For example, with
                    // oneLine at 20 px, a 30 px row is drawn on a single centred line and a 40 px
                    // row is wrapped.
                    if (wrapCells_ && item.height > oneLine * 1.5) {
                        WrappedText(text, font, &device_, box.width()).Draw(painter, box);
                    } else {
                        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
                    }
                }
                break;
            }
            case Item::Type::Legend:
                if (legend_ != nullptr) {
                    // The legend document draws from its own origin; the translation moves it to
                    // the item's y, and restore() undoes the translation for the items after it.
                    painter.save();
                    painter.translate(0, item.y);
                    legend_->drawContents(&painter);
                    painter.restore();
                }
                break;
            case Item::Type::Line: {
                // Each wrapped line names its source line and a character offset. With
                // charsPerLine_ at 80 and offset 160, characters 160–239 are drawn, with the
                // baseline one ascent below item.y.
                const auto [line, offset] = wrappedLines_[static_cast<std::size_t>(item.index)];
                const QFont font = FixedFont(bodyPt_);
                painter.setFont(font);
                painter.setPen(Qt::black);
                const QFontMetricsF metrics(font, &device_);
                painter.drawText(QPointF(0, item.y + metrics.ascent()),
                                 report_.lines.at(line).mid(offset, charsPerLine_));
                break;
            }
        }
    }
    PaintFoot(painter, index);
}

// Returns the number of pages painted, or -1 if the painter cannot begin or end or a new page
// fails. A page bound of 0 or below means the first or the last page. The clamps keep the range
// inside the report: with 5 pages, from 7 becomes 5, and to 3 is then raised to 5, so one page per
// copy is painted. Each copy repeats the whole range.
int PaintReport(const ReportLayout& layout, QPagedPaintDevice& device, const PrintRange& range) {
    const int last = layout.PageCount();
    const int from = std::clamp(range.fromPage > 0 ? range.fromPage : 1, 1, last);
    const int to = std::clamp(range.toPage > 0 ? range.toPage : last, from, last);
    QPainter painter;
    if (!painter.begin(&device)) {
        return -1;
    }
    int painted = 0;
    for (int copy = 0; copy < std::max(1, range.copies); ++copy) {
        for (int page = from; page <= to; ++page) {
            // QPainter::begin already opened the first page, so a new page is requested before
            // every page except the first.
            if (painted > 0 && !device.newPage()) {
                // The painter is ended before failing so the device is not left mid-job.
                painter.end();
                return -1;
            }
            layout.PaintPage(painter, page - 1);
            ++painted;
        }
    }
    if (!painter.end()) {
        return -1;
    }
    return painted;
}

}  // namespace tav::reports
