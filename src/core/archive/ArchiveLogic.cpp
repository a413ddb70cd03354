/*
 * Turns a download's facts and raw bytes into what the archive keeps, and rebuilds reports,
 * new-row marks and statistics from what it holds. PrepareDownload hashes the bytes, reparses
 * table and period bytes into fusion records, derives a FusionIndex for each, and hashes a
 * canonical text of the facts, the byte hash and the records into the content hash; ChainSha256
 * then ties that hash to the entry before it. Every hashed text is built from AppendField's
 * length-prefixed fields, so fields cannot run together. Kinds and ends map to names and back
 * through the same switches. The date, new-row and statistics helpers all read fusions through
 * Archive::SearchFusions.
 */
#include "core/archive/ArchiveLogic.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/link/TextReception.h"
#include "core/records/LineClassifier.h"
#include "core/records/RecordTable.h"
#include "core/records/TableReception.h"

namespace tav::archive {
namespace {

// Empty text counts as not all digits, so a missing date part or cell fails every test that uses
// this.
bool AllDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Collects the lines of a replayed text download.
class LineList final : public link::TextLineSink {
  public:
    // Each line is copied into an owned string, so the list stays valid after the view passed in
    // is gone.
    void AddLine(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

}  // namespace

// These names go into the content hash through AppendFactFields, so renaming one changes every
// content hash computed afterwards and makes entries stored earlier no longer match.
std::string_view KindName(DownloadKind kind) {
    switch (kind) {
        case DownloadKind::Table:
            return "table";
        case DownloadKind::Period:
            return "period";
        case DownloadKind::Text:
            return "text";
        case DownloadKind::Memory:
            return "memory";
        case DownloadKind::Erase:
            return "erase";
    }
    // A value outside the named kinds falls back to the name of Table.
    return "table";
}

std::string_view EndName(DownloadEnd end) {
    switch (end) {
        case DownloadEnd::Complete:
            return "complete";
        case DownloadEnd::CountMismatch:
            return "count-mismatch";
        case DownloadEnd::NoData:
            return "no-data";
        case DownloadEnd::Silent:
            return "silent";
        case DownloadEnd::Cancelled:
            return "cancelled";
        case DownloadEnd::LinkLost:
            return "link-lost";
        case DownloadEnd::Interrupted:
            return "interrupted";
        case DownloadEnd::Overrun:
            return "overrun";
    }
    // A value outside the named ends falls back to the name of Interrupted.
    return "interrupted";
}

// Inverts KindName by trying each kind in turn; a name none of them gives returns nullopt.
std::optional<DownloadKind> KindFromName(std::string_view name) {
    for (const auto kind : {DownloadKind::Table, DownloadKind::Period, DownloadKind::Text,
                            DownloadKind::Memory, DownloadKind::Erase}) {
        if (KindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

std::optional<DownloadEnd> EndFromName(std::string_view name) {
    for (const auto end : {DownloadEnd::Complete, DownloadEnd::CountMismatch, DownloadEnd::NoData,
                           DownloadEnd::Silent, DownloadEnd::Cancelled, DownloadEnd::LinkLost,
                           DownloadEnd::Interrupted, DownloadEnd::Overrun}) {
        if (EndName(end) == name) {
            return end;
        }
    }
    return std::nullopt;
}

// ------------------------------------------------------------------ hashes

std::string Sha256Hex(std::string_view bytes) {
    // EVP_Digest sets size to 32 for SHA-256, so the result is 64 lowercase hex characters; a
    // failed digest throws instead of returning a partial hash.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return HexOf(std::string_view(reinterpret_cast<const char*>(digest), size));
}

namespace {

std::tm NowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return tm;
}

}  // namespace

// strftime returns the count of characters written, which sets the string's length; the compact
// form has no dashes or colons.
std::string UtcStamp() {
    const std::tm tm = NowUtc();
    char buffer[32];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm));
}

std::string UtcIso() {
    const std::tm tm = NowUtc();
    char buffer[32];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm));
}

// Empty pieces are skipped, so "3,,5," gives 3 and 5; a piece that is not a number makes
// std::stoll throw.
std::vector<std::int64_t> DownloadIdsOf(std::string_view list) {
    std::vector<std::int64_t> ids;
    for (const std::string_view id : SplitOn(list, ',')) {
        if (!id.empty()) {
            ids.push_back(std::stoll(std::string(id)));
        }
    }
    return ids;
}

// High nibble first, so byte 0xAB becomes "ab"; the output is always twice the input length.
std::string HexOf(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        hex.push_back(kHex[static_cast<unsigned char>(c) >> 4U]);
        hex.push_back(kHex[static_cast<unsigned char>(c) & 15U]);
    }
    return hex;
}

