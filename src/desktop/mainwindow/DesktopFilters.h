// Event filters of the main window's desktop conveniences, installed when
// its commands are bound (TForm1::BindDesktopCommands).
#pragma once

#include <QObject>

class TForm1;

namespace tav::shell {

// Hands drags and drops of report files on a child that would take them as
// text (the text view, the edit boxes) to the main window, so a dropped
// report is opened wherever it lands. (Form1Drop.cpp)
class ReportDropForwarder final : public QObject {
  public:
    ReportDropForwarder(TForm1& form, QObject* parent) : QObject(parent), form_(form) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TForm1& form_;
};

// Marks a column-width change as the user's while a mouse button is down on
// the table's header (a drag of a section's edge, a double click on it).
// (Form1Columns.cpp)
class HeaderDragWatcher final : public QObject {
  public:
    HeaderDragWatcher(bool& dragging, QObject* parent) : QObject(parent), dragging_(dragging) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool& dragging_;
};

}  // namespace tav::shell
