// The local archive: one SQLite file (WAL, foreign keys on, a schema version
// with forward-only migrations, prepared statements only, one transaction
// per stored download). Several programs may store into the same file at
// once; each waits its turn for the write lock, for a while.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/archive/Archive.h"

struct sqlite3;

namespace tav::archive {

// How an archive file is opened.
enum class OpenMode : std::uint8_t {
    // For storing downloads: a missing file and its folders are made for the
    // user alone (0600 and 0700, whatever the umask; the WAL and SHM files
    // follow the file), the schema is brought up to date, and a damaged
    // archive is set aside for a new one.
    Store,
    // An existing archive, to be read and written (a note): nothing is made,
    // set aside or renamed.
    Update,
    // An existing archive, read only (every query): nothing is made,
    // migrated, renamed or written. A read-only copy (a read-only file in a
    // read-only folder) is read too.
    Read,
};

// How long a statement waits by default for another program's write lock.
inline constexpr std::uint32_t kBusyWaitMs = 15000;

class SqliteArchive final : public Archive {
  public:
    // Opens the archive at `path` as `mode` says. Throws ArchiveError:
    //   Missing   no archive there (Update, Read);
    //   Foreign   a file that is no archive (not an SQLite file, or another
    //             program's database): refused in every mode and left as it is;
    //   Damaged   a damaged archive (Update, Read; Store renames it to
    //             "<path>.damaged-<UTC time>", starts a new archive and
    //             names the renamed file in SetAside());
    //   Busy      another program held the write lock longer than `busyWaitMs`
    //             while the schema had to be brought up to date;
    //   Older     Read of an archive an older program wrote;
    //   Other     the file cannot be opened or made, or a newer program wrote it.
    explicit SqliteArchive(const std::string& path, OpenMode mode = OpenMode::Store,
                           std::uint32_t busyWaitMs = kBusyWaitMs);
    ~SqliteArchive() override;
    SqliteArchive(const SqliteArchive&) = delete;
    SqliteArchive& operator=(const SqliteArchive&) = delete;

    // The name a damaged file was set aside under when this archive was
    // opened, or empty.
    const std::string& SetAside() const { return setAside_; }
    int SchemaVersion();
    // How long a statement waits for another program's write lock before it
    // fails as Busy.
    void SetBusyWait(std::uint32_t ms);

    // Links entries again, in one transaction (re-attaching a restored
    // archive to its PC's chain, or making it a new PC; ServerSync.h):
    // `moved` are entries of this archive by row id with their new pcId,
    // seq, chain hashes and uid (content and note kept); `added` are
    // entries of another copy of the chain, stored as Put stores them;
    // every chain touched gets its newest entry as its head; a non-empty
    // `newPcId` becomes this archive's PC id. (SqliteRelink.cpp)
    void Relink(const std::vector<ChainEntry>& moved, const std::vector<StoredDownload>& added,
                const std::string& newPcId);

    std::string EngineName() const override { return "sqlite"; }
    std::string Location() const override { return path_; }
    std::string PcId() override;
    std::int64_t Store(const PreparedDownload& download) override;
    bool Put(const StoredDownload& entry) override;
    std::vector<DownloadSummary> ListDownloads() override;
    std::optional<StoredDownload> ShowDownload(std::int64_t id) override;
    std::optional<StoredDownload> ShowDownloadByUid(std::string_view uid) override;
    std::vector<FusionHit> SearchFusions(const FusionFilter& filter) override;
    std::optional<std::string> NewestFusionDate(std::string_view typeLine) override;
    std::optional<StoredDownload> ReadEntry(std::int64_t id) override;
    std::vector<IndexedDownload> DownloadsWithCells(
        const std::vector<std::string>& cellsKeys) override;
    std::vector<std::pair<std::size_t, std::int64_t>> DownloadsAt(
        const std::vector<FusionPlace>& places) override;
    std::vector<std::int64_t> DownloadsContaining(std::string_view text,
                                                  const std::vector<std::int64_t>& among) override;
    std::vector<DerivedLink> LinksOf(std::int64_t download) override;
    std::vector<DerivedFusion> UnlinkedFusions() override;
    std::vector<DerivedLink> StrayLinks() override;
    std::vector<std::string> ChainPcIds() override;
    std::vector<ChainEntry> ChainEntries(std::string_view pcId) override;
    std::optional<ChainHead> ChainHeadOf(std::string_view pcId) override;
    bool SetNote(std::int64_t id, std::string_view note) override;
    std::string StateValue(std::string_view name) override;
    void SetStateValue(std::string_view name, std::string_view value) override;

  private:
    void Prepare();
    void CheckFile();
    void OpenFile();
    void OpenImmutable();
    void Migrate();
    bool ReadPcId();
    void Close();
    std::int64_t InsertDownload(const StoredDownload& entry,
                                const std::vector<FusionRecord>& fusions,
                                const std::vector<FusionIndex>& index);
    std::vector<FusionHit> QueryFusions(const std::string& where,
                                        const std::vector<std::string>& values,
                                        const std::string& tail);

    std::string path_;
    OpenMode mode_;
    std::uint32_t busyWaitMs_;
    std::string setAside_;
    std::string pcId_;
    sqlite3* db_ = nullptr;
};

// The archive a command compares with before it stores into it (the new
// records' start, the erase guard): opened read only; an archive an older
// program wrote is brought up to date first (Update), as storing the
// download or erase that follows would; nothing when there is no archive
// yet (it holds nothing). Other failures throw ArchiveError.
std::unique_ptr<SqliteArchive> OpenToCompare(const std::string& path);

// What a user is told (UTF-8, in the interface language) of the archive at
// `path` that could not be opened: that there is none, that the file is no
// archive, that it is damaged, or that an older program wrote it; empty for
// other failures (their reason is the engine's).
std::string OpeningProblem(const ArchiveError& error, const std::string& path,
                           std::uint8_t language);

// The archive file to use: TAVELIN_ARCHIVE when set (nothing when it is
// "off"), else $XDG_DATA_HOME/tavelin/archive.sqlite, else
// ~/.local/share/tavelin/archive.sqlite. `explicitPath` (the CLI's
// --archive) wins over both.
std::optional<std::string> DefaultArchivePath(const std::optional<std::string>& explicitPath = {});

}  // namespace tav::archive
