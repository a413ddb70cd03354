/*
 * Answers the portal's read queries (fusion and download pages, statistics rows, PC lists and
 * chain states) and gives ArchiveReader, an archive interface that only reads, over one Db
 * connection that is either the per-PC SQLite file or the PostgreSQL server. Every query branches
 * on db.Kind(). On the server each download keeps its own fusion rows under (download_id,
 * position), so repeats of the same fusion are filtered out in SQL. Locally each fusion is stored
 * once and download_fusions links downloads to it. Filters are gathered in a Where, whose
 * parameter numbering must stay in step with the params it collects.
 */
#include "portal/PortalQueries.h"

#include <algorithm>
#include <map>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/postgres/PgConnection.h"
#include "core/archive/postgres/PgSchema.h"

namespace tav::portal {

// A scope with allSites set allows every site, whatever its list holds; otherwise the site must
// appear exactly in the list.
bool Scope::Allows(const std::string& site) const {
    return allSites || std::find(sites.begin(), sites.end(), site) != sites.end();
}

namespace {

// A WHERE clause built with numbered parameters: each "?" in a condition
// becomes the next "$n".
struct Where {
    // Empty until the first Add, then " WHERE ..." followed by conditions joined by " AND ", each
    // added in turn.
    std::string sql;
    // The values of all conditions, in the order of their $n numbers: params[k] is bound to
    // $(k+1).
    std::vector<DbParam> params;
    // Each "?" takes the next value from values, in order. values.at throws std::out_of_range if
    // there are fewer values than marks, and values left over are dropped. For example,
    // Add("f.site_id = ?", {a}) on an empty Where gives " WHERE f.site_id = $1", and a later
    // Add("f.date_iso >= ? AND f.date_iso <> ''", {b}) appends " AND f.date_iso >= $2 AND
    // f.date_iso <> ''".
    void Add(const std::string& condition, std::vector<DbParam> values = {}) {
        std::string numbered;
        std::size_t next = 0;
        for (const char c : condition) {
            if (c == '?') {
                numbered += "$" + std::to_string(params.size() + 1);
                // The number is taken before the push, so the first value becomes $1 and later
                // ones continue from what earlier Adds left.
                params.push_back(std::move(values.at(next++)));
            } else {
                numbered += c;
            }
        }
        // The condition goes in as written, without parentheses around it.
        sql += sql.empty() ? " WHERE " + numbered : " AND " + numbered;
    }
    // Returns the marker the next pushed value will get. The caller must push that value right
    // after, as Fusions and Downloads do for LIMIT and OFFSET, or the numbers and the values drift
    // apart.
    std::string Next() { return "$" + std::to_string(params.size() + 1); }
};

// Restricts column to the scope's sites. With allSites it adds nothing. With three sites it adds
// "column IN ($k,$k+1,$k+2)", each site sent as bytes.
void AddScope(Where& where, const Scope& scope, const std::string& column) {
    if (scope.allSites) {
        return;
    }
    // A scope that names no sites and is not allSites must match nothing, so the always-false
    // condition stands in for an IN list that would be empty.
    if (scope.sites.empty()) {
        where.Add("1 = 0");
        return;
    }
    // The IN list is written with "?" marks so that Add numbers them after any values already in
    // the Where.
    std::string in = column + " IN (";
    std::vector<DbParam> values;
    for (std::size_t i = 0; i < scope.sites.size(); ++i) {
        in += i == 0 ? "?" : ",?";
        values.push_back(DbParam::Bytes(scope.sites[i]));
    }
    where.Add(in + ")", std::move(values));
}

// A PC's name on the server: the PC role its chain belongs to, else the
// name the PC gave itself before chains had roles.
std::string PcNameColumn(const Db& db, const std::string& pcColumn) {
    // The subquery yields NULL when the PC has no chain_heads row, and the outer coalesce turns
    // that into ''. The local file has no names, so every row gets ''.
    return db.Kind() == Engine::Postgres
               ? "coalesce((SELECT coalesce(h.pc_name, h.self_name) FROM tavelin.chain_heads h "
                 "WHERE h.pc_id = " +
                     pcColumn + "), '')"
               : std::string("''");
}

// The sixteen cell columns of a fusion. Readers index them as result columns first+0 to first+15,
// so the columns after them start sixteen further on.
constexpr const char* kCells =
    "f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, "
    "f.c15, f.c16";

// The server keeps each download's fusions as rows of their own (download,
// place): the same fusion brought by several downloads (every value the
// same; never the keys alone, which a PC sends) is shown once, as its first
// download brought it. The local archive keeps each fusion once already.
constexpr const char* kFirstOfSame =
    "NOT EXISTS (SELECT 1 FROM tavelin.fusions o WHERE o.cells_key = f.cells_key AND "
    "o.fusion_key = f.fusion_key AND o.site_id = f.site_id AND o.line = f.line AND "
    "o.type_line = f.type_line AND o.c1 = f.c1 AND o.c2 = f.c2 AND o.c3 = f.c3 AND o.c4 = f.c4 "
    "AND o.c5 = f.c5 AND o.c6 = f.c6 AND o.c7 = f.c7 AND o.c8 = f.c8 AND o.c9 = f.c9 AND "
    "o.c10 = f.c10 AND o.c11 = f.c11 AND o.c12 = f.c12 AND o.c13 = f.c13 AND o.c14 = f.c14 AND "
    "o.c15 = f.c15 AND o.c16 = f.c16 AND (o.download_id, o.position) < (f.download_id, "
    "f.position))";

// The fusions with the download that brought each first.
std::string FusionsFrom(const Db& db) {
    // On the server the join uses the row's own download, and kFirstOfSame keeps that to the first
    // one. Locally the fusion row names its first download directly.
    return db.Kind() == Engine::Postgres
               ? " FROM tavelin.fusions f JOIN tavelin.downloads d ON d.id = f.download_id"
               : " FROM fusions f JOIN downloads d ON d.id = f.first_download";
}

// A fusion's number in the portal (the server's row is named by its
// download and place, as check names it) and its first download.
std::string FusionIdColumns(const Db& db) {
    // On the server the portal id packs download and position: download 12 at position 34 becomes
    // 12000034. Two rows get distinct ids only while position stays below 1000000.
    return db.Kind() == Engine::Postgres ? "f.download_id * 1000000 + f.position, f.download_id"
                                         : "f.id, f.first_download";
}

// Builds the filter shared by Fusions and StatsRows. Only the pc condition refers to d, so a query
// without q.pc can skip the downloads join. Scope comes first, so the site values take $1 onward.
Where FusionWhere(Db& db, const FusionQuery& q, const Scope& scope) {
    Where w;
    AddScope(w, scope, "f.site_id");
    // q.none makes the page empty but still valid, and its count is zero.
    if (q.none) {
        w.Add("1 = 0");
    }
    if (q.site) {
        w.Add("f.site_id = ?", {DbParam::Bytes(*q.site)});
    }
    if (q.from) {
        // A fusion with no date never matches a date bound, in either direction.
        w.Add("f.date_iso >= ? AND f.date_iso <> ''", {DbParam::Text(*q.from)});
    }
    if (q.to) {
        w.Add("f.date_iso <= ? AND f.date_iso <> ''", {DbParam::Text(*q.to)});
    }
    if (q.operatorNr) {
        w.Add("f.operator_key = ?", {db.Key(*q.operatorNr)});
    }
    // "ok" means the evaluation key of "+", "failed" means any other key, and any other non-empty
    // text is matched as a key of its own. An empty evaluation applies no filter.
    if (q.evaluation == "ok") {
        w.Add("f.evaluation_key = ?", {db.Key("+")});
    } else if (q.evaluation == "failed") {
        w.Add("f.evaluation_key <> ?", {db.Key("+")});
    } else if (!q.evaluation.empty()) {
        w.Add("f.evaluation_key = ?", {db.Key(q.evaluation)});
    }
    if (q.pc) {
        // This condition refers to d, which is why callers add the downloads join when q.pc is
        // set.
        w.Add("d.pc_id = ?", {DbParam::Text(*q.pc)});
    }
    if (q.welder) {
        w.Add("f.type_line = ?", {DbParam::Bytes(*q.welder)});
    }
    // A row is dropped when another row with the same keys, site, line, type line and all sixteen
    // cells has a smaller (download_id, position), compared as a pair. For rows at (3,5) and (7,2)
    // of the same fusion, (3,5) < (7,2), so only the (3,5) row is kept. Locally each fusion
    // already occurs once.
    if (db.Kind() == Engine::Postgres) {
        w.Add(kFirstOfSame);
    }
    return w;
}

}  // namespace

// Returns one page of matching fusions, newest first, with the total number of matches for paging.
// The count runs before LIMIT and OFFSET are appended, so both queries share the same filter
// numbering.
FusionPage PortalQueries::Fusions(const FusionQuery& q, const Scope& scope) {
    Where w = FusionWhere(db_, q, scope);
    const std::string from = FusionsFrom(db_);
    FusionPage page;
    // Counted without the downloads unless a PC is asked for.
    page.total =
        db_.Query("SELECT count(*)" + (q.pc ? from : std::string(" FROM {t}fusions f")) + w.sql,
                  w.params)
            .at(0)
            .Int(0);
    const bool pg = db_.Kind() == Engine::Postgres;
    // LIMIT and OFFSET take the next two numbers after the filter's values, for example $4 and $5
    // when the filter used three.
    const std::string limit = w.Next();
    // The limit is kept within 1 to 1000 and a negative offset becomes 0. A limit of 0 gives 1
    // row, 5000 gives 1000 rows, and an offset of -3 starts at the first row.
    w.params.push_back(DbParam::Int(std::clamp<std::int64_t>(q.limit, 1, 1000)));
    const std::string offset = w.Next();
    w.params.push_back(DbParam::Int(std::max<std::int64_t>(q.offset, 0)));
    // The last sort key (download and position, or id) breaks ties between fusions of equal date
    // and time, so pages don't overlap or skip rows between requests.
    const DbRows rows = db_.Query(
        std::string("SELECT f.site_id, ") + kCells + ", f.type_line, d.pc_id, " +
            PcNameColumn(db_, "d.pc_id") + ", f.date_iso, f.evaluation_key, " +
            FusionIdColumns(db_) + from + w.sql + " ORDER BY f.date_iso DESC, f.time_key DESC, " +
            (pg ? "f.download_id DESC, f.position DESC" : "f.id DESC") + " LIMIT " + limit +
            " OFFSET " + offset,
        w.params);
    // Result columns: 0 site, 1-16 cells, 17 type line, 18 pc, 19 pc name, 20 date, 21 evaluation,
    // 22 portal id, 23 first download.
    for (const DbRow& r : rows) {
        FusionRow f;
        f.siteId = r[0];
        for (std::size_t c = 0; c < f.cells.size(); ++c) {
            f.cells[c] = r[1 + c];
        }
        f.typeLine = r[17];
        f.pcId = r[18];
        f.pcName = r[19];
        f.dateIso = r[20];
        f.evaluation = r[21];
        f.id = r.Int(22);
        f.firstDownload = r.Int(23);
        page.rows.push_back(std::move(f));
    }
    return page;
}

// Returns one page of downloads, newest id first, with their total count. Its filters refer to d
// directly, and site scope applies through the download's fusions.
DownloadPage PortalQueries::Downloads(const DownloadQuery& q, const Scope& scope) {
    Where w;
    // The site column sits inside a subquery over fusions, so AddScope can't be used. With a
    // limited scope, a download that brought no fusions never shows.
    if (!scope.allSites) {
        std::string condition =
            db_.Kind() == Engine::Postgres
                ? "EXISTS (SELECT 1 FROM tavelin.fusions f WHERE f.download_id = d.id AND "
                : "EXISTS (SELECT 1 FROM download_fusions df JOIN fusions f ON f.id = "
                  "df.fusion_id WHERE df.download_id = d.id AND ";
        std::vector<DbParam> values;
        // An empty site list makes the EXISTS false, so a limited scope without sites shows no
        // download.
        if (scope.sites.empty()) {
            condition += "1 = 0";
        } else {
            condition += "f.site_id IN (";
            for (std::size_t i = 0; i < scope.sites.size(); ++i) {
                condition += i == 0 ? "?" : ",?";
                values.push_back(DbParam::Bytes(scope.sites[i]));
            }
            condition += ")";
        }
        // The closing parenthesis ends the EXISTS. The "?" marks in the IN list are numbered from
        // $1 because this is the first condition.
        w.Add(condition + ")", std::move(values));
    }
    if (q.none) {
        w.Add("1 = 0");
    }
    if (q.pc) {
        w.Add("d.pc_id = ?", {DbParam::Text(*q.pc)});
    }
    if (q.welder) {
        w.Add("d.type_line = ?", {DbParam::Bytes(*q.welder)});
    }
    if (q.kind) {
        w.Add("d.kind = ?", {DbParam::Text(*q.kind)});
    }
    if (q.from) {
        // Only the first ten characters of started_at are compared with the bound, so any time of
        // day on the bound's day still counts.
        w.Add("substr(d.started_at, 1, 10) >= ?", {DbParam::Text(*q.from)});
    }
    if (q.to) {
        w.Add("substr(d.started_at, 1, 10) <= ?", {DbParam::Text(*q.to)});
    }
    DownloadPage page;
    // Counted on the same filter before LIMIT and OFFSET take their numbers.
    page.total = db_.Query("SELECT count(*) FROM {t}downloads d" + w.sql, w.params).at(0).Int(0);
    const std::string limit = w.Next();
    // The same clamping as in Fusions: 1 to 1000 rows, no negative offset.
    w.params.push_back(DbParam::Int(std::clamp<std::int64_t>(q.limit, 1, 1000)));
    const std::string offset = w.Next();
    w.params.push_back(DbParam::Int(std::max<std::int64_t>(q.offset, 0)));
    const DbRows rows =
        db_.Query("SELECT d.id, d.pc_id, " + PcNameColumn(db_, "d.pc_id") +
                      ", d.kind, d.ended, d.started_at, d.type_line, d.announced, d.received "
                      "FROM {t}downloads d" +
                      w.sql + " ORDER BY d.id DESC LIMIT " + limit + " OFFSET " + offset,
                  w.params);
    for (const DbRow& r : rows) {
        // Values are passed in the order of the SELECT list, which has to match the member order
        // of the download row type.
        page.rows.push_back({r.Int(0), r[1], r[2], r[3], r[4], r[5], r[6], r.Int(7), r.Int(8)});
    }
    return page;
}

// Returns every matching dated fusion without paging, with only the columns the statistics read.
// It uses the same filter as Fusions, so both count the same fusions.
std::vector<StatsFusion> PortalQueries::StatsRows(const FusionQuery& q, const Scope& scope) {
    Where w = FusionWhere(db_, q, scope);
    // Undated fusions are left out even when no date bound is given.
    w.Add("f.date_iso <> ''");
    // The downloads join is needed only for the pc condition, as in the count in Fusions.
    const bool needsDownloads = q.pc.has_value();
    const DbRows rows = db_.Query(
        "SELECT f.date_iso, f.site_id, f.type_line, f.operator_key, f.evaluation_key, f.c10, "
        "f.c11, f.c14" +
            (needsDownloads ? FusionsFrom(db_) : std::string(" FROM {t}fusions f")) + w.sql,
        w.params);
    std::vector<StatsFusion> out;
    out.reserve(rows.size());
    for (const DbRow& r : rows) {
        out.push_back({r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]});
    }
    return out;
}

