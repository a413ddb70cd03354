// The fusion archive: every download kept as the welder sent it, its fusions
// searchable, the whole verifiable. Core code, no Qt.
//
// Layers:
//   - the plain data below (what a download is, what a fusion is);
//   - `Archive`, the interface an engine implements: storage and queries
//     only (SQLite for the local file, a server engine beside it);
//   - ArchiveLogic.h, above the engines: hashing, the hash chain, parsing the
//     stored bytes into records, rebuilding reports, checking and verifying,
//     statistics. An engine never parses or hashes anything itself.
//
// Strings holding welder text (type line, site ID, cells, record lines,
// the frame and the raw bytes) are Windows-1250 bytes as received; notes,
// times and hex digests are UTF-8/ASCII.
//
// The hash chain. Every PC (one local archive, named by its random `pcId`)
// keeps its own chain: its downloads numbered 1, 2, 3... (`seq`), each with
//   contentSha256 = SHA-256 of the entry's canonical content (ArchiveLogic.h:
//                   every fact, the SHA-256 of the bytes and the parsed
//                   records; not the note, not the engine's row id),
//   chainSha256   = SHA-256 of (previous entry's chainSha256 in hex, or 64
//                   zeros for seq 1) followed by contentSha256 in hex.
// A chain never refers to another PC's entries, so a server can hold the
// chains of several PCs side by side and check each alone. The stable id of
// a download everywhere is `uid` = pcId + ":" + chainSha256 (unique even for
// two downloads with the same content, as the chain hash takes in all the
// entries before).
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/link/DownloadFacts.h"
#include "core/records/GridData.h"

namespace tav::archive {

// ------------------------------------------------------------------ data

// What a download is and how it ended come from the link layer
// (core/link/DownloadFacts.h), which produces them; the archive keeps them.
using link::DownloadEnd;
using link::DownloadFacts;
using link::DownloadKind;

// Names used in the archive, the CLI and JSON: "table", "period", "text",
// "memory", "erase"; "complete", "count-mismatch", "no-data", "silent", "cancelled",
// "link-lost", "interrupted", "overrun".
std::string_view KindName(DownloadKind kind);
std::string_view EndName(DownloadEnd end);
std::optional<DownloadKind> KindFromName(std::string_view name);
std::optional<DownloadEnd> EndFromName(std::string_view name);

// One fusion as cut from a record line of a table download.
struct FusionRecord {
    std::string siteId;                                        // column 0
    std::array<std::string, records::kDataColumnCount> cells;  // columns 1..16, exactly as cut
    std::string line;                                          // the record line itself
};

// How a fusion is found again, made by ArchiveLogic.h (FusionIndexOf):
//   key      the identity of the fusion: the same record line under the same
//            site ID from a welder with the same type line is the same
//            fusion, whichever download brought it (SHA-256 hex);
//   cellsKey SHA-256 hex of the 16 cells with their outer blanks removed,
//            which is what a report shows of it (verify);
//   dateIso  the fusion date as "YYYY-MM-DD", empty when the cell is none;
//   time, number, operatorNr, evaluation: those cells without blanks.
struct FusionIndex {
    std::string key;
    std::string cellsKey;
    std::string dateIso;
    std::string time;
    std::string number;
    std::string operatorNr;
    std::string evaluation;
};

// A stored download, as an engine hands it back.
struct StoredDownload {
    std::int64_t id = 0;  // the engine's row id (local to that archive)
    std::string uid;      // pcId + ":" + chainSha256
    std::string pcId;
    std::int64_t seq = 0;  // place in its PC's chain, from 1
    DownloadFacts facts;
    std::string bytesSha256;            // hex
    std::string contentSha256;          // hex
    std::string prevChainSha256;        // hex, 64 zeros for seq 1
    std::string chainSha256;            // hex
    std::string note;                   // UTF-8, not part of the chain
    std::vector<FusionRecord> fusions;  // in received order (Show only)
};

// A line of the downloads list.
struct DownloadSummary {
    std::int64_t id = 0;
    std::string uid;
    std::string pcId;
    DownloadKind kind = DownloadKind::Table;
    DownloadEnd end = DownloadEnd::Complete;
    std::string startedAt;
    std::string typeLine;
    std::int32_t announced = -1;
    std::int32_t received = 0;
    std::string bytesSha256;
    std::string note;
};

// A fusion found by a search: the record, where it came from, and the
// downloads (ids) that brought it, oldest first.
struct FusionHit {
    FusionIndex index;
    std::string typeLine;
    std::string pcId;  // the PC whose download brought it first
    FusionRecord record;
    std::vector<std::int64_t> downloads;
};

// Search filters; unset fields do not filter. Dates are "YYYY-MM-DD" and
// both ends count; `evaluations` holds evaluation codes ("+", "-", "1",
// "2", "3"), compared with the cell's blanks removed.
struct FusionFilter {
    std::optional<std::string> site;
    std::optional<std::string> from;
    std::optional<std::string> to;
    std::optional<std::string> operatorNr;  // compared with blanks removed
    std::vector<std::string> evaluations;
    std::optional<std::size_t> limit;  // at most this many hits
};

// What Store prepares for an engine (ArchiveLogic.h PrepareDownload): the
// facts, their hashes and the parsed fusions with their keys. The engine
// links it into the chain inside its transaction (ChainSha256).
struct PreparedDownload {
    DownloadFacts facts;
    std::string bytesSha256;
    std::string contentSha256;
    std::vector<FusionRecord> fusions;
    std::vector<FusionIndex> index;  // one per fusion
};

// An entry of a chain as stored, for checking.
struct ChainEntry {
    std::int64_t id = 0;
    std::string uid;
    std::string pcId;
    std::int64_t seq = 0;
    std::string contentSha256;
    std::string prevChainSha256;
    std::string chainSha256;
};

// The newest entry of a PC's chain as the archive records it separately, so
// that removing the last entries is seen too.
struct ChainHead {
    std::string pcId;
    std::int64_t seq = 0;
    std::string chainSha256;
};

// Thrown by engines for any failure (cannot open, damaged, locked too long,
// disk full); what() says why in English, for logs and stderr.
class ArchiveError : public std::exception {
  public:
    // The failures a caller treats apart from the others.
    enum class Kind : std::uint8_t {
        Other,
        Damaged,  // the engine's file, but corrupt: storing may set it aside
        Foreign,  // a file that is no archive at all: always left as it is
        Missing,  // no archive there (a query never makes one)
        Busy,     // another program holds the write lock
        Older,    // written by an older program; a query does not bring it up to date
    };

