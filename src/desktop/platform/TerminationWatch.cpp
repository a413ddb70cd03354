/*
 * Installs handlers for SIGTERM and SIGINT that write the signal's number into a non-blocking
 * pipe, with a socket notifier on the pipe's read end that hands the first pending signal to the
 * callback on the GUI thread. The pipe ends and the previous handlers live in globals, so the
 * destructor puts those handlers back and closes the pipe.
 */
#include "desktop/platform/TerminationWatch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QSocketNotifier>

#include "core/platform/StopRequest.h"

namespace tav {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The pipe's ends; only one watch is installed at a time.
int gPipe[2] = {-1, -1};
struct sigaction gPrevious[std::size(kSignals)];

void OnSignal(int signal) {
    // The handler saves and restores errno, so the interrupted code sees its own value after the
    // write.
    const int saved = errno;
    RequestStop(signal);
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already carries a signal to the GUI thread.
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationWatch::TerminationWatch(std::function<void(int signal)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // Without a pipe no handler is installed, and the destructor then does nothing.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Readable(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &action, &gPrevious[i]);
    }
}

TerminationWatch::~TerminationWatch() {
    if (gPipe[0] < 0) {
        return;
    }
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], &gPrevious[i], nullptr);
    }
    delete notifier_;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TerminationWatch::Readable() {
    unsigned char byte = 0;
    int signal = 0;
    while (::read(gPipe[0], &byte, 1) == 1) {
        // Only the first signal of a burst is kept, but the loop drains every byte so the notifier
        // does not fire again for old ones.
        signal = signal == 0 ? byte : signal;
    }
    if (signal != 0 && onSignal_) {
        onSignal_(signal);
    }
}

}  // namespace tav
