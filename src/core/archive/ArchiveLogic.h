// The archive's logic above the engines: hashes and the chain, the records
// parsed back from a download's bytes by the program's own classifier, the
// report a stored download gives, the check of an archive, the comparison of
// a report with the archived fusions and the statistics. An engine only
// stores and queries; everything computed is computed here, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/archive/Archive.h"
#include "core/records/GridData.h"

namespace tav::archive {

// ------------------------------------------------------------------ hashes

// SHA-256 of `bytes` as 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);

// The time now in UTC as "20261213T120000Z", for the names of files the
// archive sets aside or keeps pending; and as "2026-12-13T12:00:00Z".
std::string UtcStamp();
std::string UtcIso();

// The download ids of a fusion as a query lists them, "1,4,9".
std::vector<std::int64_t> DownloadIdsOf(std::string_view list);

// `bytes` as lowercase hex digits, two for each byte.
std::string HexOf(std::string_view bytes);

// `count` bytes from the system's cryptographic random source, as hex
// digits; throws ArchiveError when the source fails.
std::string RandomHex(std::size_t count);

// The chain hash before the first entry of a PC.
inline const std::string kChainStart(64, '0');

// SHA-256 of prevChainHex followed by contentHex (both as hex text).
std::string ChainSha256(std::string_view prevChainHex, std::string_view contentHex);

// Appends `field` as its length in decimal, ':', the field and '\n': the
// framing of an entry's canonical content and of a pending download file.
void AppendField(std::string& out, std::string_view field);

// Appends a download's facts from its kind to the program version, each
// with AppendField (the bytes, which follow, are framed by the caller).
void AppendFactFields(std::string& out, const DownloadFacts& facts);

// The canonical content of an entry, hashed into contentSha256: every fact
// (the raw bytes by their hash), each field as its length in decimal, ':',
// the field and '\n'; then every fusion the same way.
std::string ContentSha256(const DownloadFacts& facts, std::string_view bytesSha256,
                          const std::vector<FusionRecord>& fusions);

// How a fusion is found again (Archive.h FusionIndex).
FusionIndex FusionIndexOf(std::string_view typeLine, const FusionRecord& fusion);

// SHA-256 hex of the 16 cells with their outer blanks removed.
std::string CellsKey(const std::array<std::string, records::kDataColumnCount>& cells);

// "YYYY-MM-DD" of a date cell ("YYYY.MM.DD", also with '-' or '/', or
// "DD.MM.YYYY"; blanks around allowed), or "" when it is not a date.
std::string IsoDateOf(std::string_view cell);

// The text without blanks (spaces, tabs) at either end.
std::string_view TrimBlanks(std::string_view text);

// The pieces of `text` between the `separator`s, empty ones included;
// none for an empty text ("a,,b" gives "a", "", "b").
std::vector<std::string_view> SplitOn(std::string_view text, char separator);

// The text without any blanks (spaces, tabs).
std::string WithoutBlanks(std::string_view text);

// The date, time and fusion number of a fusion's 16 cells, as the fusion
// index keeps them.
FusionPlace PlaceOf(const std::array<std::string, records::kDataColumnCount>& cells);

// ------------------------------------------------------------------ parsing the bytes

// A table download replayed from its bytes through the program's line
// assembly and line classifier, with the bookkeeping of a fresh all-records
// (or period) download: exactly the table the download built.
struct ParsedTable {
    records::GridData grid;
    std::vector<FusionRecord> fusions;
    std::string typeLine;      // status panel text (trimmed type line)
    std::string downloadTime;  // Edit3
    std::string periodFrom;
    std::string periodTo;
    std::int8_t documentLanguage = -1;
    bool endOfData = false;  // the end-of-data line came
    bool noData = false;     // the no-data line came
    std::int32_t recordsParsed = 0;
};
ParsedTable ParseTableBytes(std::string_view bytes);

// A text download replayed from its bytes: the lines of the text view.
std::vector<std::string> ParseTextBytes(std::string_view bytes, DownloadKind kind);

// True for the two table kinds.
bool IsTableKind(DownloadKind kind);

// Hashes, records and their index for one download, ready for Store.
PreparedDownload PrepareDownload(DownloadFacts facts);

// Prepares and stores in one call; the stored row id.
std::int64_t StoreDownload(Archive& archive, DownloadFacts facts);

// ------------------------------------------------------------------ the report of a download

// What a report is written from, as the download left the table: the
// grid (without the open empty row left by an unfinished download), the
// header fields and the document language ("none" replaced by the
// interface language of the download).
struct RebuiltReport {
    records::GridData grid;
    std::string typeLine;
    std::string downloadTime;
    std::string periodFrom;
    std::string periodTo;
    int language = 1;
};
RebuiltReport RebuildReport(const StoredDownload& download);

// ------------------------------------------------------------------ check

struct CheckProblem {
    std::string pcId;
    std::int64_t seq = 0;  // 0 when no single entry is meant
    std::int64_t id = 0;   // row id, 0 when the entry is missing
    std::string what;      // English, e.g. "bytes changed"
};
struct CheckReport {
    std::size_t entries = 0;
    std::size_t pcs = 0;
    std::vector<CheckProblem> problems;
    bool Intact() const { return problems.empty(); }
};
// Recomputes every entry's hashes from what is stored (bytes, facts,
// records re-parsed from the bytes) and walks each PC's chain: a changed,
// removed or inserted entry is named. Every derived row (the fusion rows and
// the links of downloads to them) is recomputed from the bytes of its
// download, and every row that no stored download's bytes give is named:
// one whose key, cells or index differ, a link to the wrong fusion row or to
// none, a place of the bytes without its row, a fusion row linked to no
// download, a link of a download the archive does not hold. Problems that
// belong to no entry have an empty pcId.
CheckReport CheckArchive(Archive& archive);

// ------------------------------------------------------------------ new records

// The date ("YYYY-MM-DD") of the newest dated fusion the archive holds from
// a welder with this type line; nothing when it holds none.
std::optional<std::string> NewestFusionDate(Archive& archive, std::string_view typeLine);

// ------------------------------------------------------------------ erase guard

// Whether the archive holds all `held` records of a welder with this type
// line: its newest complete all-records ("table") or whole-memory
// ("memory") download from such a welder brought at least `held` records
// (lines for the whole memory). False when there is none.
bool ArchiveHoldsAll(Archive& archive, std::string_view typeLine, int held);

// The highest download id in the archive, 0 when it is empty: taken before
// a download, it tells the fusions that download brought first.
std::int64_t LatestDownloadId(Archive& archive);

// For each data row of `grid` (rows 1..RowCount()-1; index 0 unused): true
// when the archive holds that fusion from a welder with this type line and
// its first download is newer than `before` (the fusion was not in the
// archive before), dated `fromIso` or later. Rows are matched by site ID and
// cells, blanks around them removed.
std::vector<bool> NewFusionRows(Archive& archive, std::string_view typeLine,
                                const records::GridData& grid, std::int64_t before,
                                const std::string& fromIso);

// ------------------------------------------------------------------ verify

// A report to verify: its table and the header lines that name the download
// it was made from (Windows-1250 bytes, as the report holds them).
struct ReportToVerify {
    records::GridData grid;
    std::string typeLine;
    std::string downloadTime;  // the download-time line
    std::string periodFrom;    // the period lines
    std::string periodTo;
};

// The report in `lines` (a file's lines): an HTML report read by its tags
// (nothing when it is no fusion report; `interfaceLanguage` stands in for a
// missing language marker), any other file as the program's fixed-width
// text report (GridFromTextReport and its header lines).
std::optional<ReportToVerify> ReadReportToVerify(const std::vector<std::string>& lines, bool html,
                                                 std::uint8_t interfaceLanguage);

// The rows of a fixed-width text report (the program's own layout: a site
// heading line, the boxed column header, one boxed line per record) as a
// table: column 0 the site ID of the heading above, 1..16 the boxed cells
// with the padding blanks removed.
records::GridData GridFromTextReport(const std::vector<std::string>& lines);

// The result of a verification, grouped. Values are Windows-1250 bytes as
// the archive and the report hold them; rows are the report's table rows
// from 1; columns are 0 (site ID) .. 16.
struct VerifyCell {
    int column = 0;
    std::string archived;  // empty in WithoutArchivedValues
    std::string report;
};
// A value changed in a row that is an archived fusion otherwise.
struct VerifyChanged {
    int row = 0;
    VerifyCell cell;                      // column 1..16
    std::vector<std::int64_t> downloads;  // the downloads holding the fusion
};
// A site ID the report shows under another name (the site-ID replacement is
// an intended edit): each mapping once, with the rows showing it.
struct VerifyRenamedSite {
    std::string archived;  // without outer blanks; empty in WithoutArchivedValues
    std::string shown;     // without outer blanks
    std::vector<int> rows;
};
// A fusion whose date, time or fusion number was changed, found by its
// other cells.
struct VerifyMoved {
    int row = 0;
    std::vector<VerifyCell> cells;  // the changed ones among columns 1, 2, 4
    std::vector<std::int64_t> downloads;
};
// A fusion of the report's download that the report does not show.
struct VerifyMissing {
    int record = 0;       // its place in the download, from 1
    FusionRecord fusion;  // empty in WithoutArchivedValues
};
struct VerifyResult {
    std::size_t rows = 0;      // rows of the report
    std::size_t matching = 0;  // rows that are an archived fusion as shown (site names aside)
    std::vector<VerifyChanged> changed;
    std::vector<VerifyRenamedSite> renamedSites;
    std::vector<VerifyMoved> moved;
    std::vector<int> unknown;  // rows no archived fusion resembles
    // The download the report's header lines name (download time, period,
    // type line), none when no download of the evidence has them.
    std::optional<std::int64_t> reportDownload;
    std::vector<VerifyMissing> missing;
    bool archivedValuesShown = true;  // false after WithoutArchivedValues

