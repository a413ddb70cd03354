// The local archive's schema: the tables as SQLite creates them (the
// migrations, forward only), the schema version a file carries, and the
// migration of a file on opening, which also gives a new archive its PC id.
// ArchiveSchema() (Schema.cpp) describes the same tables for every engine.
#include "core/archive/SqliteArchive.h"

#include <cstdlib>
#include <iterator>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteHandles.h"

namespace tav::archive {
namespace {

using sqlite::Exec;
using sqlite::Statement;
using sqlite::Transaction;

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
    // 1 -> 2: erase entries (kind "erase") beside the downloads; the guard
    // before an erase looks for the newest complete download of a welder.
    R"sql(
CREATE INDEX downloads_kind ON downloads (kind, ended);
)sql",
};
static_assert(std::size(kMigrations) == kSchemaVersion);

}  // namespace

int SqliteArchive::SchemaVersion() {
    Statement hasMeta(db_,
                      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'meta'");
    hasMeta.Step();
    if (hasMeta.Int(0) == 0) {
        Statement any(db_, "SELECT count(*) FROM sqlite_master");
        any.Step();
        if (any.Int(0) != 0) {
            // Some other program's database: not ours to change or set aside.
            throw ArchiveError(path_ + " is not a Tavelin archive", ArchiveError::Kind::Foreign);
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

bool SqliteArchive::ReadPcId() {
    Statement pc(db_, "SELECT value FROM meta WHERE key = 'pc_id'");
    if (!pc.Step()) {
        return false;
    }
    pcId_ = pc.Text(0);
    return true;
}

void SqliteArchive::Migrate() {
    // Looked at first without the write lock: an archive that is up to date
    // takes none, so opening it never waits for another program.
    int version = SchemaVersion();
    if (version > kSchemaVersion) {
        throw ArchiveError("archive " + path_ + " was written by a newer program (schema " +
                           std::to_string(version) + ")");
    }
    if (version == 0 && mode_ != OpenMode::Store) {
        throw ArchiveError("there is no archive at " + path_ + " (the file holds none)",
                           ArchiveError::Kind::Missing);
    }
    if (mode_ == OpenMode::Read) {
        // A query never changes the file.
        if (version < kSchemaVersion) {
            throw ArchiveError("archive " + path_ + " was written by an older program (schema " +
                                   std::to_string(version) + ")",
                               ArchiveError::Kind::Older);
        }
        ReadPcId();
        return;
    }
    if (version == kSchemaVersion && ReadPcId()) {
        return;
    }
    Transaction t(db_);
    // Again under the lock: another program may have done it meanwhile.
    version = SchemaVersion();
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

}  // namespace tav::archive
