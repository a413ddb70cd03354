/*
 * Reads the server options, sends this PC's stored downloads to the company server in the
 * background, and chooses the archive that queries answer from. SendToServer starts a
 * BackgroundSender when it is built and puts itself in front of the current download observer. It
 * kicks the sender after each download the earlier observer has handled, and when destroyed it
 * restores that observer and waits at most the sync timeout. OpenAnsweringArchive first pushes any
 * downloads the local archive counts as pending, then opens the server archive with timeouts
 * derived from the same sync timeout; with no server named or with --local it opens the local
 * archive instead.
 */
#include "cli/ServerSupport.h"

#include <cstdlib>
#include <map>

#include "cli/ArchiveSupport.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/PgConnection.h"
#include "core/platform/Cp1250.h"

namespace tav::cli {
namespace {

// Each Pair holds the Polish text first and the English second; r.T chooses between them for the
// reporter.
constexpr Pair kBadTimeout{"--sync-timeout przyjmuje liczbę sekund: ",
                           "--sync-timeout takes a number of seconds: "};
constexpr Pair kBadServer{"nieprawidłowy adres serwera: ", "invalid server address: "};
constexpr Pair kLeft1{"Do serwera firmowego nie wysłano jeszcze pobrań: ",
                      "Downloads not yet sent to the company server: "};
// Both texts end in '.', which TellLeft drops when it appends a reason.
constexpr Pair kLeft2{"; zostaną wysłane później.", "; they will be sent later."};
constexpr Pair kLeftWhy{" (", " ("};
constexpr Pair kAnswering1{"Odpowiedź z archiwum firmowego na serwerze ",
                           "Answering from the company archive on "};
constexpr Pair kAnswering2{" (wszystkie komputery); --local: tylko ten komputer.",
                           " (all PCs); --local answers from this PC's archive."};
constexpr Pair kNoServer{
    "Nie można połączyć się z serwerem firmowym (--local: archiwum tego komputera): ",
    "Cannot reach the company server (--local answers from this PC's archive): "};

// Handed to the senders inside a lambda that captures the path by value, so each sender opens its
// own SQLite archive on that file rather than sharing one.
std::unique_ptr<archive::Archive> OpenLocalQuietly(const std::string& path) {
    return std::make_unique<archive::SqliteArchive>(path);
}

// Says what is left for later, when anything is, and what keeps it from
// going by itself.
void TellLeft(const archive::SendOutcome& outcome, Reporter& r) {
    // A conflict is reported even when nothing is pending, which is why it comes before the early
    // return.
    if (const std::string conflict = archive::ConflictText(outcome.conflict, r.Lang());
        !conflict.empty()) {
        r.Message(conflict);
    }
    if (outcome.complete || outcome.pending == 0) {
        return;
    }
    std::string line = r.T(kLeft1) + std::to_string(outcome.pending) + r.T(kLeft2);
    if (!outcome.error.empty()) {
        // Drops the closing '.' of kLeft2 so the reason goes inside the sentence: with 3 pending
        // and error "timeout" the line ends "server: 3; they will be sent later (timeout)."
        line.pop_back();
        line += r.T(kLeftWhy) + outcome.error + ").";
    }
    r.Message(line);
}

// Returns an owned string of the text without its outer blanks.
std::string Trimmed(std::string_view text) {
    return std::string(archive::TrimBlanks(text));
}

}  // namespace

bool IsServerOption(std::string_view option) {
    return option == kServerOption || option == kSyncTimeoutOption || option == kLocalOption;
}

std::optional<std::string> ServerOf(const Options& o, Reporter& r) {
    std::optional<std::string> server =
        archive::ServerAddressFromEnvironment(o.Value(kServerOption));
    if (server) {
        // A malformed address stops the command with a UsageError, while a weak TLS mode only
        // prints a warning naming the mode and lets the address through.
        if (const std::string problem = archive::pg::CheckServerAddress(*server);
            !problem.empty()) {
            throw UsageError(r.T(kBadServer) + problem);
        }
        if (const std::string mode = archive::pg::WeakTlsMode(*server); !mode.empty()) {
            r.Message(text::Fill(r.T(Id::ServerWeakTls), {mode}));
        }
    }
    return server;
}

archive::SendOptions SendOptionsFor(double timeout) {
    archive::SendOptions options;
    // The seconds are clamped to 1..30 and truncated: 0 gives 1, 10.7 gives 10, 600 gives 30.
    options.connectTimeout = static_cast<int>(std::max(1.0, std::min(timeout, 30.0)));
    return options;
}

double SyncTimeoutOf(const Options& o, Reporter& r) {
    const std::optional<std::string> value = o.Value(kSyncTimeoutOption);
    if (!value) {
        return 10;
    }
    char* end = nullptr;
    const double seconds = std::strtod(value->c_str(), &end);
    // Accepts a number from 0 to 86400 with nothing after it: "2.5" passes, while "", "abc", "5s",
    // "-1" and "nan" (which fails seconds >= 0) are refused.
    if (value->empty() || end == value->c_str() || *end != '\0' || !(seconds >= 0) ||
        seconds > 86400) {
        throw UsageError(r.T(kBadTimeout) + *value);
    }
    return seconds;
}

// ------------------------------------------------------------------ sending

SendToServer::SendToServer(const Options& o, Reporter& r) : r_(r) {
    // Both options are read before the early return, so a bad --server or --sync-timeout stops the
    // command even when no archive path is known.
    const std::optional<std::string> server = ServerOf(o, r);
    const std::optional<std::string> path = archive::DefaultArchivePath(o.Value("--archive"));
    timeout_ = SyncTimeoutOf(o, r);
    // Without a server or an archive path no sender exists and this object never becomes the
    // observer, so the destructor does nothing and DownloadEnded is never reached.
    if (!server || !path) {
        return;
    }
    server_ = *server;
    const archive::SendOptions options = SendOptionsFor(timeout_);
    const std::string local = *path;
    sender_ = std::make_unique<archive::BackgroundSender>(
        server_, [local] { return OpenLocalQuietly(local); }, options);
    // What waits from earlier runs goes now, while the command works.
    sender_->Kick();
    // The observer in place before is remembered, so downloads still reach it after this object
    // goes in front of it.
    next_ = link::CurrentDownloadObserver();
    link::SetDownloadObserver(this);
}

SendToServer::~SendToServer() {
    if (!sender_) {
        return;
    }
    // The earlier observer is put back before waiting, so no download kicks the sender while
    // Finish runs.
    link::SetDownloadObserver(next_);
    TellLeft(sender_->Finish(timeout_), r_);
}

void SendToServer::DownloadEnded(archive::DownloadFacts& facts) {
    // The earlier observer runs first, so a download is stored locally before the sender is kicked
    // to send it.
    if (next_ != nullptr) {
        next_->DownloadEnded(facts);
    }
    sender_->Kick();
}

// ------------------------------------------------------------------ answering

std::unique_ptr<archive::Archive> OpenAnsweringArchive(const Options& o, Reporter& r) {
    const std::optional<std::string> server = ServerOf(o, r);
    // Both options are read before the --local test, so bad values are refused with --local too.
    const double timeout = SyncTimeoutOf(o, r);
    if (!server || o.Has(kLocalOption)) {
        return OpenArchiveFor(o, r);
    }
    // This PC's own downloads first, so that the answer includes them (not
    // asking the server when the local archive knows of none waiting).
    const std::optional<std::string> path = archive::DefaultArchivePath(o.Value("--archive"));
    bool waiting = false;
    if (path) {
        try {
            archive::SqliteArchive local(*path, archive::OpenMode::Read);
            // Only downloads the local archive counts as pending for this server start a sending.
            waiting = archive::LocalSendState(local, *server).pending > 0;
        } catch (const archive::ArchiveError&) {
            waiting = false;  // said by the local archive's own commands
        }
    }
    if (waiting) {
        const std::string local = *path;
        // A one-off sender, kicked once and waited for at most the sync timeout before the server
        // is asked.
        archive::BackgroundSender sender(
            *server, [local] { return OpenLocalQuietly(local); }, SendOptionsFor(timeout));
        sender.Kick();
        const archive::SendOutcome outcome = sender.Finish(timeout);
        // Nothing is said when the server was not reached; the connection below deals with it.
        if (outcome.reached) {
            TellLeft(outcome, r);
        }
    }
    // A lock held on the server makes the answer fail after about as long
    // as the sending was given, not wait for good.
    archive::PgArchive::Options options;
    // The same 1..30 second clamp as SendOptionsFor; the lock wait is clamped to 1..60 seconds and
    // given in milliseconds: 10 gives 10000, 0.5 gives 1000, 120 gives 60000.
    options.connectTimeout = static_cast<int>(std::max(1.0, std::min(timeout, 30.0)));
    options.lockTimeoutMs = static_cast<int>(std::max(1.0, std::min(timeout, 60.0)) * 1000);
    try {
        auto company = std::make_unique<archive::PgArchive>(*server, options);
        r.Message(r.T(kAnswering1) + *server + r.T(kAnswering2));
        return company;
    } catch (const archive::ArchiveError& e) {
        if (archive::ServerUnreachable(e)) {
            // The cause in words, then the server's own message for whoever
            // sets the server up.
            const std::string words = archive::UnreachableInWords(e.what(), r.Lang());
            // When UnreachableInWords returns the server's text unchanged, that text is not added
            // a second time.
            throw archive::ArchiveError(
                r.T(kNoServer) + words +
                (words == e.what() ? std::string() : "\n  " + std::string(e.what())));
        }
        throw;
    }
}

bool FromCompanyServer(archive::Archive& a) {
    return dynamic_cast<archive::PgArchive*>(&a) != nullptr;
}

std::string PcNameOf(archive::Archive& a, const std::string& pcId) {
    auto* company = dynamic_cast<archive::PgArchive*>(&a);
    if (company == nullptr) {
        return {};
    }
    // The PCs' names, once per program run.
    static std::map<std::string, std::string> shown;
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        shown = company->ShownPcNames();
    }
    const auto found = shown.find(pcId);
    // An id without a shown name falls back to its first 8 characters; a shorter id is returned
    // whole.
    return found != shown.end() ? found->second : pcId.substr(0, 8);
}

bool FusionOriginParts(archive::Archive& a, const archive::FusionHit& hit, std::string& pc,
                       std::string& welder) {
    if (!FromCompanyServer(a)) {
        return false;
    }
    pc = PcNameOf(a, hit.pcId);
    // The type line is Windows-1250 welder text, so it is trimmed and converted to UTF-8; the PC
    // name is used as given.
    welder = cp1250::ToUtf8(Trimmed(hit.typeLine));
    return true;
}

std::string FusionOrigin(archive::Archive& a, const archive::FusionHit& hit) {
    std::string pc;
    std::string welder;
    if (!FusionOriginParts(a, hit, pc, welder)) {
        return {};
    }
    return pc + " | " + welder;
}

}  // namespace tav::cli
