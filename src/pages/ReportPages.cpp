/*
 * Reads a saved report file into a PrintedReport, lays it out into pages on a paged device, paints
 * those pages, and writes the result as a PDF. Reading decodes CP1250 bytes: a file named as HTML
 * yields a title, header lines, column headings, per-site rows and a rich-text legend, and any
 * other file becomes plain lines. ReportLayout picks the font size and column widths when it is
 * constructed, and stores each page as a list of items, each with a vertical position and a
 * height. PaintPage then draws one stored page using the metrics of the device the layout was
 * built on. ReportPdf runs layout and painting into a memory buffer, then appends an information
 * dictionary as an incremental PDF update.
 */
#include "pages/ReportPages.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>

#include "core/platform/Cp1250.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "core/texts/Texts.h"

namespace tav::reports {
namespace {

constexpr int kColumns = 16;
// Font sizes in points.
constexpr qreal kTitlePt = 14;
constexpr qreal kHeaderPt = 9.5;
constexpr qreal kLargestBodyPt = 9;
constexpr qreal kSmallestBodyPt = 7;
constexpr qreal kBodyStepPt = 0.5;
constexpr qreal kFootPt = 8;
constexpr qreal kLargestTextPt = 10;
constexpr qreal kSmallestTextPt = 6;
// Spacing in points.
constexpr qreal kCellPadPt = 2.5;
constexpr qreal kCellVPadPt = 1.5;
constexpr qreal kFootGapPt = 6;
constexpr qreal kLegendGapPt = 10;
constexpr qreal kHeaderGapPt = 8;
constexpr qreal kLinePt = 0.5;
// A site's band is kept with this many of its rows (fewer when it has fewer).
constexpr int kRowsKeptWithBand = 2;
// The text report's width: lines are sized to at least this many characters.
constexpr int kTextColumns = 80;

const QColor kHeadingFill(0xDB, 0xE5, 0xF1);
const QColor kBandText(0x10, 0x30, 0x90);
const QColor kStripe(0xF3, 0xF6, 0xFA);
const QColor kRule(0x60, 0x70, 0x90);

// The report's bytes are CP1250; they pass through UTF-8 on their way into a QString.
QString FromBytes(std::string_view cp1250Bytes) {
    const std::string utf8 = cp1250::ToUtf8(cp1250Bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The plain text of a piece of the document's own markup: "<br/>" a line
// break, other tags dropped, the three entities resolved.
QString PlainText(std::string_view markup) {
    QString text = FromBytes(markup);
    static const QRegularExpression kBreak(QStringLiteral("<br\\s*/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kTag(QStringLiteral("<[^>]*>"));
    // Breaks become newlines before the other tags are stripped, because the tag pattern would
    // otherwise remove "<br/>" and leave no line break.
    text.replace(kBreak, QStringLiteral("\n"));
    text.remove(kTag);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // "&amp;" is resolved last, so an escaped entity such as "&amp;lt;" ends up as the literal
    // text "&lt;" and is not turned into "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// The style hint lets Qt pick another sans-serif face where Arial is not installed.
QFont SansFont(qreal points, bool bold = false) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Metrics as the paper has them, not as a screen rounds them.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Fixed pitch matters because LayOutText derives the characters per line from the advance of a
// single 'M'.
QFont FixedFont(qreal points) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// Text wrapped into `width`: at blanks, and inside a word only where the word
// alone is wider; '\n' breaks the line. Measured and drawn by the same code,
// so what was measured is what the page shows.
class WrappedText {
public:
    // Each '\n'-separated paragraph gets its own QTextLayout, and its lines are positioned at the
    // running height_, so the paragraphs stack into one block whose total height is height_. The
    // layouts are kept so that Draw paints exactly the lines measured here.
    WrappedText(const QString& text, const QFont& font, QPaintDevice* device, qreal width) {
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid();
                 line = layout->createLine()) {
                // Every line gets the full width, and horizontal centring happens inside it. Draw
                // only offsets by the box's left edge, so the text is centred in the box only when
                // the box is as wide as `width`; both callers pass the cell's inner width.
                line.setLineWidth(width);
                line.setPosition(QPointF(0, height_));
                height_ += line.height();
            }
            layout->endLayout();
            layouts_.push_back(std::move(layout));
        }
    }
    qreal Height() const { return height_; }
    // Draws the lines centred in `box`.
    void Draw(QPainter& painter, const QRectF& box) const {
        // The spare height is split evenly above and below: for a box 30 high and text 20 high,
        // drawing starts 5 below the box top. When the text is taller than the box the offset is
        // clamped to 0, so the text starts at the top and runs past the bottom.
        const QPointF origin(box.left(), box.top() + std::max(0.0, (box.height() - height_) / 2));
        for (const auto& layout : layouts_) {
            layout->draw(&painter, origin);
        }
    }

private:
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    qreal height_ = 0;
};

// QString::arg fills the translated label's placeholders in turn: the page number takes the
// lowest-numbered marker and the count takes the next.
QString PageLabel(bool polish, int page, int pages) {
    const text::Pair& pair = text::Get(text::Id::PageOfPages);
    const std::string_view utf8 = polish ? pair.pl : pair.en;
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
        .arg(page)
        .arg(pages);
}

}  // namespace

// ------------------------------------------------------------------ reading

std::optional<PrintedReport> PrintedReportFromBytes(std::string_view bytes, bool html,
                                                    std::uint8_t interfaceLanguage) {
    PrintedReport report;
    const std::vector<std::string> lines = SplitLines(bytes);
    // This is the label language for text reports; an HTML report replaces it below with the
    // language the document itself uses.
    report.polishLabels = interfaceLanguage == 0;
    // A non-HTML input is kept as its decoded lines with no further checks, so this branch never
    // returns nullopt.
    if (!html) {
        report.kind = PrintedReport::Kind::Text;
        report.lines.reserve(static_cast<qsizetype>(lines.size()));
        for (const std::string& line : lines) {
            report.lines << FromBytes(line);
        }
        return report;
    }
    TagCursors cursors{};
    const HtmlImportResult imported = ImportHtmlReport(lines, cursors, interfaceLanguage);
    // HTML that the importer does not recognise as a report makes the whole read fail, which
    // ReadPrintedReport turns into NotAReport.
    if (!imported.IsReport) {
        return std::nullopt;
    }
    // A document language of -1 is replaced by the interface language before the variant is
    // chosen; the variant then selects the fixed texts and the column headings.
    const int variant =
        ReportVariant(imported.DocumentLanguage == -1 ? interfaceLanguage
                                                      : imported.DocumentLanguage);
    report.polishLabels = variant == 0;
    const HtmlFixedTexts fixed = HtmlFixedTextsOf(variant);
    report.title = PlainText(fixed.title).trimmed();
    report.company = FromBytes(imported.CompanyName);
    if (!report.company.isEmpty()) {
        report.companyLine = PlainText(fixed.companyLabel) + report.company;
    }
    report.typeLine = FromBytes(imported.TypeLine);
    report.downloadTime = FromBytes(imported.DownloadTime);
    report.periodFrom = FromBytes(imported.PeriodFrom);
    report.periodTo = FromBytes(imported.PeriodTo);
    report.siteLabel = PlainText(fixed.siteLabel);
    const auto& headings = HtmlColumnHeadings()[static_cast<std::size_t>(variant)];
    for (int c = 0; c < kColumns; ++c) {
        report.headings[static_cast<std::size_t>(c)] =
            PlainText(headings[static_cast<std::size_t>(c)]).trimmed();
    }
    report.rows.reserve(imported.Rows.size());
    // Each imported grid row holds the site ID in cell 0 and the kColumns data cells after it,
    // hence the shift by one.
    for (const records::GridRow& row : imported.Rows) {
        PrintedReport::Row printed;
        printed.site = FromBytes(row[0]);
        for (int c = 0; c < kColumns; ++c) {
            printed.cells[static_cast<std::size_t>(c)] =
                FromBytes(row[static_cast<std::size_t>(c + 1)]);
        }
        report.rows.push_back(std::move(printed));
    }
    QString legend;
    // The legend lines are joined with no separator and kept as markup, because LayOutTable
    // renders them as rich text.
    for (const std::string_view line : fixed.legend) {
        legend += FromBytes(line);
    }
    report.legendHtml = legend;
    // The download time doubles as the footer date; when it is blank, ReadPrintedReport falls back
    // to the file's modification time.
    report.date = report.downloadTime;
    return report;
}

std::optional<PrintedReport> ReadPrintedReport(const QString& path,
                                               std::uint8_t interfaceLanguage,
                                               ReadStatus* status) {
    // Writes the reason into status only when a status pointer was given, and yields nullopt for
    // the caller to return.
    const auto fail = [&](ReadStatus why) {
        if (status != nullptr) {
            *status = why;
        }
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(ReadStatus::CannotRead);
    }
    const QByteArray bytes = file.readAll();
    // readAll can stop short on an error, so the device error is checked to tell a failed read
    // apart from an empty file.
    if (file.error() != QFileDevice::NoError) {
        return fail(ReadStatus::CannotRead);
    }
    const QByteArray name = QFile::encodeName(path);
    // The kind is decided from the file name alone, not from the content, so a file not named as
    // HTML always reads as a text report.
    const bool html = ReportKindOf(std::string_view(name.constData(),
                                                    static_cast<std::size_t>(name.size()))) ==
                      ReportKind::Html;
    std::optional<PrintedReport> report = PrintedReportFromBytes(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), html,
        interfaceLanguage);
    if (!report) {
        return fail(ReadStatus::NotAReport);
    }
    if (report->date.trimmed().isEmpty()) {
        // Text reports never set a date, so they always receive the file's modification time here.
        report->date = QFileInfo(path).lastModified().toString(QStringLiteral("yyyy.MM.dd HH:mm"));
    }
    if (status != nullptr) {
        *status = ReadStatus::Ok;
    }
    return report;
}

// The margins are 10 mm on all four sides, whichever orientation is chosen.
QPageLayout DefaultReportPageLayout(const QPageSize& paper, bool landscape) {
    return QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

// ------------------------------------------------------------------ layout

ReportLayout::ReportLayout(const PrintedReport& report, QPagedPaintDevice& device)
    : report_(report), device_(device) {
    // Each dimension is kept at least 1, so a device that reports zero still gives a positive area
    // to share among columns and lines.
    dpi_ = std::max(1, device.logicalDpiY());
    width_ = std::max(1, device.width());
    height_ = std::max(1, device.height());
    if (report.kind == PrintedReport::Kind::Table) {
        LayOutTable();
    } else {
        LayOutText();
    }
    // This ensures PageCount() is at least 1 after construction, which PaintReport's clamping of
    // the page range depends on.
    if (pages_.empty()) {
        pages_.emplace_back();
    }
}

// The layout owns the legend document that LayOutTable allocates.
ReportLayout::~ReportLayout() {
    delete legend_;
}

void ReportLayout::LayOutTable() {
    const std::size_t rowCount = report_.rows.size();

    // Every distinct cell text of a column measured once, at a reference
    // size; widths grow in proportion to the size.
    constexpr qreal kReferencePt = 10;
    // The regular font measures cells and the bold font measures headings, matching the fonts that
    // are later drawn.
    const QFontMetricsF reference(SansFont(kReferencePt), &device_);
    const QFontMetricsF referenceBold(SansFont(kReferencePt, true), &device_);
    std::array<qreal, kColumns> cellMax{};
    std::vector<std::array<float, kColumns>> cellWidth(rowCount);
    {
        // The per-column cache means that texts repeated in a column are measured only once; the
        // cache lives only inside this block.
        std::array<QHash<QString, qreal>, kColumns> measured;
        for (std::size_t r = 0; r < rowCount; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const QString& text = report_.rows[r].cells[static_cast<std::size_t>(c)];
                auto& cache = measured[static_cast<std::size_t>(c)];
                auto found = cache.constFind(text);
                if (found == cache.constEnd()) {
                    found = cache.insert(text, reference.horizontalAdvance(text));
                }
                cellWidth[r][static_cast<std::size_t>(c)] = static_cast<float>(*found);
                cellMax[static_cast<std::size_t>(c)] =
                    std::max(cellMax[static_cast<std::size_t>(c)], *found);
            }
        }
    }
    // headWord is a heading's widest single word, which is the narrowest its column can be with
    // the heading wrapped at blanks. headLine is its widest line as written, the width at which
    // the heading needs no extra wrapping.
    std::array<qreal, kColumns> headWord{};
    std::array<qreal, kColumns> headLine{};
    for (int c = 0; c < kColumns; ++c) {
        const QString& heading = report_.headings[static_cast<std::size_t>(c)];
        for (const QString& line : heading.split(QLatin1Char('\n'))) {
            headLine[static_cast<std::size_t>(c)] =
                std::max(headLine[static_cast<std::size_t>(c)], referenceBold.horizontalAdvance(line));
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                headWord[static_cast<std::size_t>(c)] = std::max(
                    headWord[static_cast<std::size_t>(c)], referenceBold.horizontalAdvance(word));
            }
        }
    }

    // The largest body size at which every column holds its widest cell
    // and its longest heading word; headings are a point smaller, bold.
    std::array<qreal, kColumns> minWidth{};
    std::array<qreal, kColumns> maxWidth{};
    qreal minSum = 0;
    qreal maxSum = 0;
    // Tries 9, 8.5, 8, 7.5 and 7 pt, and stops at the first size whose minimum widths fit the page
    // width, or at 7 pt regardless.
    for (bodyPt_ = kLargestBodyPt;; bodyPt_ -= kBodyStepPt) {
        headingPt_ = bodyPt_ - 1;
        const qreal body = bodyPt_ / kReferencePt;
        const qreal head = headingPt_ / kReferencePt;
        // The cell's padding, and a little room for the measuring at one
        // size and drawing at another.
        const qreal pad = 2 * Pt(kCellPadPt) + Pt(1);
        minSum = maxSum = 0;
        for (std::size_t c = 0; c < kColumns; ++c) {
            // Both bounds hold the widest cell unwrapped; they differ only in whether the heading
            // wraps at its blanks or keeps its lines as written.
            minWidth[c] = std::max(cellMax[c] * body, headWord[c] * head) + pad;
            maxWidth[c] = std::max(cellMax[c] * body, headLine[c] * head) + pad;
            minSum += minWidth[c];
            maxSum += maxWidth[c];
        }
        if (minSum <= width_ || bodyPt_ <= kSmallestBodyPt) {
            break;
        }
    }
    // Cells wrap only when even the smallest size leaves the summed minimum widths wider than the
    // page.
    wrapCells_ = minSum > width_;
    // Too wide even at the smallest size: the narrow columns keep their
    // width and the widest share what is left, wrapping their cells.
    qreal cap = width_;
    // The cap is found by going through the minimum widths from smallest to largest. With a width
    // of 100 and minimums 10, 20, 40 and 50, the shares are 25 (10 fits), 30 (20 fits) and then
    // 35, which 40 exceeds. The cap is therefore 35, giving columns of 10, 20, 35 and 35.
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
    // If maxSum fits, the maximum widths are stretched proportionally to fill the page. If only
    // minSum fits, each column gets its minimum plus the same fraction of its spare range: with
    // minSum 80, maxSum 120 and width 100, each column gets half of that range. Otherwise each
    // column keeps its minimum, capped.
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (maxSum <= width_) {
            columnWidth_[c] = maxWidth[c] * width_ / maxSum;
        } else if (minSum <= width_) {
            columnWidth_[c] =
                minWidth[c] + (maxWidth[c] - minWidth[c]) * (width_ - minSum) / (maxSum - minSum);
        } else {
            columnWidth_[c] = std::min(minWidth[c], cap);
        }
        // Column x positions accumulate from the left page edge, so the table spans exactly the
        // sum of the widths.
        columnX_[c] = c == 0 ? 0 : columnX_[c - 1] + columnWidth_[c - 1];
    }

