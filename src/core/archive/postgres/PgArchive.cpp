#include "core/archive/postgres/PgArchive.h"

#include <algorithm>
#include <numeric>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/postgres/PgConnection.h"

namespace tav::archive {

using pg::Param;
using pg::PgError;

namespace {

// The version of the server's schema this code writes. The server's tables
// carry the same facts as the local archive's (ArchiveSchema()), plus the
// names of the PCs.
constexpr int kServerSchemaVersion = 1;

// Taken for the whole of a migration, so that programs starting together
// against a fresh database create the schema once.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7215001)";
// Taken by a transaction adding a download until it ends: download ids are
// given out one after another without gaps (a sequence would lose the ids
// of transactions rolled back, e.g. by a server that went away), so one
// PC's downloads get on the server the ids they have in its own archive.
constexpr const char* kDownloadIdLock = "SELECT pg_advisory_xact_lock(7215002)";

// The migrations, from the version before to the one after; never edited
// once released, only added to.
constexpr const char* kMigrations[] = {
    // 0 -> 1
    R"sql(
CREATE TABLE tavelin.pcs (
    pc_id text PRIMARY KEY,
    name text NOT NULL DEFAULT '',
    first_seen timestamptz NOT NULL DEFAULT now(),
    last_seen timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE tavelin.downloads (
    id bigint PRIMARY KEY,
    uid text NOT NULL UNIQUE,
    pc_id text NOT NULL,
    seq bigint NOT NULL,
    kind text NOT NULL,
    ended text NOT NULL,
    started_at text NOT NULL,
    ended_at text NOT NULL,
    port bytea NOT NULL,
    device bytea NOT NULL,
    frame bytea NOT NULL,
    type_line bytea NOT NULL,
    announced integer NOT NULL,
    received integer NOT NULL,
    interface_language smallint NOT NULL,
    program_version text NOT NULL,
    bytes bytea NOT NULL,
    bytes_sha256 text NOT NULL,
    content_sha256 text NOT NULL,
    prev_chain_sha256 text NOT NULL,
    chain_sha256 text NOT NULL,
    note bytea NOT NULL DEFAULT '',
    received_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (pc_id, seq)
);
CREATE INDEX downloads_started ON tavelin.downloads (started_at);
CREATE TABLE tavelin.fusions (
    id bigserial PRIMARY KEY,
    fusion_key text NOT NULL UNIQUE,
    type_line bytea NOT NULL,
    site_id bytea NOT NULL,
    c1 bytea NOT NULL, c2 bytea NOT NULL, c3 bytea NOT NULL, c4 bytea NOT NULL,
    c5 bytea NOT NULL, c6 bytea NOT NULL, c7 bytea NOT NULL, c8 bytea NOT NULL,
    c9 bytea NOT NULL, c10 bytea NOT NULL, c11 bytea NOT NULL, c12 bytea NOT NULL,
    c13 bytea NOT NULL, c14 bytea NOT NULL, c15 bytea NOT NULL, c16 bytea NOT NULL,
    line bytea NOT NULL,
    cells_key text NOT NULL,
    date_iso text NOT NULL,
    time_key bytea NOT NULL,
    number_key bytea NOT NULL,
    operator_key bytea NOT NULL,
    evaluation_key bytea NOT NULL,
    first_download bigint NOT NULL REFERENCES tavelin.downloads (id),
    first_position integer NOT NULL
);
CREATE INDEX fusions_site_date ON tavelin.fusions (site_id, date_iso);
CREATE INDEX fusions_date ON tavelin.fusions (date_iso);
CREATE INDEX fusions_operator ON tavelin.fusions (operator_key);
CREATE INDEX fusions_cells ON tavelin.fusions (cells_key);
CREATE INDEX fusions_at ON tavelin.fusions (date_iso, time_key, number_key);
CREATE INDEX fusions_order ON tavelin.fusions (first_download, first_position);
CREATE TABLE tavelin.download_fusions (
    download_id bigint NOT NULL REFERENCES tavelin.downloads (id),
    position integer NOT NULL,
    fusion_id bigint NOT NULL REFERENCES tavelin.fusions (id),
    PRIMARY KEY (download_id, position)
);
CREATE INDEX download_fusions_fusion ON tavelin.download_fusions (fusion_id);
CREATE TABLE tavelin.chain_heads (
    pc_id text PRIMARY KEY,
    seq bigint NOT NULL,
    chain_sha256 text NOT NULL
);
)sql",
};
static_assert(std::size(kMigrations) == kServerSchemaVersion);

constexpr const char* kFusionColumns =
    "f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, "
    "f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, f.date_iso, "
    "f.time_key, f.number_key, f.operator_key, f.evaluation_key, d.pc_id, "
    "(SELECT string_agg(download_id::text, ',' ORDER BY download_id) "
    "FROM tavelin.download_fusions WHERE fusion_id = f.id)";

constexpr const char* kDownloadColumns =
    "id, uid, pc_id, seq, kind, ended, started_at, ended_at, port, device, frame, type_line, "
    "announced, received, interface_language, program_version, bytes, bytes_sha256, "
    "content_sha256, prev_chain_sha256, chain_sha256, note";

FusionHit ReadFusion(const pg::Result& r, int row) {
    FusionHit hit;
    hit.index.key = r.Text(row, 0);
    hit.typeLine = r.Bytes(row, 1);
    hit.record.siteId = r.Bytes(row, 2);
    for (int c = 0; c < records::kDataColumnCount; ++c) {
        hit.record.cells[static_cast<std::size_t>(c)] = r.Bytes(row, 3 + c);
    }
    hit.record.line = r.Bytes(row, 19);
    hit.index.cellsKey = r.Text(row, 20);
    hit.index.dateIso = r.Text(row, 21);
    hit.index.time = r.Bytes(row, 22);
    hit.index.number = r.Bytes(row, 23);
    hit.index.operatorNr = r.Bytes(row, 24);
    hit.index.evaluation = r.Bytes(row, 25);
    hit.pcId = r.Text(row, 26);
    const std::string ids = r.Text(row, 27);
    std::size_t start = 0;
    while (start < ids.size()) {
        std::size_t comma = ids.find(',', start);
        if (comma == std::string::npos) {
            comma = ids.size();
        }
        hit.downloads.push_back(std::stoll(ids.substr(start, comma - start)));
        start = comma + 1;
    }
    return hit;
}

StoredDownload ReadDownload(const pg::Result& r, int row) {
    StoredDownload d;
    d.id = r.Int(row, 0);
    d.uid = r.Text(row, 1);
    d.pcId = r.Text(row, 2);
    d.seq = r.Int(row, 3);
    d.facts.kind = KindFromName(r.Text(row, 4)).value_or(DownloadKind::Table);
    d.facts.end = EndFromName(r.Text(row, 5)).value_or(DownloadEnd::Interrupted);
    d.facts.startedAt = r.Text(row, 6);
    d.facts.endedAt = r.Text(row, 7);
    d.facts.port = r.Bytes(row, 8);
    d.facts.device = r.Bytes(row, 9);
    d.facts.frame = r.Bytes(row, 10);
    d.facts.typeLine = r.Bytes(row, 11);
    d.facts.announced = static_cast<std::int32_t>(r.Int(row, 12));
    d.facts.received = static_cast<std::int32_t>(r.Int(row, 13));
    d.facts.interfaceLanguage = static_cast<std::uint8_t>(r.Int(row, 14));
    d.facts.programVersion = r.Text(row, 15);
    d.facts.bytes = r.Bytes(row, 16);
    d.bytesSha256 = r.Text(row, 17);
    d.contentSha256 = r.Text(row, 18);
    d.prevChainSha256 = r.Text(row, 19);
    d.chainSha256 = r.Text(row, 20);
    d.note = r.Bytes(row, 21);
    return d;
}

[[noreturn]] void Fail(const PgError& error, const std::string& what) {
    throw ServerError("company archive " + what + ": " + error.what(), error.ConnectionFailed());
}

// A PostgreSQL array literal of hex keys (they need no quoting).
std::string KeyArray(const std::vector<std::string>& keys) {
    std::string out = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        out += (i == 0 ? "" : ",") + keys[i];
    }
    return out + "}";
}

// A PostgreSQL array literal of texts that need no escaping (dates, hex),
// each quoted so that an empty one is an element too.
std::string QuotedArray(const std::vector<std::string>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "\"" : ",\"") + values[i] + "\"";
    }
    return out + "}";
}

