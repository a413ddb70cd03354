// verify: the rows of a report compared with the evidence, the fusions
// re-parsed from the stored bytes of downloads whose chain checks out, and
// the result grouped (values changed, sites renamed, fusions moved, rows
// unknown, fusions of the report's download missing). The fusion index only
// names the downloads worth re-parsing; what it says of a fusion is never
// taken as what the welder sent.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/archive/ArchiveLogic.h"
#include "core/reports/HtmlImport.h"

namespace tav::archive {
namespace {

// The columns of the fusion date, time and fusion number.
constexpr int kDateColumn = 1;
constexpr int kTimeColumn = 2;
constexpr int kNumberColumn = 4;

bool IsPlaceColumn(int column) {
    return column == kDateColumn || column == kTimeColumn || column == kNumberColumn;
}

// The 16 cells without their outer blanks, joined so that two texts are
// equal exactly when the cells are; with `withPlace` false the date, time
// and fusion number are left out (the other 13 cells).
std::string CellsText(const std::array<std::string, records::kDataColumnCount>& cells,
                      bool withPlace = true) {
    std::string joined;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        if (withPlace || !IsPlaceColumn(static_cast<int>(c + 1))) {
            AppendField(joined, TrimBlanks(cells[c]));
        }
    }
    return joined;
}

std::string PlaceText(const FusionPlace& place) {
    std::string joined;
    AppendField(joined, place.dateIso);
    AppendField(joined, place.time);
    AppendField(joined, place.number);
    return joined;
}

// A fusion as the report shows it: the site ID and cells without outer
// blanks.
std::string ShownText(const FusionRecord& fusion) {
    std::string joined;
    AppendField(joined, TrimBlanks(fusion.siteId));
    joined += CellsText(fusion.cells);
    return joined;
}

// A header line without blanks or line ends around it.
std::string_view HeaderText(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return TrimBlanks(line);
}

// ------------------------------------------------------------------ the evidence

// The entries of each PC's chain that its recorded head vouches for: walking
// back from the head, every entry up to the first link that does not check
// (the chain hashes only; the bytes are checked for the entries re-parsed).
class ChainVouch {
  public:
    explicit ChainVouch(Archive& archive) : archive_(archive) {}

    // The chain entry of row `id` when `pcId`'s chain links it up to the
    // recorded head; nullptr otherwise.
    const ChainEntry* Entry(const std::string& pcId, std::int64_t id) {
        auto pc = pcs_.find(pcId);
        if (pc == pcs_.end()) {
            pc = pcs_.emplace(pcId, Walk(pcId)).first;
        }
        const auto found = pc->second.find(id);
        return found == pc->second.end() ? nullptr : &found->second;
    }

  private:
    std::map<std::int64_t, ChainEntry> Walk(const std::string& pcId) {
        std::map<std::int64_t, ChainEntry> vouched;
        const std::vector<ChainEntry> entries = archive_.ChainEntries(pcId);
        const std::optional<ChainHead> head = archive_.ChainHeadOf(pcId);
        if (!head) {
            return vouched;
        }
        const ChainEntry* later = nullptr;
        for (auto e = entries.rbegin(); e != entries.rend(); ++e) {
            const bool linked =
                later == nullptr
                    ? e->seq == head->seq && e->chainSha256 == head->chainSha256
                    : e->seq + 1 == later->seq && e->chainSha256 == later->prevChainSha256;
            if (!linked || e->pcId != pcId ||
                ChainSha256(e->prevChainSha256, e->contentSha256) != e->chainSha256) {
                break;
            }
            vouched.emplace(e->id, *e);
            later = &*e;
        }
        return vouched;
    }

    Archive& archive_;
    std::map<std::string, std::map<std::int64_t, ChainEntry>> pcs_;
};

// One fusion of the evidence: a record re-parsed from the bytes of one or
// more downloads (downloads of the same bytes share their parsed table).
struct Proof {
    const FusionRecord* record;
    const ParsedTable* table;
};

// The downloads re-parsed so far, and their fusions by cells, by place and
// by their other cells.
class Evidence {
  public:
    using Map = std::unordered_multimap<std::string, Proof>;
    using Range = std::pair<Map::const_iterator, Map::const_iterator>;

    explicit Evidence(Archive& archive) : archive_(archive), vouch_(archive) {}