    const QFont bodyFont = SansFont(bodyPt_);
    const QFontMetricsF body(bodyFont, &device_);
    const qreal pad = Pt(kCellPadPt);
    const qreal vpad = Pt(kCellVPadPt);
    // PaintPage recomputes this same one-line height to tell a row that grew by wrapping from an
    // ordinary row.
    const qreal oneLine = body.lineSpacing() + 2 * vpad;

    headingHeight_ = 0;
    const QFont headingFont = SansFont(headingPt_, true);
    for (std::size_t c = 0; c < kColumns; ++c) {
        // The heading row is as tall as the tallest wrapped heading, laid out with the same font
        // and inner width that PaintPage later draws with.
        const WrappedText text(report_.headings[c], headingFont, &device_,
                               columnWidth_[c] - 2 * pad);
        headingHeight_ = std::max(headingHeight_, text.Height() + 2 * vpad);
    }
    rowHeights_.assign(rowCount, oneLine);
    if (wrapCells_) {
        const qreal scale = bodyPt_ / kReferencePt;
        for (std::size_t r = 0; r < rowCount; ++r) {
            for (std::size_t c = 0; c < kColumns; ++c) {
                // Only cells whose scaled reference width exceeds the inner box are laid out with
                // wrapping; all other cells leave the row at one line.
                if (cellWidth[r][c] * scale > columnWidth_[c] - 2 * pad) {
                    const WrappedText text(report_.rows[r].cells[c], bodyFont, &device_,
                                           columnWidth_[c] - 2 * pad);
                    rowHeights_[r] = std::max(rowHeights_[r], text.Height() + 2 * vpad);
                }
            }
        }
    }
    const QFontMetricsF bandMetrics(SansFont(bodyPt_, true), &device_);
    const qreal bandHeight = bandMetrics.lineSpacing() + 2 * vpad + Pt(2);

