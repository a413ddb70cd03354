#include "core/archive/SqliteArchive.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "core/archive/ArchiveLogic.h"

namespace tav::archive {
namespace {

// One prepared statement; values are bound without copies, so the strings
// bound must outlive the statement's steps.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK) {
            Fail("prepare");
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text) {
        Check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC,
                                  SQLITE_UTF8),
              "bind");
        return *this;
    }
    Statement& BindBytes(int index, std::string_view bytes) {
        // A zero-length blob, not NULL, for empty bytes.
        static const char kEmpty = 0;
        Check(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(),
                                  bytes.size(), SQLITE_STATIC),
              "bind");
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value), "bind");
        return *this;
    }
    // True while a row is there.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            Fail("step");
        }
        return false;
    }
    void Run() {
        while (Step()) {
        }
    }
    void Reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    std::string Text(int col) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
        const int size = sqlite3_column_bytes(stmt_, col);
        return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }

private:
    void Check(int rc, const char* what) {
        if (rc != SQLITE_OK) {
            Fail(what);
        }
    }
    [[noreturn]] void Fail(const char* what) {
        const int code = sqlite3_errcode(db_);
        throw ArchiveError(std::string("archive ") + what + ": " + sqlite3_errmsg(db_),
                           code == SQLITE_CORRUPT || code == SQLITE_NOTADB);
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw ArchiveError("archive: " + message, code == SQLITE_CORRUPT || code == SQLITE_NOTADB);
    }
}

// Rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { Exec(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        if (!done_) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        Exec(db_, "COMMIT");
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// The migrations, from the version before to the one after; never edited
// once released, only added to.
constexpr const char* kMigrations[] = {
    // 0 -> 1
    R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE downloads (
    id INTEGER PRIMARY KEY,
    uid TEXT NOT NULL UNIQUE,
    pc_id TEXT NOT NULL,
    seq INTEGER NOT NULL,
    kind TEXT NOT NULL,
    ended TEXT NOT NULL,
    started_at TEXT NOT NULL,
    ended_at TEXT NOT NULL,
    port TEXT NOT NULL,
    device TEXT NOT NULL,
    frame BLOB NOT NULL,
    type_line BLOB NOT NULL,
    announced INTEGER NOT NULL,
    received INTEGER NOT NULL,
    interface_language INTEGER NOT NULL,
    program_version TEXT NOT NULL,
    bytes BLOB NOT NULL,
    bytes_sha256 TEXT NOT NULL,
    content_sha256 TEXT NOT NULL,
    prev_chain_sha256 TEXT NOT NULL,
    chain_sha256 TEXT NOT NULL,
    note TEXT NOT NULL DEFAULT '',
    UNIQUE (pc_id, seq)
);
CREATE INDEX downloads_started ON downloads (started_at);
CREATE TABLE fusions (
    id INTEGER PRIMARY KEY,
    fusion_key TEXT NOT NULL UNIQUE,
    type_line BLOB NOT NULL,
    site_id BLOB NOT NULL,
    c1 BLOB NOT NULL, c2 BLOB NOT NULL, c3 BLOB NOT NULL, c4 BLOB NOT NULL,
    c5 BLOB NOT NULL, c6 BLOB NOT NULL, c7 BLOB NOT NULL, c8 BLOB NOT NULL,
    c9 BLOB NOT NULL, c10 BLOB NOT NULL, c11 BLOB NOT NULL, c12 BLOB NOT NULL,
    c13 BLOB NOT NULL, c14 BLOB NOT NULL, c15 BLOB NOT NULL, c16 BLOB NOT NULL,
    line BLOB NOT NULL,
    cells_key TEXT NOT NULL,
    date_iso TEXT NOT NULL,
    time_key TEXT NOT NULL,
    number_key TEXT NOT NULL,
    operator_key TEXT NOT NULL,
    evaluation_key TEXT NOT NULL,
    first_download INTEGER NOT NULL REFERENCES downloads (id),
    first_position INTEGER NOT NULL
);
CREATE INDEX fusions_site_date ON fusions (site_id, date_iso);
CREATE INDEX fusions_date ON fusions (date_iso);
CREATE INDEX fusions_operator ON fusions (operator_key);
CREATE INDEX fusions_cells ON fusions (cells_key);
CREATE INDEX fusions_at ON fusions (date_iso, time_key, number_key);
CREATE INDEX fusions_order ON fusions (first_download, first_position);
CREATE TABLE download_fusions (
    download_id INTEGER NOT NULL REFERENCES downloads (id),
    position INTEGER NOT NULL,
    fusion_id INTEGER NOT NULL REFERENCES fusions (id),
    PRIMARY KEY (download_id, position)
) WITHOUT ROWID;
CREATE INDEX download_fusions_fusion ON download_fusions (fusion_id);
CREATE TABLE chain_heads (
    pc_id TEXT PRIMARY KEY,
    seq INTEGER NOT NULL,
    chain_sha256 TEXT NOT NULL
);
)sql",
};
static_assert(std::size(kMigrations) == kSchemaVersion);

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &tm);
    return buffer;
}

