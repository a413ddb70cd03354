// The archive for tavelin-cli: storing every download of a command into it
// (download, text) and opening it for the archive commands and verify.
// --archive PATH chooses the file; TAVELIN_ARCHIVE=off turns storing off.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliSupport.h"
#include "core/archive/Recorder.h"
#include "core/archive/SqliteArchive.h"

namespace tav::cli {

namespace msg {
inline constexpr Pair kArchiveError{"Błąd archiwum: ", "Archive error: "};
}  // namespace msg

// Stores every download made while it lives. A failure to store is one
// warning on stderr; the command's exit status is not changed. Another
// program holding the archive's lock is said once; a download still waiting
// for the lock at the end is kept in a file beside the archive (said with
// its name), which the next download stores.
class StoreDownloads {
  public:
    StoreDownloads(const Options& o, Reporter& r);
    ~StoreDownloads();
    StoreDownloads(const StoreDownloads&) = delete;
    StoreDownloads& operator=(const StoreDownloads&) = delete;

  private:
    Reporter& r_;
    archive::ArchiveRecorder recorder_;
    archive::RecorderInstall install_;
};

// The program version written into every entry.
std::string ProgramVersion();

// The archive the archive commands read: --archive, TAVELIN_ARCHIVE or the
// default file, opened read-only (nothing is made, migrated or renamed).
// Throws UsageError when the archive is off; ArchiveError passes through.
std::unique_ptr<archive::SqliteArchive> OpenArchiveFor(const Options& o, Reporter& r);
// The same archive as one a command compares with before it stores into it
// (download --new): archive::OpenToCompare, nothing when there is none yet.
std::unique_ptr<archive::SqliteArchive> OpenArchiveToCompare(const Options& o, Reporter& r);

// Says why the archive could not be read and gives the exit status: no
// archive 10; a damaged file or one that is no archive 9 for `archive
// check`; else 1.
int ArchiveFailure(const archive::ArchiveError& e, const Options& o, Reporter& r,
                   bool checking = false);

// Download IDs as a list: "3,7" (or with another separator), and as a JSON
// array "[3,7]".
std::string Ids(const std::vector<std::int64_t>& ids, char separator);
std::string JsonIds(const std::vector<std::int64_t>& ids);

}  // namespace tav::cli
