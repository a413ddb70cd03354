// The layout of a table report, in phases: the cells and headings measured;
// the body size and the column widths chosen; the headings and (when even
// the smallest size is too wide) the cells wrapped; page 1's header block
// and the legend laid out; then the rows placed on pages, each site's band
// kept with its first rows, the legend below the last row.
#include "pages/ReportPages.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QTextDocument>

#include "pages/PageStyle.h"

namespace tav::reports {

using namespace pages;

namespace {

// Texts are measured once, at this size; widths grow in proportion to the
// size.
constexpr qreal kReferencePt = 10;

}  // namespace

// Widths at the reference size.
struct ReportLayout::TableMeasures {
    std::array<qreal, kColumns> cellMax{};               // the widest cell of a column
    std::vector<std::array<float, kColumns>> cellWidth;  // every cell
    std::array<qreal, kColumns> headWord{};              // the longest word of a heading
    std::array<qreal, kColumns> headLine{};              // the longest line of a heading
};

// The narrowest a column may be (its widest cell and its longest heading
// word), the widest it needs (its headings unbroken), and their sums.
struct ReportLayout::ColumnBounds {
    std::array<qreal, kColumns> minWidth{};
    std::array<qreal, kColumns> maxWidth{};
    qreal minSum = 0;
    qreal maxSum = 0;
};

// The page being filled and how far down it is.
struct ReportLayout::PageFill {
    Page page;
    qreal y = 0;

    void Add(Item::Type type, int index, qreal height) {
        page.items.push_back({type, index, y, height});
        y += height;
    }
};

void ReportLayout::LayOutTable() {
    const TableMeasures measures = MeasureTable();
    SetColumnWidths(ChooseBodySize(measures));
    WrapHeadings();
    MeasureRowHeights(measures);
    const qreal headerHeight = HeaderBlockHeight();
    const qreal legendHeight = LayOutLegend();
    const qreal bottom = height_ - FootHeight();
    PageFill fill;
    PlaceRows(fill, headerHeight, bottom);
    PlaceLegend(fill, legendHeight, bottom);
}

ReportLayout::TableMeasures ReportLayout::MeasureTable() const {
    const std::size_t rowCount = report_.rows.size();
    const QFontMetricsF reference(SansFont(kReferencePt), &device_);
    const QFontMetricsF referenceBold(SansFont(kReferencePt, true), &device_);
    TableMeasures m;
    m.cellWidth.resize(rowCount);
    // Every distinct cell text of a column measured once.
    std::array<QHash<QString, qreal>, kColumns> measured;
    for (std::size_t r = 0; r < rowCount; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const PrintedReport::Row& row = report_.rows[r];
            const QString text = PrintedCell(row, static_cast<std::size_t>(c));
            const bool bold = PrintedBold(row, static_cast<std::size_t>(c));
            auto& cache = measured[static_cast<std::size_t>(c)];
            // A bold (marked) text is kept apart from the same plain text.
            const QString key = bold ? QStringLiteral("\u0001") + text : text;
            auto found = cache.constFind(key);
            if (found == cache.constEnd()) {
                found =
                    cache.insert(key, (bold ? referenceBold : reference).horizontalAdvance(text));
            }
            m.cellWidth[r][static_cast<std::size_t>(c)] = static_cast<float>(*found);
            m.cellMax[static_cast<std::size_t>(c)] =
                std::max(m.cellMax[static_cast<std::size_t>(c)], *found);
        }
    }
    for (int c = 0; c < kColumns; ++c) {
        const QString& heading = report_.headings[static_cast<std::size_t>(c)];
        for (const QString& line : heading.split(QLatin1Char('\n'))) {
            m.headLine[static_cast<std::size_t>(c)] = std::max(
                m.headLine[static_cast<std::size_t>(c)], referenceBold.horizontalAdvance(line));
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                m.headWord[static_cast<std::size_t>(c)] = std::max(
                    m.headWord[static_cast<std::size_t>(c)], referenceBold.horizontalAdvance(word));
            }
        }
    }
    return m;
}

