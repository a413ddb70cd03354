// A panel of the main window's status bar with a width of its design: as
// wide as designed while the status bar has room, narrower when the window
// is too narrow for it and the panels beside it (the welder's name and the
// totals stay whole; these panels' own text is cut short at last).
#pragma once

#include <algorithm>

#include <QLabel>

namespace tav::shell {

class StatusPanel final : public QLabel {
  public:
    StatusPanel(int designWidth, QWidget* parent) : QLabel(parent), designWidth_(designWidth) {
        resize(designWidth, height());
    }

    QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        hint.setWidth(std::max(hint.width(), designWidth_));
        return hint;
    }

    QSize minimumSizeHint() const override {
        QSize least = QLabel::minimumSizeHint();
        least.setWidth(std::min(least.width(), fontMetrics().averageCharWidth() * kLeastChars));
        return least;
    }

  private:
    static constexpr int kLeastChars = 6;
    int designWidth_;
};

}  // namespace tav::shell
