/*
 * Sends the local archive's own chain of downloads to the company server and tracks how far it
 * got. SendPending connects and matches the local chain against the server's, place by place, by
 * uid. It reports conflicts of ownership, divergence or lag, then hands the unsent entries to a
 * Round, which pipelines appends and stages large bytes in pieces first. Recorded stores, per
 * server, how far the chain is there without a gap and when a sending last completed.
 * ReattachChain and BecomeNewPc rewrite the local chain to settle a conflict, and BackgroundSender
 * runs SendPending on its own thread, sharing its flags under one mutex.
 */
#include "core/archive/postgres/ServerSync.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/texts/Texts.h"

namespace tav::archive {
namespace {

// Keys of the local archive's state values, per server.
std::string ThroughKey(const std::string& server) {
    // The server is part of each key, so every server keeps its own progress in the same local
    // archive.
    return "sent-through " + server;
}
std::string SuccessKey(const std::string& server) {
    return "sent-complete " + server;
}

// Empty, non-numeric or negative text reads as 0, meaning nothing is known to be sent; strtoll
// stops at the first non-digit, so "12x" gives 12.
std::int64_t ParseSeq(const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end == text.c_str() || value < 0 ? 0 : value;
}

// Tells the caller about the open connection for as long as it is open.
class ConnectedScope {
  public:
    // The callback gets the server while the scope lives and nullptr when it ends, also when an
    // exception unwinds SendPending; options_ is a reference, so the options must outlive the
    // scope.
    ConnectedScope(const SendOptions& options, PgArchive* server) : options_(options) {
        if (options_.connected) {
            options_.connected(server);
        }
    }
    ~ConnectedScope() {
        if (options_.connected) {
            options_.connected(nullptr);
        }
    }
    ConnectedScope(const ConnectedScope&) = delete;
    ConnectedScope& operator=(const ConnectedScope&) = delete;