std::string HexOf(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        hex += kHex[static_cast<unsigned char>(c) >> 4U];
        hex += kHex[static_cast<unsigned char>(c) & 15U];
    }
    return hex;
}

std::string IntArray(const std::vector<std::int64_t>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(values[i]);
    }
    return out + "}";
}

}  // namespace

bool ServerUnreachable(const ArchiveError& error) {
    const auto* server = dynamic_cast<const ServerError*>(&error);
    return server != nullptr && server->Unreachable();
}

PgArchive::PgArchive(const std::string& address, const Options& options)
    : address_(address), pcId_(options.pcId), pcName_(options.pcName) {
    try {
        db_ = pg::Connection::Open(address, options.connectTimeout, options.stop);
    } catch (const PgError& e) {
        Fail(e, "server " + address);
    }
    Migrate();
}

PgArchive::~PgArchive() = default;

void PgArchive::Interrupt() {
    db_->Interrupt();
}

template <typename Work>
auto PgArchive::Retrying(Work work) -> decltype(work()) {
    // Two programs adding the same fusions at the same moment may deadlock or
    // collide; the server then cancels one, which simply tries again.
    for (int attempt = 1;; ++attempt) {
        try {
            return work();
        } catch (const PgError& e) {
            const bool transient = e.SqlState() == "40P01" || e.SqlState() == "40001";
            if (!transient || attempt >= 5) {
                Fail(e, "on " + address_);
            }
        }
    }
}

