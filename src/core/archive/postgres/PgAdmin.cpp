/*
 * Sets up and administers the company archive on a PostgreSQL server through an administrator's
 * connection. InitServer, AddServerPc and AddServerReader each open their own connection with
 * OpenAdmin and run in one transaction that first takes the advisory lock kInitLock, so they run
 * one after another. Every PgError becomes a ServerError through Fail. InitServer creates or
 * adopts the group roles, gives the tavelin schema to the owner role, applies the migrations from
 * the stored version, rewrites meta and the grants, then commits. The other operations need a
 * schema at exactly the current version (RolesOf) and take the role names recorded in meta.
 */
#include "core/archive/postgres/PgAdmin.h"

#include <fstream>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/PgConnection.h"
#include "core/archive/postgres/PgSchema.h"

namespace tav::archive {

using pg::Param;
using pg::PgError;

namespace {

// Taken for the whole of a setting-up, so that two administrators at once
// do it one after the other.
constexpr const char* kInitLock = "SELECT pg_advisory_xact_lock(7215001)";

// The administrator's statements run for as long as they need.
constexpr pg::Limits kAdminLimits{0, 60000};

// Carries over the connection-failed flag and the SQLSTATE of the PgError, so a caller can tell an
// unreachable server from a refused statement. Being [[noreturn]], it lets the catch blocks of
// value-returning functions end without a return.
[[noreturn]] void Fail(const PgError& error, const std::string& what) {
    throw ServerError(what + ": " + error.what(), error.ConnectionFailed(), error.SqlState());
}

// Passes no stop flag (nullptr). kAdminLimits gives 0 for the statement limit and 60000 ms for the
// lock limit, in the order PgArchive passes statementTimeoutMs and lockTimeoutMs. A failure to
// connect becomes a ServerError that names the address.
std::unique_ptr<pg::Connection> OpenAdmin(const std::string& address, int timeout) {
    try {
        return pg::Connection::Open(address, timeout, nullptr, kAdminLimits);
    } catch (const PgError& e) {
        Fail(e, "company archive server " + address);
    }
}

// The name is bound as a parameter, so it needs no quoting here. Any count above zero means the
// role exists.
bool RoleExists(pg::Connection& db, const std::string& role) {
    return db.Exec("SELECT count(*) FROM pg_roles WHERE rolname = $1", {Param(role)}).Int(0, 0) > 0;
}

// to_regclass yields NULL instead of raising an error for a missing table. A database without
// tavelin.meta therefore reports version 0 without aborting the surrounding transaction. A meta
// table without a schema_version row also gives 0.
int CurrentVersion(pg::Connection& db) {
    if (db.Exec("SELECT to_regclass('tavelin.meta') IS NOT NULL").Text(0, 0) != "t") {
        return 0;
    }
    pg::Result r = db.Exec("SELECT value FROM tavelin.meta WHERE key = 'schema_version'");
    return r.Rows() == 0 ? 0 : static_cast<int>(r.Int(0, 0));
}

// The group roles, made when missing; the administrator becomes a member
// of the owner so that it can hand the schema over and act as its owner.
pg::ServerRoles MakeRoles(pg::Connection& db) {
    const std::string database = db.Exec("SELECT current_database()").Text(0, 0);
    // The role names are built from this name by RolesForDatabase. A name over 55 bytes is refused
    // before any role is created, so the server is left unchanged.
    if (database.size() > 55) {
        throw ServerError("the database name is too long for the names of its roles: " + database,
                          false);
    }
    const pg::ServerRoles roles = pg::RolesForDatabase(database);
    // RoleExists is asked for each role, so a rerun leaves existing roles and their memberships as
    // they are. NOLOGIN makes each one a group that nobody signs in as.
    for (const std::string* role : {&roles.owner, &roles.pcs, &roles.readers}) {
        if (!RoleExists(db, *role)) {
            db.Exec("CREATE ROLE " + db.QuoteIdentifier(*role) + " NOLOGIN");
        }
    }
    const bool super =
        db.Exec("SELECT rolsuper FROM pg_roles WHERE rolname = current_user").Text(0, 0) == "t";
    // In PostgreSQL a non-superuser must be a member of the owner role for the later ALTER ...
    // OWNER TO and SET LOCAL ROLE to succeed. A superuser may do both already, so the grant is
    // skipped.
    if (!super) {
        db.Exec("GRANT " + db.QuoteIdentifier(roles.owner) + " TO CURRENT_USER");
    }
    // Making pcs a member of readers gives each PC login, through inheritance, the SELECT rights
    // that Grant gives the readers.
    db.Exec("GRANT " + db.QuoteIdentifier(roles.readers) + " TO " + db.QuoteIdentifier(roles.pcs));
    return roles;
}

// Hands the schema and everything in it to the owner role (a schema made by
// an earlier program belongs to whoever ran it).
void HandOver(pg::Connection& db, const pg::ServerRoles& roles) {
    const std::string owner = db.QuoteIdentifier(roles.owner);
    db.Exec("ALTER SCHEMA tavelin OWNER TO " + owner);
    // The relkind values r, p, v and m are ordinary tables, partitioned tables, views and
    // materialized views. The rows are sorted by name, so the statements run in the same order
    // every time.
    pg::Result tables = db.Exec(
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'tavelin' AND c.relkind IN ('r', 'p', 'v', 'm') ORDER BY 1");
    for (int i = 0; i < tables.Rows(); ++i) {
        db.Exec("ALTER TABLE tavelin." + db.QuoteIdentifier(tables.Text(i, 0)) + " OWNER TO " +
                owner);
    }
    pg::Result functions = db.Exec(
        "SELECT p.oid::regprocedure::text FROM pg_proc p JOIN pg_namespace n ON "
        "n.oid = p.pronamespace WHERE n.nspname = 'tavelin'");
    for (int i = 0; i < functions.Rows(); ++i) {
        // The text form of regprocedure is the function name with its argument types, already
        // quoted where needed. That is what ALTER FUNCTION needs to pick one overload, so the text
        // is inserted as it stands.
        db.Exec("ALTER FUNCTION " + functions.Text(i, 0) + " OWNER TO " + owner);
    }
}

// What each group may do, and nothing for anyone else.
void Grant(pg::Connection& db, const pg::ServerRoles& roles) {
    const std::string pcs = db.QuoteIdentifier(roles.pcs);
    const std::string readers = db.QuoteIdentifier(roles.readers);
    // Everything is first revoked from PUBLIC and from both groups, then granted again, so each
    // run leaves exactly this list however the grants stood before. The argument list of
    // append_download must match the function's declared types exactly. Otherwise the GRANT fails
    // and, inside InitServer's transaction, nothing of the setting-up is kept.
    db.ExecScript(
        "REVOKE ALL ON SCHEMA tavelin FROM PUBLIC;"
        "REVOKE ALL ON ALL TABLES IN SCHEMA tavelin FROM PUBLIC;"
        "REVOKE ALL ON ALL SEQUENCES IN SCHEMA tavelin FROM PUBLIC;"
        "REVOKE ALL ON ALL FUNCTIONS IN SCHEMA tavelin FROM PUBLIC;"
        "REVOKE ALL ON ALL TABLES IN SCHEMA tavelin FROM " +
        pcs + ", " + readers +
        ";"
        "REVOKE ALL ON ALL FUNCTIONS IN SCHEMA tavelin FROM " +
        pcs + ", " + readers +
        ";"
        "GRANT USAGE ON SCHEMA tavelin TO " +
        readers + ", " + pcs +
        ";"
        "GRANT SELECT ON tavelin.meta, tavelin.pcs, tavelin.chain_heads, tavelin.downloads, "
        "tavelin.fusions TO " +
        readers +
        ";"
        "GRANT EXECUTE ON FUNCTION tavelin.append_download(text, bigint, text, text, text, text, "
        "text, text, text, bytea, bytea, bytea, bytea, integer, integer, smallint, text, bytea, "
        "text, bytea, bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], "
        "bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], bytea[], "
        "bytea[], text[], text[], text[], bytea[], bytea[], bytea[], bytea[]), "
        "tavelin.stage_bytes(text, text, bigint, bytea), tavelin.staged_length(text, text) TO " +
        pcs + ";");
}

// The database allows nobody else to create anything in it either.
void CloseDatabase(pg::Connection& db) {
    const std::string database =
        db.QuoteIdentifier(db.Exec("SELECT current_database()").Text(0, 0));
    // This runs after InitServer's RESET ROLE, as the administrator, because privileges on the
    // database itself are revoked by its owner rather than the schema owner. It removes CREATE on
    // public, and CREATE and TEMPORARY on the database, from every other role.
    db.ExecScript(
        "REVOKE CREATE ON SCHEMA public FROM PUBLIC;"
        "REVOKE CREATE, TEMPORARY ON DATABASE " +
        database + " FROM PUBLIC;");
}

// The fusions of every download, derived again from its own bytes (after a
// migration from a schema that shared them between PCs).
std::size_t DeriveFusions(pg::Connection& db) {
    // Only id and kind are read here. Each download's bytes are then fetched one download at a
    // time inside the loop.
    pg::Result ids = db.Exec("SELECT id, kind FROM tavelin.downloads ORDER BY id");
    std::size_t done = 0;
    for (int i = 0; i < ids.Rows(); ++i) {
        const std::optional<DownloadKind> kind = KindFromName(ids.Text(i, 1));
        // A download whose kind name is not recognised, or whose kind holds no table, gets no
        // fusion rows.
        if (!kind || !IsTableKind(*kind)) {
            continue;
        }
        const std::int64_t id = ids.Int(i, 0);
        pg::Result d =
            db.Exec("SELECT type_line, bytes FROM tavelin.downloads WHERE id = $1", {Param(id)});
        const std::string typeLine = d.Bytes(0, 0);
        const std::vector<FusionRecord> fusions = ParseTableBytes(d.Bytes(0, 1)).fusions;
        std::vector<FusionIndex> index;
        index.reserve(fusions.size());
        for (const FusionRecord& fusion : fusions) {
            index.push_back(FusionIndexOf(typeLine, fusion));
        }
        // $1 is the download id and $2 its type line. FusionArrays supplies the 25 arrays bound as
        // $3 to $27, one for each column of the unnest below, and their order must match the
        // u(...) column list.
        std::vector<Param> params = {Param(id), Param::Bytes(typeLine)};
        std::vector<Param> arrays = pg::FusionArrays(fusions, index);
        params.insert(params.end(), arrays.begin(), arrays.end());
        // unnest over equal-length arrays gives one row per fusion, and WITH ORDINALITY numbers
        // them from 1. So u.n - 1 is the 0-based position: the third fusion of a download is
        // stored at position 2. An empty fusion list inserts nothing.
        db.Exec(
            "INSERT INTO tavelin.fusions (download_id, position, type_line, site_id, c1, c2, c3, "
            "c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, fusion_key, "
            "cells_key, date_iso, time_key, number_key, operator_key, evaluation_key) "
            "SELECT $1, u.n - 1, $2, u.site, u.c1, u.c2, u.c3, u.c4, u.c5, u.c6, u.c7, u.c8, u.c9, "
            "u.c10, u.c11, u.c12, u.c13, u.c14, u.c15, u.c16, u.line, u.key, u.cells_key, "
            "u.date_iso, u.time_key, u.number_key, u.operator_key, u.evaluation_key "
            "FROM unnest($3::bytea[], $4::bytea[], $5::bytea[], "
            "$6::bytea[], $7::bytea[], $8::bytea[], $9::bytea[], $10::bytea[], $11::bytea[], "
            "$12::bytea[], $13::bytea[], $14::bytea[], $15::bytea[], $16::bytea[], $17::bytea[], "
            "$18::bytea[], $19::bytea[], $20::bytea[], $21::text[], $22::text[], $23::text[], "
            "$24::bytea[], $25::bytea[], $26::bytea[], $27::bytea[]) WITH ORDINALITY AS "
            "u(site, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, "
            "key, cells_key, date_iso, time_key, number_key, operator_key, evaluation_key, n)",
            params);
        // Every table download handled is counted, including one with no fusions;
        // InitOutcome.downloads reports this count.
        ++done;
    }
    return done;
}

}  // namespace

bool ValidRoleName(const std::string& name) {
    // 63 is PostgreSQL's longest identifier, and names starting with pg_ are reserved for the
    // server's own roles. rfind("pg_", 0) only looks at position 0, so it tests the prefix: "pg_x"
    // fails and "xpg_" passes.
    if (name.empty() || name.size() > 63 || name.rfind("pg_", 0) == 0) {
        return false;
    }
    // Only ASCII letters, digits, '_', '-' and '.' pass. A space, a quote or any byte above 127
    // makes the whole name invalid.
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::string GeneratePassword() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    // The alphabet leaves out I, O, l, 0 and 1. That gives kLetters = 57 (24 upper-case, 25
    // lower-case, 8 digits); sizeof counts the terminating zero, hence the minus one.
    constexpr std::size_t kLetters = sizeof kAlphabet - 1;
    std::ifstream random("/dev/urandom", std::ios::binary);
    std::string out;
    // The loop runs until 24 characters are kept, reading as many extra bytes as rejected ones
    // require. A failed read at any point throws rather than returning a shorter password.
    while (out.size() < 24) {
        char c = 0;
        if (!random.get(c)) {
            throw ArchiveError("cannot read the system's random source");
        }
        const auto value = static_cast<unsigned char>(c);
        // Values past the last whole multiple would favour some letters.
        if (value < 256 - (256 % kLetters)) {
            out += kAlphabet[value % kLetters];
        }
    }
    return out;
}

InitOutcome InitServer(const std::string& adminAddress, int connectTimeout) {
    // The connection is opened before the try, so a failure to connect already arrives as a
    // ServerError from OpenAdmin.
    std::unique_ptr<pg::Connection> db = OpenAdmin(adminAddress, connectTimeout);
    InitOutcome outcome;
    try {
        // The whole setting-up is one transaction. Any failure below rolls back roles, schema,
        // migrations and grants together, because PostgreSQL keeps CREATE ROLE and DDL
        // transactional.
        pg::Connection::Transaction t(*db);
        // pg_advisory_xact_lock waits for the lock, then holds it until commit or rollback.
        // AddServerPc and AddServerReader take the same lock.
        db->Exec(kInitLock);
        outcome.fromVersion = CurrentVersion(*db);
        // A schema newer than this program knows is refused before anything is changed.
        if (outcome.fromVersion > pg::kServerSchemaVersion) {
            throw ServerError("the company archive on " + adminAddress +
                                  " was set up by a newer program (schema " +
                                  std::to_string(outcome.fromVersion) + ")",
                              false);
        }
        const pg::ServerRoles roles = MakeRoles(*db);
        const std::string owner = db->QuoteIdentifier(roles.owner);
        // to_regnamespace returns NULL rather than failing for a missing schema. A new schema is
        // created already owned by the owner role; an existing one is handed over together with
        // its tables, views and functions.
        if (db->Exec("SELECT to_regnamespace('tavelin') IS NOT NULL").Text(0, 0) != "t") {
            db->Exec("CREATE SCHEMA tavelin AUTHORIZATION " + owner);
        } else {
            HandOver(*db, roles);
        }
        // Everything from here on is made by, and belongs to, the owner.
        db->Exec("SET LOCAL ROLE " + owner);
        // IF NOT EXISTS makes this a no-op on an existing archive. On a fresh database it gives
        // the version and role names written below a table to go into.
        db->Exec(
            "CREATE TABLE IF NOT EXISTS tavelin.meta (key text PRIMARY KEY, value text NOT NULL)");
        // Step v runs for v = fromVersion up to kServerSchemaVersion - 1. From 0 every step runs,
        // and at the current version none does. For example, fromVersion 1 with a current version
        // of 3 would run steps 1 and 2. Fusions are derived again right after step 1 only.
        for (int v = outcome.fromVersion; v < pg::kServerSchemaVersion; ++v) {
            db->ExecScript(std::string(pg::ServerMigration(v)));
            if (v == 1) {
                outcome.downloads = DeriveFusions(*db);
            }
        }
        // kServerStorage runs on every call, after any migrations, still as the owner role.
        db->ExecScript(pg::kServerStorage);
        // Each key is upserted, so it keeps a single row and its value is overwritten. A rerun
        // records the current version and role names.
        const std::pair<const char*, std::string> values[] = {
            {"schema_version", std::to_string(pg::kServerSchemaVersion)},
            {"role_owner", roles.owner},
            {"role_pcs", roles.pcs},
            {"role_readers", roles.readers}};
        for (const auto& [key, value] : values) {
            db->Exec(
                "INSERT INTO tavelin.meta (key, value) VALUES ($1, $2) "
                "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
                {Param(key), Param(value)});
        }
        // Grant runs while still acting as the owner, which owns every object it grants on.
        Grant(*db, roles);
        // RESET ROLE returns to the administrator's own rights, which CloseDatabase needs.
        db->Exec("RESET ROLE");
        CloseDatabase(*db);
        t.Commit();
        // The outcome is filled in only after a successful commit; on any failure the function
        // throws instead.
        outcome.toVersion = pg::kServerSchemaVersion;
        outcome.owner = roles.owner;
        outcome.pcs = roles.pcs;
        outcome.readers = roles.readers;
    } catch (const PgError& e) {
        Fail(e, "setting up the company archive on " + adminAddress);
    }
    return outcome;
}

namespace {

// The group roles of a set-up archive at the current version.
pg::ServerRoles RolesOf(pg::Connection& db, const std::string& address) {
    // Only exactly the current version passes. Version 0 gives "is not set up", and any other
    // mismatch names the stored version; both messages point to server init.
    const int version = CurrentVersion(db);
    if (version != pg::kServerSchemaVersion) {
        throw ServerError(
            "the company archive on " + address +
                (version == 0 ? " is not set up" : " has schema " + std::to_string(version)) +
                ": run `tavelin-cli server init` first",
            false);
    }
    // The role names come from meta, as InitServer recorded them, not from the current database
    // name. The owner is left empty because callers here use only pcs and readers.
    pg::Result r = db.Exec(
        "SELECT (SELECT value FROM tavelin.meta WHERE key = 'role_pcs'), "
        "(SELECT value FROM tavelin.meta WHERE key = 'role_readers')");
    return {{}, r.Text(0, 0), r.Text(0, 1)};
}

void CreateLogin(pg::Connection& db, const std::string& name, const std::string& password,
                 const std::string& group) {
    // All checks run before anything is created, so a refused name or password changes nothing.
    if (!ValidRoleName(name)) {
        throw ServerError("not a name for a role (1 to 63 letters, digits, '_', '-', '.'): " + name,
                          false);
    }
    if (password.empty()) {
        throw ServerError("an empty password is not taken", false);
    }
    // A duplicate is caught here to give a clear message before CREATE ROLE would fail on it.
    if (RoleExists(db, name)) {
        throw ServerError("a role named " + name + " exists on the server already", false);
    }
    // Only the verifier computed by PasswordVerifier from the password and role name is sent,
    // quoted as a literal. IN ROLE makes the new login a member of the group, from which it takes
    // its rights.
    db.Exec("CREATE ROLE " + db.QuoteIdentifier(name) + " LOGIN PASSWORD " +
            db.QuoteLiteral(db.PasswordVerifier(password, name)) + " IN ROLE " +
            db.QuoteIdentifier(group));
}

}  // namespace

void AddServerPc(const std::string& adminAddress, const std::string& name,
                 const std::string& password, const std::optional<std::string>& pcId,
                 int connectTimeout) {
    std::unique_ptr<pg::Connection> db = OpenAdmin(adminAddress, connectTimeout);
    try {
        pg::Connection::Transaction t(*db);
        // Taken under the setting-up lock, so this cannot run between InitServer's steps or
        // alongside another addition.
        db->Exec(kInitLock);
        const pg::ServerRoles roles = RolesOf(*db, adminAddress);
        CreateLogin(*db, name, password, roles.pcs);
        // tavelin.pcs records the role as a PC; ChainOnServer and ListServerPcs match logins
        // against it by name.
        db->Exec("INSERT INTO tavelin.pcs (name) VALUES ($1)", {Param(name)});
        if (pcId) {
            // A chain of no PC yet (or not on the server yet) becomes this PC's.
            pg::Result owner = db->Exec(
                "SELECT coalesce(pc_name, '') FROM tavelin.chain_heads WHERE pc_id = $1 FOR UPDATE",
                {Param(*pcId)});
            // No row, or a row whose pc_name is null (coalesced to ''), may be taken. A chain
            // already given to a PC is refused, and the throw rolls back the role and the pcs row
            // created above.
            if (owner.Rows() > 0 && !owner.Text(0, 0).empty()) {
                throw ServerError("the chain of PC id " + *pcId + " belongs to PC " +
                                      owner.Text(0, 0) + " already",
                                  false);
            }
            // A new row starts an empty chain at seq 0 with kChainStart. On conflict only pc_name
            // changes, so an existing chain keeps its seq and hash.
            db->Exec(
                "INSERT INTO tavelin.chain_heads (pc_id, seq, chain_sha256, pc_name) "
                "VALUES ($1, 0, $2, $3) ON CONFLICT (pc_id) DO UPDATE SET pc_name = $3",
                {Param(*pcId), Param(kChainStart), Param(name)});
        }
        t.Commit();
    } catch (const PgError& e) {
        Fail(e, "adding PC " + name + " to the company archive on " + adminAddress);
    }
}

void AddServerReader(const std::string& adminAddress, const std::string& name,
                     const std::string& password, int connectTimeout) {
    std::unique_ptr<pg::Connection> db = OpenAdmin(adminAddress, connectTimeout);
    try {
        pg::Connection::Transaction t(*db);
        // Same lock and checks as AddServerPc. A reader is only a login in the readers group, with
        // no row in tavelin.pcs.
        db->Exec(kInitLock);
        const pg::ServerRoles roles = RolesOf(*db, adminAddress);
        CreateLogin(*db, name, password, roles.readers);
        t.Commit();
    } catch (const PgError& e) {
        Fail(e, "adding reader " + name + " to the company archive on " + adminAddress);
    }
}

std::vector<ServerChainRow> ListServerPcs(const std::string& address, int connectTimeout) {
    std::unique_ptr<pg::Connection> db = OpenAdmin(address, connectTimeout);
    try {
        // No transaction or lock is taken. RolesOf serves only to reject an archive that is not at
        // the current version.
        RolesOf(*db, address);
        // The FULL JOIN keeps PCs that hold no chain and chains given to no PC; coalesce turns
        // their missing sides into '' or 0. last_seen is converted to UTC before formatting, so
        // the text does not depend on the session's time zone.
        pg::Result r = db->Exec(
            "SELECT coalesce(p.name, ''), coalesce(h.pc_id, ''), coalesce(h.seq, 0), "
            "coalesce(h.self_name, ''), "
            "coalesce(to_char(h.last_seen AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), '') "
            "FROM tavelin.pcs p FULL JOIN tavelin.chain_heads h ON h.pc_name = p.name "
            "ORDER BY 1, 2");
        std::vector<ServerChainRow> rows;
        for (int i = 0; i < r.Rows(); ++i) {
            rows.push_back({r.Text(i, 0), r.Text(i, 1), r.Int(i, 2), r.Text(i, 3), r.Text(i, 4)});
        }
        return rows;
    } catch (const PgError& e) {
        Fail(e, "the company archive on " + address);
    }
}

}  // namespace tav::archive