// The newest fusion date within the scope, ignoring undated fusions. An empty result gives "".
std::string PortalQueries::NewestDate(const Scope& scope) {
    Where w;
    AddScope(w, scope, "f.site_id");
    w.Add("f.date_iso <> ''");
    const DbRows rows = db_.Query("SELECT max(f.date_iso) FROM {t}fusions f" + w.sql, w.params);
    // The max aggregate returns one row even when nothing matches, so rows.empty() alone does not
    // cover "no fusions". In that case the value is whatever Db yields for a NULL.
    return rows.empty() ? std::string() : rows[0][0];
}

// Lists every PC known from downloads or chain heads and checks its chain. Each stored entry must
// number 1, 2, 3 in turn, link to the one before it, and end where the chain's head says it ends.
// The first break found is reported in problem.
std::vector<PcState> PortalQueries::PcStates() {
    const bool pg = db_.Kind() == Engine::Postgres;
    // On the server, last sent is the head's last_seen formatted as UTC, falling back to the PC's
    // latest ended_at. Rows are sorted by name, then id. Locally the name is always '' and last
    // sent is the latest ended_at.
    const DbRows pcs = db_.Query(
        pg ? "SELECT x.pc_id, coalesce(h.pc_name, h.self_name, ''), coalesce(to_char(h.last_seen "
             "AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"'), (SELECT max(ended_at) FROM "
             "tavelin.downloads WHERE pc_id = x.pc_id)) FROM (SELECT pc_id FROM "
             "tavelin.downloads UNION SELECT pc_id FROM tavelin.chain_heads) x LEFT JOIN "
             "tavelin.chain_heads h ON h.pc_id = x.pc_id ORDER BY 2, 1"
           : "SELECT x.pc_id, '', (SELECT max(ended_at) FROM downloads WHERE pc_id = x.pc_id) "
             "FROM (SELECT pc_id FROM downloads UNION SELECT pc_id FROM chain_heads) x ORDER BY 1");
    std::vector<PcState> states;
    // The reader uses the same connection, so the checks see the same archive as the list.
    ArchiveReader reader(db_);
    for (const DbRow& pc : pcs) {
        PcState s;
        s.pcId = pc[0];
        s.name = pc[1];
        s.lastSent = pc[2];
        const std::vector<archive::ChainEntry> entries = reader.ChainEntries(s.pcId);
        s.entries = static_cast<std::int64_t>(entries.size());
        // The first entry must link to kChainStart. Each later entry must link to the chain hash
        // of the entry before it.
        std::string prev = archive::kChainStart;
        std::int64_t seq = 0;
        for (const archive::ChainEntry& e : entries) {
            ++seq;
            // ChainEntries returns entries sorted by seq, so a gap shows at the first number that
            // is skipped. For seqs 1, 2, 4, the third entry has seq 4 where 3 is expected, giving
            // "entry 3 missing".
            if (e.seq != seq) {
                s.intact = false;
                s.problem = "entry " + std::to_string(seq) + " missing";
                break;
            }
            // Both the stored back link and the recomputed hash of prev with the entry's content
            // must match. A changed content hash or a changed back link breaks the chain at that
            // entry.
            if (e.prevChainSha256 != prev ||
                archive::ChainSha256(prev, e.contentSha256) != e.chainSha256) {
                s.intact = false;
                s.problem = "entry " + std::to_string(seq) + " does not link";
                break;
            }
            prev = e.chainSha256;
        }
        const std::optional<archive::ChainHead> head = reader.ChainHeadOf(s.pcId);
        // Checked only when the entries passed. For a PC with no entries, seq stays 0 and prev
        // stays kChainStart, so its head must say exactly that. A missing head makes the chain not
        // intact.
        if (s.intact && (!head || head->seq != seq || head->chainSha256 != prev)) {
            s.intact = false;
            s.problem = "the chain's head does not match its last entry";
        }
        states.push_back(std::move(s));
    }
    return states;
}