int PgArchive::SchemaVersion() {
    try {
        pg::Result r = db_->Exec("SELECT value FROM tavelin.meta WHERE key = 'schema_version'");
        return r.Rows() == 0 ? 0 : static_cast<int>(r.Int(0, 0));
    } catch (const PgError& e) {
        Fail(e, "on " + address_);
    }
}

void PgArchive::Migrate() {
    try {
        pg::Connection::Transaction t(*db_);
        db_->Exec(kMigrationLock);
        db_->Exec("CREATE SCHEMA IF NOT EXISTS tavelin");
        db_->Exec(
            "CREATE TABLE IF NOT EXISTS tavelin.meta (key text PRIMARY KEY, value text NOT NULL)");
        pg::Result current =
            db_->Exec("SELECT value FROM tavelin.meta WHERE key = 'schema_version'");
        const int version = current.Rows() == 0 ? 0 : static_cast<int>(current.Int(0, 0));
        if (version > kServerSchemaVersion) {
            throw ServerError("the company archive on " + address_ +
                                  " was set up by a newer program (schema " +
                                  std::to_string(version) + ")",
                              false);
        }
        for (int v = version; v < kServerSchemaVersion; ++v) {
            db_->ExecScript(kMigrations[v]);
        }
        if (version < kServerSchemaVersion) {
            db_->Exec(
                "INSERT INTO tavelin.meta (key, value) VALUES ('schema_version', $1) "
                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                {Param(kServerSchemaVersion)});
        }
        t.Commit();
    } catch (const PgError& e) {
        Fail(e, "schema on " + address_);
    }
}

void PgArchive::RegisterPc(std::string_view pcId, std::string_view name, bool rename) {
    Retrying([&] {
        db_->Exec(
            "INSERT INTO tavelin.pcs (pc_id, name) VALUES ($1, $2) ON CONFLICT (pc_id) DO UPDATE "
            "SET last_seen = now(), name = CASE WHEN $3 AND excluded.name <> '' THEN excluded.name "
            "ELSE tavelin.pcs.name END",
            {Param(pcId), Param(name), Param(rename ? "true" : "false")});
        return 0;
    });
}

std::map<std::string, std::string> PgArchive::PcNames() {
    return Retrying([&] {
        pg::Result r = db_->Exec("SELECT pc_id, name FROM tavelin.pcs");
        std::map<std::string, std::string> names;
        for (int i = 0; i < r.Rows(); ++i) {
            names[r.Text(i, 0)] = r.Text(i, 1);
        }
        return names;
    });
}

std::vector<std::int64_t> PgArchive::SeqsOf(std::string_view pcId) {
    return Retrying([&] {
        pg::Result r = db_->Exec("SELECT seq FROM tavelin.downloads WHERE pc_id = $1 ORDER BY seq",
                                 {Param(pcId)});
        std::vector<std::int64_t> seqs;
        seqs.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            seqs.push_back(r.Int(i, 0));
        }
        return seqs;
    });
}