std::string RandomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(raw.data(), static_cast<std::streamsize>(bytes))) {
        // Only as a fallback: time and process id.
        raw = std::to_string(std::time(nullptr)) + ":" + std::to_string(getpid());
        return Sha256Hex(raw).substr(0, bytes * 2);
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : raw) {
        hex.push_back(kHex[static_cast<unsigned char>(c) >> 4U]);
        hex.push_back(kHex[static_cast<unsigned char>(c) & 15U]);
    }
    return hex;
}

// Creates every missing folder of `dir`.
void MakeFolders(const std::string& dir) {
    std::string path;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        pos = dir.find('/', pos + 1);
        path = dir.substr(0, pos);
        if (!path.empty()) {
            mkdir(path.c_str(), 0700);
        }
    }
}

bool FileExists(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0;
}

constexpr const char* kFusionColumns =
    "f.fusion_key, f.type_line, f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, "
    "f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line, f.cells_key, f.date_iso, "
    "f.time_key, f.number_key, f.operator_key, f.evaluation_key, d.pc_id, "
    "(SELECT group_concat(download_id) FROM (SELECT download_id FROM download_fusions "
    "WHERE fusion_id = f.id ORDER BY download_id))";

FusionHit ReadFusion(const Statement& s) {
    FusionHit hit;
    hit.index.key = s.Text(0);
    hit.typeLine = s.Text(1);
    hit.record.siteId = s.Text(2);
    for (int c = 0; c < 16; ++c) {
        hit.record.cells[static_cast<std::size_t>(c)] = s.Text(3 + c);
    }
    hit.record.line = s.Text(19);
    hit.index.cellsKey = s.Text(20);
    hit.index.dateIso = s.Text(21);
    hit.index.time = s.Text(22);
    hit.index.number = s.Text(23);
    hit.index.operatorNr = s.Text(24);
    hit.index.evaluation = s.Text(25);
    hit.pcId = s.Text(26);
    const std::string ids = s.Text(27);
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

constexpr const char* kDownloadColumns =
    "id, uid, pc_id, seq, kind, ended, started_at, ended_at, port, device, frame, type_line, "
    "announced, received, interface_language, program_version, bytes, bytes_sha256, "
    "content_sha256, prev_chain_sha256, chain_sha256, note";

StoredDownload ReadDownload(const Statement& s) {
    StoredDownload d;
    d.id = s.Int(0);
    d.uid = s.Text(1);
    d.pcId = s.Text(2);
    d.seq = s.Int(3);
    d.facts.kind = KindFromName(s.Text(4)).value_or(DownloadKind::Table);
    d.facts.end = EndFromName(s.Text(5)).value_or(DownloadEnd::Interrupted);
    d.facts.startedAt = s.Text(6);
    d.facts.endedAt = s.Text(7);
    d.facts.port = s.Text(8);
    d.facts.device = s.Text(9);
    d.facts.frame = s.Text(10);
    d.facts.typeLine = s.Text(11);
    d.facts.announced = static_cast<std::int32_t>(s.Int(12));
    d.facts.received = static_cast<std::int32_t>(s.Int(13));
    d.facts.interfaceLanguage = static_cast<std::uint8_t>(s.Int(14));
    d.facts.programVersion = s.Text(15);
    d.facts.bytes = s.Text(16);
    d.bytesSha256 = s.Text(17);
    d.contentSha256 = s.Text(18);
    d.prevChainSha256 = s.Text(19);
    d.chainSha256 = s.Text(20);
    d.note = s.Text(21);
    return d;
}

}  // namespace