// PCs that have sent at least one download, each with its server name ('' locally), sorted by id.
std::vector<std::pair<std::string, std::string>> PortalQueries::Pcs() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const DbRow& r : db_.Query("SELECT DISTINCT d.pc_id, " + PcNameColumn(db_, "d.pc_id") +
                                    " FROM {t}downloads d ORDER BY 1")) {
        out.emplace_back(r[0], r[1]);
    }
    return out;
}

// The distinct type lines of all downloads, sorted, whatever the scope.
std::vector<std::string> PortalQueries::Welders() {
    std::vector<std::string> out;
    for (const DbRow& r : db_.Query("SELECT DISTINCT type_line FROM {t}downloads ORDER BY 1")) {
        out.push_back(r[0]);
    }
    return out;
}

// ------------------------------------------------------------------ ArchiveReader
//
// The same reading as the engines (SqliteArchive.cpp for one PC's file,
// PgArchive.cpp for the company server) over the portal's own read-only
// connection: the local file keeps each fusion once with the links of its
// downloads to it; the server keeps each download's fusions as rows of its
// own under (download, place).

namespace {

// Every write through ArchiveReader ends here with an ArchiveError, so callers that try to change
// the archive get an error and not a silent no-op.
[[noreturn]] void ReadOnly() {
    throw archive::ArchiveError("the portal reads the archive only");
}

// The downloads that brought a fusion, oldest first, as "1,4,9".
std::string DownloadsOfFusion(const Db& db) {
    // A subquery giving the ids of the downloads that brought the same fusion, comma separated,
    // oldest first. On the server these are the rows that archive::pg::kSameRows counts as the
    // same. Locally they are the links to the fusion's single row, sorted in an inner query before
    // group_concat joins them.
    return db.Kind() == Engine::Postgres
               ? std::string(
                     "(SELECT string_agg(o.download_id::text, ',' ORDER BY o.download_id, "
                     "o.position) FROM tavelin.fusions o WHERE ") +
                     archive::pg::kSameRows + ")"
               : "(SELECT group_concat(download_id) FROM (SELECT download_id FROM "
                 "download_fusions WHERE fusion_id = f.id ORDER BY download_id))";
}

// Reads a row in the column order of archive::kDownloadColumns. A kind or end name that is not
// recognised falls back to Table or Interrupted, so a download still loads.
archive::StoredDownload ReadDownload(const DbRow& r) {
    archive::StoredDownload d;
    d.id = r.Int(0);
    d.uid = r[1];
    d.pcId = r[2];
    d.seq = r.Int(3);
    d.facts.kind = archive::KindFromName(r[4]).value_or(archive::DownloadKind::Table);
    d.facts.end = archive::EndFromName(r[5]).value_or(archive::DownloadEnd::Interrupted);
    d.facts.startedAt = r[6];
    d.facts.endedAt = r[7];
    d.facts.port = r[8];
    d.facts.device = r[9];
    d.facts.frame = r[10];
    d.facts.typeLine = r[11];
    d.facts.announced = static_cast<std::int32_t>(r.Int(12));
    d.facts.received = static_cast<std::int32_t>(r.Int(13));
    d.facts.interfaceLanguage = static_cast<std::uint8_t>(r.Int(14));
    d.facts.programVersion = r[15];
    d.facts.bytes = r[16];
    d.bytesSha256 = r[17];
    d.contentSha256 = r[18];
    d.prevChainSha256 = r[19];
    d.chainSha256 = r[20];
    d.note = r[21];
    return d;
}

// A fusion row for check: its number, index, record and where it came
// first (on the server: its own download and place; a row is named by a
// number made of the two, as the engine names it).
std::string DerivedColumns(const Db& db) {
    // Twenty-nine columns in the order ReadDerived reads them. The first is the same packed id as
    // FusionIdColumns on the server, and the last two are where the fusion first came.
    const bool pg = db.Kind() == Engine::Postgres;
    return std::string(pg ? "(f.download_id * 1000000 + f.position)" : "f.id") +
           ", f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, "
           "f.c8, f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, "
           "f.date_iso, f.time_key, f.number_key, f.operator_key, f.evaluation_key, " +
           (pg ? "f.download_id, f.position" : "f.first_download, f.first_position");
}

// first is the column where the DerivedColumns block starts in the row: 0 when selected alone, 4
// in LinksOf after its four link columns. Offsets 4 to 19 are the sixteen cells.
archive::DerivedFusion ReadDerived(const DbRow& r, std::size_t first) {
    archive::DerivedFusion d;
    d.row = r.Int(first);
    d.index.key = r[first + 1];
    d.typeLine = r[first + 2];
    d.record.siteId = r[first + 3];
    for (std::size_t c = 0; c < d.record.cells.size(); ++c) {
        d.record.cells[c] = r[first + 4 + c];
    }
    d.record.line = r[first + 20];
    d.index.cellsKey = r[first + 21];
    d.index.dateIso = r[first + 22];
    d.index.time = r[first + 23];
    d.index.number = r[first + 24];
    d.index.operatorNr = r[first + 25];
    d.index.evaluation = r[first + 26];
    d.firstDownload = r.Int(first + 27);
    d.firstPosition = r.Int(first + 28);
    return d;
}

// "?, ?, ?" for n values, numbered by the Where it goes into.
std::string Marks(std::size_t n) {
    // For n = 3 this gives "?,?,?", left for Where::Add to number. For n = 0 it gives "".
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += i == 0 ? "?" : ",?";
    }
    return out;
}

}  // namespace