std::int64_t PgArchive::InsertDownload(const StoredDownload& e,
                                       const std::vector<FusionRecord>& fusions,
                                       const std::vector<FusionIndex>& index) {
    const DownloadFacts& f = e.facts;
    db_->Exec(kDownloadIdLock);
    pg::Result inserted = db_->Exec(
        "INSERT INTO tavelin.downloads (id, uid, pc_id, seq, kind, ended, started_at, ended_at, "
        "port, "
        "device, frame, type_line, announced, received, interface_language, program_version, "
        "bytes, bytes_sha256, content_sha256, prev_chain_sha256, chain_sha256, note) VALUES "
        "((SELECT coalesce(max(id), 0) + 1 FROM tavelin.downloads), "
        "$1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12,$13,$14,$15,$16,$17,$18,$19,$20,$21) "
        "ON CONFLICT (uid) DO NOTHING RETURNING id",
        {Param(e.uid),
         Param(e.pcId),
         Param(e.seq),
         Param(KindName(f.kind)),
         Param(EndName(f.end)),
         Param(f.startedAt),
         Param(f.endedAt),
         Param::Bytes(f.port),
         Param::Bytes(f.device),
         Param::Bytes(f.frame),
         Param::Bytes(f.typeLine),
         Param(std::int64_t{f.announced}),
         Param(std::int64_t{f.received}),
         Param(std::int64_t{f.interfaceLanguage}),
         Param(f.programVersion),
         Param::Bytes(f.bytes),
         Param(e.bytesSha256),
         Param(e.contentSha256),
         Param(e.prevChainSha256),
         Param(e.chainSha256),
         Param::Bytes(e.note)});
    if (inserted.Rows() == 0) {
        return 0;  // the server has it already
    }
    const std::int64_t id = inserted.Int(0, 0);

    // New fusions in the order of their keys, so that programs adding the
    // same fusions take their locks in the same order; a fusion that comes
    // twice in one download is added at its first place.
    std::vector<std::size_t> order(fusions.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return index[a].key < index[b].key; });
    constexpr std::size_t kColumns = 28;
    constexpr std::size_t kRowsPerInsert = 1000;
    for (std::size_t start = 0; start < order.size(); start += kRowsPerInsert) {
        const std::size_t end = std::min(order.size(), start + kRowsPerInsert);
        std::string sql =
            "INSERT INTO tavelin.fusions (fusion_key, type_line, site_id, c1, c2, c3, c4, c5, c6, "
            "c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, cells_key, date_iso, time_key, "
            "number_key, operator_key, evaluation_key, first_download, first_position) VALUES ";
        std::vector<Param> params;
        params.reserve((end - start) * kColumns);
        for (std::size_t k = start; k < end; ++k) {
            const std::size_t i = order[k];
            const FusionRecord& r = fusions[i];
            const FusionIndex& x = index[i];
            sql += k == start ? "(" : ",(";
            for (std::size_t c = 0; c < kColumns; ++c) {
                sql += (c == 0 ? "$" : ",$") + std::to_string(params.size() + c + 1);
            }
            sql += ")";
            params.emplace_back(x.key);
            params.push_back(Param::Bytes(f.typeLine));
            params.push_back(Param::Bytes(r.siteId));
            for (const std::string& cell : r.cells) {
                params.push_back(Param::Bytes(cell));
            }
            params.push_back(Param::Bytes(r.line));
            params.emplace_back(x.cellsKey);
            params.emplace_back(x.dateIso);
            params.push_back(Param::Bytes(x.time));
            params.push_back(Param::Bytes(x.number));
            params.push_back(Param::Bytes(x.operatorNr));
            params.push_back(Param::Bytes(x.evaluation));
            params.emplace_back(id);
            params.emplace_back(static_cast<std::int64_t>(i));
        }
        sql += " ON CONFLICT (fusion_key) DO NOTHING";
        db_->Exec(sql, params);
    }

    if (!fusions.empty()) {
        std::vector<std::string> keys;
        keys.reserve(index.size());
        for (const FusionIndex& x : index) {
            keys.push_back(x.key);
        }
        std::vector<std::int64_t> positions(fusions.size());
        std::iota(positions.begin(), positions.end(), std::int64_t{0});
        db_->Exec(
            "INSERT INTO tavelin.download_fusions (download_id, position, fusion_id) "
            "SELECT $1, u.position, f.id FROM unnest($2::bigint[], $3::text[]) AS u(position, key) "
            "JOIN tavelin.fusions f ON f.fusion_key = u.key",
            {Param(id), Param(IntArray(positions)), Param(KeyArray(keys))});
    }

    db_->Exec(
        "INSERT INTO tavelin.chain_heads (pc_id, seq, chain_sha256) VALUES ($1, $2, $3) "
        "ON CONFLICT (pc_id) DO UPDATE SET seq = excluded.seq, chain_sha256 = "
        "excluded.chain_sha256 "
        "WHERE excluded.seq > tavelin.chain_heads.seq",
        {Param(e.pcId), Param(e.seq), Param(e.chainSha256)});
    return id;
}

