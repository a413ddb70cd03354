// What the portal reads from the archive: the downloads and fusions as
// pages with filters, what the statistics are computed from, each PC's
// chain state, and the archive as an archive::Archive for the program's
// own verify and check. Read-only; every value is a parameter.
//
// Welder text (site IDs, type lines, cells) stays Windows-1250 bytes here;
// the pages convert it to UTF-8 when they show it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/Archive.h"
#include "core/records/GridData.h"
#include "portal/PortalDb.h"

namespace tav::portal {

// The sites a user may see: all, or the listed site IDs (Windows-1250).
struct Scope {
    bool allSites = true;
    std::vector<std::string> sites;
    bool Allows(const std::string& site) const;
};

struct FusionQuery {
    std::optional<std::string> site;  // Windows-1250, exact
    std::optional<std::string> from;  // YYYY-MM-DD
    std::optional<std::string> to;
    std::optional<std::string> operatorNr;  // blanks removed
    // "" all, "ok" accepted only, "failed" every other, or one code.
    std::string evaluation;
    std::optional<std::string> pc;      // PC id
    std::optional<std::string> welder;  // type line, Windows-1250
    // A filter value that can match nothing (a welder that is no hex).
    bool none = false;
    std::int64_t offset = 0;
    std::int64_t limit = 100;
};

struct FusionRow {
    std::int64_t id = 0;
    std::string siteId;
    std::array<std::string, records::kDataColumnCount> cells;
    std::string typeLine;
    std::string pcId;
    std::string pcName;
    std::string dateIso;
    std::string evaluation;  // without blanks
    std::int64_t firstDownload = 0;
    bool Failed() const { return evaluation != "+"; }
};

struct FusionPage {
    std::vector<FusionRow> rows;
    std::int64_t total = 0;
};

struct DownloadQuery {
    std::optional<std::string> pc;
    std::optional<std::string> welder;
    std::optional<std::string> kind;  // "table", "period", "text", "memory"
    std::optional<std::string> from;  // YYYY-MM-DD on the start time
    std::optional<std::string> to;
    bool none = false;
    std::int64_t offset = 0;
    std::int64_t limit = 50;
};

struct DownloadRow {
    std::int64_t id = 0;
    std::string pcId;
    std::string pcName;
    std::string kind;
    std::string end;
    std::string startedAt;
    std::string typeLine;
    std::int64_t announced = -1;
    std::int64_t received = 0;
};

struct DownloadPage {
    std::vector<DownloadRow> rows;
    std::int64_t total = 0;
};

// A PC's chain as the start page shows it: walked link by link (sequence,
// previous hash, chain hash from the content hash, the recorded head); the
// full check recomputing every entry from its bytes is the chain check page.
struct PcState {
    std::string pcId;
    std::string name;
    std::int64_t entries = 0;
    bool intact = true;
    std::string problem;  // English, when not intact
    std::string lastSent;
};

// One fusion as the statistics need it.
struct StatsFusion {
    std::string dateIso;
    std::string site;
    std::string welder;  // the type line
    std::string operatorNr;
    std::string evaluation;
    std::string fusionTimeSet;
    std::string fusionTimeAchieved;
    std::string ambient;
};

class PortalQueries {
  public:
    explicit PortalQueries(Db& db) : db_(db) {}

    FusionPage Fusions(const FusionQuery& query, const Scope& scope);
    DownloadPage Downloads(const DownloadQuery& query, const Scope& scope);
    std::vector<StatsFusion> StatsRows(const FusionQuery& query, const Scope& scope);
    // The newest fusion date in scope ("" when none).
    std::string NewestDate(const Scope& scope);
    std::vector<PcState> PcStates();
    // The PCs (id, name) and welder type lines in the archive, for filters.
    std::vector<std::pair<std::string, std::string>> Pcs();
    std::vector<std::string> Welders();

  private:
    Db& db_;
};

// The archive for the program's own verify and check, read-only: every
// method that would write throws archive::ArchiveError.
class ArchiveReader final : public archive::Archive {
  public:
    explicit ArchiveReader(Db& db) : db_(db) {}
    std::string EngineName() const override;
    std::string Location() const override { return {}; }
    std::string PcId() override { return {}; }
    std::int64_t Store(const archive::PreparedDownload& download) override;
    bool Put(const archive::StoredDownload& entry) override;
    std::vector<archive::DownloadSummary> ListDownloads() override;
    std::optional<archive::StoredDownload> ShowDownload(std::int64_t id) override;
    std::optional<archive::StoredDownload> ShowDownloadByUid(std::string_view uid) override;
    std::vector<archive::FusionHit> SearchFusions(const archive::FusionFilter& filter) override;
    std::optional<archive::StoredDownload> ReadEntry(std::int64_t id) override;
    std::vector<archive::IndexedDownload> DownloadsWithCells(
        const std::vector<std::string>& cellsKeys) override;
    std::vector<std::pair<std::size_t, std::int64_t>> DownloadsAt(
        const std::vector<archive::FusionPlace>& places) override;
    std::vector<std::int64_t> DownloadsContaining(std::string_view text,
                                                  const std::vector<std::int64_t>& among) override;
    std::vector<archive::DerivedLink> LinksOf(std::int64_t download) override;
    std::vector<archive::DerivedFusion> UnlinkedFusions() override;
    std::vector<archive::DerivedLink> StrayLinks() override;
    std::vector<std::string> ChainPcIds() override;
    std::vector<archive::ChainEntry> ChainEntries(std::string_view pcId) override;
    std::optional<archive::ChainHead> ChainHeadOf(std::string_view pcId) override;
    bool SetNote(std::int64_t id, std::string_view note) override;
    std::string StateValue(std::string_view name) override;
    void SetStateValue(std::string_view name, std::string_view value) override;

  private:
    std::vector<archive::FusionHit> Hits(const std::string& where,
                                         const std::vector<DbParam>& params);
    Db& db_;
};

}  // namespace tav::portal
