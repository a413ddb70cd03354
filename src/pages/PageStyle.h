// What the layout and the painting of a report's pages share (not part of
// the renderer's interface): the sizes, fonts and colours of the printed
// page, and text wrapped into a column as it is measured and drawn.
#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "core/records/GridData.h"
#include "pages/ReportPages.h"

class QPaintDevice;
class QPainter;
class QTextLayout;

namespace tav::reports::pages {

inline constexpr int kColumns = records::kDataColumnCount;
// Font sizes in points.
inline constexpr qreal kTitlePt = 14;
inline constexpr qreal kHeaderPt = 9.5;
inline constexpr qreal kLargestBodyPt = 9;
inline constexpr qreal kSmallestBodyPt = 7;
inline constexpr qreal kBodyStepPt = 0.5;
inline constexpr qreal kFootPt = 8;
inline constexpr qreal kLargestTextPt = 10;
inline constexpr qreal kSmallestTextPt = 6;
// Spacing in points.
inline constexpr qreal kCellPadPt = 2.5;
inline constexpr qreal kCellVPadPt = 1.5;
inline constexpr qreal kFootGapPt = 6;
inline constexpr qreal kLegendGapPt = 10;
inline constexpr qreal kHeaderGapPt = 8;
inline constexpr qreal kLinePt = 0.5;
// A site's band is kept with this many of its rows (fewer when it has fewer).
inline constexpr int kRowsKeptWithBand = 2;
// The text report's width: lines are sized to at least this many characters.
inline constexpr int kTextColumns = 80;

inline const QColor kHeadingFill(0xDB, 0xE5, 0xF1);
inline const QColor kBandText(0x10, 0x30, 0x90);
inline const QColor kStripe(0xF3, 0xF6, 0xFA);
inline const QColor kRule(0x60, 0x70, 0x90);

QFont SansFont(qreal points, bool bold = false);
QFont FixedFont(qreal points);

// A failed fusion's row: its ground, and the mark before its evaluation code.
inline const QColor kFailedFill(0xFF, 0xD0, 0xD0);
inline constexpr int kEvaluationCell = kColumns - 1;
// The text a table cell shows on the page: the cell as the report holds
// it, the evaluation code of a failed fusion marked ("✗ -"); such a code is
// printed bold.
QString PrintedCell(const PrintedReport::Row& row, std::size_t column);
bool PrintedBold(const PrintedReport::Row& row, std::size_t column);

// Text wrapped into `width`: at blanks, and inside a word only where the word
// alone is wider; '\n' breaks the line. Measured and drawn by the same code,
// so what was measured is what the page shows.
class WrappedText {
  public:
    WrappedText(const QString& text, const QFont& font, QPaintDevice* device, qreal width);
    ~WrappedText();
    WrappedText(const WrappedText&) = delete;
    WrappedText& operator=(const WrappedText&) = delete;

    qreal Height() const { return height_; }
    // Draws the lines centred in `box`.
    void Draw(QPainter& painter, const QRectF& box) const;

  private:
    std::vector<std::unique_ptr<QTextLayout>> layouts_;
    qreal height_ = 0;
};

}  // namespace tav::reports::pages
