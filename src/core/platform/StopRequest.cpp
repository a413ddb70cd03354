/*
 * Keeps the stop signal in one process-wide atomic that RequestStop sets, StopSignal reads and
 * ClearStopRequest resets.
 */
#include "core/platform/StopRequest.h"

#include <signal.h>

#include <atomic>

namespace tav {
namespace {

// Touched from signal handlers: a lock-free atomic is safe there.
std::atomic<int> gStopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

void RequestStop(int signal) noexcept {
    int none = 0;
    // The exchange only succeeds while the value is 0, so the first signal is kept.
    gStopSignal.compare_exchange_strong(none, signal);
}

int StopSignal() noexcept {
    return gStopSignal.load();
}

void ClearStopRequest() noexcept {
    gStopSignal.store(0);
}

const char* SignalName(int signal) noexcept {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            // Every other number gives the plain text "signal".
            return "signal";
    }
}

}  // namespace tav
