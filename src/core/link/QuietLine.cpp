/*
 * Keeps a mutex-guarded set of ports, keyed by address, whose download answer was cut short, and
 * waits until the line falls silent before the next command; a wait that reaches quiet clears the
 * port's entry.
 */
#include "core/link/QuietLine.h"

#include <mutex>
#include <set>

#include "core/link/CommPort.h"
#include "core/platform/Tick.h"

namespace tav::link {
namespace {

std::mutex gMutex;
std::set<const TCommPort*> gCut;

}  // namespace

void NoteAnswerCut(const TCommPort& port) {
    const std::lock_guard lock(gMutex);
    gCut.insert(&port);
}

bool AnswerMayGoOn(const TCommPort& port) {
    const std::lock_guard lock(gMutex);
    return gCut.contains(&port);
}

void ClearAnswerCut(const TCommPort& port) {
    const std::lock_guard lock(gMutex);
    gCut.erase(&port);
}

bool WaitForQuietLine(TCommPort& port, RxBuffer& rx, std::uint32_t quietMs,
                      const std::function<bool(std::uint32_t elapsedMs)>& waiting) {
    const std::uint32_t start = GetTickCount();
    // The quiet time runs from the last read, not from the start: with quietMs 600, a byte at 500
    // ms moves the earliest quiet return to 1100 ms.
    std::uint32_t lastByte = start;
    for (;;) {
        if (port.BytesWaiting() != 0) {
            port.ReadBuffer(rx.data(), static_cast<unsigned>(rx.size()));
            lastByte = GetTickCount();
        } else if (TicksSince(lastByte) >= quietMs) {
            ClearAnswerCut(port);
            return true;
        } else {
            WaitMs(2);
        }
        if (!waiting(TicksSince(start))) {
            return false;
        }
    }
}

}  // namespace tav::link
