// A thin layer over libpq for the company archive: one connection, queries
// with parameters only (never text pasted into SQL), results read as text,
// transactions as a scope guard, and a connection that can be given up from
// another thread (Interrupt) so a caller never waits longer than it chose.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace tav::archive::pg {

// An error from the server or the connection. `connection` is true when the
// connection itself failed or was lost (the server is unreachable or went
// away): the work can be tried again later.
class PgError : public std::runtime_error {
  public:
    PgError(const std::string& message, bool connection, std::string sqlState = {})
        : std::runtime_error(message), connection_(connection), sqlState_(std::move(sqlState)) {}
    bool ConnectionFailed() const { return connection_; }
    const std::string& SqlState() const { return sqlState_; }

  private:
    bool connection_;
    std::string sqlState_;
};

// One query parameter: text, bytes (sent as binary, for bytea) or NULL.
struct Param {
    std::optional<std::string> value;
    bool binary = false;

    Param() = default;  // NULL
    Param(std::string text) : value(std::move(text)) {}
    Param(const char* text) : value(std::string(text)) {}
    Param(std::string_view text) : value(std::string(text)) {}
    Param(std::int64_t number) : value(std::to_string(number)) {}
    Param(int number) : value(std::to_string(number)) {}
    static Param Bytes(std::string bytes) {
        Param p(std::move(bytes));
        p.binary = true;
        return p;
    }
    static Param Null() { return Param(); }
};

class Result {
  public:
    explicit Result(pg_result* result) : result_(result) {}
    ~Result();
    Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    Result& operator=(Result&&) = delete;
    Result(const Result&) = delete;

    int Rows() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;
    std::int64_t Int(int row, int column) const;
    // A bytea column, decoded.
    std::string Bytes(int row, int column) const;
    // The number of rows an INSERT/UPDATE/DELETE touched.
    std::int64_t Affected() const;

  private:
    friend class Connection;
    pg_result* result_;
};

// Checks a connection URI or "key=value" string before anything connects:
// it must parse, and it must not carry a password (passwords come from
// ~/.pgpass or PGPASSWORD only). Returns an error text, "" when acceptable.
std::string CheckServerAddress(const std::string& address);

class Connection {
  public:
    // Connects, waiting at most `timeoutSeconds`, and giving up early when
    // `*stop` becomes true (set from another thread). Throws PgError.
    static std::unique_ptr<Connection> Open(const std::string& address, int timeoutSeconds,
                                            const std::atomic<bool>* stop = nullptr);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with parameters ($1, $2, ...). Throws PgError.
    Result Exec(const std::string& sql, const std::vector<Param>& params = {});

    // Runs fixed SQL of several statements without parameters (the schema's
    // migrations). Throws PgError.
    void ExecScript(const std::string& sql);

    // Asks the server to cancel the statement running now; the statement then
    // fails with a PgError. Safe to call from another thread.
    void Interrupt();

    // BEGIN ... COMMIT, rolled back when the scope is left without Commit().
    class Transaction {
      public:
        explicit Transaction(Connection& connection);
        ~Transaction();
        void Commit();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

      private:
        Connection& connection_;
        bool done_ = false;
    };

  private:
    explicit Connection(pg_conn* conn);
    // Throws PgError unless the statement succeeded.
    void Check(const Result& result);
    pg_conn* conn_;
    std::mutex cancelMutex_;
    pg_cancel* cancel_ = nullptr;
};

}  // namespace tav::archive::pg
