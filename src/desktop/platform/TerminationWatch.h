// SIGTERM (a session that logs out, a service manager) and SIGINT (Ctrl+C in
// the terminal the program was started from) end the window program
// cleanly. While a TerminationWatch lives, the signal handler does only
// what is safe in a handler: it notes the signal for the receive loops
// (core/platform/StopRequest.h), which end a running download at once, and
// writes the signal's number into a pipe. A socket notifier on the pipe's
// other end hands the signal to `onSignal` on the GUI thread, from the event
// loop or from the processing of messages during a wait; nothing of Qt is
// called from the handler.
#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace tav {

class TerminationWatch final : public QObject {
  public:
    explicit TerminationWatch(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    // The handlers that were there before come back.
    ~TerminationWatch() override;
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;

  private:
    void Readable();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace tav
