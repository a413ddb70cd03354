// The check of an archive: every entry's hashes recomputed from its stored
// bytes, each PC's chain walked up to its recorded head, and every derived
// row (the fusion rows and their links to downloads) recomputed from the
// bytes of the download it belongs to. A derived row that no download's
// bytes give is named: a fusion row whose key, cells or index differ from
// what the bytes give, a link to the wrong fusion, a fusion row linked to no
// download, a link of a download the archive does not hold.
#include <algorithm>
#include <functional>
#include <tuple>

#include "core/archive/ArchiveLogic.h"

namespace tav::archive {
namespace {

// Detailed findings about one download's derived rows beyond this many are
// counted in one line, so a wholly rewritten table does not flood the output.
constexpr std::size_t kDerivedFindingsPerEntry = 20;

// The columns of a fusion row that differ from what the bytes give, by the
// names the tables use.
std::string DifferingColumns(const DerivedFusion& stored, const FusionIndex& index,
                             const std::string& typeLine, const FusionRecord& record) {
    std::string names;
    const auto add = [&names](bool differs, const std::string& name) {
        if (differs) {
            names += (names.empty() ? "" : ", ") + name;
        }
    };
    add(stored.typeLine != typeLine, "type_line");
    add(stored.record.siteId != record.siteId, "site_id");
    for (std::size_t c = 0; c < record.cells.size(); ++c) {
        add(stored.record.cells[c] != record.cells[c], "c" + std::to_string(c + 1));
    }
    add(stored.record.line != record.line, "line");
    add(stored.index.cellsKey != index.cellsKey, "cells_key");
    add(stored.index.dateIso != index.dateIso, "date_iso");
    add(stored.index.time != index.time, "time_key");
    add(stored.index.number != index.number, "number_key");
    add(stored.index.operatorNr != index.operatorNr, "operator_key");
    add(stored.index.evaluation != index.evaluation, "evaluation_key");
    return names;
}

// Every link seen, and every fusion row's claim of where it came first, to
// be matched once all downloads are read.
struct LinkLedger {
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>
        links;  // download, place, row
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>
        claims;  // row, download, place
};

// Compares the derived rows of one download with the records its bytes give.
void CheckDerivedRows(Archive& archive, const StoredDownload& stored,
                      const std::vector<FusionRecord>& records, LinkLedger& ledger,
                      const std::function<void(std::string)>& problem) {
    const std::vector<DerivedLink> links = archive.LinksOf(stored.id);
    std::size_t findings = 0;
    const auto finding = [&](std::string what) {
        if (++findings <= kDerivedFindingsPerEntry) {
            problem(std::move(what));
        }
    };
    std::size_t next = 0;  // the next place of `records` not yet linked
    for (const DerivedLink& link : links) {
        ledger.links.emplace_back(link.download, link.position, link.fusionRow);
        if (link.fusion) {
            ledger.claims.emplace_back(link.fusionRow, link.fusion->firstDownload,
                                       link.fusion->firstPosition);
        }
        const std::string place = "place " + std::to_string(link.position);
        const std::string row = "fusion row " + std::to_string(link.fusionRow);
        if (link.position < 0 || static_cast<std::size_t>(link.position) >= records.size()) {
            finding(place + " is linked to " + row + ", but the bytes give no record there");
            continue;
        }
        const auto position = static_cast<std::size_t>(link.position);
        for (; next < position; ++next) {
            finding("place " + std::to_string(next) + " of the bytes has no fusion row");
        }
        next = position + 1;
        if (!link.fusion) {
            finding(place + " is linked to " + row + ", which does not exist");
            continue;
        }
        const FusionRecord& record = records[position];
        const FusionIndex index = FusionIndexOf(stored.facts.typeLine, record);
        if (link.fusion->index.key != index.key) {
            finding(place + " is linked to " + row + ", which the bytes do not give");
            continue;
        }
        const std::string columns =
            DifferingColumns(*link.fusion, index, stored.facts.typeLine, record);
        if (!columns.empty()) {
            finding(row + " (" + place + ") differs from the bytes in " + columns);
        }
    }
    for (; next < records.size(); ++next) {
        finding("place " + std::to_string(next) + " of the bytes has no fusion row");
    }
    if (findings > kDerivedFindingsPerEntry) {
        problem(std::to_string(findings - kDerivedFindingsPerEntry) +
                " more derived rows that the bytes do not give");
    }
}

// Every fusion row must be linked at the place it names as where it came
// first.
void CheckFirstPlaces(LinkLedger& ledger, const std::function<void(std::string)>& problem) {
    std::sort(ledger.links.begin(), ledger.links.end());
    std::sort(ledger.claims.begin(), ledger.claims.end());
    ledger.claims.erase(std::unique(ledger.claims.begin(), ledger.claims.end()),
                        ledger.claims.end());
    for (const auto& [row, download, place] : ledger.claims) {
        const auto at = std::lower_bound(ledger.links.begin(), ledger.links.end(),
                                         std::make_tuple(download, place, std::int64_t{0}));
        const bool linked = at != ledger.links.end() && std::get<0>(*at) == download &&
                            std::get<1>(*at) == place && std::get<2>(*at) == row;
        if (!linked) {
            problem("fusion row " + std::to_string(row) + " names place " + std::to_string(place) +
                    " of download " + std::to_string(download) +
                    " as where it came first, which does not link it");
        }
    }
}

// One entry: its bytes, its content and its place in the chain after `prev`,
// and its derived rows.
void CheckEntry(Archive& archive, const ChainEntry& e, const std::string& prev, LinkLedger& ledger,
                const std::function<void(std::string)>& problem) {
    const std::optional<StoredDownload> stored = archive.ReadEntry(e.id);
    if (!stored) {
        problem("entry unreadable");
        return;
    }
    const std::string bytesSha = Sha256Hex(stored->facts.bytes);
    if (bytesSha != stored->bytesSha256) {
        problem("bytes changed");
    }
    std::vector<FusionRecord> reparsed;
    if (IsTableKind(stored->facts.kind)) {
        reparsed = ParseTableBytes(stored->facts.bytes).fusions;
    }
    if (ContentSha256(stored->facts, bytesSha, reparsed) != e.contentSha256) {
        problem("content changed");
    }
    CheckDerivedRows(archive, *stored, reparsed, ledger, problem);
    if (e.prevChainSha256 != prev) {
        problem("chain broken before this entry");
    }
    if (ChainSha256(e.prevChainSha256, e.contentSha256) != e.chainSha256) {
        problem("chain hash changed");
    }
    if (e.uid != e.pcId + ":" + e.chainSha256) {
        problem("id changed");
    }
}

}  // namespace

CheckReport CheckArchive(Archive& archive) {
    CheckReport report;
    LinkLedger ledger;
    const std::vector<std::string> pcs = archive.ChainPcIds();
    report.pcs = pcs.size();
    for (const std::string& pc : pcs) {
        const std::vector<ChainEntry> entries = archive.ChainEntries(pc);
        std::string prev = kChainStart;
        std::int64_t expectedSeq = 1;
        const auto problem = [&](std::int64_t seq, std::int64_t id, std::string what) {
            report.problems.push_back({pc, seq, id, std::move(what)});
        };
        for (const ChainEntry& e : entries) {
            ++report.entries;
            while (expectedSeq < e.seq) {
                problem(expectedSeq, 0, "entry missing");
                ++expectedSeq;
            }
            expectedSeq = e.seq + 1;
            CheckEntry(archive, e, prev, ledger,
                       [&](std::string what) { problem(e.seq, e.id, std::move(what)); });
            prev = e.chainSha256;
        }
        const std::optional<ChainHead> head = archive.ChainHeadOf(pc);
        const std::int64_t lastSeq = entries.empty() ? 0 : entries.back().seq;
        if (!head) {
            if (!entries.empty()) {
                problem(0, 0, "chain head missing");
            }
        } else if (head->seq > lastSeq) {
            for (std::int64_t s = lastSeq + 1; s <= head->seq; ++s) {
                problem(s, 0, "entry missing");
            }
        } else if (head->seq < lastSeq || head->chainSha256 != prev) {
            problem(head->seq, 0, "chain head does not match the last entry");
        }
    }

    // The derived rows that belong to no entry.
    const auto loose = [&](std::string what) {
        report.problems.push_back({std::string(), 0, 0, std::move(what)});
    };
    CheckFirstPlaces(ledger, loose);
    for (const DerivedFusion& row : archive.UnlinkedFusions()) {
        loose("fusion row " + std::to_string(row.row) + " is linked to no download");
    }
    for (const DerivedLink& link : archive.StrayLinks()) {
        loose("download " + std::to_string(link.download) +
              ", which the archive does not hold, links fusion row " +
              std::to_string(link.fusionRow) + " at place " + std::to_string(link.position));
    }
    return report;
}

}  // namespace tav::archive