    // Site names aside, the report shows what the welder sent.
    bool Matches() const {
        return changed.empty() && moved.empty() && unknown.empty() && missing.empty();
    }
};

// Compares the report with the evidence: the fusions re-parsed from the
// stored bytes of downloads whose chain checks out (the bytes' hash, the
// content hash recomputed from the bytes, and the chain links from the
// entry up to its PC's recorded head). The fusion index only says which
// downloads to re-parse; a row or link in it that no download's bytes give
// can never make a row match.
//
// A row matches when a fusion of the evidence has its 16 cells and its site
// ID (outer blanks ignored, as a report pads them); under another site ID
// it is a renamed site. Otherwise the nearest fusion is taken: of those with
// the same date, time and fusion number or the same other 13 cells, the one
// with the fewest differing cells (the same place wins a tie): when only
// the date, time or number differ the fusion was moved, else its values
// were changed; a row with no such fusion is unknown, and so is a row
// showing a fusion more often than any download holds it (a copied row).
// The report's download
// is the one whose re-parsed header has the report's download-time, period
// and type lines (found through the rows, else by searching the stored
// bytes for the download-time line); its fusions that no row shows are
// missing.
VerifyResult VerifyReport(Archive& archive, const ReportToVerify& report);

// The result for someone who may only learn whether the report matches and
// which rows and columns differ: every archived value removed (changed and
// moved cells keep their columns and the report's values; renamed sites
// keep the shown names and rows; missing fusions keep their places only).
VerifyResult WithoutArchivedValues(VerifyResult result);

// The result as text in `language` (0 Polish, else English), UTF-8, lines
// ending in '\n': a summary line, then each group that is not empty under
// its heading with its count. What tavelin-cli verify prints and the
// window shows, saves and prints.
std::string VerifyText(const VerifyResult& result, std::uint8_t language);
// Its first line alone, without the line end.
std::string VerifySummary(const VerifyResult& result, std::uint8_t language);

// The result as a JSON object (UTF-8, ending in '\n'): "matches", "rows",
// "matching", "download" (id or null) and the arrays "changed",
// "renamed_sites", "moved", "unknown" and "missing"; column headings in
// `language`. Without archived values the "archived" members and the
// missing fusions' fields are left out.
std::string VerifyJson(const VerifyResult& result, std::uint8_t language);

// ------------------------------------------------------------------ statistics

enum class StatsBy : std::uint8_t { Site, Operator, Month };

struct StatsRow {
    std::string group;  // site ID, operator, or "YYYY-MM"
    std::int64_t fusions = 0;
    std::int64_t accepted = 0;  // "+"
    std::int64_t rejected = 0;  // "-"
    std::int64_t code1 = 0, code2 = 0, code3 = 0;
    std::int64_t shortTime = 0;  // achieved fusion time below the set time
    double AcceptedShare() const {
        return fusions == 0 ? 0.0 : static_cast<double>(accepted) / static_cast<double>(fusions);
    }
};
// Per group, sorted by the group's text; `total` gets the sums.
std::vector<StatsRow> Statistics(Archive& archive, const FusionFilter& filter, StatsBy by,
                                 StatsRow* total = nullptr);
std::vector<StatsRow> GroupStatistics(const std::vector<FusionHit>& fusions, StatsBy by,
                                      StatsRow* total = nullptr);

}  // namespace tav::archive
