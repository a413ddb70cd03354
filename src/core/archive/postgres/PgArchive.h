// The company archive: the archive engine on a PostgreSQL server, holding the
// downloads of several PCs side by side (each PC's own chain), sent there
// from each PC's local archive (ServerSync.h).
//
// Everything lives in the schema "tavelin" of the database the address
// names (PgSchema.h). This engine never creates or alters anything: a
// missing or older schema is an error that says to run `tavelin-cli server
// init` (PgAdmin.h). It reads as any role the administrator made (a PC or a
// reader), and writes only as a PC, through the server's append functions.
// Welder text and anything a user typed are stored as bytea, exactly as
// given; hashes, ids and times as text.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
        // Given up early when this becomes true (another thread); also
        // gives up a statement running then.
        const std::atomic<bool>* stop = nullptr;
        // The PC Store() stores for (its own chain on the server).
        std::string pcId;
        // Time limits of every statement and of every wait for a lock.
        int statementTimeoutMs = 120000;
        int lockTimeoutMs = 10000;
    };

    // Connects to the server at `address` (a libpq URI or key=value string
    // without a password) and checks that the schema is the one this
    // program reads. Throws ServerError; ServerUnreachable() tells a server
    // that could not be reached from one that refused the work.
    PgArchive(const std::string& address, const Options& options);
    ~PgArchive() override;
    PgArchive(const PgArchive&) = delete;
    PgArchive& operator=(const PgArchive&) = delete;

    int SchemaVersion();
    // Gives up the statement running now and the connection (another
    // thread); the server rolls back what was not committed.
    void Interrupt();

    // The names of the PCs (the administrator's names of their roles; for a
    // chain of no PC yet, the name it gave itself), by PC id.
    std::map<std::string, std::string> PcNames();
    // The same as shown to people: a name two PCs share is told apart by
    // the start of the PC id ("PC-7#1a2b3c"), a chain without a name by the
    // start of its id.
    std::map<std::string, std::string> ShownPcNames();

    // One PC's chain as the server holds it, and who is asking.
    struct ServerChain {
        std::string role;                          // the login role of this connection
        bool roleIsPc = false;                     // a PC of this archive
        bool known = false;                        // the server has the chain
        std::string owner;                         // the PC it belongs to ("" for none yet)
        std::map<std::int64_t, std::string> uids;  // seq -> uid
        std::int64_t headSeq = 0;
        std::string headChain;
    };
    ServerChain ChainOnServer(std::string_view pcId);

    // How much of the bytes of `entry` this PC has staged on the server
    // (a large download sent in pieces), and stages the piece at `offset`;
    // each piece is kept once it is there. Both return the bytes staged.
    std::int64_t StagedBytes(const StoredDownload& entry);
    std::int64_t StageBytes(const StoredDownload& entry, std::int64_t offset,
                            std::string_view piece);

    // Appends entries of this PC's chain, oldest first, without waiting for
    // each answer. `staged` says the entry's bytes are staged already.
    // Answers come in the order queued.
    struct AppendAnswer {
        std::string uid;
        bool added = false;           // now on the server (false: it was there)
        std::string error;            // English; "" when it went in
        std::string sqlState;         // of the error
        bool connectionLost = false;  // the error ended the connection
    };
    class Appender {
      public:
        explicit Appender(PgArchive& archive);
        ~Appender();
        Appender(const Appender&) = delete;
        Appender& operator=(const Appender&) = delete;
        void Queue(const StoredDownload& entry, bool staged);
        std::size_t Waiting() const;
        // The next answer; throws ServerError when the connection fails.
        AppendAnswer Next();

      private:
        struct Impl;
        std::unique_ptr<Impl> impl_;
    };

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
    // Notes are kept on each PC; the server holds a download's note as it
    // was sent. Throws ServerError.
    bool SetNote(std::int64_t id, std::string_view note) override;
    // The server keeps no state values for a program: "" / throws.
    std::string StateValue(std::string_view name) override;
    void SetStateValue(std::string_view name, std::string_view value) override;

  private:
    void CheckSchema();
    std::vector<FusionHit> QueryFusions(const std::string& where,
                                        const std::vector<std::string>& values,
                                        const std::vector<bool>& binary, const std::string& tail);
    template <typename Work>
    auto Retrying(Work work) -> decltype(work());

    std::string address_;
    std::string pcId_;
    std::unique_ptr<pg::Connection> db_;
};

// What PgArchive throws: an ArchiveError that also tells whether the server
// could not be reached or went away (the work may be tried again later), or
// refused the work, and the server's SQLSTATE when it refused.
class ServerError : public ArchiveError {
  public:
    ServerError(std::string what, bool unreachable, std::string sqlState = {})
        : ArchiveError(std::move(what)),
          unreachable_(unreachable),
          sqlState_(std::move(sqlState)) {}
    bool Unreachable() const { return unreachable_; }
    const std::string& SqlState() const { return sqlState_; }

  private:
    bool unreachable_;
    std::string sqlState_;
};

// True when `error` is a ServerError for a server out of reach.
bool ServerUnreachable(const ArchiveError& error);

// Why the server is out of reach, told in an interface language: the cause
// in words when the message of the error (a ServerUnreachable one) shows
// it, else that message itself. Callers with room add the message as detail.
std::string UnreachableInWords(std::string_view message, std::uint8_t language);

}  // namespace tav::archive
