/*
 * Implements the Db interface twice, over SQLite and over libpq, behind one SQL dialect:
 * statements use $n placeholders and {t}/{p} schema markers, which Translate rewrites for each
 * engine before the statement runs. Both engines return every column as an optional byte string in
 * DbRow, keeping NULL apart from empty, and both bind DbParam values as text, bytes or NULL. Each
 * statement has a deadline: in SQLite a progress handler armed in Prepare, in PostgreSQL the
 * session's statement_timeout. OpenArchiveDb and OpenPortalDb pick the engine from the DbTarget
 * and check or create what they need. DbPool lends these connections to threads through Lease
 * objects, which give them back when destroyed.
 */
#include "portal/PortalDb.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdlib>

namespace tav::portal {

// An index past the row's end and a NULL column both yield the same empty string, so callers
// cannot tell these cases from an empty value through this operator.
const std::string& DbRow::operator[](std::size_t i) const {
    // A function-local static, so the returned reference stays valid after the call.
    static const std::string kNull;
    return i < fields.size() && fields[i] ? *fields[i] : kNull;
}

// Parses the leading decimal digits of the field: "42abc" gives 42, while an empty, NULL or
// missing field gives 0.
std::int64_t DbRow::Int(std::size_t i) const {
    return std::strtoll((*this)[i].c_str(), nullptr, 10);
}

// Same rule as Int: an empty, NULL or missing field reads as 0.0.
double DbRow::Real(std::size_t i) const {
    return std::strtod((*this)[i].c_str(), nullptr);
}

namespace {

// "$1" becomes "?1" for SQLite; "{t}" and "{p}" become the tables' prefixes.
std::string Translate(const std::string& sql, bool sqlite) {
    std::string out;
    out.reserve(sql.size() + 16);
    // Rewrites every match, including any inside quoted literals. For example, "SELECT * FROM
    // {t}downloads WHERE id = $1" becomes "SELECT * FROM downloads WHERE id = ?1" for SQLite and
    // "SELECT * FROM tavelin.downloads WHERE id = $1" for the server.
    for (std::size_t i = 0; i < sql.size(); ++i) {
        // Near the end of the string, compare() takes only the characters left, so a shorter tail
        // never matches and no read goes out of bounds.
        if (sql.compare(i, 3, "{t}") == 0) {
            out += sqlite ? "" : "tavelin.";
            // Skips the rest of the three-character marker; the loop's ++i moves past the brace.
            i += 2;
        } else if (sql.compare(i, 3, "{p}") == 0) {
            out += sqlite ? "" : "tavelin_portal.";
            i += 2;
        } else if (sqlite && sql[i] == '$' && i + 1 < sql.size() && sql[i + 1] >= '0' &&
                   sql[i + 1] <= '9') {
            // Only the '$' is replaced and the digits are copied by the following iterations, so
            // $12 becomes ?12 and numbered SQLite parameters keep the same indexes as
            // PostgreSQL's.
            out += '?';
        } else {
            out += sql[i];
        }
    }
    return out;
}

// ------------------------------------------------------------------ SQLite

class SqliteDb final : public Db {
  public:
    SqliteDb(const std::string& path, bool readOnly, bool create, int timeoutMs)
        : timeoutMs_(timeoutMs) {
        // The read-only path goes through URIs so that mode=ro applies, and the file is never
        // created.
        if (readOnly) {
            // Read-only, never created; a file whose folder takes no
            // shared-memory file of the write-ahead log is read as it is.
            if (!OpenUri(path, "mode=ro") || !Probe()) {
                // The handle from the failed attempt is closed before the second attempt
                // overwrites db_.
                Close();
                // immutable=1 makes SQLite assume the file cannot change, so it takes no locks and
                // needs no shared-memory file. This is the fallback for a file in a folder the
                // process cannot write to.
                if (!OpenUri(path, "mode=ro&immutable=1") || !Probe()) {
                    Fail("cannot open the archive " + path + " for reading");
                }
            }
        } else {
            int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
            // Only this branch opens a plain path rather than a URI.
            if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
                Fail("cannot open " + path);
            }
            if (create) {
                // Runs after the open, so a file that did not exist before is set to owner-only
                // access.
                chmod(path.c_str(), 0600);
            }
            // Waits for another connection's lock to clear instead of failing at once with
            // SQLITE_BUSY.
            sqlite3_busy_timeout(db_, 5000);
        }
        // Installed only after a successful open, because Fail throws before this line. SQLite
        // calls Progress about every 1000 virtual-machine steps, and a nonzero return interrupts
        // the running statement.
        sqlite3_progress_handler(db_, 1000, &SqliteDb::Progress, this);
    }
    ~SqliteDb() override { Close(); }
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    Engine Kind() const override { return Engine::Sqlite; }