std::int64_t PgArchive::Store(const PreparedDownload& download) {
    if (pcId_.empty()) {
        throw ServerError("the company archive stores downloads only for a PC", false);
    }
    return Retrying([&] {
        pg::Connection::Transaction t(*db_);
        // One PC's chain grows one entry at a time.
        db_->Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {Param(pcId_)});
        StoredDownload e;
        e.pcId = pcId_;
        e.facts = download.facts;
        e.bytesSha256 = download.bytesSha256;
        e.contentSha256 = download.contentSha256;
        pg::Result head = db_->Exec(
            "SELECT seq, chain_sha256 FROM tavelin.chain_heads WHERE pc_id = $1", {Param(pcId_)});
        if (head.Rows() > 0) {
            e.seq = head.Int(0, 0) + 1;
            e.prevChainSha256 = head.Text(0, 1);
        } else {
            e.seq = 1;
            e.prevChainSha256 = kChainStart;
        }
        e.chainSha256 = ChainSha256(e.prevChainSha256, e.contentSha256);
        e.uid = pcId_ + ":" + e.chainSha256;
        const std::int64_t id = InsertDownload(e, download.fusions, download.index);
        if (id == 0) {
            throw ServerError("the company archive has this download already: " + e.uid, false);
        }
        t.Commit();
        return id;
    });
}

bool PgArchive::Put(const StoredDownload& entry) {
    std::vector<FusionIndex> index;
    index.reserve(entry.fusions.size());
    for (const FusionRecord& fusion : entry.fusions) {
        index.push_back(FusionIndexOf(entry.facts.typeLine, fusion));
    }
    return Retrying([&] {
        pg::Connection::Transaction t(*db_);
        db_->Exec("SELECT pg_advisory_xact_lock(hashtextextended($1, 0))", {Param(entry.pcId)});
        // The same place of the same chain taken by another entry: the PC's
        // archive was replaced by an older copy. Not stored, and said so.
        pg::Result other =
            db_->Exec("SELECT uid FROM tavelin.downloads WHERE pc_id = $1 AND seq = $2",
                      {Param(entry.pcId), Param(entry.seq)});
        if (other.Rows() > 0 && other.Text(0, 0) != entry.uid) {
            throw ServerError("the company archive holds another download at place " +
                                  std::to_string(entry.seq) + " of the chain of PC " + entry.pcId,
                              false);
        }
        const std::int64_t id = InsertDownload(entry, entry.fusions, index);
        t.Commit();
        return id != 0;
    });
}

std::vector<DownloadSummary> PgArchive::ListDownloads() {
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT id, uid, pc_id, kind, ended, started_at, type_line, announced, received, "
            "bytes_sha256, note FROM tavelin.downloads ORDER BY started_at DESC, id DESC");
        std::vector<DownloadSummary> list;
        list.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            DownloadSummary d;
            d.id = r.Int(i, 0);
            d.uid = r.Text(i, 1);
            d.pcId = r.Text(i, 2);
            d.kind = KindFromName(r.Text(i, 3)).value_or(DownloadKind::Table);
            d.end = EndFromName(r.Text(i, 4)).value_or(DownloadEnd::Interrupted);
            d.startedAt = r.Text(i, 5);
            d.typeLine = r.Bytes(i, 6);
            d.announced = static_cast<std::int32_t>(r.Int(i, 7));
            d.received = static_cast<std::int32_t>(r.Int(i, 8));
            d.bytesSha256 = r.Text(i, 9);
            d.note = r.Bytes(i, 10);
            list.push_back(std::move(d));
        }
        return list;
    });
}

