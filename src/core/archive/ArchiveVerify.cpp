// verify: the rows of a report compared with the evidence, the fusions
// re-parsed from the stored bytes of downloads whose chain checks out. The
// fusion index only names the downloads worth re-parsing; what it says of a
// fusion is never taken as what the welder sent.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "core/archive/ArchiveLogic.h"

namespace tav::archive {
namespace {

void AddField(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

// The 16 cells without their outer blanks, joined so that two texts are
// equal exactly when the cells are.
std::string CellsText(const std::array<std::string, records::kDataColumnCount>& cells) {
    std::string joined;
    for (const std::string& cell : cells) {
        AddField(joined, TrimBlanks(cell));
    }
    return joined;
}

std::string PlaceText(const FusionPlace& place) {
    std::string joined;
    AddField(joined, place.dateIso);
    AddField(joined, place.time);
    AddField(joined, place.number);
    return joined;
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

// One fusion of the evidence: a record re-parsed from a download's bytes.
struct Proof {
    const FusionRecord* record;
    std::int64_t download;
};

// The downloads re-parsed so far, and their fusions by cells and by place.
class Evidence {
  public:
    explicit Evidence(Archive& archive) : archive_(archive), vouch_(archive) {}

    // Re-parses download `id`, once: its fusions become evidence when it is
    // a table download whose chain links it to its PC's head, whose bytes
    // give its bytes hash, and whose bytes and facts give its content hash.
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
        auto parsed = std::make_unique<ParsedTable>(ParseTableBytes(entry->facts.bytes));
        if (ContentSha256(entry->facts, bytesSha, parsed->fusions) != link->contentSha256) {
            return;
        }
        for (const FusionRecord& fusion : parsed->fusions) {
            byCells_.emplace(CellsText(fusion.cells), Proof{&fusion, id});
            byPlace_.emplace(PlaceText(PlaceOf(fusion.cells)), Proof{&fusion, id});
        }
        loaded_.emplace(id, std::move(parsed));
    }

    bool Tried(std::int64_t id) const { return tried_.contains(id); }

    using Range = std::pair<std::unordered_multimap<std::string, Proof>::const_iterator,
                            std::unordered_multimap<std::string, Proof>::const_iterator>;
    // The fusions of the evidence with these cells (CellsText), at this
    // place (PlaceText).
    Range WithCells(const std::string& cells) const { return byCells_.equal_range(cells); }
    Range At(const std::string& place) const { return byPlace_.equal_range(place); }

  private:
    Archive& archive_;
    ChainVouch vouch_;
    std::set<std::int64_t> tried_;
    std::map<std::int64_t, std::unique_ptr<ParsedTable>> loaded_;
    std::unordered_multimap<std::string, Proof> byCells_;
    std::unordered_multimap<std::string, Proof> byPlace_;
};

// ------------------------------------------------------------------ the report's rows

// One row of the report's table, as a fusion record, with what the fusion
// index says of it.
struct ReportRow {
    int number = 0;  // the row of the table, from 1
    FusionRecord record;
    std::string cells;  // CellsText
    std::string site;   // without outer blanks
    FusionPlace place;
    std::string placeText;
    bool matches = false;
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

bool MatchesEvidence(const Evidence& evidence, const ReportRow& row) {
    const auto [first, last] = evidence.WithCells(row.cells);
    return std::any_of(first, last, [&](const auto& e) {
        return TrimBlanks(e.second.record->siteId) == row.site;
    });
}

bool HasNearEvidence(const Evidence& evidence, const ReportRow& row) {
    const auto cells = evidence.WithCells(row.cells);
    const auto place = evidence.At(row.placeText);
    return cells.first != cells.second || place.first != place.second;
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

// How many of the 17 cells (the site ID and the 16 columns) differ, outer
// blanks ignored.
std::size_t ChangedCellCount(const FusionRecord& archived, const FusionRecord& report) {
    std::size_t changed = TrimBlanks(archived.siteId) == TrimBlanks(report.siteId) ? 0 : 1;
    for (std::size_t c = 0; c < archived.cells.size(); ++c) {
        changed += TrimBlanks(archived.cells[c]) != TrimBlanks(report.cells[c]) ? 1 : 0;
    }
    return changed;
}

// The evidence's fusion nearest to a row that does not match: one with its
// 16 cells under another site ID; else of those with its date, time and
// fusion number the one with the fewest changed cells; else none.
const FusionRecord* Nearest(const Evidence& evidence, const ReportRow& row) {
    const auto [first, last] = evidence.WithCells(row.cells);
    if (first != last) {
        return first->second.record;
    }
    const FusionRecord* nearest = nullptr;
    std::size_t best = records::kColumnCount + 1;
    const auto [from, to] = evidence.At(row.placeText);
    for (auto it = from; it != to; ++it) {
        const std::size_t changed = ChangedCellCount(*it->second.record, row.record);
        if (changed < best) {
            best = changed;
            nearest = it->second.record;
        }
    }
    return nearest;
}

// The downloads of the evidence that hold `fusion`, oldest first.
std::vector<std::int64_t> DownloadsHolding(const Evidence& evidence, const FusionRecord& fusion) {
    std::set<std::int64_t> ids;
    const auto [first, last] = evidence.WithCells(CellsText(fusion.cells));
    for (auto it = first; it != last; ++it) {
        const FusionRecord& other = *it->second.record;
        if (other.siteId == fusion.siteId && other.line == fusion.line) {
            ids.insert(it->second.download);
        }
    }
    return {ids.begin(), ids.end()};
}

// A row that does not match: unknown without a nearest fusion, else every
// cell in which it differs from that fusion.
VerifyRow DifferingRow(const Evidence& evidence, const ReportRow& row) {
    VerifyRow differing;
    differing.row = row.number;
    const FusionRecord* nearest = Nearest(evidence, row);
    if (nearest == nullptr) {
        differing.unknown = true;
        return differing;
    }
    if (TrimBlanks(nearest->siteId) != row.site) {
        differing.changed.push_back({0, nearest->siteId, row.record.siteId});
    }
    for (std::size_t c = 0; c < row.record.cells.size(); ++c) {
        if (TrimBlanks(nearest->cells[c]) != TrimBlanks(row.record.cells[c])) {
            differing.changed.push_back(
                {static_cast<int>(c + 1), nearest->cells[c], row.record.cells[c]});
        }
    }
    differing.downloads = DownloadsHolding(evidence, *nearest);
    return differing;
}

}  // namespace

VerifyResult VerifyGrid(Archive& archive, const records::GridData& grid) {
    std::vector<ReportRow> rows = ReportRows(grid);
    AskIndexForCells(archive, rows);
    Evidence evidence(archive);
    std::vector<ReportRow*> all;
    all.reserve(rows.size());
    for (ReportRow& row : rows) {
        all.push_back(&row);
    }
    // First the downloads that may hold the rows as they stand.
    Gather(evidence, all, &ReportRow::sameRow, MatchesEvidence);
    std::vector<ReportRow*> open;
    for (ReportRow* row : all) {
        row->matches = MatchesEvidence(evidence, *row);
        if (!row->matches && !HasNearEvidence(evidence, *row)) {
            open.push_back(row);
        }
    }
    // Then, for the rows that match nothing and resemble nothing yet, the
    // downloads that may hold a fusion they were changed from.
    if (!open.empty()) {
        AskIndexForPlaces(archive, open);
        Gather(evidence, open, &ReportRow::near, HasNearEvidence);
    }

    VerifyResult result;
    result.rows = rows.size();
    for (const ReportRow& row : rows) {
        if (row.matches) {
            ++result.matching;
        } else {
            result.differing.push_back(DifferingRow(evidence, row));
        }
    }
    return result;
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
