// Discards the user's input while a long welder command runs.
//
// Qt's ExcludeUserInputEvents only postpones input: the clicks and keys are
// kept and delivered once the command has ended, so a "clear screen" clicked
// during a download would run afterwards. This filter, installed on the
// application while TForm1::LongCommand is held, throws input away as it
// arrives instead: mouse buttons, wheel, keys, shortcuts, touch, tablet,
// context menus, drag and drop, input methods. Painting, timers, sockets and
// pointer movement go on.
//
// Input still reaches the windows the running command offers the user: the
// windows registered with Allow() (the search window with its close, the
// wait window with its Cancel), and a modal dialog or popup the command
// itself has opened (its questions and messages).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace tav::shell {

class InputBlocker final : public QObject {
    Q_OBJECT

  public:
    explicit InputBlocker(QObject* parent = nullptr);

    // Installs the filter on the application (once, however often called).
    void Start();
    // Discards the input that arrived meanwhile and is still queued, then
    // removes the filter and forgets the allowed windows.
    void Stop();
    bool Active() const { return active_; }

    // A window whose input goes through while the filter is active (until
    // Stop).
    void Allow(QWidget* window);

    // Whether `event` is user input (the kinds this filter discards).
    static bool IsUserInput(const QEvent& event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool Allowed(QObject* watched) const;

    bool active_ = false;
    std::vector<QPointer<QWidget>> allowed_;
};

}  // namespace tav::shell