// The engine name as the archive interface reports it, chosen from the connection's kind.
std::string ArchiveReader::EngineName() const {
    return db_.Kind() == Engine::Postgres ? "postgresql" : "sqlite";
}

// The return type is never reached, because ReadOnly is [[noreturn]].
std::int64_t ArchiveReader::Store(const archive::PreparedDownload& /*download*/) {
    ReadOnly();
}
bool ArchiveReader::Put(const archive::StoredDownload& /*entry*/) {
    ReadOnly();
}
bool ArchiveReader::SetNote(std::int64_t /*id*/, std::string_view /*note*/) {
    ReadOnly();
}
void ArchiveReader::SetStateValue(std::string_view /*name*/, std::string_view /*value*/) {
    ReadOnly();
}
// Reading state does not throw. It answers "" for every name, as if no value were stored.
std::string ArchiveReader::StateValue(std::string_view /*name*/) {
    return {};
}

// Every download, newest id first, without its bytes.
std::vector<archive::DownloadSummary> ArchiveReader::ListDownloads() {
    std::vector<archive::DownloadSummary> out;
    for (const DbRow& r :
         db_.Query("SELECT id, uid, pc_id, kind, ended, started_at, type_line, announced, "
                   "received, bytes_sha256, note FROM {t}downloads ORDER BY id DESC")) {
        archive::DownloadSummary d;
        d.id = r.Int(0);
        d.uid = r[1];
        d.pcId = r[2];
        d.kind = archive::KindFromName(r[3]).value_or(archive::DownloadKind::Table);
        d.end = archive::EndFromName(r[4]).value_or(archive::DownloadEnd::Interrupted);
        d.startedAt = r[5];
        d.typeLine = r[6];
        d.announced = static_cast<std::int32_t>(r.Int(7));
        d.received = static_cast<std::int32_t>(r.Int(8));
        d.bytesSha256 = r[9];
        d.note = r[10];
        out.push_back(std::move(d));
    }
    return out;
}

