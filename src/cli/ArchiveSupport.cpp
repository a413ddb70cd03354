#include "cli/ArchiveSupport.h"

namespace tav::cli {
namespace {

constexpr Pair kNotStored{"Ostrzeżenie: pobranych danych nie zapisano w archiwum: ",
                          "Warning: the download was not stored in the archive: "};
constexpr Pair kSetAside1{"Plik archiwum był uszkodzony; odłożono go jako ",
                          "The archive file was damaged; it was set aside as "};
constexpr Pair kSetAside2{" i założono nowe archiwum.", " and a new archive was started."};
constexpr Pair kArchiveOff{"archiwum jest wyłączone (TAVELIN_ARCHIVE=off); podaj --archive PLIK",
                           "the archive is off (TAVELIN_ARCHIVE=off); give --archive FILE"};

}  // namespace

std::string ProgramVersion() {
    return "tavelin-cli " + std::string(text::Get(Id::Version).en);
}

StoreDownloads::StoreDownloads(const Options& o, Reporter& r)
    : recorder_(archive::DefaultArchivePath(o.Value("--archive")), ProgramVersion()),
      install_(recorder_) {
    const std::uint8_t lang = r.Lang();
    recorder_.SetLanguage([lang] { return lang; });
    recorder_.SetFailureNotice(
        [&r](const std::string& reason) { r.Message(r.T(kNotStored) + reason); });
    recorder_.SetSetAsideNotice(
        [&r](const std::string& name) { r.Message(r.T(kSetAside1) + name + r.T(kSetAside2)); });
}

StoreDownloads::~StoreDownloads() = default;

std::unique_ptr<archive::SqliteArchive> OpenArchiveFor(const Options& o, Reporter& r) {
    const std::optional<std::string> path = archive::DefaultArchivePath(o.Value("--archive"));
    if (!path) {
        throw UsageError(r.T(kArchiveOff));
    }
    auto opened = std::make_unique<archive::SqliteArchive>(*path);
    if (!opened->SetAside().empty()) {
        r.Message(r.T(kSetAside1) + opened->SetAside() + r.T(kSetAside2));
    }
    return opened;
}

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