    // Page 1's header block.
    const QFontMetricsF title(SansFont(kTitlePt, true), &device_);
    const QFontMetricsF header(SansFont(kHeaderPt), &device_);
    // This must match the Header case in PaintPage: the title line plus Pt(4), then one header
    // line for each non-blank field. The final gap adds space below the header.
    qreal headerHeight = title.lineSpacing() + Pt(4);
    for (const QString* line : {&report_.companyLine, &report_.typeLine, &report_.downloadTime,
                                &report_.periodFrom, &report_.periodTo}) {
        if (!line->trimmed().isEmpty()) {
            headerHeight += header.lineSpacing();
        }
    }
    headerHeight += Pt(kHeaderGapPt);

    // The legend, laid out as rich text across the page.
    legend_ = new QTextDocument;
    // Laid out on the device, so its points are the paper's points.
    legend_->documentLayout()->setPaintDevice(&device_);
    // With no document margin, the legend starts at the page's left edge and its measured height
    // is content only.
    legend_->setDocumentMargin(0);
    legend_->setDefaultFont(SansFont(bodyPt_));
    legend_->setHtml(report_.legendHtml);
    legend_->setTextWidth(width_);
    const qreal legendHeight = legend_->size().height() + Pt(kLegendGapPt);

    const qreal footHeight = QFontMetricsF(SansFont(kFootPt), &device_).lineSpacing() +
                             Pt(kFootGapPt);
    // bottom is the lowest y that an item may reach; the footer line and its gap lie below it.
    const qreal bottom = height_ - footHeight;