// One download with all its stored columns, or nullopt when no row has that id.
std::optional<archive::StoredDownload> ArchiveReader::ReadEntry(std::int64_t id) {
    const DbRows rows = db_.Query(
        std::string("SELECT ") + archive::kDownloadColumns + " FROM {t}downloads WHERE id = $1",
        {DbParam::Int(id)});
    if (rows.empty()) {
        return std::nullopt;
    }
    return ReadDownload(rows[0]);
}

// The download from ReadEntry, followed by its fusions in the order the download brought them.
std::optional<archive::StoredDownload> ArchiveReader::ShowDownload(std::int64_t id) {
    std::optional<archive::StoredDownload> d = ReadEntry(id);
    if (!d) {
        return std::nullopt;
    }
    // On the server the download's own rows are read in position order. Locally its links give the
    // order, and fusions shared with other downloads appear under each of them.
    const std::string sql =
        db_.Kind() == Engine::Postgres
            ? std::string("SELECT f.site_id, ") + kCells +
                  ", f.line FROM tavelin.fusions f WHERE f.download_id = $1 ORDER BY f.position"
            : std::string("SELECT f.site_id, ") + kCells +
                  ", f.line FROM download_fusions df JOIN fusions f ON f.id = df.fusion_id "
                  "WHERE df.download_id = $1 ORDER BY df.position";
    for (const DbRow& r : db_.Query(sql, {DbParam::Int(id)})) {
        archive::FusionRecord f;
        f.siteId = r[0];
        for (std::size_t c = 0; c < f.cells.size(); ++c) {
            f.cells[c] = r[1 + c];
        }
        f.line = r[17];
        d->fusions.push_back(std::move(f));
    }
    return d;
}