  private:
    const SendOptions& options_;
};

// Only the connection, stop and timeout settings are carried over, and the chain's pcId is set.
PgArchive::Options ServerOptions(const SendOptions& options, const std::string& pcId) {
    PgArchive::Options serverOptions;
    serverOptions.connectTimeout = options.connectTimeout;
    serverOptions.stop = options.stop;
    serverOptions.pcId = pcId;
    serverOptions.statementTimeoutMs = options.statementTimeoutMs;
    serverOptions.lockTimeoutMs = options.lockTimeoutMs;
    return serverOptions;
}

// Who may send this chain, as the server says: nothing in the way, or the
// conflict that keeps its downloads waiting.
ConflictInfo Ownership(const PgArchive::ServerChain& chain, const std::string& pcId) {
    // The tests run in order: a session role that is no recorded PC first, then a chain the server
    // knows but has bound to no PC, then one bound to another PC; a chain the server does not know
    // passes all three, so its first append can bind it.
    ConflictInfo conflict;
    conflict.pcId = pcId;
    if (!chain.roleIsPc) {
        conflict.kind = ChainConflict::NotAPc;
        conflict.name = chain.role;
    } else if (chain.known && chain.owner.empty()) {
        conflict.kind = ChainConflict::Unbound;
    } else if (chain.known && chain.owner != chain.role) {
        conflict.kind = ChainConflict::OtherPc;
        conflict.name = chain.owner;
    }
    return conflict;
}

// The last place up to which the local chain and the server's hold the same
// entries.
std::int64_t CommonPlaces(const std::vector<ChainEntry>& entries,
                          const PgArchive::ServerChain& chain) {
    // Walks the local entries in order and stops at the first gap in places, missing place or
    // differing uid; with local 1, 2, 3 and the server holding the same 1 and 2 but another 3, the
    // result is 2, and a local chain starting at 2 gives 0.
    std::int64_t common = 0;
    for (const ChainEntry& entry : entries) {
        const auto there = chain.uids.find(entry.seq);
        if (entry.seq != common + 1 || there == chain.uids.end() || there->second != entry.uid) {
            break;
        }
        common = entry.seq;
    }
    return common;
}

// The server's later entries of a chain, checked before this archive takes
// them: each one's bytes, records, content and chain hashes, and its link to
// the one before.
std::vector<StoredDownload> FetchChecked(PgArchive& company, const PgArchive::ServerChain& chain,
                                         std::int64_t after, std::string prev) {
    // The server's places are taken in ascending order, as SendPending also reads rbegin as the
    // last place; any failed check throws before the local archive is touched.
    std::vector<StoredDownload> fetched;
    for (const auto& [place, uid] : chain.uids) {
        const std::int64_t seq = place;
        if (seq <= after) {
            continue;
        }
        std::optional<StoredDownload> d = company.ShowDownloadByUid(uid);
        const auto fail = [&](const char* what) {
            throw ArchiveError(
                "the company server's copy of this PC's chain does not hold at "
                "place " +
                std::to_string(seq) + " (" + what + "); nothing was changed");
        };
        // Each fetched entry must carry the place it is listed at and follow the previous one
        // without a gap: after 2, the first must be 3, the next 4.
        if (!d || d->seq != seq || seq != after + static_cast<std::int64_t>(fetched.size()) + 1) {
            fail("entry missing");
        }
        // The records are parsed again from the bytes and compared with the stored ones, so
        // neither can differ from what the bytes hold.
        const std::string bytesSha = Sha256Hex(d->facts.bytes);
        std::vector<FusionRecord> reparsed;
        if (IsTableKind(d->facts.kind)) {
            reparsed = ParseTableBytes(d->facts.bytes).fusions;
        }
        const bool sameRecords =
            reparsed.size() == d->fusions.size() &&
            std::equal(reparsed.begin(), reparsed.end(), d->fusions.begin(),
                       [](const FusionRecord& a, const FusionRecord& b) {
                           return a.siteId == b.siteId && a.line == b.line && a.cells == b.cells;
                       });
        if (bytesSha != d->bytesSha256 || !sameRecords) {
            fail("bytes or records changed");
        }
        // The content hash is recomputed from the facts, the bytes' hash and the reparsed records,
        // then the link to prev, the chain hash and the uid, which must be pcId:chainSha256.
        if (ContentSha256(d->facts, bytesSha, reparsed) != d->contentSha256 ||
            d->prevChainSha256 != prev || ChainSha256(prev, d->contentSha256) != d->chainSha256 ||
            d->uid != d->pcId + ":" + d->chainSha256) {
            fail("chain broken");
        }
        prev = d->chainSha256;
        // The server's row id is cleared before the download goes to the local archive.
        d->id = 0;
        fetched.push_back(std::move(*d));
    }
    return fetched;
}

// `entries` linked again one after another from place `seq` after `prev`,
// in chain `pcId`.
std::vector<ChainEntry> Relinked(const std::vector<ChainEntry>& entries, const std::string& pcId,
                                 std::int64_t seq, std::string prev) {
    // Keeps each entry's content hash but gives it a new place, previous hash, chain hash and uid;
    // relinking two entries from place 5 after hash H gives place 5 with ChainSha256(H, c1), then
    // place 6 linked to that.
    std::vector<ChainEntry> moved;
    for (const ChainEntry& e : entries) {
        ChainEntry m = e;
        m.pcId = pcId;
        m.seq = seq++;
        m.prevChainSha256 = prev;
        m.chainSha256 = ChainSha256(prev, e.contentSha256);
        m.uid = pcId + ":" + m.chainSha256;
        prev = m.chainSha256;
        moved.push_back(std::move(m));
    }
    return moved;
}

// Sends `toSend` (the next entries of the chain, in order) and records in
// `there` the places that are on the server afterwards.
class Round {
  public:
    Round(Archive& local, PgArchive& company, const SendOptions& options, SendOutcome& outcome,
          std::set<std::int64_t>& there)
        : local_(local), company_(company), options_(options), outcome_(outcome), there_(there) {}