    Page page;
    qreal y = 0;
    // Items are placed at the running y, which advances by each item's height.
    const auto add = [&](Item::Type type, int index, qreal h) {
        page.items.push_back({type, index, y, h});
        y += h;
    };
    // Pages after the first start with the column headings again, never with the report header.
    const auto newPage = [&] {
        pages_.push_back(std::move(page));
        page = Page{};
        y = 0;
        add(Item::Type::Headings, 0, headingHeight_);
    };
    add(Item::Type::Header, 0, headerHeight);
    add(Item::Type::Headings, 0, headingHeight_);
    // tableTop is where y stands on a continuation page right after its heading row.
    const qreal tableTop = headingHeight_;  // below the heading row on a fresh page
    for (std::size_t r = 0; r < rowCount;) {
        // One site group: the rows up to the next change of site ID.
        std::size_t end = r + 1;
        // A group is a run of consecutive rows with the same site; a site that appears again after
        // another site starts a new group with its own band.
        while (end < rowCount && report_.rows[end].site == report_.rows[r].site) {
            ++end;
        }
        qreal kept = bandHeight;
        // The space a group needs to start is its band plus its first rows, up to
        // kRowsKeptWithBand of them.
        for (std::size_t k = r; k < std::min(end, r + kRowsKeptWithBand); ++k) {
            kept += rowHeights_[k];
        }
        const bool pageHasRows = page.items.back().type != Item::Type::Headings;
        // The group moves to a new page when that space does not fit, unless the page holds only a
        // fresh heading row, where a new page would have no more room. In that case the group is
        // placed anyway. On page 1 the header makes y greater than tableTop, so a group that does
        // not fit under the header starts page 2.
        if (y + kept > bottom && (pageHasRows || y > tableTop)) {
            newPage();
        }
        add(Item::Type::Band, static_cast<int>(r), bandHeight);
        for (; r < end; ++r) {
            // Within a group, a row breaks the page only when another row precedes it on the page,
            // so the first row stays with the band. The continued rows get the heading row but no
            // repeated band.
            if (y + rowHeights_[r] > bottom && page.items.back().type == Item::Type::Row) {
                newPage();
            }
            add(Item::Type::Row, static_cast<int>(r), rowHeights_[r]);
        }
    }
    // The legend gets a page of its own, with no heading row, only when it does not fit after a
    // row; in every other case it is placed on the current page.
    if (y + legendHeight > bottom && !page.items.empty() &&
        page.items.back().type == Item::Type::Row) {
        pages_.push_back(std::move(page));
        page = Page{};
        y = 0;
    }
    // The gap is skipped before the legend is added, so the Legend item's y starts below the gap
    // and its height excludes the gap.
    y += Pt(kLegendGapPt);
    add(Item::Type::Legend, 0, legendHeight - Pt(kLegendGapPt));
    pages_.push_back(std::move(page));
}

void ReportLayout::LayOutText() {
    // The widest line (at least the report's 80 columns) fits the width, in
    // at most 10 points; below 6 points long lines wrap instead.
    qsizetype widest = kTextColumns;
    for (const QString& line : report_.lines) {
        widest = std::max(widest, line.size());
    }
    const qreal advanceAt10 =
        QFontMetricsF(FixedFont(10), &device_).horizontalAdvance(QLatin1Char('M'));
    bodyPt_ = std::clamp(10 * width_ / (advanceAt10 * static_cast<qreal>(widest)),
                         kSmallestTextPt, kLargestTextPt);
    const QFontMetricsF metrics(FixedFont(bodyPt_), &device_);
    // Because the font is fixed pitch, one 'M' advance gives the character count for any text.
    charsPerLine_ = std::max(1, static_cast<int>(width_ / metrics.horizontalAdvance(QLatin1Char('M'))));
    const qreal lineHeight = metrics.lineSpacing();
    const qreal footHeight =
        QFontMetricsF(SansFont(kFootPt), &device_).lineSpacing() + Pt(kFootGapPt);
    // At least one line per page, so a very short page cannot stall the pagination.
    const int perPage = std::max(1, static_cast<int>((height_ - footHeight) / lineHeight));

    for (qsizetype i = 0; i < report_.lines.size(); ++i) {
        const qsizetype length = report_.lines.at(i).size();
        qsizetype offset = 0;
        // The do-while gives an empty line one piece, so blank lines keep their space on the page.
        // Pieces are cut every charsPerLine_ characters regardless of words: a 200-character line
        // at 90 per line gives offsets 0, 90 and 180.
        do {
            wrappedLines_.emplace_back(i, offset);
            offset += charsPerLine_;
        } while (offset < length);
    }
    Page page;
    for (std::size_t k = 0; k < wrappedLines_.size(); ++k) {
        // A page is closed once it holds perPage lines; each line's y is its position on the page
        // times the line height.
        if (static_cast<int>(page.items.size()) == perPage) {
            pages_.push_back(std::move(page));
            page = Page{};
        }
        page.items.push_back({Item::Type::Line, static_cast<int>(k),
                              static_cast<qreal>(page.items.size()) * lineHeight, lineHeight});
    }
    pages_.push_back(std::move(page));
}

// ------------------------------------------------------------------ painting

void ReportLayout::PaintFoot(QPainter& painter, int index) const {
    const QFont font = SansFont(kFootPt);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetricsF metrics(font, &device_);
    // The footer is the last line of the page area; the gap that LayOutTable and LayOutText
    // reserve lies above it.
    const QRectF foot(0, height_ - metrics.lineSpacing(), width_, metrics.lineSpacing());
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, report_.date);
    painter.drawText(foot, Qt::AlignRight | Qt::AlignVCenter,
                     PageLabel(report_.polishLabels, index + 1, PageCount()));
    painter.setPen(QPen(kRule, Pt(kLinePt)));
    // The rule sits Pt(2) above the footer text.
    painter.drawLine(QPointF(0, foot.top() - Pt(2)), QPointF(width_, foot.top() - Pt(2)));
}

