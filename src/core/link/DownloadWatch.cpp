/*
 * Watches each download on a port and hands its facts to one process-wide observer when it ends.
 * The exchanges note a type line and a record count per port in a map that shares one mutex with
 * the observer pointer. A DownloadWatch taps the port's received bytes from its construction.
 * Ended reports the download, or the destructor does when Ended was never called, and reporting
 * reads the noted values and clears the count.
 */
#include "core/link/DownloadWatch.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>

#include "core/link/CommPort.h"
#include "core/link/QuietLine.h"
#include "core/platform/PortNames.h"

namespace tav::link {
namespace {

struct Noted {
    std::string typeLine;
    int count = -1;
};

std::mutex gMutex;
DownloadObserver* gObserver = nullptr;
// Keyed by the port's address. Noting or reporting creates an entry, whose count stays -1 until
// NoteRecordCount sets one.
std::map<const TCommPort*, Noted> gNoted;

}  // namespace

void SetDownloadObserver(DownloadObserver* observer) {
    const std::lock_guard lock(gMutex);
    gObserver = observer;
}

DownloadObserver* CurrentDownloadObserver() {
    const std::lock_guard lock(gMutex);
    return gObserver;
}

void NoteTypeLine(const TCommPort& port, std::string_view typeLine) {
    const std::lock_guard lock(gMutex);
    gNoted[&port].typeLine = typeLine;
}

std::string NotedTypeLine(const TCommPort& port) {
    const std::lock_guard lock(gMutex);
    const auto noted = gNoted.find(&port);
    return noted == gNoted.end() ? std::string() : noted->second.typeLine;
}

void NoteRecordCount(const TCommPort& port, int count) {
    const std::lock_guard lock(gMutex);
    gNoted[&port].count = count;
}

EraseReply EraseMemoryWatched(TCommPort& port, RxBuffer& rx) {
    DownloadWatch watch(port, DownloadKind::Erase, MakeFrame(kEraseTemplate));
    const EraseReply reply = EraseMemory(port, rx);
    // Erased maps to Complete, NoAnswer to Silent and Refused to Interrupted. If EraseMemory
    // throws, Ended is skipped and the destructor reports LinkLost.
    watch.Ended(reply == EraseReply::Erased     ? DownloadEnd::Complete
                : reply == EraseReply::NoAnswer ? DownloadEnd::Silent
                                                : DownloadEnd::Interrupted);
    return reply;
}

std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the second: an epoch time of 1700000000123 ms gives 123, printed as
    // ".123".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return buffer;
}

DownloadWatch::DownloadWatch(TCommPort& port, DownloadKind kind, const Frame& frame)
    : port_(port),
      kind_(kind),
      frame_(frame.begin(), frame.end()),
      startedAt_(UtcNow()),
      exceptions_(std::uncaught_exceptions()) {
    port_.SetReceiveTap(&bytes_);
}

DownloadWatch::~DownloadWatch() {
    // The tap is cleared before Report moves bytes_ away, so the port never appends to the moved
    // string.
    port_.SetReceiveTap(nullptr);
    if (!reported_) {
        Report(std::uncaught_exceptions() > exceptions_ ? DownloadEnd::LinkLost
                                                        : DownloadEnd::Interrupted);
    }
}

void DownloadWatch::Ended(DownloadEnd end) {
    port_.SetReceiveTap(nullptr);
    Report(end);
}

void DownloadWatch::Report(DownloadEnd end) noexcept {
    reported_ = true;
    try {
        // The welder goes on sending what it was not let finish (cancelled,
        // interrupted, or cut at a reception bound).
        if (kind_ != DownloadKind::Erase &&
            (end == DownloadEnd::Cancelled || end == DownloadEnd::Interrupted ||
             end == DownloadEnd::Overrun)) {
            NoteAnswerCut(port_);
        }
        Noted noted;
        {
            const std::lock_guard lock(gMutex);
            // The lookup creates an empty entry (count -1) when nothing was noted, so a later
            // table download without a fresh count gets -1.
            noted = gNoted[&port_];
            // A count belongs to the one table download that follows it.
            gNoted[&port_].count = -1;
        }
        // Called only after the lock is released, because CurrentDownloadObserver takes the same
        // non-recursive mutex.
        DownloadObserver* observer = CurrentDownloadObserver();
        if (observer == nullptr) {
            return;
        }
        DownloadFacts facts;
        facts.kind = kind_;
        facts.end = end;
        facts.frame = frame_;
        facts.port = port_.GetPortName();
        facts.device = ResolvePortName(facts.port).value_or(std::string());
        facts.startedAt = startedAt_;
        facts.endedAt = UtcNow();
        facts.typeLine = noted.typeLine;
        facts.announced =
            kind_ == DownloadKind::Text || kind_ == DownloadKind::Memory ? -1 : noted.count;
        facts.bytes = std::move(bytes_);
        observer->DownloadEnded(facts);
    } catch (...) {
        // Keeping a download never breaks it.
    }
}

}  // namespace tav::link
