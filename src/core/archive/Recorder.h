// Keeps every download in the archive as it ends: the observer the window
// and the command-line tool install (core/link/DownloadWatch.h). The archive is
// opened at the first download; when it cannot be opened or written, the
// download goes on and the program is told once per run.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/archive/Archive.h"
#include "core/link/DownloadWatch.h"

namespace tav::archive {

class ArchiveRecorder final : public link::DownloadObserver {
  public:
    // `path` empty: storing is off. `programVersion` goes into every entry.
    ArchiveRecorder(std::optional<std::string> path, std::string programVersion);
    ~ArchiveRecorder() override;
    ArchiveRecorder(const ArchiveRecorder&) = delete;
    ArchiveRecorder& operator=(const ArchiveRecorder&) = delete;

    // The interface language at the time of a download (0 Polish, 1 English).
    void SetLanguage(std::function<std::uint8_t()> language) { language_ = std::move(language); }
    // Called once per run, at the first failure to store, with the reason
    // (English, from the engine).
    void SetFailureNotice(std::function<void(const std::string& reason)> notice) {
        failure_ = std::move(notice);
    }
    // Called when a damaged archive file was set aside under a new name and
    // a new archive started.
    void SetSetAsideNotice(std::function<void(const std::string& newName)> notice) {
        setAside_ = std::move(notice);
    }

    void DownloadEnded(DownloadFacts& facts) override;

    bool Enabled() const { return path_.has_value(); }
    const std::optional<std::string>& Path() const { return path_; }
    // The row id of the last download stored, if one was.
    std::optional<std::int64_t> LastStored() const { return lastStored_; }
    bool Failed() const { return failed_; }

  private:
    std::optional<std::string> path_;
    std::string version_;
    std::function<std::uint8_t()> language_;
    std::function<void(const std::string&)> failure_;
    std::function<void(const std::string&)> setAside_;
    std::unique_ptr<Archive> archive_;
    std::optional<std::int64_t> lastStored_;
    bool failed_ = false;
};

// Fills in what the download routines cannot know: the records (or lines)
// received, counted from the bytes, and whether a complete table download
// brought the number the welder announced (count-mismatch otherwise), or a
// text download brought any line (silent otherwise).
void CompleteFacts(DownloadFacts& facts);

// Installs a recorder as the process-wide download observer while it lives.
class RecorderInstall {
  public:
    explicit RecorderInstall(ArchiveRecorder& recorder) : recorder_(recorder) {
        link::SetDownloadObserver(&recorder);
    }
    // Leaves a recorder installed later in place.
    ~RecorderInstall() {
        if (link::CurrentDownloadObserver() == &recorder_) {
            link::SetDownloadObserver(nullptr);
        }
    }
    RecorderInstall(const RecorderInstall&) = delete;
    RecorderInstall& operator=(const RecorderInstall&) = delete;

  private:
    ArchiveRecorder& recorder_;
};

}  // namespace tav::archive