void ReportLayout::PaintPage(QPainter& painter, int index) const {
    const Page& page = pages_.at(static_cast<std::size_t>(index));
    const qreal pad = Pt(kCellPadPt);
    const qreal vpad = Pt(kCellVPadPt);
    const QPen rule(kRule, Pt(kLinePt));
    const QFont bodyFont = SansFont(bodyPt_);
    const QFont boldBody = SansFont(bodyPt_, true);
    const QFont headingFont = SansFont(headingPt_, true);
    // This matches the one-line height computed in LayOutTable, so a row taller than one and a
    // half of these is known to be a wrapped row.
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
                qreal y = item.y + title.lineSpacing() + Pt(4);
                const QFontMetricsF header(SansFont(kHeaderPt), &device_);
                for (const QString* line : {&report_.companyLine, &report_.typeLine,
                                            &report_.downloadTime, &report_.periodFrom,
                                            &report_.periodTo}) {
                    if (line->trimmed().isEmpty()) {
                        continue;
                    }
                    // Only the type line is drawn bold; the other header lines use the regular
                    // face.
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
                    // The heading is wrapped again with the same font and inner width that
                    // LayOutTable measured, so it fits the heading row height.
                    WrappedText(report_.headings[c], headingFont, &device_, box.width())
                        .Draw(painter, box);
                }
                break;
            case Item::Type::Band: {
                const QRectF band(0, item.y, width_, item.height);
                painter.setPen(rule);
                painter.drawRect(band);
                painter.setPen(kBandText);
                painter.setFont(boldBody);
                painter.drawText(band.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignVCenter,
                                 report_.siteLabel +
                                     report_.rows[static_cast<std::size_t>(item.index)].site);
                break;
            }
            case Item::Type::Row: {
                const PrintedReport::Row& row = report_.rows[static_cast<std::size_t>(item.index)];
                // Stripes follow the row's index in the report, not its position on the page, so
                // the alternation carries on across page breaks.
                if (item.index % 2 == 1) {
                    painter.fillRect(QRectF(0, item.y, width_, item.height), kStripe);
                }
                painter.setFont(bodyFont);
                for (std::size_t c = 0; c < kColumns; ++c) {
                    const QRectF cell(columnX_[c], item.y, columnWidth_[c], item.height);
                    painter.setPen(rule);
                    painter.drawRect(cell);
                    painter.setPen(Qt::black);
                    const QRectF box = cell.adjusted(pad, vpad, -pad, -vpad);
                    // A row grown past one and a half lines was wrapped in LayOutTable, so its
                    // cells are wrapped the same way; all other rows draw each cell on one centred
                    // line.
                    if (wrapCells_ && item.height > oneLine * 1.5) {
                        WrappedText(row.cells[c], bodyFont, &device_, box.width())
                            .Draw(painter, box);
                    } else {
                        painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, row.cells[c]);
                    }
                }
                break;
            }
            case Item::Type::Legend:
                if (legend_ != nullptr) {
                    painter.save();
                    // drawContents paints from the document's origin, so translating moves the
                    // legend to the item's y.
                    painter.translate(0, item.y);
                    legend_->drawContents(&painter);
                    painter.restore();
                }
                break;
            case Item::Type::Line: {
                // The item index points into wrappedLines_, which gives the source line and the
                // character offset of this piece.
                const auto [line, offset] = wrappedLines_[static_cast<std::size_t>(item.index)];
                const QFont font = FixedFont(bodyPt_);
                painter.setFont(font);
                painter.setPen(Qt::black);
                const QFontMetricsF metrics(font, &device_);
                // Drawing at a point places the baseline, so the ascent is added to put the line's
                // top at the item's y.
                painter.drawText(QPointF(0, item.y + metrics.ascent()),
                                 report_.lines.at(line).mid(offset, charsPerLine_));
                break;
            }
        }
    }
    PaintFoot(painter, index);
}