// Looks up the id by uid and then reads it like ShowDownload, so a uid that matches nothing gives
// nullopt.
std::optional<archive::StoredDownload> ArchiveReader::ShowDownloadByUid(std::string_view uid) {
    const DbRows rows =
        db_.Query("SELECT id FROM {t}downloads WHERE uid = $1", {DbParam::Text(std::string(uid))});
    if (rows.empty()) {
        return std::nullopt;
    }
    return ShowDownload(rows[0].Int(0));
}

// Returns one hit per distinct fusion matching where, ordered by the download and place where it
// first came. It carries the PC of that first download and every download that brought it. where
// must be written against alias f and without a leading WHERE.
std::vector<archive::FusionHit> ArchiveReader::Hits(const std::string& where,
                                                    const std::vector<DbParam>& params) {
    // On the server, DISTINCT ON keeps the first row of each group that archive::pg::kSameFusion
    // counts as the same, because the inner ORDER BY puts the smallest download and position
    // first. The outer query orders the kept rows again.
    const bool pg = db_.Kind() == Engine::Postgres;
    const std::string columns =
        std::string("f.fusion_key, f.type_line, f.site_id, ") + kCells +
        ", f.line, f.cells_key, f.date_iso, f.time_key, f.number_key, f.operator_key, "
        "f.evaluation_key, d.pc_id, " +
        DownloadsOfFusion(db_);
    // On the server, each fusion once: the first row of the same values.
    const std::string sql =
        pg ? "SELECT " + columns + " FROM (SELECT DISTINCT ON (" + archive::pg::kSameFusion +
                 ") f.* FROM tavelin.fusions f WHERE " + where + " ORDER BY " +
                 archive::pg::kSameFusion +
                 ", f.download_id, f.position) f JOIN tavelin.downloads d ON d.id = "
                 "f.download_id ORDER BY f.download_id, f.position"
           : "SELECT " + columns +
                 " FROM fusions f JOIN downloads d ON d.id = f.first_download WHERE " + where +
                 " ORDER BY f.first_download, f.first_position";
    std::vector<archive::FusionHit> hits;
    // Result columns: 0 key, 1 type line, 2 site, 3-18 cells, 19 line, 20-25 index fields, 26 pc
    // of the first download, 27 the download list.
    for (const DbRow& r : db_.Query(sql, params)) {
        archive::FusionHit hit;
        hit.index.key = r[0];
        hit.typeLine = r[1];
        hit.record.siteId = r[2];
        for (std::size_t c = 0; c < hit.record.cells.size(); ++c) {
            hit.record.cells[c] = r[3 + c];
        }
        hit.record.line = r[19];
        hit.index.cellsKey = r[20];
        hit.index.dateIso = r[21];
        hit.index.time = r[22];
        hit.index.number = r[23];
        hit.index.operatorNr = r[24];
        hit.index.evaluation = r[25];
        hit.pcId = r[26];
        hit.downloads = archive::DownloadIdsOf(r[27]);
        hits.push_back(std::move(hit));
    }
    return hits;
}

// Builds the filter from the archive's FusionFilter and hands it to Hits. No scope applies here,
// so the search covers every site.
std::vector<archive::FusionHit> ArchiveReader::SearchFusions(const archive::FusionFilter& filter) {
    Where w;
    if (filter.site) {
        w.Add("f.site_id = ?", {DbParam::Bytes(*filter.site)});
    }
    if (filter.from) {
        w.Add("f.date_iso >= ? AND f.date_iso <> ''", {DbParam::Text(*filter.from)});
    }
    if (filter.to) {
        w.Add("f.date_iso <= ? AND f.date_iso <> ''", {DbParam::Text(*filter.to)});
    }
    if (filter.operatorNr) {
        w.Add("f.operator_key = ?", {db_.Key(*filter.operatorNr)});
    }
    // Several evaluations are matched with IN, each key sent as Db::Key makes it.
    if (!filter.evaluations.empty()) {
        std::vector<DbParam> values;
        for (const std::string& evaluation : filter.evaluations) {
            values.push_back(db_.Key(evaluation));
        }
        w.Add("f.evaluation_key IN (" + Marks(values.size()) + ")", std::move(values));
    }
    // substr(7) removes the " WHERE " that Where puts first, because Hits writes its own WHERE.
    // With no conditions, "1 = 1" lets every fusion through.
    std::vector<archive::FusionHit> hits =
        Hits(w.sql.empty() ? "1 = 1" : w.sql.substr(7), w.params);
    // The limit is applied after all hits are read, so the query itself fetches every match.
    if (filter.limit && hits.size() > *filter.limit) {
        hits.resize(*filter.limit);
    }
    return hits;
}

