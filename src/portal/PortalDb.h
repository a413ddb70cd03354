// The portal's way into a database: the fusion archive opened read-only
// (one PC's SQLite file, or the company archive on PostgreSQL) and the
// portal's own tables beside it. Queries with parameters only ($1, $2, ...
// in both engines), results as byte strings, a statement time-out on every
// query, and a small pool so that each request thread has a connection of
// its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tav::portal {

// A failed query or connection; what() in English, for the log.
class DbError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One parameter: text, or bytes (SQLite blob, PostgreSQL bytea), or NULL.
struct DbParam {
    std::optional<std::string> value;
    bool binary = false;
    static DbParam Text(std::string text) { return {std::move(text), false}; }
    static DbParam Bytes(std::string bytes) { return {std::move(bytes), true}; }
    static DbParam Int(std::int64_t n) { return {std::to_string(n), false}; }
};

struct DbRow {
    std::vector<std::optional<std::string>> fields;
    const std::string& operator[](std::size_t i) const;
    std::int64_t Int(std::size_t i) const;
    double Real(std::size_t i) const;
};
using DbRows = std::vector<DbRow>;

enum class Engine { Sqlite, Postgres };

class Db {
  public:
    virtual ~Db() = default;
    virtual Engine Kind() const = 0;
    // Runs one statement; `sql` writes parameters as $1, $2, ... and the
    // archive's tables as {t}name (the schema "tavelin." on the server,
    // nothing in SQLite). Throws DbError.
    virtual DbRows Query(const std::string& sql, const std::vector<DbParam>& params = {}) = 0;
    // Runs a statement that changes the portal's own tables.
    virtual void Execute(const std::string& sql, const std::vector<DbParam>& params = {}) = 0;
    // A key column's parameter (site and welder are bytes in both engines;
    // the derived keys are text in SQLite and bytea on the server).
    DbParam Key(std::string value) const {
        return Kind() == Engine::Sqlite ? DbParam::Text(std::move(value))
                                        : DbParam::Bytes(std::move(value));
    }
};

// Where the archive is and how to reach it.
struct DbTarget {
    Engine engine = Engine::Sqlite;
    std::string location;  // the SQLite file, or the server's libpq URI
    int statementTimeoutMs = 5000;
};

// Opens the archive read-only: SQLite through a read-only URI (the file is
// never created, migrated or renamed, and may be a read-only file); the
// server with read-only transactions and statement_timeout. Throws DbError
// when it cannot be reached or is no fusion archive.
std::unique_ptr<Db> OpenArchiveDb(const DbTarget& target);

// Opens the portal's own tables for reading and writing: in SQLite the file
// `usersPath`, created when `create` (mode 0600); on the server the schema
// "tavelin_portal" of the same database, created when `create` with the
// administrator's address (a member of the archive's owner role, which
// then owns it). Throws DbError.
std::unique_ptr<Db> OpenPortalDb(const DbTarget& target, const std::string& usersPath, bool create);

// Lets the PostgreSQL role `role`, a reader of the company archive (its
// SELECT on the archive comes from `tavelin-cli server add-reader`), serve
// the portal: read the users and remember each one's language. Only the
// portal's role gets this, not every reader: the users' password hashes are
// no reader's business. Run with the administrator's address. Throws
// DbError.
void GrantPortalReader(Db& db, const std::string& role);

// A PostgreSQL identifier in double quotes.
std::string QuoteIdentifier(const std::string& name);

// The SQLite file of the portal's tables beside an archive file.
std::string DefaultUsersPath(const std::string& archivePath);

// A pool of connections made on demand by `open`, at most `size` at once.
class DbPool {
  public:
    DbPool(std::function<std::unique_ptr<Db>()> open, std::size_t size);
    ~DbPool();
    DbPool(const DbPool&) = delete;
    DbPool& operator=(const DbPool&) = delete;

    class Lease {
      public:
        Lease(DbPool& pool, std::unique_ptr<Db> db) : pool_(&pool), db_(std::move(db)) {}
        ~Lease();
        Lease(Lease&& other) noexcept
            : pool_(std::exchange(other.pool_, nullptr)),
              db_(std::move(other.db_)),
              broken_(other.broken_) {}
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Lease& operator=(Lease&&) = delete;
        Db& operator*() const { return *db_; }
        Db* operator->() const { return db_.get(); }
        // The connection failed: do not hand it out again.
        void Discard() { broken_ = true; }

      private:
        DbPool* pool_;
        std::unique_ptr<Db> db_;
        bool broken_ = false;
    };
    // Waits for a free connection (or opens one). Throws DbError.
    Lease Take();

  private:
    void Give(std::unique_ptr<Db> db);
    std::function<std::unique_ptr<Db>()> open_;
    std::size_t size_;
    std::size_t out_ = 0;
    std::vector<std::unique_ptr<Db>> free_;
    std::mutex mutex_;
    std::condition_variable returned_;
};

}  // namespace tav::portal
