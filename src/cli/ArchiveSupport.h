// The archive for tavelin-cli: storing every download of a command into it
// (download, text) and opening it for the archive commands. --archive PATH
// chooses the file; TAVELIN_ARCHIVE=off turns storing off.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/archive/Recorder.h"
#include "core/archive/SqliteArchive.h"
#include "cli/CliSupport.h"

namespace tav::cli {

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

}  // namespace tav::cli