int PaintReport(const ReportLayout& layout, QPagedPaintDevice& device, const PrintRange& range) {
    const int last = layout.PageCount();
    // A page number of 0 or less means the range is open at that end. The ends are clamped to
    // 1…last, with `to` never below `from`: for a request of 5 to 2 in a 3-page layout, both ends
    // become 3.
    const int from = std::clamp(range.fromPage > 0 ? range.fromPage : 1, 1, last);
    const int to = std::clamp(range.toPage > 0 ? range.toPage : last, from, last);
    QPainter painter;
    if (!painter.begin(&device)) {
        return -1;
    }
    int painted = 0;
    for (int copy = 0; copy < std::max(1, range.copies); ++copy) {
        for (int page = from; page <= to; ++page) {
            // A new page is started before every page except the first, including between copies.
            // If that fails, the painter is ended before -1 is returned.
            if (painted > 0 && !device.newPage()) {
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
    // The return value is the number of pages painted, that is, the copies times the pages in the
    // range; 2 copies of 3 pages give 6.
    return painted;
}

// ------------------------------------------------------------------ PDF

namespace {

// A PDF text string: UTF-16BE with its byte-order mark, in hexadecimal.
QByteArray PdfString(const QString& text) {
    // Each UTF-16 unit is written as four upper-case hex digits, so "A" gives "<FEFF0041>". A
    // character outside the BMP is already two units in a QString, and each half is written in
    // turn.
    QByteArray out = "<FEFF";
    for (const QChar c : text) {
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
    // The PDF comes back unchanged when no "trailer" keyword exists or it follows the last
    // startxref, as in a file whose cross-reference is a stream.
    if (trailer < 0 || startxref < trailer) {
        return pdf;
    }
    const QByteArray dictionary = pdf.mid(trailer, startxref - trailer);
    static const QRegularExpression kSize(QStringLiteral("/Size\\s+(\\d+)"));
    static const QRegularExpression kRoot(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)"));
    static const QRegularExpression kStart(QStringLiteral("startxref\\s+(\\d+)"));
    const QString trailerText = QString::fromLatin1(dictionary);
    const QRegularExpressionMatch size = kSize.match(trailerText);
    const QRegularExpressionMatch root = kRoot.match(trailerText);
    const QRegularExpressionMatch start = kStart.match(QString::fromLatin1(pdf.mid(startxref)));
    if (!size.hasMatch() || !root.hasMatch() || !start.hasMatch()) {
        return pdf;
    }
    // The new object takes the old /Size as its number, which is one past the highest object
    // number, and the new trailer raises /Size by one.
    const int object = size.captured(1).toInt();
    QByteArray out = pdf;
    if (!out.endsWith('\n')) {
        out += '\n';
    }
    // The offset is taken in `out`, which starts with the whole original file, so it is the
    // absolute byte position that the xref entry needs.
    const qsizetype objectOffset = out.size();
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + PdfString(info.title) +
           "\n/Author " + PdfString(info.author) + "\n/Creator " + PdfString(info.creator) +
           "\n/Producer " + PdfString(info.creator) + "\n/CreationDate (D:" +
           QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           "Z)\n>>\nendobj\n";
    const qsizetype xrefOffset = out.size();
    // Subsection "0 1" repeats the head of the free list; the second subsection lists the one new
    // object. Each entry is 20 bytes with a 10-digit offset.
    out += "xref\n0 1\n0000000000 65535 f \n" + QByteArray::number(object) + " 1\n" +
           QByteArray::number(objectOffset).rightJustified(10, '0') + " 00000 n \n";
    // /Prev points back to the previous cross-reference, so readers still find every original
    // object; /Root is carried over unchanged.
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " +
           root.captured(1).toLatin1() + "\n/Info " + QByteArray::number(object) +
           " 0 R\n/Prev " + start.captured(1).toLatin1() + "\n>>\nstartxref\n" +
           QByteArray::number(xrefOffset) + "\n%%EOF\n";
    return out;
}

QByteArray ReportPdf(const PrintedReport& report, const QPageLayout& pageLayout,
                     const PdfInfo& info, int* pages) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 1200 dpi the writer's device units are fine enough that the layout's measurements
        // stay accurate.
        writer.setResolution(1200);
        writer.setPageLayout(pageLayout);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        // The layout is built on the writer itself, so what it measures is what PaintReport draws
        // on it.
        const ReportLayout layout(report, writer);
        const int painted = PaintReport(layout, writer, {});
        // When painting fails, the result is an empty array and `pages` is left untouched.
        if (painted < 0) {
            return {};
        }
        if (pages != nullptr) {
            *pages = painted;
        }
    }
    // The buffer and writer are gone by this point, so `bytes` holds everything the writer
    // produced.
    if (bytes.isEmpty()) {
        return {};
    }
    return WithPdfInfo(bytes, info);
}

// A table report is titled with its title, followed by " - " and the company when there is one. A
// text report uses its first non-blank line trimmed, and the file name when every line is blank.
QString PdfTitleOf(const PrintedReport& report, const QString& fileName) {
    if (report.kind == PrintedReport::Kind::Table) {
        return report.company.isEmpty() ? report.title : report.title + QStringLiteral(" - ") +
                                                             report.company;
    }
    for (const QString& line : report.lines) {
        if (!line.trimmed().isEmpty()) {
            return line.trimmed();
        }
    }
    return fileName;
}

}  // namespace tav::reports
