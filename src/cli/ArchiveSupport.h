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
// warning on stderr; the command's exit status is not changed.
class StoreDownloads {
  public:
    StoreDownloads(const Options& o, Reporter& r);
    ~StoreDownloads();
    StoreDownloads(const StoreDownloads&) = delete;
    StoreDownloads& operator=(const StoreDownloads&) = delete;

  private:
    archive::ArchiveRecorder recorder_;
    archive::RecorderInstall install_;
};

// The program version written into every entry.
std::string ProgramVersion();

// The archive the archive commands read: --archive, TAVELIN_ARCHIVE or the
// default file. Throws UsageError when the archive is off; ArchiveError
// passes through.
std::unique_ptr<archive::SqliteArchive> OpenArchiveFor(const Options& o, Reporter& r);

// Download IDs as a list: "3,7" (or with another separator), and as a JSON
// array "[3,7]".
std::string Ids(const std::vector<std::int64_t>& ids, char separator);
std::string JsonIds(const std::vector<std::int64_t>& ids);

}  // namespace tav::cli
