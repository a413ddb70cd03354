// The company archive: the archive engine on a PostgreSQL server, holding the
// downloads of several PCs side by side (each PC's own chain), sent there
// from each PC's local archive (ServerSync.h).
//
// Everything lives in the schema "tavelin" of the database the address
// names; it is created and migrated on first use (a version in
// tavelin.meta, forward-only migrations, one transaction, serialised between
// programs by an advisory lock). Welder text and anything a user typed are
// stored as bytea, exactly as given; hashes, ids and times as text.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "core/archive/Archive.h"

namespace tav::archive::pg {
class Connection;
}

namespace tav::archive {

class PgArchive final : public Archive {
  public:
    struct Options {
        // Seconds to wait for the connection.
        int connectTimeout = 10;
        // Given up early when this becomes true (another thread).
        const std::atomic<bool>* stop = nullptr;
        // The PC Store() stores for (its own chain on the server), and the
        // name shown for it ("" keeps the name the server has).
        std::string pcId;
        std::string pcName;
    };

    // Connects to the server at `address` (a libpq URI or key=value string
    // without a password) and creates or migrates the schema. Throws
    // ServerError; ServerUnreachable() tells a server that could not
    // be reached from one that refused the work.
    PgArchive(const std::string& address, const Options& options);
    ~PgArchive() override;
    PgArchive(const PgArchive&) = delete;
    PgArchive& operator=(const PgArchive&) = delete;

    int SchemaVersion();
    // Asks the server to cancel the statement running now (another thread).
    void Interrupt();

    // The names the PCs gave themselves, by PC id.
    std::map<std::string, std::string> PcNames();
    // The seqs of `pcId`'s chain the server holds.
    std::vector<std::int64_t> SeqsOf(std::string_view pcId);
    // Records that `pcId` was in touch now; a new PC gets `name`, a known
    // one keeps its name unless `rename`.
    void RegisterPc(std::string_view pcId, std::string_view name, bool rename);

    std::string EngineName() const override { return "postgresql"; }
    std::string Location() const override { return address_; }
    std::string PcId() override { return pcId_; }
    std::int64_t Store(const PreparedDownload& download) override;
    bool Put(const StoredDownload& entry) override;
    std::vector<DownloadSummary> ListDownloads() override;
    std::optional<StoredDownload> ShowDownload(std::int64_t id) override;
    std::optional<StoredDownload> ShowDownloadByUid(std::string_view uid) override;
    std::vector<FusionHit> SearchFusions(const FusionFilter& filter) override;
    // The integrity queries (check and verify).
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
    void Migrate();
    std::int64_t InsertDownload(const StoredDownload& entry,
                                const std::vector<FusionRecord>& fusions,
                                const std::vector<FusionIndex>& index);
    std::vector<FusionHit> QueryFusions(const std::string& where,
                                        const std::vector<std::string>& values,
                                        const std::vector<bool>& binary, const std::string& tail);
    template <typename Work>
    auto Retrying(Work work) -> decltype(work());

    std::string address_;
    std::string pcId_;
    std::string pcName_;
    std::unique_ptr<pg::Connection> db_;
};

// What PgArchive throws: an ArchiveError that also tells whether the server
// could not be reached or went away (the work may be tried again later), or
// refused the work.
class ServerError : public ArchiveError {
  public:
    ServerError(std::string what, bool unreachable)
        : ArchiveError(std::move(what)), unreachable_(unreachable) {}
    bool Unreachable() const { return unreachable_; }

  private:
    bool unreachable_;
};

// True when `error` is a ServerError for a server out of reach.
bool ServerUnreachable(const ArchiveError& error);

}  // namespace tav::archive
