// Sending a PC's downloads from its local archive to the company server.
//
// Every download is stored in the local archive first; sending copies the
// downloads of this PC's chain that the server does not hold yet, oldest
// first, each in one server transaction (the download, its fusions, the
// chain head), so a server that goes away in the middle holds every download
// either whole or not at all. A download is known everywhere by its uid
// (PC id and content hash), and the server adds a uid at most once, so two
// programs sending at the same time, or a sending repeated after a failure,
// never duplicate anything.
//
// The local archive remembers, per server, how far its chain is on the
// server and when a sending last completed, so the window can show the
// number waiting without reaching the server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "core/archive/Archive.h"

namespace tav::archive {

class PgArchive;

struct SendOptions {
    int connectTimeout = 10;                  // seconds
    const std::atomic<bool>* stop = nullptr;  // checked between downloads
    std::string pcName;                       // shown for this PC on the server
    bool renamePc = false;                    // replace the name the server has
    // Called with the server connection once it is open (so another thread
    // can Interrupt it) and with nullptr before it closes.
    std::function<void(PgArchive*)> connected;
    // After each download sent: how many are sent and how many there were.
    std::function<void(std::size_t sent, std::size_t total)> progress;
};

struct SendOutcome {
    bool reached = false;     // the server answered
    bool complete = false;    // nothing of this PC is missing on the server
    std::size_t sent = 0;     // downloads added to the server now
    std::size_t pending = 0;  // downloads still missing there
    std::string error;        // English; "" when nothing failed
};

// One sending round: connects, sends what the server lacks, records the
// state in the local archive. Never throws for a server problem (the
// outcome says it); throws ArchiveError only when the local archive fails.
SendOutcome SendPending(Archive& local, const std::string& server, const SendOptions& options);

// What the local archive knows about sending to `server` without asking it.
struct SendState {
    std::size_t pending = 0;  // downloads of this PC not known to be there
    std::string lastSuccess;  // UTC ISO time of the last complete sending, or ""
};
SendState LocalSendState(Archive& local, const std::string& server);

// The name this PC gives itself on the server: TAVELIN_PC_NAME (when it is
// UTF-8), else the host name. A name the server has already is replaced only
// by one chosen through TAVELIN_PC_NAME (PcNameChosen).
std::string DefaultPcName();
bool PcNameChosen();

// The company server to use: `explicitAddress` (the CLI's --server) when
// given, else TAVELIN_SERVER; nothing when neither is set or set to "".
std::optional<std::string> ServerAddressFromEnvironment(
    const std::optional<std::string>& explicitAddress);

// A sender working in the background: Kick() asks for a round (at start-up
// and after each download stored); rounds run one after another on one
// thread, with the local archive opened by `openLocal` for each round.
// Finish() waits at most the given time for the work asked so far, then
// gives up the round in progress (nothing half-sent: the server rolls back
// an unfinished download) and returns what is still waiting.
class BackgroundSender {
  public:
    using OpenLocal = std::function<std::unique_ptr<Archive>()>;
    using Report = std::function<void(const SendOutcome&)>;

    BackgroundSender(std::string server, OpenLocal openLocal, SendOptions options,
                     Report report = {});
    ~BackgroundSender();
    BackgroundSender(const BackgroundSender&) = delete;
    BackgroundSender& operator=(const BackgroundSender&) = delete;

    void Kick();
    // Waits up to `seconds` for the rounds asked so far; then stops. The
    // outcome of the last round (pending counted from the local archive
    // when the last round did not finish).
    SendOutcome Finish(double seconds);
    // True while a round runs or is asked for.
    bool Busy();

  private:
    void Run();

    std::string server_;
    OpenLocal openLocal_;
    SendOptions options_;
    Report report_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool asked_ = false;
    bool running_ = false;
    bool quit_ = false;
    std::optional<SendOutcome> last_;
    PgArchive* live_ = nullptr;
    std::thread thread_;
};

}  // namespace tav::archive