    // total_ is the count reported to progress; one appender serves the whole round, and the final
    // drain waits for every answer still outstanding.
    void Send(const std::vector<ChainEntry>& toSend) {
        total_ = toSend.size();
        PgArchive::Appender appender(company_);
        for (const ChainEntry& entry : toSend) {
            if (Stopped() || failed_) {
                break;
            }
            const std::optional<StoredDownload> download = local_.ShowDownload(entry.id);
            // Stopping here leaves every later entry unsent, since none could follow a missing
            // place.
            if (!download) {
                break;  // removed meanwhile; `archive check` says so
            }
            bool staged = false;
            if (download->facts.bytes.size() > options_.pieceBytes) {
                // Its pieces go after every answer to what was queued before.
                Drain(appender, 0);
                if (failed_ || !Stage(*download)) {
                    break;
                }
                staged = true;
            }
            // Answers carry only the uid, so this map turns them back into places for there_.
            seqOf_[download->uid] = download->seq;
            appender.Queue(*download, staged);
            // Keeps at most kInFlight appends waiting, reading answers only beyond that.
            Drain(appender, kInFlight);
        }
        Drain(appender, 0);
    }

  private:
    // Appends waiting for an answer at most.
    static constexpr std::size_t kInFlight = 8;

    bool Stopped() const { return options_.stop != nullptr && options_.stop->load(); }

    // After an error the remaining answers are still read, so Waiting drops to keep, but none of
    // them counts; only the first error is kept, and failed_ stops further queueing.
    void Drain(PgArchive::Appender& appender, std::size_t keep) {
        while (appender.Waiting() > keep) {
            const PgArchive::AppendAnswer answer = appender.Next();
            if (!answer.error.empty()) {
                // Everything queued after it cannot follow it any more.
                outcome_.error = outcome_.error.empty() ? answer.error : outcome_.error;
                failed_ = true;
                continue;
            }
            there_.insert(seqOf_[answer.uid]);
            // sent counts only answers that report the download as added, while done_ counts every
            // successful answer for progress.
            outcome_.sent += answer.added ? 1 : 0;
            ++done_;
            if (options_.progress) {
                options_.progress(done_, total_);
            }
        }
    }

    // The bytes of a large download in pieces, from where the server's
    // staged bytes end; false when the round stopped first.
    bool Stage(const StoredDownload& download) {
        // Resumes from the length the server has already staged; pieceBytes is raised to at least
        // 1 so the loop always moves; with 10 MB, 4 MB pieces and 4 MB staged, it sends 4 to 8 MB,
        // then 8 to 10 MB.
        const auto size = static_cast<std::int64_t>(download.facts.bytes.size());
        const auto piece = static_cast<std::int64_t>(std::max<std::size_t>(options_.pieceBytes, 1));
        std::int64_t staged = company_.StagedBytes(download);
        while (staged < size) {
            if (Stopped()) {
                return false;
            }
            const std::int64_t length = std::min(piece, size - staged);
            const std::int64_t now = company_.StageBytes(
                download, staged,
                std::string_view(download.facts.bytes)
                    .substr(static_cast<std::size_t>(staged), static_cast<std::size_t>(length)));
            // A server that reports no growth would otherwise keep this loop sending the same
            // piece forever.
            if (now <= staged) {
                throw ArchiveError("the company archive took no more of the bytes of download " +
                                   download.uid);
            }
            staged = now;
            if (options_.pieces) {
                options_.pieces(staged, size);
            }
        }
        return true;
    }