std::optional<StoredDownload> PgArchive::ReadEntry(std::int64_t id) {
    return Retrying([&]() -> std::optional<StoredDownload> {
        pg::Result r = db_->Exec(
            std::string("SELECT ") + kDownloadColumns + " FROM tavelin.downloads WHERE id = $1",
            {Param(id)});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return ReadDownload(r, 0);
    });
}

std::optional<StoredDownload> PgArchive::ShowDownload(std::int64_t id) {
    std::optional<StoredDownload> download = ReadEntry(id);
    if (!download) {
        return std::nullopt;
    }
    return Retrying([&]() -> std::optional<StoredDownload> {
        pg::Result f = db_->Exec(
            "SELECT f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, f.c9, f.c10, f.c11, "
            "f.c12, f.c13, f.c14, f.c15, f.c16, f.line FROM tavelin.download_fusions df "
            "JOIN tavelin.fusions f ON f.id = df.fusion_id WHERE df.download_id = $1 ORDER BY "
            "df.position",
            {Param(id)});
        download->fusions.clear();
        download->fusions.reserve(static_cast<std::size_t>(f.Rows()));
        for (int i = 0; i < f.Rows(); ++i) {
            FusionRecord record;
            record.siteId = f.Bytes(i, 0);
            for (int c = 0; c < records::kDataColumnCount; ++c) {
                record.cells[static_cast<std::size_t>(c)] = f.Bytes(i, 1 + c);
            }
            record.line = f.Bytes(i, 17);
            download->fusions.push_back(std::move(record));
        }
        return download;
    });
}

std::optional<StoredDownload> PgArchive::ShowDownloadByUid(std::string_view uid) {
    const std::optional<std::int64_t> id = Retrying([&]() -> std::optional<std::int64_t> {
        pg::Result r = db_->Exec("SELECT id FROM tavelin.downloads WHERE uid = $1", {Param(uid)});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return r.Int(0, 0);
    });
    return id ? ShowDownload(*id) : std::nullopt;
}

std::vector<FusionHit> PgArchive::QueryFusions(const std::string& where,
                                               const std::vector<std::string>& values,
                                               const std::vector<bool>& binary,
                                               const std::string& tail) {
    std::vector<Param> params;
    for (std::size_t i = 0; i < values.size(); ++i) {
        params.push_back(binary[i] ? Param::Bytes(values[i]) : Param(values[i]));
    }
    return Retrying([&] {
        pg::Result r = db_->Exec(
            std::string("SELECT ") + kFusionColumns +
                " FROM tavelin.fusions f JOIN tavelin.downloads d ON d.id = f.first_download" +
                (where.empty() ? "" : " WHERE " + where) +
                " ORDER BY f.first_download, f.first_position" + tail,
            params);
        std::vector<FusionHit> hits;
        hits.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            hits.push_back(ReadFusion(r, i));
        }
        return hits;
    });
}

std::vector<FusionHit> PgArchive::SearchFusions(const FusionFilter& filter) {
    std::string where;
    std::vector<std::string> values;
    std::vector<bool> binary;
    const auto add = [&](const std::string& condition, const std::string& value, bool bytes) {
        values.push_back(value);
        binary.push_back(bytes);
        std::string text = condition;
        const std::size_t mark = text.find('?');
        text.replace(mark, 1, "$" + std::to_string(values.size()));
        where += where.empty() ? text : " AND " + text;
    };
    if (filter.site) {
        add("f.site_id = ?", *filter.site, true);
    }
    if (filter.from) {
        add("f.date_iso >= ? AND f.date_iso <> ''", *filter.from, false);
    }
    if (filter.to) {
        add("f.date_iso <= ? AND f.date_iso <> ''", *filter.to, false);
    }
    if (filter.operatorNr) {
        add("f.operator_key = ?", *filter.operatorNr, true);
    }
    if (!filter.evaluations.empty()) {
        std::string in = "f.evaluation_key IN (";
        for (std::size_t i = 0; i < filter.evaluations.size(); ++i) {
            values.push_back(filter.evaluations[i]);
            binary.push_back(true);
            in += (i == 0 ? "$" : ",$") + std::to_string(values.size());
        }
        in += ")";
        where += where.empty() ? in : " AND " + in;
    }
    const std::string tail = filter.limit ? " LIMIT " + std::to_string(*filter.limit) : "";
    return QueryFusions(where, values, binary, tail);
}

