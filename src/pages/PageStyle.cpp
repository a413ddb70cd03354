/*
 * Builds the fonts reports are printed in, the text a printed cell shows, and centred text that is
 * wrapped and measured once, then drawn into a box. Fonts turn hinting off so the measured sizes
 * match the paper. PrintedCell and PrintedBold share one rule: only a failed row's evaluation cell
 * is bold and has the ✗ mark.
 */
#include "pages/PageStyle.h"

#include <algorithm>

#include <QPainter>
#include <QTextLayout>

namespace tav::reports::pages {

QFont SansFont(qreal points, bool bold) {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    // Metrics as the paper has them, not as a screen rounds them.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QFont FixedFont(qreal points) {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString PrintedCell(const PrintedReport::Row& row, std::size_t column) {
    if (PrintedBold(row, column)) {
        // The cell is trimmed before the mark is added, so " - " prints as "✗ -".
        return QString(QChar(0x2717)) + QLatin1Char(' ') + row.cells[column].trimmed();
    }
    return row.cells[column];
}

bool PrintedBold(const PrintedReport::Row& row, std::size_t column) {
    return row.failed && column == static_cast<std::size_t>(kEvaluationCell);
}

WrappedText::WrappedText(const QString& text, const QFont& font, QPaintDevice* device,
                         qreal width) {
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Each '\n'-separated paragraph gets its own QTextLayout. height_ keeps growing across all
    // paragraphs, so each line's position already includes the lines above it, and Draw can use
    // one origin for every layout.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        auto layout = std::make_unique<QTextLayout>(paragraph, font, device);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height_));
            height_ += line.height();
        }
        layout->endLayout();
        layouts_.push_back(std::move(layout));
    }
}

WrappedText::~WrappedText() = default;

void WrappedText::Draw(QPainter& painter, const QRectF& box) const {
    // Centres the text block vertically, and aligns it to the top when it is taller than the box.
    // For example, text 30 high in a box 40 high starts 5 down.
    const QPointF origin(box.left(), box.top() + std::max(0.0, (box.height() - height_) / 2));
    for (const auto& layout : layouts_) {
        layout->draw(&painter, origin);
    }
}

}  // namespace tav::reports::pages