    // Re-parses download `id`, once: its fusions become evidence when it is
    // a table download whose chain links it to its PC's head, whose bytes
    // give its bytes hash, and whose bytes and facts give its content hash.
    // Downloads of the same bytes are parsed once.
    void Load(std::int64_t id) {
        if (!tried_.insert(id).second) {
            return;
        }
        const std::optional<StoredDownload> entry = archive_.ReadEntry(id);
        if (!entry || !IsTableKind(entry->facts.kind)) {
            return;
        }
        const ChainEntry* link = vouch_.Entry(entry->pcId, id);
        if (link == nullptr || link->seq != entry->seq ||
            link->contentSha256 != entry->contentSha256) {
            return;
        }
        const std::string bytesSha = Sha256Hex(entry->facts.bytes);
        if (bytesSha != entry->bytesSha256) {
            return;
        }
        std::shared_ptr<const ParsedTable>& parsed = byBytes_[bytesSha];
        const bool known = parsed != nullptr;
        if (!known) {
            parsed = std::make_shared<const ParsedTable>(ParseTableBytes(entry->facts.bytes));
        }
        if (ContentSha256(entry->facts, bytesSha, parsed->fusions) != link->contentSha256) {
            return;
        }
        std::vector<std::int64_t>& holders = holders_[parsed.get()];
        if (holders.empty()) {
            for (const FusionRecord& fusion : parsed->fusions) {
                const Proof proof{&fusion, parsed.get()};
                byCells_.emplace(CellsText(fusion.cells), proof);
                byPlace_.emplace(PlaceText(PlaceOf(fusion.cells)), proof);
                byOther_.emplace(CellsText(fusion.cells, false), proof);
            }
        }
        holders.push_back(id);
        loaded_.emplace(id, parsed);
    }

    // The downloads whose bytes gave `table`.
    const std::vector<std::int64_t>& Holders(const ParsedTable* table) const {
        static const std::vector<std::int64_t> kNone;
        const auto found = holders_.find(table);
        return found == holders_.end() ? kNone : found->second;
    }

    bool Tried(std::int64_t id) const { return tried_.contains(id); }
    // The re-parsed download `id`, nullptr when it gave no evidence.
    const ParsedTable* Parsed(std::int64_t id) const {
        const auto found = loaded_.find(id);
        return found == loaded_.end() ? nullptr : found->second.get();
    }
    const std::map<std::int64_t, std::shared_ptr<const ParsedTable>>& Loaded() const {
        return loaded_;
    }

    // The fusions of the evidence with these cells (CellsText), at this
    // place (PlaceText), with these other cells (CellsText without place).
    Range WithCells(const std::string& cells) const { return byCells_.equal_range(cells); }
    Range At(const std::string& place) const { return byPlace_.equal_range(place); }
    Range WithOtherCells(const std::string& other) const { return byOther_.equal_range(other); }