ReportLayout::ColumnBounds ReportLayout::ChooseBodySize(const TableMeasures& m) {
    // The largest body size at which every column holds its widest cell
    // and its longest heading word; headings are a point smaller, bold.
    ColumnBounds bounds;
    for (bodyPt_ = kLargestBodyPt;; bodyPt_ -= kBodyStepPt) {
        headingPt_ = bodyPt_ - 1;
        const qreal body = bodyPt_ / kReferencePt;
        const qreal head = headingPt_ / kReferencePt;
        // The cell's padding, and a little room for the measuring at one
        // size and drawing at another.
        const qreal pad = 2 * Pt(kCellPadPt) + Pt(1);
        bounds.minSum = bounds.maxSum = 0;
        for (std::size_t c = 0; c < kColumns; ++c) {
            bounds.minWidth[c] = std::max(m.cellMax[c] * body, m.headWord[c] * head) + pad;
            bounds.maxWidth[c] = std::max(m.cellMax[c] * body, m.headLine[c] * head) + pad;
            bounds.minSum += bounds.minWidth[c];
            bounds.maxSum += bounds.maxWidth[c];
        }
        if (bounds.minSum <= width_ || bodyPt_ <= kSmallestBodyPt) {
            break;
        }
    }
    wrapCells_ = bounds.minSum > width_;
    return bounds;
}

void ReportLayout::SetColumnWidths(const ColumnBounds& bounds) {
    const auto& [minWidth, maxWidth, minSum, maxSum] = bounds;
    // Too wide even at the smallest size: the narrow columns keep their
    // width and the widest share what is left, wrapping their cells.
    qreal cap = width_;
    if (wrapCells_) {
        std::array<qreal, kColumns> sorted = minWidth;
        std::sort(sorted.begin(), sorted.end());
        qreal remaining = width_;
        for (std::size_t i = 0; i < kColumns; ++i) {
            const qreal share = remaining / static_cast<qreal>(kColumns - i);
            if (sorted[i] > share) {
                cap = share;
                break;
            }
            remaining -= sorted[i];
        }
    }
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (maxSum <= width_) {
            columnWidth_[c] = maxWidth[c] * width_ / maxSum;
        } else if (minSum <= width_) {
            columnWidth_[c] =
                minWidth[c] + (maxWidth[c] - minWidth[c]) * (width_ - minSum) / (maxSum - minSum);
        } else {
            columnWidth_[c] = std::min(minWidth[c], cap);
        }
        columnX_[c] = c == 0 ? 0 : columnX_[c - 1] + columnWidth_[c - 1];
    }
}

void ReportLayout::WrapHeadings() {
    const qreal pad = Pt(kCellPadPt);
    const qreal vpad = Pt(kCellVPadPt);
    headingHeight_ = 0;
    const QFont headingFont = SansFont(headingPt_, true);
    for (std::size_t c = 0; c < kColumns; ++c) {
        const WrappedText text(report_.headings[c], headingFont, &device_,
                               columnWidth_[c] - 2 * pad);
        headingHeight_ = std::max(headingHeight_, text.Height() + 2 * vpad);
    }
}

void ReportLayout::MeasureRowHeights(const TableMeasures& m) {
    const std::size_t rowCount = report_.rows.size();
    const QFont bodyFont = SansFont(bodyPt_);
    const QFontMetricsF body(bodyFont, &device_);
    const qreal pad = Pt(kCellPadPt);
    const qreal vpad = Pt(kCellVPadPt);
    const qreal oneLine = body.lineSpacing() + 2 * vpad;
    rowHeights_.assign(rowCount, oneLine);
    if (!wrapCells_) {
        return;
    }
    // Only a cell wider than its column is wrapped (and so measured again).
    const qreal scale = bodyPt_ / kReferencePt;
    for (std::size_t r = 0; r < rowCount; ++r) {
        for (std::size_t c = 0; c < kColumns; ++c) {
            if (m.cellWidth[r][c] * scale > columnWidth_[c] - 2 * pad) {
                const PrintedReport::Row& row = report_.rows[r];
                const WrappedText text(PrintedCell(row, c),
                                       PrintedBold(row, c) ? SansFont(bodyPt_, true) : bodyFont,
                                       &device_, columnWidth_[c] - 2 * pad);
                rowHeights_[r] = std::max(rowHeights_[r], text.Height() + 2 * vpad);
            }
        }
    }
}

