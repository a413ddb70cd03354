// Sending a PC's downloads from its local archive to the company server.
//
// Every download is stored in the local archive first; sending copies the
// downloads of this PC's chain that the server does not hold yet, oldest
// first, through the server's append function, each in one server
// transaction (the download, its fusions, the chain head), so a server that
// goes away in the middle holds every download either whole or not at all.
// The appends go in a pipeline, without waiting for each answer. The bytes
// of a large download go ahead in pieces, each kept on the server once it
// is there, so a round given up in the middle loses nothing and the next
// goes on from there. A download is known everywhere by its uid (PC id and
// chain hash), and the server adds a uid at most once, so two programs
// sending at the same time, or a sending repeated after a failure, never
// duplicate anything.
//
// A local entry is "on the server" only when the server holds the same uid
// at its place. A different download at that place (the local archive was
// restored from an older copy, or copied from another PC), a chain that
// belongs to another PC, or a role that is not a PC is a conflict: the
// downloads stay waiting, the outcome says why, and the user resolves it
// with an explicit command: ReattachChain (the server's later entries
// copied here and this archive's own re-chained after them) or BecomeNewPc
// (this archive a new PC, its waiting downloads starting the new chain).
//
// The local archive remembers, per server, how far its chain is on the
// server and when a sending last completed, so the window can show the
// number waiting without reaching the server.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/archive/Archive.h"

namespace tav::archive {

class PgArchive;
class SqliteArchive;

struct SendOptions {
    int connectTimeout = 10;                  // seconds
    const std::atomic<bool>* stop = nullptr;  // gives up the round, also mid-statement
    // Called with the server connection once it is open (so another thread
    // can Interrupt it) and with nullptr before it closes.
    std::function<void(PgArchive*)> connected;
    // After each download sent: how many are sent and how many there were.
    std::function<void(std::size_t sent, std::size_t total)> progress;
    // Bytes larger than this go ahead in pieces of this size.
    std::size_t pieceBytes = std::size_t{1} << 20;
    // After each piece: the bytes of that download on the server, its size.
    std::function<void(std::int64_t staged, std::int64_t size)> pieces;
    // Limits of every statement and of every wait for a lock.
    int statementTimeoutMs = 60000;
    int lockTimeoutMs = 10000;
};

// Why downloads wait that the next round will not send by itself.
enum class ChainConflict : std::uint8_t {
    None,
    Diverged,  // the server holds another download at `seq` of this chain
    Behind,    // the server holds this chain up to `seq`, further than here
    OtherPc,   // the chain belongs to PC `name` on the server
    Unbound,   // the chain (sent under schema 1) belongs to no PC yet
    NotAPc,    // the address's role `name` is not a PC of the archive
};
struct ConflictInfo {
    ChainConflict kind = ChainConflict::None;
    std::int64_t seq = 0;
    std::string name;
    std::string pcId;  // this archive's PC id
};

struct SendOutcome {
    bool reached = false;     // the server answered
    bool complete = false;    // nothing of this PC is missing on the server
    std::size_t sent = 0;     // downloads added to the server now
    std::size_t pending = 0;  // downloads still missing there
    std::string error;        // English; "" when nothing failed
    ConflictInfo conflict;
};

// The conflict in words, in the interface language (0 Polish, 1 English),
// naming the command that resolves it; "" for none.
std::string ConflictText(const ConflictInfo& conflict, std::uint8_t language);

// One sending round: connects, sends what the server lacks, records the
// state in the local archive. Never throws for a server problem (the
// outcome says it); throws ArchiveError only when the local archive fails.
SendOutcome SendPending(Archive& local, const std::string& server, const SendOptions& options);

// Re-attaches a restored local archive to its PC's chain on the server: the
// entries the server holds after the last one both have in common are
// copied here (checked first: bytes, records, content and chain hashes),
// and this archive's own entries after that point are linked again after
// them (new places and chain hashes; the same content). They are then
// waiting to be sent. Throws ArchiveError (ServerError for the server).
struct ReattachOutcome {
    std::size_t copied = 0;       // entries copied from the server
    std::size_t relinked = 0;     // entries of this archive linked after them
    std::int64_t firstPlace = 0;  // the first new place of those
};
ReattachOutcome ReattachChain(SqliteArchive& local, const std::string& server,
                              const SendOptions& options);

// Makes this archive a new PC: a new PC id, and the entries the server does
// not hold at their places (those after the last one in common) moved to
// the new chain, from place 1. The entries in common stay in the old
// chain. Needs the server to know which those are.
struct NewPcOutcome {
    std::string oldPcId;
    std::string newPcId;
    std::size_t moved = 0;
};
NewPcOutcome BecomeNewPc(SqliteArchive& local, const std::string& server,
                         const SendOptions& options);

// What the local archive knows about sending to `server` without asking it.
struct SendState {
    std::size_t pending = 0;  // downloads of this PC not known to be there
    std::string lastSuccess;  // UTC ISO time of the last complete sending, or ""
};
SendState LocalSendState(Archive& local, const std::string& server);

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
