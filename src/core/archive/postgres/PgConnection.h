// A thin layer over libpq for the company archive: one connection, queries
// with parameters only (never text pasted into SQL; the administrator's
// statements that cannot take parameters quote names and texts with libpq's
// own quoting), results read as text, transactions as a scope guard,
// statements sent in a pipeline, and a connection that can be given up from
// another thread (Interrupt) or by a stop flag so a caller never waits
// longer than it chose.
//
// Security defaults: a TCP connection asks for TLS with the server's
// certificate verified against the CA file libpq finds
// (~/.postgresql/root.crt, or PGSSLROOTCERT, or sslrootcert= in the
// address), unless the address itself names a weaker sslmode (WeakTlsMode
// says so, for a warning); a Unix socket needs no TLS. Every statement has
// a time-out and waits at most a lock time-out for a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace tav::archive::pg {

// An error from the server or the connection. `connection` is true when the
// connection itself failed or was lost (the server is unreachable or went
// away, or the work was given up): the work can be tried again later.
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

// Why a connection could not be made or went away, read from libpq's own
// message, so the user can be told in words of their language. Other: a
// message none of these fit (shown as the server gave it).
enum class ConnectCause {
    Refused,      // nothing listens at the address (the server is not running)
    UnknownHost,  // the server's name does not resolve
    TimedOut,     // no answer in time
    NoRoute,      // the network has no way to the server
    Lost,         // the connection was open and went away
    Tls,          // the server's certificate could not be verified, or no TLS
    Login,        // the user name or password was refused
    NotAllowed,   // the server's access rules do not let this PC in
    NoDatabase,   // the database named in the address does not exist
    Other,
};
ConnectCause CauseOf(std::string_view message);

// One query parameter: text, bytes (sent as binary, for bytea), an array
// (sent as binary with its type) or NULL.
struct Param {
    std::optional<std::string> value;
    bool binary = false;
    unsigned type = 0;  // the parameter's type; 0: the server infers it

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
    // bytea[] and text[] of these values, in the server's binary form.
    static Param ByteaArray(const std::vector<std::string>& values);
    static Param TextArray(const std::vector<std::string>& values);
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

// The sslmode an address names for a TCP connection when it is weaker than
// verify-full ("disable", "prefer", "require", ...), else "": the one case
// where the connection is not verified by TLS and the user is told so. A
// Unix socket address gives "".
std::string WeakTlsMode(const std::string& address);

// PostgreSQL array literals, for one parameter that carries many values.
// The texts must need no escaping (dates, hex digits); each is quoted so
// that an empty one is an element too.
std::string TextArrayLiteral(const std::vector<std::string>& values);
std::string IntArrayLiteral(const std::vector<std::int64_t>& values);

// The time limits of every statement on a connection, in milliseconds.
struct Limits {
    int statementMs = 120000;
    int lockMs = 10000;
};

class Connection {
  public:
    // Connects, waiting at most `timeoutSeconds`, and giving up early when
    // `*stop` becomes true (set from another thread); `stop` is also
    // watched while statements run. Throws PgError.
    static std::unique_ptr<Connection> Open(const std::string& address, int timeoutSeconds,
                                            const std::atomic<bool>* stop = nullptr,
                                            const Limits& limits = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement with parameters ($1, $2, ...). Throws PgError.
    Result Exec(const std::string& sql, const std::vector<Param>& params = {});

    // Runs fixed SQL of several statements without parameters (the schema's
    // migrations). Throws PgError.
    void ExecScript(const std::string& sql);

    // Gives up the statement running now and the connection with it: the
    // thread using the connection gets a PgError within a tenth of a second
    // and the server rolls back what was not committed. Safe to call from
    // another thread.
    void Interrupt();

    // For the administrator's statements, which take no parameters: a name
    // as a quoted identifier, a text as a quoted literal; and a password as
    // the SCRAM-SHA-256 verifier the server keeps (the password itself
    // never goes to the server). Throw PgError.
    std::string QuoteIdentifier(std::string_view name);
    std::string QuoteLiteral(std::string_view text);
    std::string PasswordVerifier(const std::string& password, const std::string& role);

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

    // Statements sent one after another without waiting for each answer
    // (libpq's pipeline mode), each in a transaction of its own; the answers
    // come back in the order sent. Nothing else runs on the connection while
    // a pipeline lives.
    class Pipeline {
      public:
        explicit Pipeline(Connection& connection);
        ~Pipeline();
        Pipeline(const Pipeline&) = delete;
        Pipeline& operator=(const Pipeline&) = delete;

        void Send(const std::string& sql, const std::vector<Param>& params);
        // Statements sent and not answered yet.
        std::size_t Waiting() const { return waiting_; }
        // The answer to the oldest statement not answered yet: its result,
        // or the PgError it ended with in `error`. Throws PgError when the
        // connection fails or is given up.
        struct Answer {
            std::optional<Result> result;
            std::optional<PgError> error;
        };
        Answer Next();

      private:
        Connection& connection_;
        std::size_t waiting_ = 0;
    };

  private:
    explicit Connection(pg_conn* conn, const std::atomic<bool>* stop);
    // Waits until everything sent has left, or throws PgError when the
    // connection fails or is given up.
    void Flush();
    // The next result of the statement running (nullptr when it has no
    // more), waiting for it the same way.
    pg_result* NextResult();
    // Throws PgError unless the statement succeeded.
    void Check(const Result& result);
    PgError ErrorOf(const Result& result);
    [[noreturn]] void GiveUp(const char* why);
    bool Stopped() const;

    pg_conn* conn_;
    const std::atomic<bool>* stop_;
    std::atomic<bool> interrupted_{false};
};

}  // namespace tav::archive::pg