qreal ReportLayout::HeaderBlockHeight() const {
    // Page 1's header block: the title and the lines that are not empty.
    const QFontMetricsF title(SansFont(kTitlePt, true), &device_);
    const QFontMetricsF header(SansFont(kHeaderPt), &device_);
    qreal headerHeight = title.lineSpacing() + Pt(4);
    for (const QString* line : {&report_.companyLine, &report_.typeLine, &report_.downloadTime,
                                &report_.periodFrom, &report_.periodTo}) {
        if (!line->trimmed().isEmpty()) {
            headerHeight += header.lineSpacing();
        }
    }
    headerHeight += Pt(kHeaderGapPt);
    return headerHeight;
}

qreal ReportLayout::LayOutLegend() {
    // The legend, laid out as rich text across the page.
    legend_ = new QTextDocument;
    // Laid out on the device, so its points are the paper's points.
    legend_->documentLayout()->setPaintDevice(&device_);
    legend_->setDocumentMargin(0);
    legend_->setDefaultFont(SansFont(bodyPt_));
    // The totals of the table under the legend.
    QString html = report_.legendHtml;
    if (!report_.totals.isEmpty()) {
        html +=
            QStringLiteral("<br/><b>") + report_.totals.toHtmlEscaped() + QStringLiteral("</b>");
    }
    legend_->setHtml(html);
    legend_->setTextWidth(width_);
    return legend_->size().height() + Pt(kLegendGapPt);
}

void ReportLayout::PlaceRows(PageFill& fill, qreal headerHeight, qreal bottom) {
    const std::size_t rowCount = report_.rows.size();
    const QFontMetricsF bandMetrics(SansFont(bodyPt_, true), &device_);
    const qreal bandHeight = bandMetrics.lineSpacing() + 2 * Pt(kCellVPadPt) + Pt(2);
    const auto newPage = [&] {
        pages_.push_back(std::move(fill.page));
        fill.page = Page{};
        fill.y = 0;
        fill.Add(Item::Type::Headings, 0, headingHeight_);
    };
    const qreal continuedHeight = bandHeight;
    fill.Add(Item::Type::Header, 0, headerHeight);
    fill.Add(Item::Type::Headings, 0, headingHeight_);
    const qreal tableTop = headingHeight_;  // below the heading row on a fresh page
    for (std::size_t r = 0; r < rowCount;) {
        // One site group: the rows up to the next change of site ID.
        std::size_t end = r + 1;
        while (end < rowCount && report_.rows[end].site == report_.rows[r].site) {
            ++end;
        }
        // The band goes to a new page unless its first rows fit under it.
        qreal kept = bandHeight;
        for (std::size_t k = r; k < std::min(end, r + kRowsKeptWithBand); ++k) {
            kept += rowHeights_[k];
        }
        const bool pageHasRows = fill.page.items.back().type != Item::Type::Headings;
        if (fill.y + kept > bottom && (pageHasRows || fill.y > tableTop)) {
            newPage();
        }
        fill.Add(Item::Type::Band, static_cast<int>(r), bandHeight);
        // A row never splits across pages; a site's rows that go on to
        // the next page go on under its heading again, marked as continued.
        for (; r < end; ++r) {
            if (fill.y + rowHeights_[r] > bottom &&
                fill.page.items.back().type == Item::Type::Row) {
                newPage();
                fill.Add(Item::Type::ContinuedBand, static_cast<int>(r), continuedHeight);
            }
            fill.Add(Item::Type::Row, static_cast<int>(r), rowHeights_[r]);
        }
    }
}

void ReportLayout::PlaceLegend(PageFill& fill, qreal legendHeight, qreal bottom) {
    // A block below the last row, on a page of its own when it does not fit.
    if (fill.y + legendHeight > bottom && !fill.page.items.empty() &&
        fill.page.items.back().type == Item::Type::Row) {
        pages_.push_back(std::move(fill.page));
        fill.page = Page{};
        fill.y = 0;
    }
    fill.y += Pt(kLegendGapPt);
    fill.Add(Item::Type::Legend, 0, legendHeight - Pt(kLegendGapPt));
    pages_.push_back(std::move(fill.page));
}

}  // namespace tav::reports
