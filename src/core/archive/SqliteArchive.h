// The local archive: one SQLite file (WAL, foreign keys on, a schema version
// with forward-only migrations, prepared statements only, one transaction
// per stored download). Several programs may store into the same file at
// once; each waits its turn for the write lock.
#pragma once

#include <memory>
#include <string>

#include "core/archive/Archive.h"

struct sqlite3;

namespace tav::archive {

class SqliteArchive final : public Archive {
  public:
    // Opens (creating it and its folder when missing) the archive at `path`.
    // A file that is not a usable archive is renamed to
    // "<path>.damaged-<UTC time>" and a new archive is started; SetAside()
    // then names the renamed file. Throws ArchiveError when the file cannot
    // be opened or created, or was written by a newer program.
    explicit SqliteArchive(const std::string& path);
    ~SqliteArchive() override;
    SqliteArchive(const SqliteArchive&) = delete;
    SqliteArchive& operator=(const SqliteArchive&) = delete;

    // The name a damaged file was set aside under when this archive was
    // opened, or empty.
    const std::string& SetAside() const { return setAside_; }
    int SchemaVersion();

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
    void OpenFile();
    void Migrate();
    void Close();
    std::int64_t InsertDownload(const StoredDownload& entry,
                                const std::vector<FusionRecord>& fusions,
                                const std::vector<FusionIndex>& index);
    std::vector<FusionHit> QueryFusions(const std::string& where,
                                        const std::vector<std::string>& values,
                                        const std::string& tail);

    std::string path_;
    std::string setAside_;
    std::string pcId_;
    sqlite3* db_ = nullptr;
};

// The archive file to use: TAVELIN_ARCHIVE when set (nothing when it is
// "off"), else $XDG_DATA_HOME/tavelin/archive.sqlite, else
// ~/.local/share/tavelin/archive.sqlite. `explicitPath` (the CLI's
// --archive) wins over both.
std::optional<std::string> DefaultArchivePath(const std::optional<std::string>& explicitPath = {});

}  // namespace tav::archive