// For each fusion row with one of the given cell keys, returns the key, its site and a download
// that holds it. One key may appear several times, once per download or row.
std::vector<archive::IndexedDownload> ArchiveReader::DownloadsWithCells(
    const std::vector<std::string>& cellsKeys) {
    std::vector<archive::IndexedDownload> found;
    if (cellsKeys.empty()) {
        return found;
    }
    // The server takes all keys in one array parameter, built as a PostgreSQL text array literal.
    if (db_.Kind() == Engine::Postgres) {
        for (const DbRow& r :
             db_.Query("SELECT f.cells_key, f.site_id, f.download_id FROM "
                       "tavelin.fusions f WHERE f.cells_key = ANY($1::text[])",
                       {DbParam::Text(archive::pg::TextArrayLiteral(cellsKeys))})) {
            found.push_back({r[0], r[1], r.Int(2)});
        }
        return found;
    }
    // Locally the keys go as separate parameters, 400 per query. 1000 keys make three queries of
    // 400, 400 and 200.
    constexpr std::size_t kChunk = 400;
    for (std::size_t start = 0; start < cellsKeys.size(); start += kChunk) {
        const std::size_t end = std::min(cellsKeys.size(), start + kChunk);
        std::vector<DbParam> keys;
        for (std::size_t i = start; i < end; ++i) {
            keys.push_back(DbParam::Text(cellsKeys[i]));
        }
        Where w;
        w.Add("f.cells_key IN (" + Marks(keys.size()) + ")", std::move(keys));
        for (const DbRow& r :
             db_.Query("SELECT f.cells_key, f.site_id, df.download_id FROM "
                       "fusions f JOIN download_fusions df ON df.fusion_id = f.id" +
                           w.sql,
                       w.params)) {
            found.push_back({r[0], r[1], r.Int(2)});
        }
    }
    return found;
}

// Pairs each place (index into places) with every download holding a fusion of that date, time and
// number. A place with no match adds nothing, and one with several matches adds one pair for each.
std::vector<std::pair<std::size_t, std::int64_t>> ArchiveReader::DownloadsAt(
    const std::vector<archive::FusionPlace>& places) {
    std::vector<std::pair<std::size_t, std::int64_t>> found;
    if (places.empty()) {
        return found;
    }
    if (db_.Kind() == Engine::Postgres) {
        // The time and number are welder bytes: sent as hex, decoded there.
        std::vector<std::string> dates;
        std::vector<std::string> times;
        std::vector<std::string> numbers;
        // Three parallel arrays, one element per place, in the same order as places.
        for (const archive::FusionPlace& place : places) {
            dates.push_back(place.dateIso);
            times.push_back(archive::HexOf(place.time));
            numbers.push_back(archive::HexOf(place.number));
        }
        // WITH ORDINALITY numbers the unnested elements from 1, which ties every match back to its
        // place.
        for (const DbRow& r : db_.Query(
                 "SELECT u.i, f.download_id FROM unnest($1::text[], $2::text[], $3::text[]) "
                 "WITH ORDINALITY AS u(d, t, n, i) JOIN tavelin.fusions f ON f.date_iso = u.d "
                 "AND f.time_key = decode(u.t, 'hex') AND f.number_key = decode(u.n, 'hex')",
                 {DbParam::Text(archive::pg::TextArrayLiteral(dates)),
                  DbParam::Text(archive::pg::TextArrayLiteral(times)),
                  DbParam::Text(archive::pg::TextArrayLiteral(numbers))})) {
            // The ordinality starts at 1, so 1 is subtracted to give the index into places. The
            // third place comes back as 3 and is reported as 2.
            found.emplace_back(static_cast<std::size_t>(r.Int(0) - 1), r.Int(1));
        }
        return found;
    }
    // Locally there is one query per place, with the time and number sent as Db::Key makes them.
    for (std::size_t i = 0; i < places.size(); ++i) {
        for (const DbRow& r :
             db_.Query("SELECT df.download_id FROM fusions f JOIN download_fusions df ON "
                       "df.fusion_id = f.id WHERE f.date_iso = $1 AND f.time_key = $2 AND "
                       "f.number_key = $3",
                       {DbParam::Text(places[i].dateIso), db_.Key(places[i].time),
                        db_.Key(places[i].number)})) {
            found.emplace_back(i, r.Int(0));
        }
    }
    return found;
}

// Ids of table and period downloads whose bytes contain text, sorted. An empty among searches
// every download. Otherwise only the listed ids are searched.
std::vector<std::int64_t> ArchiveReader::DownloadsContaining(
    std::string_view text, const std::vector<std::int64_t>& among) {
    // On both engines the text is sent as bytes as $1, and the search runs over the stored bytes.
    const std::string contains = db_.Kind() == Engine::Postgres ? "position($1::bytea in bytes) > 0"
                                                                : "instr(bytes, $1) > 0";
    const std::string base =
        "SELECT id FROM {t}downloads WHERE kind IN ('table', 'period') AND " + contains;
    std::vector<std::int64_t> found;
    // With no ids to limit to, one query returns everything, already sorted by id.
    if (among.empty()) {
        for (const DbRow& r :
             db_.Query(base + " ORDER BY id", {DbParam::Bytes(std::string(text))})) {
            found.push_back(r.Int(0));
        }
        return found;
    }
    // Ids go 400 per query, numbered after the text's $1. For ids a, b and c the list reads "id IN
    // ($2,$3,$4)".
    constexpr std::size_t kChunk = 400;
    for (std::size_t start = 0; start < among.size(); start += kChunk) {
        const std::size_t end = std::min(among.size(), start + kChunk);
        std::vector<DbParam> params = {DbParam::Bytes(std::string(text))};
        std::string in;
        for (std::size_t i = start; i < end; ++i) {
            params.push_back(DbParam::Int(among[i]));
            in += (i == start ? "$" : ",$") + std::to_string(params.size());
        }
        for (const DbRow& r : db_.Query(base + " AND id IN (" + in + ")", params)) {
            found.push_back(r.Int(0));
        }
    }
    // The chunks are sorted here so the result has the same id order as the case without among.
    std::sort(found.begin(), found.end());
    return found;
}