// count random bytes become 2 * count hex characters; a failing random source throws ArchiveError
// rather than returning weak output.
std::string RandomHex(std::size_t count) {
    std::string raw(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(count)) != 1) {
        throw ArchiveError("cannot read the system's random source");
    }
    return HexOf(raw);
}

// The two hex strings are simply joined before hashing, so each entry's chain hash depends on
// every entry before it through prevChainHex.
std::string ChainSha256(std::string_view prevChainHex, std::string_view contentHex) {
    std::string joined(prevChainHex);
    joined += contentHex;
    return Sha256Hex(joined);
}

// The byte length comes first, so "ab" appends "2:ab\n", and a field holding a colon or newline
// cannot be read as a boundary between fields.
void AppendField(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

// The order of these fields is part of the hash; adding, removing or reordering one changes every
// content hash.
void AppendFactFields(std::string& out, const DownloadFacts& f) {
    AppendField(out, KindName(f.kind));
    AppendField(out, EndName(f.end));
    AppendField(out, f.frame);
    AppendField(out, f.port);
    AppendField(out, f.device);
    AppendField(out, f.startedAt);
    AppendField(out, f.endedAt);
    AppendField(out, f.typeLine);
    AppendField(out, std::to_string(f.announced));
    AppendField(out, std::to_string(f.received));
    AppendField(out, std::to_string(f.interfaceLanguage));
    AppendField(out, f.programVersion);
}

std::string ContentSha256(const DownloadFacts& f, std::string_view bytesSha256,
                          const std::vector<FusionRecord>& fusions) {
    // The leading tag, then facts, byte count, byte hash, fusion count and each fusion's site,
    // line and cells in order form the hashed text; reparsed records take part, so a parser change
    // that alters them changes the hash.
    std::string c = "tavelin-archive-entry-1\n";
    AppendFactFields(c, f);
    AppendField(c, std::to_string(f.bytes.size()));
    AppendField(c, bytesSha256);
    AppendField(c, std::to_string(fusions.size()));
    for (const FusionRecord& fusion : fusions) {
        AppendField(c, fusion.siteId);
        AppendField(c, fusion.line);
        for (const std::string& cell : fusion.cells) {
            AppendField(c, cell);
        }
    }
    return Sha256Hex(c);
}

// Removes spaces and tabs anywhere, not just at the ends: "12 : 30" becomes "12:30".
std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c != ' ' && c != '\t') {
            out.push_back(c);
        }
    }
    return out;
}

// Uses the same derivations as FusionIndexOf's dateIso, time and number, so a place matches the
// index fields of the same cells.
FusionPlace PlaceOf(const std::array<std::string, records::kDataColumnCount>& cells) {
    return {IsoDateOf(cells[0]), WithoutBlanks(cells[1]), WithoutBlanks(cells[3])};
}