    Archive& local_;
    PgArchive& company_;
    const SendOptions& options_;
    SendOutcome& outcome_;
    std::set<std::int64_t>& there_;
    // Filled as downloads are queued and read by Drain; failed_ stays set for the rest of the
    // round.
    std::map<std::string, std::int64_t> seqOf_;
    std::size_t total_ = 0;
    std::size_t done_ = 0;
    bool failed_ = false;
};

// The round's outcome completed with what waits, and recorded in the local
// archive: how far the chain is on the server without a gap (for counting
// the downloads waiting while the server cannot be asked) and when a
// sending last completed.
SendOutcome Recorded(Archive& local, const std::string& server,
                     const std::vector<ChainEntry>& entries, const std::set<std::int64_t>& there,
                     SendOutcome outcome) {
    // Unreached, the stored mark stands and entries past it count as pending; reached, it becomes
    // the longest gapless run in there: with there {1, 2, 4} and local places 1 to 5, through is 2
    // and places 3 and 5 are pending.
    std::int64_t through = ParseSeq(local.StateValue(ThroughKey(server)));
    if (outcome.reached) {
        through = 0;
        while (there.contains(through + 1)) {
            ++through;
        }
    }
    for (const ChainEntry& entry : entries) {
        if (outcome.reached ? !there.contains(entry.seq) : entry.seq > through) {
            ++outcome.pending;
        }
    }
    // reached is set as soon as the connection opens, so the mark is rewritten even when the round
    // later failed; the completion time is written only when nothing waits.
    outcome.complete = outcome.reached && outcome.pending == 0;
    if (outcome.reached) {
        local.SetStateValue(ThroughKey(server), std::to_string(through));
        if (outcome.complete) {
            local.SetStateValue(SuccessKey(server), UtcIso());
        }
    }
    return outcome;
}

}  // namespace

// Each kind fills its text with one value: the place for Diverged and Behind, the other owner or
// the session role, or this chain's id for Unbound.
std::string ConflictText(const ConflictInfo& conflict, std::uint8_t language) {
    const auto words = [&](text::Id id, const std::string& value) {
        return text::Fill(text::For(id, language), {value});
    };
    switch (conflict.kind) {
        case ChainConflict::None:
            return {};
        case ChainConflict::Diverged:
            return words(text::Id::ServerConflictDiverged, std::to_string(conflict.seq));
        case ChainConflict::Behind:
            return words(text::Id::ServerConflictBehind, std::to_string(conflict.seq));
        case ChainConflict::OtherPc:
            return words(text::Id::ServerConflictOtherPc, conflict.name);
        case ChainConflict::Unbound:
            return words(text::Id::ServerConflictUnbound, conflict.pcId);
        case ChainConflict::NotAPc:
            return words(text::Id::ServerConflictNotAPc, conflict.name);
    }
    // Reached only for a kind value outside the cases.
    return {};
}

SendOutcome SendPending(Archive& local, const std::string& server, const SendOptions& options) {
    SendOutcome outcome;
    const std::string pcId = local.PcId();
    const std::vector<ChainEntry> entries = local.ChainEntries(pcId);
    std::set<std::int64_t> there;

    try {
        PgArchive company(server, ServerOptions(options, pcId));
        ConnectedScope scope(options, &company);
        // A failed connection throws before this line and leaves reached unset, so Recorded falls
        // back to the stored mark.
        outcome.reached = true;
        const PgArchive::ServerChain chain = company.ChainOnServer(pcId);
        const std::int64_t common = CommonPlaces(entries, chain);
        // Places the two chains share count as on the server already, even when an ownership
        // conflict ends the sending next.
        for (std::int64_t seq = 1; seq <= common; ++seq) {
            there.insert(seq);
        }
        outcome.conflict = Ownership(chain, pcId);
        if (outcome.conflict.kind != ChainConflict::None) {
            return Recorded(local, server, entries, there, outcome);
        }
        std::vector<ChainEntry> toSend;
        for (const ChainEntry& entry : entries) {
            if (entry.seq <= common) {
                continue;
            }
            // A place past the common run that the server holds with another uid means the chains
            // split, and nothing is sent at all.
            if (chain.uids.contains(entry.seq)) {
                // Another download at this place: nothing from here on goes.
                outcome.conflict.kind = ChainConflict::Diverged;
                outcome.conflict.seq = entry.seq;
                break;
            }
            toSend.push_back(entry);
        }
        const std::int64_t serverLast = chain.uids.empty() ? 0 : chain.uids.rbegin()->first;
        const std::int64_t localLast = entries.empty() ? 0 : entries.back().seq;
        // Behind only reports that the server holds later places; it does not keep the round from
        // sending.
        if (outcome.conflict.kind == ChainConflict::None && serverLast > localLast) {
            outcome.conflict.kind = ChainConflict::Behind;
            outcome.conflict.seq = serverLast;
        }
        if (outcome.conflict.kind != ChainConflict::Diverged && !toSend.empty()) {
            Round(local, company, options, outcome, there).Send(toSend);
        }
    } catch (const ArchiveError& e) {
        outcome.error = e.what();
    }
    return Recorded(local, server, entries, there, outcome);
}

ReattachOutcome ReattachChain(SqliteArchive& local, const std::string& server,
                              const SendOptions& options) {
    // Only NotAPc and OtherPc refuse; an unbound or unknown chain goes on.
    const std::string pcId = local.PcId();
    PgArchive company(server, ServerOptions(options, pcId));
    const PgArchive::ServerChain chain = company.ChainOnServer(pcId);
    const ConflictInfo owner = Ownership(chain, pcId);
    if (owner.kind == ChainConflict::NotAPc) {
        throw ServerError("the role " + owner.name + " is not a PC of the company archive", false);
    }
    if (owner.kind == ChainConflict::OtherPc) {
        throw ServerError("this archive's chain belongs to PC " + owner.name +
                              " on the company server; `tavelin-cli archive new-pc` makes it a "
                              "PC of its own",
                          false);
    }
    const std::vector<ChainEntry> entries = local.ChainEntries(pcId);
    const std::int64_t common = CommonPlaces(entries, chain);
    // prev is the chain hash of the last shared entry, or the chain start when nothing is shared,
    // so the fetched entries must link to it.
    std::string prev = kChainStart;
    std::vector<ChainEntry> later;
    for (const ChainEntry& entry : entries) {
        if (entry.seq == common) {
            prev = entry.chainSha256;
        } else if (entry.seq > common) {
            later.push_back(entry);
        }
    }
    ReattachOutcome outcome;
    const std::vector<StoredDownload> theirs = FetchChecked(company, chain, common, prev);
    // Returning here leaves the local archive unchanged.
    if (theirs.empty()) {
        return outcome;  // the server holds nothing after what both have
    }
    const StoredDownload& last = theirs.back();
    // The local entries past the shared run go after the server's last entry, so the server's
    // later entries come first in the rewritten chain.
    const std::vector<ChainEntry> moved = Relinked(later, pcId, last.seq + 1, last.chainSha256);
    local.Relink(moved, theirs, {});
    outcome.copied = theirs.size();
    outcome.relinked = moved.size();
    // With entries 1 to 3 shared, two fetched (4 and 5) and two local ones moved, copied is 2,
    // relinked is 2 and firstPlace is 6.
    outcome.firstPlace = moved.empty() ? 0 : moved.front().seq;
    return outcome;
}

NewPcOutcome BecomeNewPc(SqliteArchive& local, const std::string& server,
                         const SendOptions& options) {
    NewPcOutcome outcome;
    outcome.oldPcId = local.PcId();
    std::int64_t common = 0;
    {
        // The connection closes at the end of this block, before the local archive is rewritten.
        PgArchive company(server, ServerOptions(options, outcome.oldPcId));
        common = CommonPlaces(local.ChainEntries(outcome.oldPcId),
                              company.ChainOnServer(outcome.oldPcId));
    }
    std::vector<ChainEntry> later;
    for (const ChainEntry& entry : local.ChainEntries(outcome.oldPcId)) {
        // Only the entries the server does not share move; the shared ones stay under the old id.
        if (entry.seq > common) {
            later.push_back(entry);
        }
    }
    outcome.newPcId = RandomHex(16);
    const std::vector<ChainEntry> moved = Relinked(later, outcome.newPcId, 1, kChainStart);
    local.Relink(moved, {}, outcome.newPcId);
    // The new chain is on no server yet.
    local.SetStateValue(ThroughKey(server), "0");
    outcome.moved = moved.size();
    return outcome;
}

SendState LocalSendState(Archive& local, const std::string& server) {
    SendState state;
    // Counts from the stored mark alone, without a connection, so it may count entries a later
    // sending would find on the server.
    const std::int64_t through = ParseSeq(local.StateValue(ThroughKey(server)));
    for (const ChainEntry& entry : local.ChainEntries(local.PcId())) {
        state.pending += entry.seq > through ? 1 : 0;
    }
    state.lastSuccess = local.StateValue(SuccessKey(server));
    return state;
}

std::optional<std::string> ServerAddressFromEnvironment(
    const std::optional<std::string>& explicitAddress) {
    // An explicit empty address means no server and wins over the environment, which is read only
    // when no address is given and is ignored when empty.
    if (explicitAddress) {
        return explicitAddress->empty() ? std::nullopt : explicitAddress;
    }
    if (const char* env = std::getenv("TAVELIN_SERVER"); env != nullptr && *env != '\0') {
        return std::string(env);
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ background

BackgroundSender::BackgroundSender(std::string server, OpenLocal openLocal, SendOptions options,
                                   Report report)
    : server_(std::move(server)),
      openLocal_(std::move(openLocal)),
      options_(std::move(options)),
      report_(std::move(report)) {
    // Finish stops a round through stop_, and the connected callback records the open connection
    // under the mutex so Finish can interrupt it; the thread starts only after both are set.
    options_.stop = &stop_;
    options_.connected = [this](PgArchive* live) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_ = live;
    };
    thread_ = std::thread([this] { Run(); });
}

BackgroundSender::~BackgroundSender() {
    // Waits for nothing: a round in progress is stopped and its connection interrupted.
    if (thread_.joinable()) {
        Finish(0);
    }
}

void BackgroundSender::Kick() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Several kicks before the thread wakes collapse into one round.
    asked_ = true;
    changed_.notify_all();
}

bool BackgroundSender::Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return asked_ || running_;
}