// Each position of a download with the fusion it points to. Locally a link whose fusion row no
// longer exists keeps fusion as nullopt.
std::vector<archive::DerivedLink> ArchiveReader::LinksOf(std::int64_t download) {
    const bool pg = db_.Kind() == Engine::Postgres;
    // Four link columns (download, position, fusion id, missing flag) come before the
    // DerivedColumns block. On the server the fusion id is the packed id, and missing is always
    // false because the row is the link.
    const std::string sql =
        pg ? "SELECT f.download_id, f.position, (f.download_id * 1000000 + f.position), false, " +
                 DerivedColumns(db_) +
                 " FROM tavelin.fusions f WHERE f.download_id = $1 ORDER BY f.position"
           : "SELECT df.download_id, df.position, df.fusion_id, f.id IS NULL, " +
                 DerivedColumns(db_) +
                 " FROM download_fusions df LEFT JOIN fusions f ON f.id = df.fusion_id "
                 "WHERE df.download_id = $1 ORDER BY df.position";
    std::vector<archive::DerivedLink> links;
    for (const DbRow& r : db_.Query(sql, {DbParam::Int(download)})) {
        archive::DerivedLink link{r.Int(0), r.Int(1), r.Int(2), std::nullopt};
        const std::string& missing = r[3];
        // The flag is compared as text, and "1", "t" and "true" all count as missing, so either
        // engine's form of a true boolean is recognised.
        if (missing != "1" && missing != "t" && missing != "true") {
            link.fusion = ReadDerived(r, 4);
        }
        links.push_back(std::move(link));
    }
    return links;
}

// The server keeps every fusion row under its download by key (the
// download a foreign key), so no row lacks its download and no link names a
// download that is not there; the local file is asked.
std::vector<archive::DerivedFusion> ArchiveReader::UnlinkedFusions() {
    std::vector<archive::DerivedFusion> rows;
    if (db_.Kind() == Engine::Postgres) {
        return rows;
    }
    // Locally these are the fusion rows that no link points to.
    for (const DbRow& r :
         db_.Query("SELECT " + DerivedColumns(db_) +
                   " FROM fusions f WHERE NOT EXISTS (SELECT 1 FROM "
                   "download_fusions df WHERE df.fusion_id = f.id) ORDER BY f.id")) {
        rows.push_back(ReadDerived(r, 0));
    }
    return rows;
}

// Links whose download has no row in downloads. On the server this is always empty, for the reason
// given above UnlinkedFusions.
std::vector<archive::DerivedLink> ArchiveReader::StrayLinks() {
    std::vector<archive::DerivedLink> links;
    if (db_.Kind() == Engine::Postgres) {
        return links;
    }
    // Locally each stray link comes back without a fusion, ordered by download and position.
    for (const DbRow& r :
         db_.Query("SELECT df.download_id, df.position, df.fusion_id FROM download_fusions df "
                   "WHERE NOT EXISTS (SELECT 1 FROM downloads d WHERE d.id = df.download_id) "
                   "ORDER BY df.download_id, df.position")) {
        links.push_back({r.Int(0), r.Int(1), r.Int(2), std::nullopt});
    }
    return links;
}

// Every PC with a download or a chain head, once each and sorted, because UNION removes repeats
// before ORDER BY.
std::vector<std::string> ArchiveReader::ChainPcIds() {
    std::vector<std::string> out;
    // On the server, a chain given to a PC before it sent anything holds no
    // entry yet.
    const std::string heads = db_.Kind() == Engine::Postgres ? "tavelin.chain_heads WHERE seq > 0"
                                                             : std::string("chain_heads");
    // On the server, heads with seq 0 are left out, so a PC listed only by such a head does not
    // appear.
    for (const DbRow& r : db_.Query("SELECT pc_id FROM {t}downloads UNION SELECT pc_id FROM " +
                                    heads + " ORDER BY 1")) {
        out.push_back(r[0]);
    }
    return out;
}

// The chain entries of one PC sorted by seq, the order in which PcStates walks and checks them.
std::vector<archive::ChainEntry> ArchiveReader::ChainEntries(std::string_view pcId) {
    std::vector<archive::ChainEntry> out;
    for (const DbRow& r : db_.Query(
             "SELECT id, uid, pc_id, seq, content_sha256, prev_chain_sha256, chain_sha256 FROM "
             "{t}downloads WHERE pc_id = $1 ORDER BY seq",
             {DbParam::Text(std::string(pcId))})) {
        out.push_back({r.Int(0), r[1], r[2], r.Int(3), r[4], r[5], r[6]});
    }
    return out;
}

// The stored head of a PC's chain (its seq and last chain hash), or nullopt when the PC has none.
std::optional<archive::ChainHead> ArchiveReader::ChainHeadOf(std::string_view pcId) {
    const DbRows rows =
        db_.Query("SELECT pc_id, seq, chain_sha256 FROM {t}chain_heads WHERE pc_id = $1",
                  {DbParam::Text(std::string(pcId))});
    if (rows.empty()) {
        return std::nullopt;
    }
    return archive::ChainHead{rows[0][0], rows[0].Int(1), rows[0][2]};
}

}  // namespace tav::portal