    // Only one statement runs per call: Prepare ignores any text after the first statement.
    DbRows Query(const std::string& sql, const std::vector<DbParam>& params) override {
        sqlite3_stmt* s = Prepare(sql, params);
        DbRows rows;
        int rc = 0;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            DbRow row;
            const int n = sqlite3_column_count(s);
            row.fields.reserve(static_cast<std::size_t>(n));
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(s, c) == SQLITE_NULL) {
                    row.fields.emplace_back(std::nullopt);
                    continue;
                }
                // Every column is read as a blob, so text comes back as its stored bytes with no
                // conversion. The blob is fetched before its size, which is the order SQLite asks
                // for. A zero-length value can give a null pointer, and that becomes an empty
                // string.
                const auto* data = static_cast<const char*>(sqlite3_column_blob(s, c));
                const int size = sqlite3_column_bytes(s, c);
                row.fields.emplace_back(
                    std::string(data == nullptr ? "" : data, static_cast<std::size_t>(size)));
            }
            rows.push_back(std::move(row));
        }
        // Finish finalizes the statement whether the loop ended with DONE or with an error, and
        // throws on error.
        Finish(s, rc);
        return rows;
    }

    void Execute(const std::string& sql, const std::vector<DbParam>& params) override {
        sqlite3_stmt* s = Prepare(sql, params);
        int rc = 0;
        // Any rows the statement yields are stepped through and thrown away, so the statement runs
        // to completion.
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        }
        Finish(s, rc);
    }

  private:
    // Builds "file:" plus the path with %, ?, # and non-printable or non-ASCII bytes
    // percent-encoded, so nothing in the path is parsed as the URI's query, fragment or an escape.
    // For example, "/d/a?b" becomes "file:/d/a%3Fb?mode=ro".
    bool OpenUri(const std::string& path, const char* query) {
        std::string uri = "file:";
        for (const char c : path) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '%' || c == '?' || c == '#' || u < 0x20 || u >= 0x7F) {
                static constexpr char kHex[] = "0123456789ABCDEF";
                uri += '%';
                uri += kHex[u >> 4U];
                uri += kHex[u & 15U];
            } else {
                uri += c;
            }
        }
        uri += std::string("?") + query;
        return sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                               nullptr) == SQLITE_OK;
    }
    // A fusion archive answers with its schema version.
    bool Probe() {
        sqlite3_stmt* s = nullptr;
        // Fails when the meta table is missing (prepare error) and when the table has no
        // schema_version row (no row returned).
        if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = 'schema_version'", -1, &s,
                               nullptr) != SQLITE_OK) {
            sqlite3_finalize(s);
            return false;
        }
        const bool ok = sqlite3_step(s) == SQLITE_ROW;
        sqlite3_finalize(s);
        return ok;
    }
    void Close() {
        if (db_ != nullptr) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
    [[noreturn]] void Fail(const std::string& what) {
        // If sqlite3_open_v2 could not allocate a handle, db_ stays null and no error message can
        // be read.
        const std::string detail = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        Close();
        throw DbError(what + ": " + detail);
    }
    // Called by SQLite on the connection's thread while a statement runs; deadline_ was set by the
    // Prepare of that statement.
    static int Progress(void* self) {
        auto* db = static_cast<SqliteDb*>(self);
        return std::chrono::steady_clock::now() > db->deadline_ ? 1 : 0;
    }
    sqlite3_stmt* Prepare(const std::string& sql, const std::vector<DbParam>& params) {
        // The deadline starts at each prepare, so the time-out applies to each statement and not
        // to the connection's lifetime.
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
        sqlite3_stmt* s = nullptr;
        const std::string text = Translate(sql, true);
        if (sqlite3_prepare_v2(db_, text.c_str(), static_cast<int>(text.size()), &s, nullptr) !=
            SQLITE_OK) {
            sqlite3_finalize(s);
            throw DbError(std::string("query failed: ") + sqlite3_errmsg(db_));
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            // SQLite parameter indexes start at 1, so params[0] fills ?1, which Translate produced
            // from $1.
            const int at = static_cast<int>(i + 1);
            const DbParam& p = params[i];
            if (!p.value) {
                sqlite3_bind_null(s, at);
            } else if (p.binary) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, so the binding does not depend on
                // params outliving the statement.
                sqlite3_bind_blob(s, at, p.value->data(), static_cast<int>(p.value->size()),
                                  SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_text(s, at, p.value->data(), static_cast<int>(p.value->size()),
                                  SQLITE_TRANSIENT);
            }
        }
        return s;
    }
    void Finish(sqlite3_stmt* s, int rc) {
        sqlite3_finalize(s);
        if (rc != SQLITE_DONE) {
            // An interrupt from Progress becomes a distinct time-out message; any other code
            // reports SQLite's own error text.
            throw DbError(rc == SQLITE_INTERRUPT
                              ? std::string("query timed out")
                              : std::string("query failed: ") + sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_ = nullptr;
    int timeoutMs_;
    std::chrono::steady_clock::time_point deadline_{};
};

// ------------------------------------------------------------------ PostgreSQL

constexpr Oid kByteaOid = 17;

class PgDb final : public Db {
  public:
    PgDb(const std::string& address, bool readOnly, int timeoutMs) {
        // With expand_dbname set to 1 (the third argument of PQconnectdbParams), libpq reads a
        // connection string or URI given as dbname, so the whole --server URI goes in this one
        // value.
        const char* keys[] = {"dbname", "connect_timeout", "application_name", nullptr};
        const char* values[] = {address.c_str(), "10", "tavelin-portal", nullptr};
        conn_ = PQconnectdbParams(keys, values, 1);
        if (conn_ == nullptr || PQstatus(conn_) != CONNECTION_OK) {
            const std::string why = conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory";
            PQfinish(conn_);
            conn_ = nullptr;
            // The connection is freed before the throw, so the destructor, which never runs for a
            // throwing constructor, is not needed for cleanup.
            throw DbError("cannot reach the company archive: " + why);
        }
        // The server's notices (a schema there already) are no errors.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        // The statement time-out is a session setting, so it covers every later statement on this
        // connection. Readers also get read-only as the default for every transaction.
        Execute("SET statement_timeout = " + std::to_string(timeoutMs), {});
        if (readOnly) {
            Execute("SET default_transaction_read_only = on", {});
        }
    }
    ~PgDb() override { PQfinish(conn_); }
    PgDb(const PgDb&) = delete;
    PgDb& operator=(const PgDb&) = delete;

    Engine Kind() const override { return Engine::Postgres; }

    DbRows Query(const std::string& sql, const std::vector<DbParam>& params) override {
        PGresult* r = Run(sql, params);
        DbRows rows;
        const int n = PQntuples(r);
        const int columns = PQnfields(r);
        rows.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            DbRow row;
            row.fields.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, i, c) != 0) {
                    row.fields.emplace_back(std::nullopt);
                } else if (PQftype(r, c) == kByteaOid) {
                    std::size_t size = 0;
                    unsigned char* bytes = PQunescapeBytea(
                        reinterpret_cast<const unsigned char*>(PQgetvalue(r, i, c)), &size);
                    row.fields.emplace_back(std::string(reinterpret_cast<char*>(bytes), size));
                    PQfreemem(bytes);
                } else {
                    // The length is taken from PQgetlength and not from a NUL terminator.
                    row.fields.emplace_back(std::string(
                        PQgetvalue(r, i, c), static_cast<std::size_t>(PQgetlength(r, i, c))));
                }
            }
            rows.push_back(std::move(row));
        }
        PQclear(r);
        return rows;
    }

    void Execute(const std::string& sql, const std::vector<DbParam>& params) override {
        PQclear(Run(sql, params));
    }

  private:
    PGresult* Run(const std::string& sql, const std::vector<DbParam>& params) {
        const std::string text = Translate(sql, false);
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (const DbParam& p : params) {
            // A null pointer marks SQL NULL. Text parameters depend on std::string's NUL
            // terminator, because libpq reads text values as C strings and ignores their lengths.
            // Binary parameters use the lengths instead.
            values.push_back(p.value ? p.value->data() : nullptr);
            lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
            formats.push_back(p.binary ? 1 : 0);
        }
        // The null types array lets the server infer each parameter's type from the statement.
        PGresult* r = PQexecParams(conn_, text.c_str(), static_cast<int>(params.size()), nullptr,
                                   values.data(), lengths.data(), formats.data(), 0);
        const ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            std::string why = PQerrorMessage(conn_);
            // libpq's messages end in a newline; it is trimmed so the message reads on one line in
            // the log.
            while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) {
                why.pop_back();
            }
            PQclear(r);
            throw DbError("query failed: " + why);
        }
        return r;
    }

    PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Db> OpenArchiveDb(const DbTarget& target) {
    if (target.engine == Engine::Sqlite) {
        return std::make_unique<SqliteDb>(target.location, true, false, target.statementTimeoutMs);
    }
    std::unique_ptr<Db> db =
        std::make_unique<PgDb>(target.location, true, target.statementTimeoutMs);
    // A text-format boolean reads "t" or "f". to_regclass returns NULL for a missing table instead
    // of raising an error, so an empty or foreign database reaches the DbError below.
    if (db->Query("SELECT to_regclass('tavelin.downloads') IS NOT NULL").at(0)[0] != "t") {
        throw DbError("the server holds no company archive");
    }
    return db;
}

