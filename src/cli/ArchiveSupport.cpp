/*
 * Connects tavelin-cli to the archive. StoreDownloads opens an ArchiveRecorder on the path chosen
 * from --archive and routes its failure, busy and set-aside notices to the Reporter. When it is
 * destroyed, downloads still waiting on another program's lock get one last timed wait before they
 * are kept in files. The reading commands open the same path through OpenArchiveFor or
 * OpenArchiveToCompare. ArchiveFailure turns an ArchiveError into a message and an exit status.
 */
#include "cli/ArchiveSupport.h"

namespace tav::cli {
namespace {

// Each Pair holds the Polish text first and the English second.
constexpr Pair kNotStored{"Ostrzeżenie: pobranych danych nie zapisano w archiwum: ",
                          "Warning: the download was not stored in the archive: "};
constexpr Pair kSetAside1{"Plik archiwum był uszkodzony; odłożono go jako ",
                          "The archive file was damaged; it was set aside as "};
constexpr Pair kSetAside2{" i założono nowe archiwum.", " and a new archive was started."};
// The last wait for another program's lock at the end of a command.
constexpr std::uint32_t kLastWaitMs = 3000;
constexpr Pair kArchiveOff{"archiwum jest wyłączone (TAVELIN_ARCHIVE=off); podaj --archive PLIK",
                           "the archive is off (TAVELIN_ARCHIVE=off); give --archive FILE"};

}  // namespace

std::string ProgramVersion() {
    return "tavelin-cli " + std::string(text::Get(Id::Version).en);
}

// recorder_ is declared before install_, so it is built first and install_ receives a finished
// recorder. The notices below capture r by reference, so the Reporter must outlive this object.
StoreDownloads::StoreDownloads(const Options& o, Reporter& r)
    : r_(r),
      recorder_(archive::DefaultArchivePath(o.Value("--archive")), ProgramVersion()),
      install_(recorder_) {
    const std::uint8_t lang = r.Lang();
    recorder_.SetLanguage([lang] { return lang; });
    recorder_.SetFailureNotice(
        [&r](const std::string& reason) { r.Message(r.T(kNotStored) + reason); });
    recorder_.SetBusyNotice([&r] { r.Message(r.T(Id::ArchiveBusy)); });
    recorder_.SetSetAsideNotice(
        [&r](const std::string& name) { r.Message(r.T(kSetAside1) + name + r.T(kSetAside2)); });
}

StoreDownloads::~StoreDownloads() {
    // Only downloads blocked by another program's lock get the extra wait; with nothing pending,
    // or nothing waiting for the lock, the destructor does no more.
    if (recorder_.Pending() == 0 || !recorder_.WaitingForLock()) {
        return;
    }
    // A last wait for the lock.
    if (recorder_.StorePending(kLastWaitMs)) {
        return;
    }
    // Each file the pending downloads were kept in is named in a message of its own.
    for (const std::string& file : recorder_.KeepPendingOnDisk()) {
        r_.Message(text::Filled(Id::ArchiveKeptInFile, r_.Lang(), file));
    }
}

std::unique_ptr<archive::SqliteArchive> OpenArchiveFor(const Options& o, Reporter& r) {
    const std::optional<std::string> path = archive::DefaultArchivePath(o.Value("--archive"));
    if (!path) {
        throw UsageError(r.T(kArchiveOff));
    }
    return std::make_unique<archive::SqliteArchive>(*path, archive::OpenMode::Read);
}

std::unique_ptr<archive::SqliteArchive> OpenArchiveToCompare(const Options& o, Reporter& r) {
    const std::optional<std::string> path = archive::DefaultArchivePath(o.Value("--archive"));
    if (!path) {
        throw UsageError(r.T(kArchiveOff));
    }
    return archive::OpenToCompare(*path);
}

int ArchiveFailure(const archive::ArchiveError& e, const Options& o, Reporter& r, bool checking) {
    using Kind = archive::ArchiveError::Kind;
    // With the archive off the path is empty; whenever OpeningProblem returns no text, the generic
    // prefix plus e.what() is shown instead.
    const std::string path = archive::DefaultArchivePath(o.Value("--archive")).value_or("");
    const std::string said = archive::OpeningProblem(e, path, r.Lang());
    r.Message(said.empty() ? r.T(msg::kArchiveError) + e.what() : said);
    switch (e.GetKind()) {
        case Kind::Missing:
            return kExitNoArchive;
        case Kind::Damaged:
        case Kind::Foreign:
            // A damaged or foreign file counts as a broken chain only for archive check; other
            // commands report it as unexpected.
            return checking ? kExitBrokenChain : kExitUnexpected;
        default:
            return kExitUnexpected;
    }
}

// For {3, 7} and ',' this gives "3,7"; an empty list gives "", and JsonIds then gives "[]".
std::string Ids(const std::vector<std::int64_t>& ids, char separator) {
    std::string out;
    for (const std::int64_t id : ids) {
        if (!out.empty()) {
            out += separator;
        }
        out += std::to_string(id);
    }
    return out;
}

std::string JsonIds(const std::vector<std::int64_t>& ids) {
    return "[" + Ids(ids, ',') + "]";
}

}  // namespace tav::cli