std::vector<IndexedDownload> PgArchive::DownloadsWithCells(
    const std::vector<std::string>& cellsKeys) {
    if (cellsKeys.empty()) {
        return {};
    }
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT f.cells_key, f.site_id, df.download_id FROM tavelin.fusions f "
            "JOIN tavelin.download_fusions df ON df.fusion_id = f.id "
            "WHERE f.cells_key = ANY($1::text[])",
            {Param(KeyArray(cellsKeys))});
        std::vector<IndexedDownload> found;
        found.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            found.push_back({r.Text(i, 0), r.Bytes(i, 1), r.Int(i, 2)});
        }
        return found;
    });
}

std::vector<std::pair<std::size_t, std::int64_t>> PgArchive::DownloadsAt(
    const std::vector<FusionPlace>& places) {
    if (places.empty()) {
        return {};
    }
    // The time and number are welder bytes: sent as hex, decoded there.
    std::vector<std::string> dates;
    std::vector<std::string> times;
    std::vector<std::string> numbers;
    for (const FusionPlace& place : places) {
        dates.push_back(place.dateIso);
        times.push_back(HexOf(place.time));
        numbers.push_back(HexOf(place.number));
    }
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT u.i, df.download_id FROM unnest($1::text[], $2::text[], $3::text[]) "
            "WITH ORDINALITY AS u(d, t, n, i) JOIN tavelin.fusions f ON f.date_iso = u.d "
            "AND f.time_key = decode(u.t, 'hex') AND f.number_key = decode(u.n, 'hex') "
            "JOIN tavelin.download_fusions df ON df.fusion_id = f.id",
            {Param(QuotedArray(dates)), Param(QuotedArray(times)), Param(QuotedArray(numbers))});
        std::vector<std::pair<std::size_t, std::int64_t>> found;
        found.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            found.emplace_back(static_cast<std::size_t>(r.Int(i, 0) - 1), r.Int(i, 1));
        }
        return found;
    });
}

std::vector<std::int64_t> PgArchive::DownloadsContaining(std::string_view text,
                                                         const std::vector<std::int64_t>& among) {
    return Retrying([&] {
        std::vector<Param> params = {Param::Bytes(std::string(text))};
        std::string sql =
            "SELECT id FROM tavelin.downloads WHERE kind IN ('table', 'period') "
            "AND position($1::bytea in bytes) > 0";
        if (!among.empty()) {
            sql += " AND id = ANY($2::bigint[])";
            params.emplace_back(IntArray(among));
        }
        pg::Result r = db_->Exec(sql + " ORDER BY id", params);
        std::vector<std::int64_t> found;
        found.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            found.push_back(r.Int(i, 0));
        }
        return found;
    });
}

namespace {

constexpr const char* kDerivedColumns =
    "f.id, f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, "
    "f.c8, f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, "
    "f.date_iso, f.time_key, f.number_key, f.operator_key, f.evaluation_key, "
    "f.first_download, f.first_position";

DerivedFusion ReadDerived(const pg::Result& r, int row, int first) {
    DerivedFusion d;
    d.row = r.Int(row, first);
    d.index.key = r.Text(row, first + 1);
    d.typeLine = r.Bytes(row, first + 2);
    d.record.siteId = r.Bytes(row, first + 3);
    for (int c = 0; c < records::kDataColumnCount; ++c) {
        d.record.cells[static_cast<std::size_t>(c)] = r.Bytes(row, first + 4 + c);
    }
    d.record.line = r.Bytes(row, first + 20);
    d.index.cellsKey = r.Text(row, first + 21);
    d.index.dateIso = r.Text(row, first + 22);
    d.index.time = r.Bytes(row, first + 23);
    d.index.number = r.Bytes(row, first + 24);
    d.index.operatorNr = r.Bytes(row, first + 25);
    d.index.evaluation = r.Bytes(row, first + 26);
    d.firstDownload = r.Int(row, first + 27);
    d.firstPosition = r.Int(row, first + 28);
    return d;
}

}  // namespace

