// Tells whoever keeps downloads (the archive) about every download as it
// ends: its kind, how it ended, the frame, the port and the exact bytes the
// welder sent after the frame. The shared download routines hold one
// DownloadWatch each; the program installs one observer at start. Nothing
// here may break a download: the observer is called without letting an
// exception through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/link/DownloadFacts.h"
#include "core/link/Exchange.h"

class TCommPort;

namespace tav::link {

class DownloadObserver {
  public:
    virtual ~DownloadObserver() = default;
    // `facts` has kind, end, frame, port, device, startedAt, endedAt, bytes,
    // typeLine and announced (what the welder said on this port before the
    // download, -1 when it was not asked) filled in; the observer adds the
    // rest. Called on the thread that ran the download, before the command
    // shows anything about its end.
    virtual void DownloadEnded(DownloadFacts& facts) = 0;
};

// The process-wide observer, or none (nullptr).
void SetDownloadObserver(DownloadObserver* observer);
DownloadObserver* CurrentDownloadObserver();

// What the welder said on a port, noted by the exchanges for the next
// download on that port: its type line and the record count it announced.
void NoteTypeLine(const TCommPort& port, std::string_view typeLine);
void NoteRecordCount(const TCommPort& port, int count);
// The type line noted for a port; empty when none was.
std::string NotedTypeLine(const TCommPort& port);

// Watches one download from before its frame to its end.
class DownloadWatch {
  public:
    DownloadWatch(TCommPort& port, DownloadKind kind, const Frame& frame);
    // Without Ended: the download was cut short (link-lost while an
    // exception passes, interrupted otherwise).
    ~DownloadWatch();
    DownloadWatch(const DownloadWatch&) = delete;
    DownloadWatch& operator=(const DownloadWatch&) = delete;

    void Ended(DownloadEnd end);

  private:
    void Report(DownloadEnd end) noexcept;

    TCommPort& port_;
    DownloadKind kind_;
    std::string frame_;
    std::string startedAt_;
    std::string bytes_;
    int exceptions_ = 0;
    bool reported_ = false;
};

// The erase exchange (EraseMemory, unchanged) watched as an entry of its
// own: the observer gets kind Erase with the welder's reply as its bytes,
// the record count noted before it as `announced`, and the result as its
// end (complete when erased, silent without a reply, interrupted when
// refused; link-lost when the port fails on the way).
EraseReply EraseMemoryWatched(TCommPort& port, RxBuffer& rx);

// The present time as "2026-12-12T22:50:01.123Z".
std::string UtcNow();

}  // namespace tav::link
