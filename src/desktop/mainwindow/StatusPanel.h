// A panel of the main window's status bar with a width of its design: as
// wide as designed while the status bar has room, narrower (down to its
// text) when the window is too narrow for it and the panels beside it.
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

  private:
    int designWidth_;
};

}  // namespace tav::shell