std::vector<DerivedLink> PgArchive::LinksOf(std::int64_t download) {
    return Retrying([&] {
        pg::Result r = db_->Exec(
            std::string("SELECT df.download_id, df.position, df.fusion_id, ") + kDerivedColumns +
                " FROM tavelin.download_fusions df LEFT JOIN tavelin.fusions f "
                "ON f.id = df.fusion_id WHERE df.download_id = $1 ORDER BY df.position",
            {Param(download)});
        std::vector<DerivedLink> links;
        links.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            DerivedLink link{r.Int(i, 0), r.Int(i, 1), r.Int(i, 2), std::nullopt};
            if (!r.IsNull(i, 3)) {
                link.fusion = ReadDerived(r, i, 3);
            }
            links.push_back(std::move(link));
        }
        return links;
    });
}

std::vector<DerivedFusion> PgArchive::UnlinkedFusions() {
    return Retrying([&] {
        pg::Result r = db_->Exec(std::string("SELECT ") + kDerivedColumns +
                                 " FROM tavelin.fusions f WHERE NOT EXISTS (SELECT 1 FROM "
                                 "tavelin.download_fusions df WHERE df.fusion_id = f.id) "
                                 "ORDER BY f.id");
        std::vector<DerivedFusion> rows;
        rows.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            rows.push_back(ReadDerived(r, i, 0));
        }
        return rows;
    });
}

std::vector<DerivedLink> PgArchive::StrayLinks() {
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT df.download_id, df.position, df.fusion_id FROM tavelin.download_fusions df "
            "WHERE NOT EXISTS (SELECT 1 FROM tavelin.downloads d WHERE d.id = df.download_id) "
            "ORDER BY df.download_id, df.position");
        std::vector<DerivedLink> links;
        links.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            links.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2), std::nullopt});
        }
        return links;
    });
}

std::vector<std::string> PgArchive::ChainPcIds() {
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT pc_id COLLATE \"C\" FROM tavelin.downloads UNION "
            "SELECT pc_id COLLATE \"C\" FROM tavelin.chain_heads ORDER BY 1");
        std::vector<std::string> pcs;
        pcs.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            pcs.push_back(r.Text(i, 0));
        }
        return pcs;
    });
}

std::vector<ChainEntry> PgArchive::ChainEntries(std::string_view pcId) {
    return Retrying([&] {
        pg::Result r = db_->Exec(
            "SELECT id, uid, pc_id, seq, content_sha256, prev_chain_sha256, chain_sha256 "
            "FROM tavelin.downloads WHERE pc_id = $1 ORDER BY seq",
            {Param(pcId)});
        std::vector<ChainEntry> entries;
        entries.reserve(static_cast<std::size_t>(r.Rows()));
        for (int i = 0; i < r.Rows(); ++i) {
            entries.push_back({r.Int(i, 0), r.Text(i, 1), r.Text(i, 2), r.Int(i, 3), r.Text(i, 4),
                               r.Text(i, 5), r.Text(i, 6)});
        }
        return entries;
    });
}

std::optional<ChainHead> PgArchive::ChainHeadOf(std::string_view pcId) {
    return Retrying([&]() -> std::optional<ChainHead> {
        pg::Result r =
            db_->Exec("SELECT pc_id, seq, chain_sha256 FROM tavelin.chain_heads WHERE pc_id = $1",
                      {Param(pcId)});
        if (r.Rows() == 0) {
            return std::nullopt;
        }
        return ChainHead{r.Text(0, 0), r.Int(0, 1), r.Text(0, 2)};
    });
}

bool PgArchive::SetNote(std::int64_t id, std::string_view note) {
    return Retrying([&] {
        pg::Result r = db_->Exec("UPDATE tavelin.downloads SET note = $1 WHERE id = $2",
                                 {Param::Bytes(std::string(note)), Param(id)});
        return r.Affected() > 0;
    });
}

std::string PgArchive::StateValue(std::string_view name) {
    return Retrying([&] {
        pg::Result r = db_->Exec("SELECT value FROM tavelin.meta WHERE key = $1",
                                 {Param("state:" + std::string(name))});
        return r.Rows() == 0 ? std::string() : r.Text(0, 0);
    });
}

void PgArchive::SetStateValue(std::string_view name, std::string_view value) {
    Retrying([&] {
        db_->Exec(
            "INSERT INTO tavelin.meta (key, value) VALUES ($1, $2) "
            "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
            {Param("state:" + std::string(name)), Param(value)});
        return 0;
    });
}

}  // namespace tav::archive