std::unique_ptr<Db> OpenPortalDb(const DbTarget& target, const std::string& usersPath,
                                 bool create) {
    std::unique_ptr<Db> db;
    if (target.engine == Engine::Sqlite) {
        // The SQLite portal tables live in their own file at usersPath, not in the archive file,
        // which stays read-only.
        db = std::make_unique<SqliteDb>(usersPath, false, create, target.statementTimeoutMs);
    } else {
        db = std::make_unique<PgDb>(target.location, false, target.statementTimeoutMs);
    }
    // Without create, nothing is created; the users table must already exist.
    if (!create) {
        return db;
    }
    constexpr const char* kUsersTable =
        "CREATE TABLE IF NOT EXISTS {p}users (name TEXT PRIMARY KEY, password_hash TEXT NOT "
        "NULL, role TEXT NOT NULL, sites TEXT NOT NULL DEFAULT '', language TEXT NOT NULL "
        "DEFAULT 'pl', token_hash TEXT NOT NULL DEFAULT '')";
    if (target.engine == Engine::Sqlite) {
        db->Execute(kUsersTable);
        return db;
    }
    // On the server the administrator makes the portal's schema, owned (as
    // the archive's schema is) by the archive's owner role that
    // `tavelin-cli server init` made.
    const DbRows owner = db->Query(
        "SELECT value FROM tavelin.meta WHERE key = 'role_owner' AND "
        "pg_has_role(current_user, value, 'MEMBER')");
    // No row means the current user is not a member of the recorded owner role, or the meta table
    // has no owner entry.
    if (owner.empty()) {
        throw DbError(
            "the portal's users are set up with the administrator's address of a company archive "
            "set up by `tavelin-cli server init`");
    }
    const std::string role = QuoteIdentifier(owner[0][0]);
    db->Execute("CREATE SCHEMA IF NOT EXISTS tavelin_portal AUTHORIZATION " + role);
    // The table is created while acting as the owner role, so that role owns it, as it owns the
    // schema. RESET ROLE then returns the session to the login user before the handle is returned.
    db->Execute("SET ROLE " + role);
    db->Execute(kUsersTable);
    db->Execute("RESET ROLE");
    return db;
}