    explicit ArchiveError(std::string what, bool damaged = false)
        : what_(std::move(what)), kind_(damaged ? Kind::Damaged : Kind::Other) {}
    ArchiveError(std::string what, Kind kind) : what_(std::move(what)), kind_(kind) {}
    const char* what() const noexcept override { return what_.c_str(); }
    // The file is the engine's but corrupt.
    bool Damaged() const { return kind_ == Kind::Damaged; }
    Kind GetKind() const { return kind_; }

  private:
    std::string what_;
    Kind kind_;
};

// A fusion row of the derived tables as an engine holds it (check compares
// it with what the bytes of its downloads give).
struct DerivedFusion {
    std::int64_t row = 0;  // the engine's row id of the fusion
    FusionIndex index;
    std::string typeLine;
    FusionRecord record;
    std::int64_t firstDownload = 0;  // where it claims to have come first
    std::int64_t firstPosition = 0;
};

// One link of a download to a fusion row: record `position` (from 0) of
// download `download` is fusion row `fusionRow`; `fusion` is that row, none
// when there is no such row.
struct DerivedLink {
    std::int64_t download = 0;
    std::int64_t position = 0;
    std::int64_t fusionRow = 0;
    std::optional<DerivedFusion> fusion;
};

// A download the fusion index names for a cells key: the key, the site ID of
// the fusion row carrying it, and the download linked to that row.
struct IndexedDownload {
    std::string cellsKey;
    std::string siteId;
    std::int64_t download = 0;
};

// A fusion's date ("YYYY-MM-DD"), time and fusion number (blanks removed).
struct FusionPlace {
    std::string dateIso;
    std::string time;
    std::string number;
};

// ------------------------------------------------------------------ engine

// An archive engine. Every method may throw ArchiveError.
class Archive {
  public:
    virtual ~Archive() = default;

    // "sqlite", "postgresql"; and where it lives (a path, a server), for
    // messages.
    virtual std::string EngineName() const = 0;
    virtual std::string Location() const = 0;

    // This archive's own PC id (random, made once when the archive is
    // created). Downloads stored through Store belong to it.
    virtual std::string PcId() = 0;

    // Stores one download of this PC in one transaction: the download,
    // linked to the end of this PC's chain (seq, prevChainSha256,
    // chainSha256 = ChainSha256(prev, contentSha256)), its fusions (new ones
    // added, known ones linked) and the chain head. Returns the stored row
    // id. Another program storing at the same time waits its turn.
    virtual std::int64_t Store(const PreparedDownload& download) = 0;