void BackgroundSender::Run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // quit_ is tested first, so a pending request never starts a round once Finish has
            // been called.
            changed_.wait(lock, [this] { return asked_ || quit_; });
            if (quit_) {
                return;
            }
            // asked_ is cleared before the round, so a kick arriving during it starts another one
            // afterwards.
            asked_ = false;
            running_ = true;
        }
        SendOutcome outcome;
        try {
            // The local archive is opened afresh on this thread for each round; a null archive
            // gives an empty outcome.
            std::unique_ptr<Archive> local = openLocal_();
            if (local) {
                outcome = SendPending(*local, server_, options_);
            }
        } catch (const ArchiveError& e) {
            outcome.error = e.what();
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        // report_ runs without the mutex, so it may call Busy or Kick.
        if (report_) {
            report_(outcome);
        }
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        last_ = outcome;
        changed_.notify_all();
    }
}

SendOutcome BackgroundSender::Finish(double seconds) {
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A negative time counts as 0; finished tells whether the sender became idle in time.
        finished = changed_.wait_for(lock, std::chrono::duration<double>(seconds < 0 ? 0 : seconds),
                                     [this] { return !asked_ && !running_; });
        quit_ = true;
        stop_ = true;
        if (live_ != nullptr) {
            live_->Interrupt();
        }
        changed_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
    // last_ is read after the join, so the thread no longer writes it.
    if (finished && last_) {
        return *last_;
    }
    // Given up: count what waits from the local archive.
    SendOutcome outcome = last_.value_or(SendOutcome{});
    // Given up or never run: pending comes from the stored mark, and complete holds only when
    // nothing waits by that count.
    outcome.complete = false;
    try {
        if (std::unique_ptr<Archive> local = openLocal_()) {
            outcome.pending = LocalSendState(*local, server_).pending;
            outcome.complete = outcome.pending == 0;
        }
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace tav::archive