// Embedded quotes are doubled: a"b becomes "a""b". This makes any name usable in GRANT, SET ROLE
// and AUTHORIZATION, where identifiers cannot be bound as parameters.
std::string QuoteIdentifier(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

void GrantPortalReader(Db& db, const std::string& role) {
    if (db.Kind() != Engine::Postgres) {
        throw DbError("only a company archive has roles to grant to");
    }
    // The role name is bound as $1 here; only the GRANT statements below need QuoteIdentifier.
    const DbRows reader = db.Query(
        "SELECT 1 FROM tavelin.meta m JOIN pg_roles r ON r.rolname = $1 WHERE m.key = "
        "'role_readers' AND pg_has_role(r.oid, m.value, 'MEMBER')",
        {DbParam::Text(role)});
    if (reader.empty()) {
        throw DbError("the role " + role +
                      " is not a reader of the company archive: add it with `tavelin-cli server "
                      "add-reader " +
                      role + "` first");
    }
    db.Execute("GRANT USAGE ON SCHEMA tavelin_portal TO " + QuoteIdentifier(role));
    // The UPDATE right covers only the language column, so the portal's role can store a user's
    // language but cannot change password hashes, roles or sites.
    db.Execute("GRANT SELECT, UPDATE (language) ON tavelin_portal.users TO " +
               QuoteIdentifier(role));
}

std::string DefaultUsersPath(const std::string& archivePath) {
    // For example, "/x/archive.sqlite" gives "/x/archive.sqlite.portal".
    return archivePath + ".portal";
}

DbPool::DbPool(std::function<std::unique_ptr<Db>()> open, std::size_t size)
    : open_(std::move(open)), size_(size == 0 ? 1 : size) {}

DbPool::~DbPool() = default;

DbPool::Lease::~Lease() {
    if (pool_ != nullptr) {
        // A moved-from Lease has a null pool_ and gives nothing back. A discarded connection is
        // returned as null, which frees its slot without putting it back in the list.
        pool_->Give(broken_ ? nullptr : std::move(db_));
    }
}

DbPool::Lease DbPool::Take() {
    std::unique_lock lock(mutex_);
    // out_ counts leased connections plus ones being opened. Waiting until a connection is free or
    // out_ is below size_ keeps the number of connections at or below size_.
    returned_.wait(lock, [&] { return !free_.empty() || out_ < size_; });
    // The slot is counted before the lock is released, so two threads cannot both claim the last
    // free slot while one of them is opening a connection.
    ++out_;
    if (!free_.empty()) {
        std::unique_ptr<Db> db = std::move(free_.back());
        free_.pop_back();
        return Lease(*this, std::move(db));
    }
    // The connection is opened without the lock held, so a slow connect does not block threads
    // that are returning connections.
    lock.unlock();
    try {
        return Lease(*this, open_());
    } catch (...) {
        lock.lock();
        // A failed open gives back its slot and wakes one waiter, which may try again, before the
        // error reaches the caller.
        --out_;
        returned_.notify_one();
        throw;
    }
}

void DbPool::Give(std::unique_ptr<Db> db) {
    std::lock_guard lock(mutex_);
    // Each Give matches one ++out_ in Take. The wake-up lets a waiter take the returned connection
    // or, if it was discarded, open a new one.
    --out_;
    if (db != nullptr) {
        free_.push_back(std::move(db));
    }
    returned_.notify_one();
}

}  // namespace tav::portal