    // Stores an entry that already has its chain link (made by another
    // archive: pcId, seq, hashes as given), with its fusions; used to copy
    // downloads between archives. Nothing is stored when an entry with the
    // same uid is there already; returns false then.
    virtual bool Put(const StoredDownload& entry) = 0;

    // The downloads, newest first (every PC's, on a server).
    virtual std::vector<DownloadSummary> ListDownloads() = 0;

    // One download with its fusions, by row id; nothing when there is none.
    virtual std::optional<StoredDownload> ShowDownload(std::int64_t id) = 0;
    // The same by uid.
    virtual std::optional<StoredDownload> ShowDownloadByUid(std::string_view uid) = 0;

    // The fusions matching, each once, in welder order (the order of the
    // download that brought each first, then its place there).
    virtual std::vector<FusionHit> SearchFusions(const FusionFilter& filter) = 0;

    // The date ("YYYY-MM-DD") of the newest dated fusion from a welder with
    // this type line; nothing when there is none. The default scans every
    // fusion; an engine answers it from its index.
    virtual std::optional<std::string> NewestFusionDate(std::string_view typeLine);

    // One download as stored (facts, bytes, hashes), without its fusions;
    // nothing when there is none.
    virtual std::optional<StoredDownload> ReadEntry(std::int64_t id) = 0;

    // The fusion index as a finder of downloads, never as evidence (verify
    // re-parses the downloads it names): every download linked to a fusion
    // row whose cells key is one of `cellsKeys`...
    virtual std::vector<IndexedDownload> DownloadsWithCells(
        const std::vector<std::string>& cellsKeys) = 0;
    // ... and every download linked to a fusion row at one of `places`, as
    // (the place's position in `places`, download id).
    virtual std::vector<std::pair<std::size_t, std::int64_t>> DownloadsAt(
        const std::vector<FusionPlace>& places) = 0;

    // The table downloads (kinds table and period) among `among` whose stored
    // bytes contain `text`, in id order; with `among` empty, every table
    // download's bytes are searched. Verify finds a report's download by its
    // download-time line this way; what it finds is re-parsed and checked.
    virtual std::vector<std::int64_t> DownloadsContaining(
        std::string_view text, const std::vector<std::int64_t>& among) = 0;

    // The derived rows, for check to recompute: the links of one download in
    // position order, each with the fusion row it points to; the fusion rows
    // no link points to; the links of downloads the archive does not hold.
    virtual std::vector<DerivedLink> LinksOf(std::int64_t download) = 0;
    virtual std::vector<DerivedFusion> UnlinkedFusions() = 0;
    virtual std::vector<DerivedLink> StrayLinks() = 0;

    // Chain data for checking: every PC in the archive, each PC's entries in
    // seq order, the recorded heads; and the raw entry for recomputing.
    virtual std::vector<std::string> ChainPcIds() = 0;
    virtual std::vector<ChainEntry> ChainEntries(std::string_view pcId) = 0;
    virtual std::optional<ChainHead> ChainHeadOf(std::string_view pcId) = 0;

    // Sets (or with an empty text clears) the note of a download; false when
    // there is no such download.
    virtual bool SetNote(std::int64_t id, std::string_view note) = 0;

    // Values the program keeps beside the downloads under names of its own
    // (the sending to a company server records how far it got); not part of
    // the chain. "" when unset.
    virtual std::string StateValue(std::string_view name) = 0;
    virtual void SetStateValue(std::string_view name, std::string_view value) = 0;
};

// ------------------------------------------------------------------ schema

// The tables every engine keeps, described once so engines agree on names
// and meaning (each engine writes its own DDL from it). Types: "id" (the
// engine's integer key), "int" (64-bit), "text" (UTF-8/ASCII), "bytes"
// (exact bytes, Windows-1250 for welder text).
struct SchemaColumn {
    std::string_view name;
    std::string_view type;
    std::string_view meaning;
};
struct SchemaTable {
    std::string_view name;
    std::vector<SchemaColumn> columns;
    std::string_view keys;  // keys, uniqueness and references, in words
};

// The schema version this code writes; migrations go forward only.
// Version 2 adds the erase entries (kind "erase"), which a program of
// version 1 would misread as table downloads: it refuses the file instead.
inline constexpr int kSchemaVersion = 2;

const std::vector<SchemaTable>& ArchiveSchema();

// The columns of a downloads row in the order every reader of an archive
// takes them (both engines name them alike).
inline constexpr const char* kDownloadColumns =
    "id, uid, pc_id, seq, kind, ended, started_at, ended_at, port, device, frame, type_line, "
    "announced, received, interface_language, program_version, bytes, bytes_sha256, "
    "content_sha256, prev_chain_sha256, chain_sha256, note";

}  // namespace tav::archive