// Empty text gives no pieces, but "a," gives "a" and "", and ",," gives three empty pieces.
std::vector<std::string_view> SplitOn(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    if (text.empty()) {
        return pieces;
    }
    std::size_t start = 0;
    for (std::size_t end = text.find(separator); end != std::string_view::npos;
         end = text.find(separator, start)) {
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// Strips only spaces and tabs, and only at the two ends.
std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Each cell is trimmed first, so padding at a cell's ends does not change the key, while blanks
// inside a cell do.
std::string CellsKey(const std::array<std::string, records::kDataColumnCount>& cells) {
    std::string joined;
    for (const std::string& cell : cells) {
        AppendField(joined, TrimBlanks(cell));
    }
    return Sha256Hex(joined);
}

// Accepts exactly ten characters after trimming, year first (YYYY.MM.DD) or day first
// (DD.MM.YYYY), with '.', '-' or '/' as separators, and returns YYYY-MM-DD; any other shape
// returns an empty string.
std::string IsoDateOf(std::string_view cell) {
    const std::string_view d = TrimBlanks(cell);
    if (d.size() != 10) {
        return {};
    }
    const auto isSep = [](char c) { return c == '.' || c == '-' || c == '/'; };
    std::string year;
    std::string month;
    std::string day;
    if (isSep(d[4]) && isSep(d[7])) {
        year = d.substr(0, 4);
        month = d.substr(5, 2);
        day = d.substr(8, 2);
    } else if (isSep(d[2]) && isSep(d[5])) {
        day = d.substr(0, 2);
        month = d.substr(3, 2);
        year = d.substr(6, 4);
    } else {
        return {};
    }
    if (!AllDigits(year) || !AllDigits(month) || !AllDigits(day)) {
        return {};
    }
    // Both parts are two digits here, so std::stoi cannot throw or overflow.
    const int m = std::stoi(month);
    const int dd = std::stoi(day);
    // The day is checked only against 1 to 31, not against its month.
    if (m < 1 || m > 12 || dd < 1 || dd > 31) {
        return {};
    }
    return year + "-" + month + "-" + day;
}

// The key hashes type line, site id and the raw record line, not the cells, so the same line under
// another type line gets another key; cells[0] is the first column after the site id.
FusionIndex FusionIndexOf(std::string_view typeLine, const FusionRecord& fusion) {
    FusionIndex index;
    std::string identity;
    AppendField(identity, typeLine);
    AppendField(identity, fusion.siteId);
    AppendField(identity, fusion.line);
    index.key = Sha256Hex(identity);
    index.cellsKey = CellsKey(fusion.cells);
    index.dateIso = IsoDateOf(fusion.cells[0]);
    index.time = WithoutBlanks(fusion.cells[1]);
    index.operatorNr = WithoutBlanks(fusion.cells[2]);
    index.number = WithoutBlanks(fusion.cells[3]);
    index.evaluation = WithoutBlanks(fusion.cells[15]);
    return index;
}

// ------------------------------------------------------------------ parsing

bool IsTableKind(DownloadKind kind) {
    // Only these two kinds are reparsed into fusion records; every other kind is hashed and stored
    // with an empty list.
    return kind == DownloadKind::Table || kind == DownloadKind::Period;
}

// Feeds the bytes one at a time to the line assembler and applies each whole line to a fresh table
// state; parsing stops at end-of-data or no-data, and bytes after that are ignored.
ParsedTable ParseTableBytes(std::string_view bytes) {
    ParsedTable parsed;
    records::RecordTableState state;
    records::ResetHeaderFlags(state);
    state.NextRecordRow = 1;
    state.RecordsParsed = 0;
    link::RxBuffer rx{};
    records::TableLineAssembler assembler(rx);
    for (const char c : bytes) {
        const auto line = assembler.Take(static_cast<std::uint8_t>(c));
        if (!line) {
            continue;
        }
        const records::ClassifiedLine classified = records::ClassifyRecordLine(*line);
        // The row is read before ApplyRecordLine runs, so it names the row this line fills even if
        // the call moves NextRecordRow.
        const std::int32_t row = state.NextRecordRow;
        const std::string recordLine(*line);
        records::LineEffects effects;
        const std::uint8_t result = records::ApplyRecordLine(state, parsed.grid, *line, 0, effects);
        if (effects.typeLineStatus) {
            parsed.typeLine = *effects.typeLineStatus;
        }
        if (effects.downloadTime) {
            parsed.downloadTime = *effects.downloadTime;
        }
        // Only record lines whose row lies inside the grid become fusions; row 0 never does.
        // Column 0 becomes the site id and columns 1 onward the cells.
        if (classified.kind == records::LineKind::Record && row >= 1 &&
            row < parsed.grid.RowCount()) {
            FusionRecord fusion;
            fusion.siteId = parsed.grid.Cell(0, row);
            for (int col = 1; col < records::kColumnCount; ++col) {
                fusion.cells[static_cast<std::size_t>(col - 1)] = parsed.grid.Cell(col, row);
            }
            fusion.line = recordLine;
            parsed.fusions.push_back(std::move(fusion));
        }
        if (result == records::kLineEndOfData) {
            parsed.endOfData = true;
            break;
        }
        if (result == records::kLineNoData) {
            parsed.noData = true;
            break;
        }
    }
    parsed.periodFrom = state.PeriodFrom;
    parsed.periodTo = state.PeriodTo;
    parsed.documentLanguage = state.DocumentLanguage;
    parsed.recordsParsed = state.RecordsParsed;
    return parsed;
}

// Memory downloads are assembled as the whole memory; every other kind as all fusions.
std::vector<std::string> ParseTextBytes(std::string_view bytes, DownloadKind kind) {
    const auto textKind = kind == DownloadKind::Memory ? link::TextDownloadKind::WholeMemory
                                                       : link::TextDownloadKind::AllFusions;
    LineList lines;
    std::string accumulator;
    // The reads themselves are not kept; the line assembly is the same
    // whatever they were, except that in the whole memory a byte 26 drops the
    // rest of its read. A read is taken to end at every byte 26 (what the
    // welder sends after one is a new chunk).
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::size_t done = 0;
    // In whole memory each chunk ends just after a byte 26: ten bytes with byte 26 at index 3 give
    // chunks 0 to 3 and 4 to 9. The accumulator is shared, so a line spanning two chunks still
    // joins.
    while (done < bytes.size()) {
        std::size_t end = bytes.size();
        if (textKind == link::TextDownloadKind::WholeMemory) {
            const std::size_t stop = bytes.find('\x1a', done);
            end = stop == std::string_view::npos ? bytes.size() : stop + 1;
        }
        link::AssembleTextLines(textKind, data + done, static_cast<unsigned>(end - done),
                                accumulator, lines);
        done = end;
    }
    return lines.lines;
}

// The facts are moved in only after every hash is computed from them; moving them earlier would
// hash an emptied value. The index entries stay in the same order as the fusions.
PreparedDownload PrepareDownload(DownloadFacts facts) {
    PreparedDownload prepared;
    prepared.bytesSha256 = Sha256Hex(facts.bytes);
    if (IsTableKind(facts.kind)) {
        prepared.fusions = ParseTableBytes(facts.bytes).fusions;
    }
    prepared.index.reserve(prepared.fusions.size());
    for (const FusionRecord& fusion : prepared.fusions) {
        prepared.index.push_back(FusionIndexOf(facts.typeLine, fusion));
    }
    prepared.contentSha256 = ContentSha256(facts, prepared.bytesSha256, prepared.fusions);
    prepared.facts = std::move(facts);
    return prepared;
}

std::int64_t StoreDownload(Archive& archive, DownloadFacts facts) {
    return archive.Store(PrepareDownload(std::move(facts)));
}

// ------------------------------------------------------------------ report

RebuiltReport RebuildReport(const StoredDownload& download) {
    RebuiltReport report;
    ParsedTable parsed = ParseTableBytes(download.facts.bytes);
    if (!parsed.endOfData) {
        DropOpenRow(parsed.grid);
    }
    report.grid = std::move(parsed.grid);
    report.typeLine = parsed.typeLine;
    report.downloadTime = parsed.downloadTime;
    report.periodFrom = parsed.periodFrom;
    report.periodTo = parsed.periodTo;
    report.language =
        parsed.documentLanguage == -1 ? download.facts.interfaceLanguage : parsed.documentLanguage;
    return report;
}

// ------------------------------------------------------------------ new records

std::optional<std::string> NewestFusionDate(Archive& archive, std::string_view typeLine) {
    return archive.NewestFusionDate(typeLine);
}

// Scans every fusion with an empty filter; ISO dates compare as strings in date order, rows
// without a date are skipped, and nullopt means no dated fusion of this type line.
std::optional<std::string> Archive::NewestFusionDate(std::string_view typeLine) {
    std::optional<std::string> newest;
    for (const FusionHit& hit : SearchFusions({})) {
        if (hit.typeLine == typeLine && !hit.index.dateIso.empty() &&
            (!newest || hit.index.dateIso > *newest)) {
            newest = hit.index.dateIso;
        }
    }
    return newest;
}

// Decides on the first complete table or memory download of this type line in ListDownloads' order
// and ignores later ones; with none found, the answer is false.
bool ArchiveHoldsAll(Archive& archive, std::string_view typeLine, int held) {
    for (const DownloadSummary& d : archive.ListDownloads()) {
        if ((d.kind == DownloadKind::Table || d.kind == DownloadKind::Memory) &&
            d.end == DownloadEnd::Complete && d.typeLine == typeLine) {
            return d.received >= held;
        }
    }
    return false;
}

// An archive with no downloads gives 0.
std::int64_t LatestDownloadId(Archive& archive) {
    std::int64_t latest = 0;
    for (const DownloadSummary& d : archive.ListDownloads()) {
        latest = std::max(latest, d.id);
    }
    return latest;
}

// A stored fusion counts as new when its first download id is above before; grid rows are matched
// to those by trimmed cells, site id included. The result is indexed by grid row, row 0 stays
// false, and it holds at least one element even for an empty grid.
std::vector<bool> NewFusionRows(Archive& archive, std::string_view typeLine,
                                const records::GridData& grid, std::int64_t before,
                                const std::string& fromIso) {
    using Cells = std::array<std::string, records::kColumnCount>;
    const auto trimmed = [](std::string_view cell) { return std::string(TrimBlanks(cell)); };
    std::set<Cells> fresh;
    FusionFilter filter;
    filter.from = fromIso;
    for (const FusionHit& hit : archive.SearchFusions(filter)) {
        if (hit.typeLine != typeLine || hit.downloads.empty() || hit.downloads.front() <= before) {
            continue;
        }
        Cells cells;
        cells[0] = trimmed(hit.record.siteId);
        for (std::size_t c = 0; c < hit.record.cells.size(); ++c) {
            cells[c + 1] = trimmed(hit.record.cells[c]);
        }
        fresh.insert(std::move(cells));
    }
    std::vector<bool> rows(static_cast<std::size_t>(std::max(grid.RowCount(), 1)), false);
    for (int row = 1; row < grid.RowCount(); ++row) {
        Cells cells;
        for (int col = 0; col < records::kColumnCount; ++col) {
            cells[static_cast<std::size_t>(col)] = trimmed(grid.Cell(col, row));
        }
        rows[static_cast<std::size_t>(row)] = fresh.contains(cells);
    }
    return rows;
}

// ------------------------------------------------------------------ statistics

std::vector<StatsRow> GroupStatistics(const std::vector<FusionHit>& fusions, StatsBy by,
                                      StatsRow* total) {
    // The map keeps groups sorted by name; month groups use the "YYYY-MM" prefix, and an empty
    // name collects fusions with no site, operator or date.
    std::map<std::string, StatsRow> groups;
    StatsRow sum;
    for (const FusionHit& hit : fusions) {
        std::string group;
        switch (by) {
            case StatsBy::Site:
                group = std::string(TrimBlanks(hit.record.siteId));
                break;
            case StatsBy::Operator:
                group = hit.index.operatorNr;
                break;
            case StatsBy::Month:
                group = hit.index.dateIso.empty() ? std::string() : hit.index.dateIso.substr(0, 7);
                break;
        }
        StatsRow& row = groups[group];
        row.group = group;
        // Each fusion counts in its own group and in the sum alike.
        for (StatsRow* r : {&row, &sum}) {
            ++r->fusions;
            const std::string& eval = hit.index.evaluation;
            r->accepted += eval == "+" ? 1 : 0;
            r->rejected += eval == "-" ? 1 : 0;
            r->code1 += eval == "1" ? 1 : 0;
            r->code2 += eval == "2" ? 1 : 0;
            r->code3 += eval == "3" ? 1 : 0;
            const std::string set = WithoutBlanks(hit.record.cells[9]);
            const std::string achieved = WithoutBlanks(hit.record.cells[10]);
            // Cells 9 and 10 are compared as numbers only when both are digits under ten long, so
            // std::stol stays in range: set "12" with achieved "11" counts as short, "12" with
            // "12" does not.
            if (AllDigits(set) && AllDigits(achieved) && set.size() < 10 && achieved.size() < 10 &&
                std::stol(achieved) < std::stol(set)) {
                ++r->shortTime;
            }
        }
    }
    if (total != nullptr) {
        *total = sum;
        // The total belongs to no group, so its name is left empty.
        total->group.clear();
    }
    std::vector<StatsRow> rows;
    rows.reserve(groups.size());
    for (auto& [name, row] : groups) {
        rows.push_back(std::move(row));
    }
    return rows;
}

// The filter narrows the fusions before they are grouped; total, when given, receives the sum over
// all of them.
std::vector<StatsRow> Statistics(Archive& archive, const FusionFilter& filter, StatsBy by,
                                 StatsRow* total) {
    return GroupStatistics(archive.SearchFusions(filter), by, total);
}

}  // namespace tav::archive