  private:
    Archive& archive_;
    ChainVouch vouch_;
    std::set<std::int64_t> tried_;
    std::map<std::string, std::shared_ptr<const ParsedTable>> byBytes_;
    std::map<std::int64_t, std::shared_ptr<const ParsedTable>> loaded_;
    std::map<const ParsedTable*, std::vector<std::int64_t>> holders_;
    Map byCells_;
    Map byPlace_;
    Map byOther_;
};

// ------------------------------------------------------------------ the report's rows

// One row of the report's table, as a fusion record, with what the fusion
// index says of it.
struct ReportRow {
    int number = 0;  // the row of the table, from 1
    FusionRecord record;
    std::string cells;  // CellsText
    std::string other;  // CellsText without the place
    std::string site;   // without outer blanks
    FusionPlace place;
    std::string placeText;
    std::set<std::int64_t> sameRow;  // downloads named for its cells under its site ID
    std::set<std::int64_t> near;     // ... under another site ID, or for its place
};

// Rows 1..RowCount()-1 of `grid`; none for an empty table (its one data row
// empty).
std::vector<ReportRow> ReportRows(const records::GridData& grid) {
    std::vector<ReportRow> rows;
    const bool emptyTable =
        grid.RowCount() == 2 && std::all_of(grid.Row(1).begin(), grid.Row(1).end(),
                                            [](const std::string& c) { return c.empty(); });
    for (int r = 1; r < grid.RowCount() && !emptyTable; ++r) {
        ReportRow row;
        row.number = r;
        row.record.siteId = grid.Cell(0, r);
        for (int col = 1; col < records::kColumnCount; ++col) {
            row.record.cells[static_cast<std::size_t>(col - 1)] = grid.Cell(col, r);
        }
        row.cells = CellsText(row.record.cells);
        row.other = CellsText(row.record.cells, false);
        row.site = TrimBlanks(row.record.siteId);
        row.place = PlaceOf(row.record.cells);
        row.placeText = PlaceText(row.place);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The downloads the fusion index names for the rows' cells.
void AskIndexForCells(Archive& archive, std::vector<ReportRow>& rows) {
    std::unordered_multimap<std::string, ReportRow*> byKey;
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (ReportRow& row : rows) {
        std::string key = CellsKey(row.record.cells);
        if (byKey.find(key) == byKey.end()) {
            keys.push_back(key);
        }
        byKey.emplace(std::move(key), &row);
    }
    for (const IndexedDownload& found : archive.DownloadsWithCells(keys)) {
        const auto [first, last] = byKey.equal_range(found.cellsKey);
        for (auto it = first; it != last; ++it) {
            ReportRow& row = *it->second;
            (TrimBlanks(found.siteId) == row.site ? row.sameRow : row.near).insert(found.download);
        }
    }
}

// The downloads the fusion index names for the places of `rows`.
void AskIndexForPlaces(Archive& archive, const std::vector<ReportRow*>& rows) {
    std::vector<FusionPlace> places;
    places.reserve(rows.size());
    for (const ReportRow* row : rows) {
        places.push_back(row->place);
    }
    for (const auto& [place, download] : archive.DownloadsAt(places)) {
        if (place < rows.size()) {
            rows[place]->near.insert(download);
        }
    }
}

// The evidence's fusion with the row's cells and site ID, or nullptr.
const Proof* Match(const Evidence& evidence, const ReportRow& row) {
    const auto [first, last] = evidence.WithCells(row.cells);
    for (auto it = first; it != last; ++it) {
        if (TrimBlanks(it->second.record->siteId) == row.site) {
            return &it->second;
        }
    }
    return nullptr;
}

bool MatchesEvidence(const Evidence& evidence, const ReportRow& row) {
    return Match(evidence, row) != nullptr;
}

bool HasNearEvidence(const Evidence& evidence, const ReportRow& row) {
    for (const Evidence::Range& range : {evidence.WithCells(row.cells), evidence.At(row.placeText),
                                         evidence.WithOtherCells(row.other)}) {
        if (range.first != range.second) {
            return true;
        }
    }
    return false;
}

// Re-parses, the most useful first, the downloads the index names (in
// `named`) for the rows of `open` that `settled` does not yet say are
// settled, until none of them names a download not yet tried.
void Gather(Evidence& evidence, std::vector<ReportRow*> open,
            std::set<std::int64_t> ReportRow::*named,
            bool (*settled)(const Evidence&, const ReportRow&)) {
    for (;;) {
        std::erase_if(open, [&](const ReportRow* row) { return settled(evidence, *row); });
        std::map<std::int64_t, std::size_t> counts;
        for (const ReportRow* row : open) {
            for (const std::int64_t id : row->*named) {
                if (!evidence.Tried(id)) {
                    ++counts[id];
                }
            }
        }
        if (counts.empty()) {
            return;
        }
        const auto best =
            std::max_element(counts.begin(), counts.end(),
                             [](const auto& a, const auto& b) { return a.second < b.second; });
        evidence.Load(best->first);
    }
}

// True when the fusions of `parsed` are the rows as they stand, one for one.
bool IsTheReport(const ParsedTable& parsed, const std::vector<ReportRow>& rows) {
    if (parsed.fusions.size() != rows.size()) {
        return false;
    }
    std::unordered_multiset<std::string> fusions;
    for (const FusionRecord& fusion : parsed.fusions) {
        fusions.insert(ShownText(fusion));
    }
    return std::all_of(rows.begin(), rows.end(), [&](const ReportRow& row) {
        const auto found = fusions.find(ShownText(row.record));
        if (found == fusions.end()) {
            return false;
        }
        fusions.erase(found);
        return true;
    });
}

// The downloads whose re-parsed header has the report's download-time,
// period and type lines: searched for among the downloads the index named
// for the rows, else among all.
std::vector<std::int64_t> ReportDownloads(Archive& archive, Evidence& evidence,
                                          const ReportToVerify& report,
                                          const std::vector<ReportRow>& rows) {
    const std::string_view time = HeaderText(report.downloadTime);
    if (time.empty()) {
        return {};
    }
    std::set<std::int64_t> named;
    for (const ReportRow& row : rows) {
        named.insert(row.sameRow.begin(), row.sameRow.end());
        named.insert(row.near.begin(), row.near.end());
    }
    for (const auto& [id, parsed] : evidence.Loaded()) {
        named.insert(id);
    }
    std::vector<std::int64_t> found;
    if (!named.empty()) {
        found = archive.DownloadsContaining(time, {named.begin(), named.end()});
    }
    if (found.empty()) {
        found = archive.DownloadsContaining(time, {});
    }
    // Those re-parsed already first, then the newest; a download that is
    // the report exactly (its fusions the rows as they stand) ends the
    // search, as the same download stored several times would otherwise be
    // re-parsed again and again.
    std::stable_partition(found.begin(), found.end(),
                          [&](std::int64_t id) { return evidence.Tried(id); });
    const auto firstNew = std::find_if(found.begin(), found.end(),
                                       [&](std::int64_t id) { return !evidence.Tried(id); });
    std::reverse(firstNew, found.end());
    std::vector<std::int64_t> same;
    for (const std::int64_t id : found) {
        evidence.Load(id);
        const ParsedTable* parsed = evidence.Parsed(id);
        if (parsed != nullptr && HeaderText(parsed->downloadTime) == time &&
            HeaderText(parsed->periodFrom) == HeaderText(report.periodFrom) &&
            HeaderText(parsed->periodTo) == HeaderText(report.periodTo) &&
            (HeaderText(report.typeLine).empty() ||
             HeaderText(parsed->typeLine) == HeaderText(report.typeLine))) {
            same.push_back(id);
            if (IsTheReport(*parsed, rows)) {
                break;
            }
        }
    }
    return same;
}

// ------------------------------------------------------------------ each row's outcome

// How many of the 16 cells differ, outer blanks ignored.
std::size_t ChangedCellCount(const FusionRecord& archived, const FusionRecord& report) {
    std::size_t changed = 0;
    for (std::size_t c = 0; c < archived.cells.size(); ++c) {
        changed += TrimBlanks(archived.cells[c]) != TrimBlanks(report.cells[c]) ? 1 : 0;
    }
    return changed;
}

// The evidence's fusion nearest to a row that does not match: one with its
// 16 cells under another site ID; else, of those with its date, time and
// fusion number or with its other 13 cells, the one with the fewest changed
// cells (the same place first on a tie); else none.
const FusionRecord* Nearest(const Evidence& evidence, const ReportRow& row) {
    const auto [first, last] = evidence.WithCells(row.cells);
    if (first != last) {
        return first->second.record;
    }
    const FusionRecord* nearest = nullptr;
    std::size_t best = records::kColumnCount + 1;
    for (const Evidence::Range& range :
         {evidence.At(row.placeText), evidence.WithOtherCells(row.other)}) {
        for (auto it = range.first; it != range.second; ++it) {
            const std::size_t changed = ChangedCellCount(*it->second.record, row.record);
            if (changed < best) {
                best = changed;
                nearest = it->second.record;
            }
        }
    }
    return nearest;
}

// How often one download of the evidence holds the fusion `row` shows, at
// most (a download may hold a fusion more than once when the welder sent it
// so).
std::size_t MostCopies(const Evidence& evidence, const ReportRow& row) {
    std::map<const ParsedTable*, std::size_t> copies;
    const auto [first, last] = evidence.WithCells(row.cells);
    for (auto it = first; it != last; ++it) {
        if (TrimBlanks(it->second.record->siteId) == row.site) {
            ++copies[it->second.table];
        }
    }
    std::size_t most = 0;
    for (const auto& [table, count] : copies) {
        most = std::max(most, count);
    }
    return most;
}

// The downloads of the evidence that hold `fusion`, oldest first.
std::vector<std::int64_t> DownloadsHolding(const Evidence& evidence, const FusionRecord& fusion) {
    std::set<std::int64_t> ids;
    const auto [first, last] = evidence.WithCells(CellsText(fusion.cells));
    for (auto it = first; it != last; ++it) {
        const FusionRecord& other = *it->second.record;
        if (other.siteId == fusion.siteId && other.line == fusion.line) {
            const std::vector<std::int64_t>& holders = evidence.Holders(it->second.table);
            ids.insert(holders.begin(), holders.end());
        }
    }
    return {ids.begin(), ids.end()};
}

// What became of one row: the archived fusion it is (or was changed from),
// none when it is unknown.
struct Outcome {
    const ReportRow* row = nullptr;
    const FusionRecord* fusion = nullptr;
};

// Adds one row's outcome to the groups.
void Group(const Evidence& evidence, const Outcome& outcome, VerifyResult& result,
           std::map<std::pair<std::string, std::string>, std::size_t>& renamed) {
    const ReportRow& row = *outcome.row;
    if (outcome.fusion == nullptr) {
        result.unknown.push_back(row.number);
        return;
    }
    const FusionRecord& fusion = *outcome.fusion;
    const std::string archivedSite(TrimBlanks(fusion.siteId));
    if (archivedSite != row.site) {
        const auto key = std::make_pair(archivedSite, row.site);
        const auto [at, added] = renamed.emplace(key, result.renamedSites.size());
        if (added) {
            result.renamedSites.push_back({archivedSite, row.site, {}});
        }
        result.renamedSites[at->second].rows.push_back(row.number);
    }
    std::vector<VerifyCell> cells;
    bool placeOnly = true;
    for (std::size_t c = 0; c < fusion.cells.size(); ++c) {
        if (TrimBlanks(fusion.cells[c]) != TrimBlanks(row.record.cells[c])) {
            const int column = static_cast<int>(c + 1);
            cells.push_back({column, fusion.cells[c], row.record.cells[c]});
            placeOnly = placeOnly && IsPlaceColumn(column);
        }
    }
    if (cells.empty()) {
        ++result.matching;
        return;
    }
    std::vector<std::int64_t> downloads = DownloadsHolding(evidence, fusion);
    if (placeOnly) {
        result.moved.push_back({row.number, std::move(cells), std::move(downloads)});
        return;
    }
    for (VerifyCell& cell : cells) {
        result.changed.push_back({row.number, std::move(cell), downloads});
    }
}

// Of the downloads the report's header names, the one its rows show best
// (most of its fusions shown, then fewest not shown, then the newest), and
// its fusions that no row shows.
void FindMissing(const Evidence& evidence, const std::vector<std::int64_t>& candidates,
                 const std::vector<Outcome>& outcomes, VerifyResult& result) {
    std::unordered_set<std::string> shown;
    for (const Outcome& outcome : outcomes) {
        if (outcome.fusion != nullptr) {
            shown.insert(ShownText(*outcome.fusion));
        }
    }
    std::size_t bestShown = 0;
    std::size_t bestMissing = 0;
    for (const std::int64_t id : candidates) {
        const ParsedTable* parsed = evidence.Parsed(id);
        if (parsed == nullptr) {
            continue;
        }
        const auto count = static_cast<std::size_t>(
            std::count_if(parsed->fusions.begin(), parsed->fusions.end(),
                          [&](const FusionRecord& f) { return shown.contains(ShownText(f)); }));
        const std::size_t missing = parsed->fusions.size() - count;
        if (!result.reportDownload || count > bestShown ||
            (count == bestShown && missing <= bestMissing)) {
            result.reportDownload = id;
            bestShown = count;
            bestMissing = missing;
        }
    }
    const ParsedTable* parsed =
        result.reportDownload ? evidence.Parsed(*result.reportDownload) : nullptr;
    if (parsed == nullptr) {
        return;
    }
    for (std::size_t i = 0; i < parsed->fusions.size(); ++i) {
        if (!shown.contains(ShownText(parsed->fusions[i]))) {
            result.missing.push_back({static_cast<int>(i + 1), parsed->fusions[i]});
        }
    }
}

}  // namespace

VerifyResult VerifyReport(Archive& archive, const ReportToVerify& report) {
    std::vector<ReportRow> rows = ReportRows(report.grid);
    AskIndexForCells(archive, rows);
    Evidence evidence(archive);
    std::vector<ReportRow*> all;
    all.reserve(rows.size());
    for (ReportRow& row : rows) {
        all.push_back(&row);
    }
    // First the downloads that may hold the rows as they stand, then the
    // report's own download, then for the rows that match nothing and
    // resemble nothing yet the downloads that may hold a fusion they were
    // changed from.
    Gather(evidence, all, &ReportRow::sameRow, MatchesEvidence);
    const std::vector<std::int64_t> reportDownloads =
        ReportDownloads(archive, evidence, report, rows);
    std::vector<ReportRow*> open;
    for (ReportRow* row : all) {
        if (!MatchesEvidence(evidence, *row) && !HasNearEvidence(evidence, *row)) {
            open.push_back(row);
        }
    }
    if (!open.empty()) {
        AskIndexForPlaces(archive, open);
        Gather(evidence, open, &ReportRow::near, HasNearEvidence);
    }

    VerifyResult result;
    result.rows = rows.size();
    std::vector<Outcome> outcomes;
    outcomes.reserve(rows.size());
    std::map<std::pair<std::string, std::string>, std::size_t> renamed;
    std::unordered_map<std::string, std::size_t> shownBefore;
    for (const ReportRow& row : rows) {
        Outcome outcome{&row, nullptr};
        if (const Proof* match = Match(evidence, row)) {
            // A fusion shown more often than any download holds it: the
            // rows beyond are not in the archive.
            const std::size_t shown = ++shownBefore[row.site + '\n' + row.cells];
            if (shown > 1 && shown > MostCopies(evidence, row)) {
                result.unknown.push_back(row.number);
            } else {
                outcome.fusion = match->record;
                ++result.matching;
            }
        } else {
            outcome.fusion = Nearest(evidence, row);
            Group(evidence, outcome, result, renamed);
        }
        outcomes.push_back(outcome);
    }
    FindMissing(evidence, reportDownloads, outcomes, result);
    return result;
}

std::optional<ReportToVerify> ReadReportToVerify(const std::vector<std::string>& lines, bool html,
                                                 std::uint8_t interfaceLanguage) {
    ReportToVerify report;
    if (html) {
        reports::TagCursors cursors{};
        reports::HtmlImportResult imported =
            reports::ImportHtmlReport(lines, cursors, interfaceLanguage);
        if (!imported.IsReport) {
            return std::nullopt;
        }
        reports::LoadRowsIntoGrid(imported.Rows, report.grid);
        report.typeLine = std::move(imported.TypeLine);
        report.downloadTime = std::move(imported.DownloadTime);
        report.periodFrom = std::move(imported.PeriodFrom);
        report.periodTo = std::move(imported.PeriodTo);
        return report;
    }
    report.grid = GridFromTextReport(lines);
    // The header: the company line, then the type line, the download-time
    // line and the two period lines.
    static constexpr std::string_view kCompanyLabels[] = {"Firma:", "Company name:", "Compania:"};
    bool header = false;
    for (std::size_t i = 0; i < lines.size() && i < 8; ++i) {
        const bool company =
            std::any_of(std::begin(kCompanyLabels), std::end(kCompanyLabels),
                        [&](std::string_view label) { return lines[i].starts_with(label); });
        if (company && i + 4 < lines.size()) {
            report.typeLine = HeaderText(lines[i + 1]);
            report.downloadTime = HeaderText(lines[i + 2]);
            report.periodFrom = HeaderText(lines[i + 3]);
            report.periodTo = HeaderText(lines[i + 4]);
            header = true;
            break;
        }
    }
    // Neither the header nor one fusion row: no text report at all (an
    // empty file, a letter, a binary file), which must not be said to
    // match the archive.
    bool rows = false;
    for (int col = 0; col < records::kColumnCount && !rows; ++col) {
        rows = !report.grid.Cell(col, 1).empty();
    }
    if (!header && !rows) {
        return std::nullopt;
    }
    return report;
}

records::GridData GridFromTextReport(const std::vector<std::string>& lines) {
    static constexpr std::string_view kSiteLabels[] = {
        "Numer budowy:", "Construction site ID:", "Cislo stavby:", "Numarul constructiei:"};
    records::GridData grid;
    std::string site;
    bool inHeaderBox = false;
    int row = 1;
    for (std::string line : lines) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
            line.pop_back();
        }
        if (line.size() >= 80 && line.find_first_not_of('_') == std::string::npos) {
            inHeaderBox = true;
            continue;
        }
        if (line.size() >= 80 && line.find_first_not_of('-') == std::string::npos) {
            inHeaderBox = false;
            continue;
        }
        bool heading = false;
        for (const std::string_view label : kSiteLabels) {
            if (line.starts_with(label)) {
                site = line.substr(label.size());
                heading = true;
                break;
            }
        }
        if (heading || inHeaderBox || line.size() < 2 || line.front() != '|' ||
            line.back() != '|' || std::count(line.begin(), line.end(), '|') != 17) {
            continue;
        }
        grid.SetRowCount(row + 1);
        grid.SetCell(0, row, site);
        std::size_t start = 1;
        for (int col = 1; col < records::kColumnCount; ++col) {
            const std::size_t bar = line.find('|', start);
            grid.SetCell(col, row, std::string(TrimBlanks(line.substr(start, bar - start))));
            start = bar + 1;
        }
        ++row;
    }
    return grid;
}

}  // namespace tav::archive
