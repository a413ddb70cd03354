// Keeps every download in the archive as it ends: the observer the window
// and the command-line tool install (core/link/DownloadWatch.h). The archive
// is opened at the first download. Storing never breaks a download: when it
// fails, the download goes on and the program is told once for the failure
// (again only after a download has been stored since).
//
// A held lock (another program writing the archive) costs a download at
// most a short wait: the download is then kept pending in memory and stored,
// in its order, as soon as the lock has gone: at the next download, or when
// the program asks (StorePending). What is still pending when the recorder
// ends is written to a file of its own beside the archive
// ("<archive>.pending-<time>-<pid>-<n>", for the user alone), and the next
// recorder of that archive stores it first.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/Archive.h"
#include "core/link/DownloadWatch.h"

namespace tav::archive {

class SqliteArchive;

// How long storing a download waits for another program's lock before the
// download is kept pending.
inline constexpr std::uint32_t kStoreWaitMs = 1000;

class ArchiveRecorder final : public link::DownloadObserver {
  public:
    // `path` empty: storing is off. `programVersion` goes into every entry.
    ArchiveRecorder(std::optional<std::string> path, std::string programVersion);
    // What is still pending after a last short try goes into files beside
    // the archive (KeepPendingOnDisk).
    ~ArchiveRecorder() override;
    ArchiveRecorder(const ArchiveRecorder&) = delete;
    ArchiveRecorder& operator=(const ArchiveRecorder&) = delete;

    // The interface language at the time of a download (0 Polish, 1 English).
    void SetLanguage(std::function<std::uint8_t()> language) { language_ = std::move(language); }
    // A download could not be stored for another reason than a held lock;
    // the reason in English, from the engine. Once per failure.
    void SetFailureNotice(std::function<void(const std::string& reason)> notice) {
        failure_ = std::move(notice);
    }
    // Another program holds the archive's lock: the download is kept
    // pending. Once per failure.
    void SetBusyNotice(std::function<void()> notice) { busy_ = std::move(notice); }
    // A damaged archive file was set aside under a new name and a new archive
    // started.
    void SetSetAsideNotice(std::function<void(const std::string& newName)> notice) {
        setAside_ = std::move(notice);
    }

    void DownloadEnded(DownloadFacts& facts) override;

    // Stores what is pending (downloads kept in files beside the archive
    // first, then those in memory, oldest first), waiting at most `waitMs`
    // for another program's lock. True when nothing is left pending.
    bool StorePending(std::uint32_t waitMs = 0);
    // Downloads kept in memory, not yet stored.
    std::size_t Pending() const { return pending_.size(); }
    // True while the last attempt to store found the archive locked.
    bool WaitingForLock() const { return waitingForLock_; }
    // Writes every download pending because of a held lock into a file of
    // its own beside the archive and forgets it; the files written.
    std::vector<std::string> KeepPendingOnDisk();

    bool Enabled() const { return path_.has_value(); }
    const std::optional<std::string>& Path() const { return path_; }
    // The row id of the last download stored, if one was.
    std::optional<std::int64_t> LastStored() const { return lastStored_; }
    bool Failed() const { return told_; }

  private:
    void Open(std::uint32_t waitMs);
    void StoreKeptFiles();
    void Tell(const ArchiveError* error, const std::string& reason);

    std::optional<std::string> path_;
    std::string version_;
    std::function<std::uint8_t()> language_;
    std::function<void(const std::string&)> failure_;
    std::function<void()> busy_;
    std::function<void(const std::string&)> setAside_;
    std::unique_ptr<SqliteArchive> archive_;
    std::deque<DownloadFacts> pending_;
    std::optional<std::int64_t> lastStored_;
    bool told_ = false;
    bool waitingForLock_ = false;
};

// Fills in what the download routines cannot know: the records (or lines)
// received, counted from the bytes, and whether a complete table download
// brought the number the welder announced (count-mismatch otherwise), or a
// text download brought any line (silent otherwise).
void CompleteFacts(DownloadFacts& facts);

// A download's facts as the bytes of a pending file, and back (nothing for
// bytes that are not such a file).
std::string PendingFileBytes(const DownloadFacts& facts);
std::optional<DownloadFacts> FactsFromPendingFile(std::string_view bytes);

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