SqliteArchive::SqliteArchive(const std::string& path) : path_(path) {
    const std::size_t slash = path_.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        MakeFolders(path_.substr(0, slash));
    }
    try {
        OpenFile();
        Migrate();
    } catch (const ArchiveError& e) {
        Close();
        if (!e.Damaged()) {
            throw;
        }
        // Not an archive (or a broken one): kept under a new name, never
        // overwritten, and a new archive started.
        setAside_ = path_ + ".damaged-" + UtcStamp();
        if (std::rename(path_.c_str(), setAside_.c_str()) != 0) {
            throw ArchiveError("archive " + path_ + " is damaged and cannot be set aside: " +
                               std::strerror(errno));
        }
        for (const char* suffix : {"-wal", "-shm"}) {
            const std::string side = path_ + suffix;
            if (FileExists(side)) {
                std::rename(side.c_str(), (setAside_ + suffix).c_str());
            }
        }
        OpenFile();
        Migrate();
    }
}

SqliteArchive::~SqliteArchive() {
    Close();
}

void SqliteArchive::Close() {
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void SqliteArchive::OpenFile() {
    const int rc = sqlite3_open_v2(path_.c_str(), &db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        throw ArchiveError("cannot open the archive " + path_ + ": " + message,
                           rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT);
    }
    sqlite3_extended_result_codes(db_, 0);
    // Another program storing at the same time holds the lock briefly.
    sqlite3_busy_timeout(db_, 15000);
    Exec(db_, "PRAGMA foreign_keys = ON");
    {
        Statement wal(db_, "PRAGMA journal_mode = WAL");
        wal.Step();
    }
    Exec(db_, "PRAGMA synchronous = FULL");
}

int SqliteArchive::SchemaVersion() {
    Statement hasMeta(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
    hasMeta.Step();
    if (hasMeta.Int(0) == 0) {
        Statement any(db_, "SELECT count(*) FROM sqlite_master");
        any.Step();
        if (any.Int(0) != 0) {
            // Some other database: not ours to change.
            throw ArchiveError("archive " + path_ + " is not a fusion archive", true);
        }
        return 0;
    }
    Statement version(db_, "SELECT value FROM meta WHERE key = 'schema_version'");
    if (!version.Step()) {
        throw ArchiveError("archive " + path_ + " has no schema version", true);
    }
    const std::string text = version.Text(0);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 1) {
        throw ArchiveError("archive " + path_ + " has a bad schema version", true);
    }
    return static_cast<int>(value);
}

void SqliteArchive::Migrate() {
    Transaction t(db_);
    const int version = SchemaVersion();
    if (version > kSchemaVersion) {
        throw ArchiveError("archive " + path_ + " was written by a newer program (schema " +
                           std::to_string(version) + ")");
    }
    for (int v = version; v < kSchemaVersion; ++v) {
        Exec(db_, kMigrations[v]);
    }
    if (version < kSchemaVersion) {
        Statement set(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES ('schema_version', ?)");
        const std::string text = std::to_string(kSchemaVersion);
        set.Bind(1, text).Run();
    }
    Statement pc(db_, "SELECT value FROM meta WHERE key = 'pc_id'");
    if (pc.Step()) {
        pcId_ = pc.Text(0);
    } else {
        pcId_ = RandomHex(16);
        Statement set(db_, "INSERT INTO meta (key, value) VALUES ('pc_id', ?)");
        set.Bind(1, pcId_).Run();
    }
    t.Commit();
}

std::string SqliteArchive::PcId() {
    return pcId_;
}

std::int64_t SqliteArchive::InsertDownload(const StoredDownload& e,
                                           const std::vector<FusionRecord>& fusions,
                                           const std::vector<FusionIndex>& index) {
    Statement insert(db_,
                     "INSERT INTO downloads (uid, pc_id, seq, kind, ended, started_at, ended_at, "
                     "port, device, frame, type_line, announced, received, interface_language, "
                     "program_version, bytes, bytes_sha256, content_sha256, prev_chain_sha256, "
                     "chain_sha256, note) VALUES "
                     "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const DownloadFacts& f = e.facts;
    insert.Bind(1, e.uid).Bind(2, e.pcId).Bind(3, e.seq);
    insert.Bind(4, KindName(f.kind)).Bind(5, EndName(f.end));
    insert.Bind(6, f.startedAt).Bind(7, f.endedAt).Bind(8, f.port).Bind(9, f.device);
    insert.BindBytes(10, f.frame).BindBytes(11, f.typeLine);
    insert.Bind(12, std::int64_t{f.announced}).Bind(13, std::int64_t{f.received});
    insert.Bind(14, std::int64_t{f.interfaceLanguage}).Bind(15, f.programVersion);
    insert.BindBytes(16, f.bytes).Bind(17, e.bytesSha256).Bind(18, e.contentSha256);
    insert.Bind(19, e.prevChainSha256).Bind(20, e.chainSha256).Bind(21, e.note);
    insert.Run();
    const std::int64_t id = sqlite3_last_insert_rowid(db_);

    Statement addFusion(db_,
                        "INSERT OR IGNORE INTO fusions (fusion_key, type_line, site_id, c1, c2, "
                        "c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, "
                        "cells_key, date_iso, time_key, number_key, operator_key, "
                        "evaluation_key, first_download, first_position) VALUES "
                        "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    Statement findFusion(db_, "SELECT id FROM fusions WHERE fusion_key = ?");
    Statement link(db_,
                   "INSERT INTO download_fusions (download_id, position, fusion_id) VALUES (?,?,?)");
    for (std::size_t i = 0; i < fusions.size(); ++i) {
        const FusionRecord& r = fusions[i];
        const FusionIndex& x = index[i];
        addFusion.Bind(1, x.key).BindBytes(2, f.typeLine).BindBytes(3, r.siteId);
        for (int c = 0; c < 16; ++c) {
            addFusion.BindBytes(4 + c, r.cells[static_cast<std::size_t>(c)]);
        }
        addFusion.BindBytes(20, r.line).Bind(21, x.cellsKey).Bind(22, x.dateIso);
        addFusion.Bind(23, x.time).Bind(24, x.number).Bind(25, x.operatorNr);
        addFusion.Bind(26, x.evaluation).Bind(27, id).Bind(28, static_cast<std::int64_t>(i));
        addFusion.Run();
        std::int64_t fusionId = 0;
        if (sqlite3_changes(db_) == 1) {
            fusionId = sqlite3_last_insert_rowid(db_);
        } else {
            findFusion.Bind(1, x.key);
            findFusion.Step();
            fusionId = findFusion.Int(0);
            findFusion.Reset();
        }
        addFusion.Reset();
        link.Bind(1, id).Bind(2, static_cast<std::int64_t>(i)).Bind(3, fusionId).Run();
        link.Reset();
    }

    Statement head(db_,
                   "INSERT INTO chain_heads (pc_id, seq, chain_sha256) VALUES (?,?,?) "
                   "ON CONFLICT (pc_id) DO UPDATE SET seq = excluded.seq, "
                   "chain_sha256 = excluded.chain_sha256 WHERE excluded.seq > chain_heads.seq");
    head.Bind(1, e.pcId).Bind(2, e.seq).Bind(3, e.chainSha256).Run();
    return id;
}

std::int64_t SqliteArchive::Store(const PreparedDownload& download) {
    Transaction t(db_);
    StoredDownload e;
    e.pcId = pcId_;
    e.facts = download.facts;
    e.bytesSha256 = download.bytesSha256;
    e.contentSha256 = download.contentSha256;
    {
        Statement head(db_, "SELECT seq, chain_sha256 FROM chain_heads WHERE pc_id = ?");
        head.Bind(1, pcId_);
        if (head.Step()) {
            e.seq = head.Int(0) + 1;
            e.prevChainSha256 = head.Text(1);
        } else {
            e.seq = 1;
            e.prevChainSha256 = kChainStart;
        }
    }
    e.chainSha256 = ChainSha256(e.prevChainSha256, e.contentSha256);
    e.uid = pcId_ + ":" + e.chainSha256;
    const std::int64_t id = InsertDownload(e, download.fusions, download.index);
    t.Commit();
    return id;
}

bool SqliteArchive::Put(const StoredDownload& entry) {
    Transaction t(db_);
    {
        Statement known(db_, "SELECT 1 FROM downloads WHERE uid = ?");
        known.Bind(1, entry.uid);
        if (known.Step()) {
            return false;
        }
    }
    std::vector<FusionIndex> index;
    index.reserve(entry.fusions.size());
    for (const FusionRecord& fusion : entry.fusions) {
        index.push_back(FusionIndexOf(entry.facts.typeLine, fusion));
    }
    InsertDownload(entry, entry.fusions, index);
    t.Commit();
    return true;
}

std::vector<DownloadSummary> SqliteArchive::ListDownloads() {
    Statement s(db_,
                "SELECT id, uid, pc_id, kind, ended, started_at, type_line, announced, received, "
                "bytes_sha256, note FROM downloads ORDER BY started_at DESC, id DESC");
    std::vector<DownloadSummary> list;
    while (s.Step()) {
        DownloadSummary d;
        d.id = s.Int(0);
        d.uid = s.Text(1);
        d.pcId = s.Text(2);
        d.kind = KindFromName(s.Text(3)).value_or(DownloadKind::Table);
        d.end = EndFromName(s.Text(4)).value_or(DownloadEnd::Interrupted);
        d.startedAt = s.Text(5);
        d.typeLine = s.Text(6);
        d.announced = static_cast<std::int32_t>(s.Int(7));
        d.received = static_cast<std::int32_t>(s.Int(8));
        d.bytesSha256 = s.Text(9);
        d.note = s.Text(10);
        list.push_back(std::move(d));
    }
    return list;
}

std::optional<StoredDownload> SqliteArchive::ShowDownload(std::int64_t id) {
    std::optional<StoredDownload> download;
    {
        Statement s(db_, std::string("SELECT ") + kDownloadColumns + " FROM downloads WHERE id = ?");
        s.Bind(1, id);
        if (!s.Step()) {
            return std::nullopt;
        }
        download = ReadDownload(s);
    }
    Statement f(db_,
                "SELECT f.site_id, f.c1, f.c2, f.c3, f.c4, f.c5, f.c6, f.c7, f.c8, f.c9, f.c10, "
                "f.c11, f.c12, f.c13, f.c14, f.c15, f.c16, f.line FROM download_fusions df "
                "JOIN fusions f ON f.id = df.fusion_id WHERE df.download_id = ? "
                "ORDER BY df.position");
    f.Bind(1, id);
    while (f.Step()) {
        FusionRecord r;
        r.siteId = f.Text(0);
        for (int c = 0; c < 16; ++c) {
            r.cells[static_cast<std::size_t>(c)] = f.Text(1 + c);
        }
        r.line = f.Text(17);
        download->fusions.push_back(std::move(r));
    }
    return download;
}

std::optional<StoredDownload> SqliteArchive::ShowDownloadByUid(std::string_view uid) {
    std::int64_t id = 0;
    {
        Statement s(db_, "SELECT id FROM downloads WHERE uid = ?");
        s.Bind(1, uid);
        if (!s.Step()) {
            return std::nullopt;
        }
        id = s.Int(0);
    }
    return ShowDownload(id);
}

std::vector<FusionHit> SqliteArchive::QueryFusions(const std::string& where,
                                                   const std::vector<std::string>& values,
                                                   const std::string& tail) {
    Statement s(db_, std::string("SELECT ") + kFusionColumns +
                         " FROM fusions f JOIN downloads d ON d.id = f.first_download" +
                         (where.empty() ? "" : " WHERE " + where) +
                         " ORDER BY f.first_download, f.first_position" + tail);
    for (std::size_t i = 0; i < values.size(); ++i) {
        s.Bind(static_cast<int>(i + 1), values[i]);
    }
    std::vector<FusionHit> hits;
    while (s.Step()) {
        hits.push_back(ReadFusion(s));
    }
    return hits;
}

std::vector<FusionHit> SqliteArchive::SearchFusions(const FusionFilter& filter) {
    std::string where;
    std::vector<std::string> values;
    const auto add = [&](const std::string& condition, const std::string& value) {
        where += where.empty() ? condition : " AND " + condition;
        values.push_back(value);
    };
    if (filter.site) {
        add("f.site_id = CAST(? AS BLOB)", *filter.site);
    }
    if (filter.from) {
        add("f.date_iso >= ?", *filter.from);
    }
    if (filter.to) {
        add("f.date_iso <= ? AND f.date_iso <> ''", *filter.to);
    }
    if (filter.from && !filter.to) {
        where += " AND f.date_iso <> ''";
    }
    if (filter.operatorNr) {
        add("f.operator_key = ?", *filter.operatorNr);
    }
    if (!filter.evaluations.empty()) {
        std::string in = "f.evaluation_key IN (";
        for (std::size_t i = 0; i < filter.evaluations.size(); ++i) {
            in += i == 0 ? "?" : ",?";
        }
        in += ")";
        where += where.empty() ? in : " AND " + in;
        values.insert(values.end(), filter.evaluations.begin(), filter.evaluations.end());
    }
    const std::string tail = filter.limit ? " LIMIT " + std::to_string(*filter.limit) : "";
    return QueryFusions(where, values, tail);
}

std::vector<FusionHit> SqliteArchive::FusionsByCells(const std::vector<std::string>& cellsKeys) {
    std::vector<FusionHit> hits;
    constexpr std::size_t kChunk = 400;
    for (std::size_t start = 0; start < cellsKeys.size(); start += kChunk) {
        const std::size_t end = std::min(cellsKeys.size(), start + kChunk);
        std::string in = "f.cells_key IN (";
        for (std::size_t i = start; i < end; ++i) {
            in += i == start ? "?" : ",?";
        }
        in += ")";
        std::vector<std::string> values(cellsKeys.begin() + static_cast<std::ptrdiff_t>(start),
                                        cellsKeys.begin() + static_cast<std::ptrdiff_t>(end));
        for (FusionHit& hit : QueryFusions(in, values, "")) {
            hits.push_back(std::move(hit));
        }
    }
    return hits;
}

std::vector<FusionHit> SqliteArchive::FusionsAt(std::string_view dateIso, std::string_view time,
                                                std::string_view number) {
    return QueryFusions("f.date_iso = ? AND f.time_key = ? AND f.number_key = ?",
                        {std::string(dateIso), std::string(time), std::string(number)}, "");
}

std::vector<std::string> SqliteArchive::ChainPcIds() {
    Statement s(db_,
                "SELECT pc_id FROM downloads UNION SELECT pc_id FROM chain_heads ORDER BY 1");
    std::vector<std::string> pcs;
    while (s.Step()) {
        pcs.push_back(s.Text(0));
    }
    return pcs;
}

std::vector<ChainEntry> SqliteArchive::ChainEntries(std::string_view pcId) {
    Statement s(db_,
                "SELECT id, uid, pc_id, seq, content_sha256, prev_chain_sha256, chain_sha256 "
                "FROM downloads WHERE pc_id = ? ORDER BY seq");
    s.Bind(1, pcId);
    std::vector<ChainEntry> entries;
    while (s.Step()) {
        entries.push_back(
            {s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Text(4), s.Text(5), s.Text(6)});
    }
    return entries;
}

std::optional<ChainHead> SqliteArchive::ChainHeadOf(std::string_view pcId) {
    Statement s(db_, "SELECT pc_id, seq, chain_sha256 FROM chain_heads WHERE pc_id = ?");
    s.Bind(1, pcId);
    if (!s.Step()) {
        return std::nullopt;
    }
    return ChainHead{s.Text(0), s.Int(1), s.Text(2)};
}

bool SqliteArchive::SetNote(std::int64_t id, std::string_view note) {
    Statement s(db_, "UPDATE downloads SET note = ? WHERE id = ?");
    s.Bind(1, note).Bind(2, id).Run();
    return sqlite3_changes(db_) > 0;
}

std::optional<std::string> DefaultArchivePath(const std::optional<std::string>& explicitPath) {
    if (explicitPath) {
        return *explicitPath;
    }
    if (const char* env = std::getenv("TAVELIN_ARCHIVE"); env != nullptr && *env != '\0') {
        if (std::string_view(env) == "off") {
            return std::nullopt;
        }
        return std::string(env);
    }
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data == '/') {
        return std::string(data) + "/tavelin/archive.sqlite";
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/tavelin/archive.sqlite";
}

}  // namespace tav::archive
