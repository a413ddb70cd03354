/*
 * Wraps one libpq connection so that every wait (connecting, sending, reading) runs in 100 ms poll
 * slices that watch a stop flag and an interrupt, and gives up by shutting the socket so the
 * server rolls back what is open. Open connects asynchronously, switches to nonblocking mode and
 * sets the session's statement and lock time limits. Exec sends one parameterized statement, reads
 * all its results and turns a failure into a PgError that tells whether the connection is lost.
 * Transaction brackets Exec calls with BEGIN and COMMIT or ROLLBACK, and Pipeline queues
 * statements, each ending in a sync point, and reads their answers in the order sent. Helpers
 * check an address, build array parameters and literals, and map libpq's connect messages to a
 * cause.
 */
#include "core/archive/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <poll.h>
#include <sys/socket.h>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "core/archive/ArchiveLogic.h"

namespace tav::archive::pg {
namespace {

// The server's type OIDs for bytea[], text[], bytea and text, written into binary array parameters
// so the server knows how to read each element.
constexpr unsigned kByteaArrayType = 1001;
constexpr unsigned kTextArrayType = 1009;
constexpr unsigned kByteaType = 17;
constexpr unsigned kTextType = 25;

// libpq's message on one line: its line breaks and tabs as single blanks.
std::string Trimmed(const std::string& text) {
    // Runs of blanks collapse to one, and leading blanks are dropped because nothing is appended
    // while out is empty; "could not connect\n\tto server \n" becomes "could not connect to
    // server".
    std::string out;
    for (const char c : text) {
        const bool blank = c == '\n' || c == '\t' || c == ' ';
        if (!blank || (!out.empty() && out.back() != ' ')) {
            out += blank ? ' ' : c;
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// Network byte order, most significant byte first, as the binary array format expects; 1009 is
// appended as 00 00 03 F1.
void PutInt32(std::string& out, std::uint32_t value) {
    out += static_cast<char>((value >> 24U) & 0xFFU);
    out += static_cast<char>((value >> 16U) & 0xFFU);
    out += static_cast<char>((value >> 8U) & 0xFFU);
    out += static_cast<char>(value & 0xFFU);
}

// A one-dimensional array without NULLs in the server's binary form: the
// dimensions, the element type, then each element as its length and bytes.
Param BinaryArray(const std::vector<std::string>& values, unsigned elementType,
                  unsigned arrayType) {
    // The header is five 32-bit words (dimensions, null flag, element type, length, lower bound),
    // and each element adds its 4-byte length, so {"ab"} takes 20 + 4 + 2 = 26 bytes.
    std::size_t size = 20;
    for (const std::string& v : values) {
        size += 4 + v.size();
    }
    std::string out;
    out.reserve(size);
    // An empty array has zero dimensions and so carries neither a length word nor a lower bound
    // word; the null flag that follows is always 0 because no element is ever NULL.
    PutInt32(out, values.empty() ? 0 : 1);
    PutInt32(out, 0);
    PutInt32(out, elementType);
    if (!values.empty()) {
        PutInt32(out, static_cast<std::uint32_t>(values.size()));
        // A lower bound of 1 makes the elements start at index 1, as arrays written in SQL do.
        PutInt32(out, 1);
    }
    for (const std::string& v : values) {
        PutInt32(out, static_cast<std::uint32_t>(v.size()));
        out += v;
    }
    Param p = Param::Bytes(std::move(out));
    // The array type tells the server how to parse the binary value instead of leaving it to infer
    // one.
    p.type = arrayType;
    return p;
}

// The value of `keyword` in parsed connection options, "" when unset.
std::string OptionValue(PQconninfoOption* options, const char* keyword) {
    // The parsed options end at an entry whose keyword is null; an option that is present but has
    // no value counts as unset.
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::strcmp(option->keyword, keyword) == 0 && option->val) {
            return option->val;
        }
    }
    return {};
}

}  // namespace

Param Param::ByteaArray(const std::vector<std::string>& values) {
    return BinaryArray(values, kByteaType, kByteaArrayType);
}

Param Param::TextArray(const std::vector<std::string>& values) {
    return BinaryArray(values, kTextType, kTextArrayType);
}

Result::~Result() {
    if (result_) {
        PQclear(result_);
    }
}

int Result::Rows() const {
    return PQntuples(result_);
}
int Result::Columns() const {
    return PQnfields(result_);
}
bool Result::IsNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

// The stored length is used, so a value containing zero bytes is copied whole.
std::string Result::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<size_t>(PQgetlength(result_, row, column)));
}

std::int64_t Result::Int(int row, int column) const {
    // Parses the text form; a NULL (which libpq returns as "") or non-numeric value gives 0.
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

// Results are requested in text form, so a bytea value arrives escaped and is decoded here; the
// decoded buffer belongs to libpq and is freed once copied.
std::string Result::Bytes(int row, int column) const {
    size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(
        reinterpret_cast<const unsigned char*>(PQgetvalue(result_, row, column)), &length);
    if (!bytes) {
        throw PgError("cannot decode bytes from the server", false);
    }
    std::string out(reinterpret_cast<const char*>(bytes), length);
    PQfreemem(bytes);
    return out;
}

std::int64_t Result::Affected() const {
    // Commands that report no row count give "", which reads as 0.
    const char* count = PQcmdTuples(result_);
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

// Returns "" when the address parses and carries no password, else the reason in words. A password
// is refused, and the message points to ~/.pgpass or PGPASSWORD instead.
std::string CheckServerAddress(const std::string& address) {
    if (address.empty()) {
        return "empty server address";
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    if (!options) {
        std::string text = error ? Trimmed(error) : "cannot read the server address";
        PQfreemem(error);
        return text;
    }
    std::string result;
    if (!OptionValue(options, "password").empty()) {
        result = "the server address must not contain a password (use ~/.pgpass or PGPASSWORD)";
    }
    PQconninfoFree(options);
    return result;
}

// Wraps each value in double quotes as given, so {"a","b"} comes from a and b; an empty vector
// gives {}.
std::string TextArrayLiteral(const std::vector<std::string>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "\"" : ",\"") + values[i] + "\"";
    }
    return out + "}";
}

// An empty vector gives {}, and 1, 2, 3 give {1,2,3}.
std::string IntArrayLiteral(const std::vector<std::int64_t>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += (i == 0 ? "" : ",") + std::to_string(values[i]);
    }
    return out + "}";
}

// Returns the sslmode when it is set to something other than verify-full and the server is reached
// over TCP, else "". An unset sslmode returns "" because Open supplies verify-full as the default.
std::string WeakTlsMode(const std::string& address) {
    PQconninfoOption* options = PQconninfoParse(address.c_str(), nullptr);
    if (!options) {
        return {};
    }
    const std::string mode = OptionValue(options, "sslmode");
    std::string hosts = OptionValue(options, "host");
    const bool byAddress = !OptionValue(options, "hostaddr").empty();
    PQconninfoFree(options);
    if (mode.empty() || mode == "verify-full") {
        return {};
    }
    // With no host in the address, PGHOST decides; unset, it counts as no host and so not TCP.
    if (hosts.empty()) {
        const char* env = std::getenv("PGHOST");
        hosts = env ? env : "";
    }
    // A host list: TCP when any of them is not a socket folder.
    bool tcp = byAddress;
    // hostaddr always means TCP. For "/tmp,dbhost" the second host is TCP, while "/tmp" alone or a
    // host starting with '@' counts as a socket.
    for (const std::string_view host : SplitOn(hosts, ',')) {
        tcp = tcp || (!host.empty() && host.front() != '/' && host.front() != '@');
    }
    return tcp ? mode : std::string();
}

std::unique_ptr<Connection> Connection::Open(const std::string& address, int timeoutSeconds,
                                             const std::atomic<bool>* stop, const Limits& limits) {
    if (const std::string problem = CheckServerAddress(address); !problem.empty()) {
        throw PgError(problem, false);
    }
    // Keywords before dbname are defaults the address may override: TLS
    // with the server's certificate and name verified (over a Unix socket
    // libpq uses no TLS at all); the keepalives notice a server that
    // vanished from the network.
    const std::string timeout = std::to_string(timeoutSeconds < 1 ? 1 : timeoutSeconds);
    const char* keywords[] = {
        "connect_timeout",  "application_name", "keepalives_idle", "keepalives_interval",
        "keepalives_count", "sslmode",          "dbname",          nullptr};
    const char* values[] = {timeout.c_str(), "tavelin",       "10",   "5", "3",
                            "verify-full",   address.c_str(), nullptr};
    // With expand_dbname set to 1, the address in the dbname slot is parsed as a URI or key=value
    // string, and its keywords override the defaults placed before it.
    PGconn* conn = PQconnectStartParams(keywords, values, 1);
    if (!conn) {
        throw PgError("out of memory", true);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(timeout));
    // Starting in the writing state follows libpq's rule that the first wait is for the socket to
    // become writable.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK &&
           state != PGRES_POLLING_FAILED) {
        const bool reading = state == PGRES_POLLING_READING;
        pollfd fd{PQsocket(conn), static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        // Wait in short slices so that `stop` and the deadline are seen.
        int ready = 0;
        while (ready == 0) {
            // Checked before each 100 ms slice: a set stop gives "connecting was given up", a
            // passed deadline "the server did not answer in time", and both are marked
            // unreachable.
            if ((stop && stop->load()) || std::chrono::steady_clock::now() >= deadline) {
                PQfinish(conn);
                throw PgError(stop && stop->load() ? "connecting was given up"
                                                   : "the server did not answer in time",
                              true);
            }
            ready = ::poll(&fd, 1, 100);
        }
        state = PQconnectPoll(conn);
    }
    // A failed connect is always marked unreachable, carrying libpq's message on one line, so
    // callers may try again later.
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw PgError(error, true);
    }
    // Parameters as text in UTF-8, and no notices on our stderr.
    PQsetClientEncoding(conn, "UTF8");
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    // From here on nothing blocks: every wait watches `stop` (Flush).
    PQsetnonblocking(conn, 1);
    std::unique_ptr<Connection> connection(new Connection(conn, stop));
    // With is_local false the limits last for the whole session, not one transaction; they are
    // sent as parameters, and a set stop flag already gives up here.
    connection->Exec(
        "SELECT set_config('statement_timeout', $1, false), set_config('lock_timeout', $2, false)",
        {Param(std::to_string(limits.statementMs)), Param(std::to_string(limits.lockMs))});
    return connection;
}

Connection::Connection(pg_conn* conn, const std::atomic<bool>* stop) : conn_(conn), stop_(stop) {}

Connection::~Connection() {
    PQfinish(conn_);
}

bool Connection::Stopped() const {
    // Either this object's Interrupt or the caller's stop flag ends every following wait.
    return interrupted_.load() || (stop_ != nullptr && stop_->load());
}

void Connection::Interrupt() {
    // Only sets the flag, so it can be called from another thread; the running wait sees it within
    // one 100 ms slice.
    interrupted_ = true;
}

// shutdown rather than PQfinish keeps the PGconn valid for the destructor while the server sees
// the connection end; this always throws.
void Connection::GiveUp(const char* why) {
    // The server sees the connection end and rolls back what is open.
    ::shutdown(PQsocket(conn_), SHUT_RDWR);
    throw PgError(why, true);
}

void Connection::Flush() {
    for (;;) {
        // In nonblocking mode PQflush returns 1 while data is still queued. Input is consumed
        // while waiting, so the server's replies drain and neither side stalls on a full buffer.
        const int left = PQflush(conn_);
        if (left == 0) {
            return;
        }
        if (left < 0) {
            throw PgError(Trimmed(PQerrorMessage(conn_)), true);
        }
        pollfd fd{PQsocket(conn_), POLLIN | POLLOUT, 0};
        if (Stopped()) {
            GiveUp("sending was given up");
        }
        if (::poll(&fd, 1, 100) > 0 && (fd.revents & POLLIN) != 0 && !PQconsumeInput(conn_)) {
            throw PgError(Trimmed(PQerrorMessage(conn_)), true);
        }
    }
}

// Returns null once the current statement has no more results; PQisBusy true means PQgetResult
// would block, so the loop waits for input in slices.
pg_result* Connection::NextResult() {
    Flush();
    while (PQisBusy(conn_)) {
        if (Stopped()) {
            GiveUp("waiting for the server was given up");
        }
        pollfd fd{PQsocket(conn_), POLLIN, 0};
        if (::poll(&fd, 1, 100) > 0 && !PQconsumeInput(conn_)) {
            throw PgError(Trimmed(PQerrorMessage(conn_)), true);
        }
    }
    return PQgetResult(conn_);
}

// Sends a multi-statement string without parameters. Every result is read so the connection is
// idle again, and only the first error is kept and thrown after the last result.
void Connection::ExecScript(const std::string& sql) {
    if (Stopped()) {
        GiveUp("given up");
    }
    if (!PQsendQuery(conn_, sql.c_str())) {
        throw PgError(Trimmed(PQerrorMessage(conn_)), true);
    }
    std::optional<PgError> error;
    while (pg_result* raw = NextResult()) {
        Result result(raw);
        if (!error) {
            try {
                Check(result);
            } catch (const PgError& e) {
                error = e;
            }
        }
    }
    if (error) {
        throw *error;
    }
}

namespace {

// Parallel arrays pointing into the Params' own strings, so the Params must outlive the send.
struct RawParams {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<unsigned> types;
};

RawParams Raw(const std::vector<Param>& params) {
    RawParams raw;
    for (const Param& param : params) {
        // A Param without a value is sent as SQL NULL.
        raw.values.push_back(param.value ? param.value->data() : nullptr);
        raw.lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
        raw.formats.push_back(param.binary ? 1 : 0);
        // A type of 0 leaves the type to the server to infer.
        raw.types.push_back(param.type);
    }
    return raw;
}

}  // namespace

Result Connection::Exec(const std::string& sql, const std::vector<Param>& params) {
    if (Stopped()) {
        GiveUp("given up");
    }
    const RawParams raw = Raw(params);
    // Inside a pipeline (every answer read), a statement of its own ends
    // with a sync point, or the server would hold its answer back.
    const bool piped = PQpipelineStatus(conn_) != PQ_PIPELINE_OFF;
    // In pipeline mode the sync point also makes the server send the answer now rather than wait
    // for more statements.
    if (!PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(params.size()), raw.types.data(),
                           raw.values.data(), raw.lengths.data(), raw.formats.data(), 0) ||
        (piped && !PQpipelineSync(conn_))) {
        throw PgError(Trimmed(PQerrorMessage(conn_)), PQstatus(conn_) == CONNECTION_BAD);
    }
    // Keeps the first result; the loop then reads on until the null that ends this statement's
    // results.
    Result result(NextResult());
    // A statement has one result; read to the end so the next can start.
    while (pg_result* more = NextResult()) {
        PQclear(more);
    }
    if (piped) {
        // Inside a pipeline the sync point yields one more result of its own, read here so the
        // next statement's first result is really its own.
        if (pg_result* sync = NextResult()) {
            PQclear(sync);
        }
    }
    // Checked only after everything is read, so a failed statement still leaves the connection
    // ready for the next one.
    Check(result);
    return result;
}

PgError Connection::ErrorOf(const Result& result) {
    PGresult* raw = result.result_;
    // A null result means the connection is gone, so the message comes from the connection
    // instead.
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = Trimmed(raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_));
    if (message.empty()) {
        message = Trimmed(PQerrorMessage(conn_));
    }
    // Class 08 is a connection failure; 57P01..57P03 a server shutting down
    // or not accepting connections. A lost connection has no SQLSTATE.
    const std::string sqlState = state ? state : "";
    // "08006" and "57P01" mark the connection lost, while "23505" does not unless the connection
    // itself has gone bad.
    const bool connection = PQstatus(conn_) == CONNECTION_BAD || sqlState.rfind("08", 0) == 0 ||
                            sqlState.rfind("57P0", 0) == 0;
    return PgError(message, connection, sqlState);
}

void Connection::Check(const Result& result) {
    PGresult* raw = result.result_;
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return;
    }
    throw ErrorOf(result);
}

std::string Connection::QuoteIdentifier(std::string_view name) {
    char* quoted = PQescapeIdentifier(conn_, name.data(), name.size());
    if (!quoted) {
        throw PgError(Trimmed(PQerrorMessage(conn_)), false);
    }
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

std::string Connection::QuoteLiteral(std::string_view text) {
    char* quoted = PQescapeLiteral(conn_, text.data(), text.size());
    if (!quoted) {
        throw PgError(Trimmed(PQerrorMessage(conn_)), false);
    }
    std::string out(quoted);
    PQfreemem(quoted);
    return out;
}

std::string Connection::PasswordVerifier(const std::string& password, const std::string& role) {
    char* verifier = PQencryptPasswordConn(conn_, password.c_str(), role.c_str(), "scram-sha-256");
    if (!verifier) {
        throw PgError(Trimmed(PQerrorMessage(conn_)), false);
    }
    std::string out(verifier);
    PQfreemem(verifier);
    return out;
}

// BEGIN runs on construction; without Commit the destructor sends ROLLBACK.
Connection::Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.Exec("BEGIN");
}

Connection::Transaction::~Transaction() {
    if (!done_) {
        try {
            connection_.Exec("ROLLBACK");
        } catch (const PgError&) {
            // A lost or given-up connection has rolled back on the server.
        }
    }
}

void Connection::Transaction::Commit() {
    connection_.Exec("COMMIT");
    // Set only after COMMIT succeeds, so a failed COMMIT still leads to a ROLLBACK attempt.
    done_ = true;
}

// ------------------------------------------------------------------ pipeline

Connection::Pipeline::Pipeline(Connection& connection) : connection_(connection) {
    // Fails when the connection is not idle, for example while a statement's results are still
    // unread.
    if (!PQenterPipelineMode(connection_.conn_)) {
        throw PgError(Trimmed(PQerrorMessage(connection_.conn_)), false);
    }
}

Connection::Pipeline::~Pipeline() {
    try {
        // Reads every outstanding answer first, because libpq will not leave pipeline mode while
        // results are pending.
        while (waiting_ > 0) {
            Next();
        }
        PQexitPipelineMode(connection_.conn_);
    } catch (const PgError&) {
        // A connection lost or given up is not used again.
    }
}

void Connection::Pipeline::Send(const std::string& sql, const std::vector<Param>& params) {
    PGconn* conn = connection_.conn_;
    if (connection_.Stopped()) {
        connection_.GiveUp("given up");
    }
    const RawParams raw = Raw(params);
    // Each statement gets its own sync point, so it runs in its own implicit transaction, and a
    // failure does not make the server skip the statements queued after it.
    if (!PQsendQueryParams(conn, sql.c_str(), static_cast<int>(params.size()), raw.types.data(),
                           raw.values.data(), raw.lengths.data(), raw.formats.data(), 0) ||
        !PQpipelineSync(conn)) {
        throw PgError(Trimmed(PQerrorMessage(conn)), PQstatus(conn) == CONNECTION_BAD);
    }
    ++waiting_;
    // Pushes the statement out now so the server starts on it while more are queued.
    connection_.Flush();
}

Connection::Pipeline::Answer Connection::Pipeline::Next() {
    Answer answer;
    // An empty Answer, with neither result nor error, when nothing is waiting.
    if (waiting_ == 0) {
        return answer;
    }
    // The statement's result, the NULL that ends its results, then the
    // sync point that ends its transaction.
    pg_result* raw = connection_.NextResult();
    // No first result means the connection ended, so this is marked as lost.
    if (raw == nullptr) {
        throw PgError(Trimmed(PQerrorMessage(connection_.conn_)), true);
    }
    Result result(raw);
    if (pg_result* end = connection_.NextResult()) {
        PQclear(end);
    }
    if (pg_result* sync = connection_.NextResult()) {
        PQclear(sync);
    }
    // Counted down only after all three results are read, so the destructor never reads a
    // statement's answer twice.
    --waiting_;
    const ExecStatusType status = PQresultStatus(raw);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        answer.result.emplace(std::move(result));
    } else {
        answer.error = connection_.ErrorOf(result);
    }
    return answer;
}

// The first matching piece wins, so order matters: "no pg_hba.conf entry for host ..., database
// \"x\"" contains both "pg_hba.conf" and "database \"", and gives NotAllowed because that piece
// comes first.
ConnectCause CauseOf(std::string_view message) {
    // libpq's messages are English whatever the PC's locale (the program
    // sets none for it); the first piece that fits names the cause.
    struct Sign {
        std::string_view piece;
        ConnectCause cause;
    };
    static constexpr Sign kSigns[] = {
        {"Connection refused", ConnectCause::Refused},
        {"No such file or directory", ConnectCause::Refused},  // no server on the socket
        {"could not translate host name", ConnectCause::UnknownHost},
        {"timeout expired", ConnectCause::TimedOut},
        {"Connection timed out", ConnectCause::TimedOut},
        {"did not answer in time", ConnectCause::TimedOut},
        {"No route to host", ConnectCause::NoRoute},
        {"Network is unreachable", ConnectCause::NoRoute},
        {"server closed the connection unexpectedly", ConnectCause::Lost},
        {"terminating connection", ConnectCause::Lost},
        {"no connection to the server", ConnectCause::Lost},
        {"Connection reset by peer", ConnectCause::Lost},
        {"root certificate file", ConnectCause::Tls},
        {"certificate verify failed", ConnectCause::Tls},
        {"server certificate for", ConnectCause::Tls},
        {"does not support SSL", ConnectCause::Tls},
        {"password authentication failed", ConnectCause::Login},
        {"no password supplied", ConnectCause::Login},
        {"role \"", ConnectCause::Login},  // role "x" does not exist
        {"pg_hba.conf", ConnectCause::NotAllowed},
        {"database \"", ConnectCause::NoDatabase},  // database "x" does not exist
    };
    for (const Sign& sign : kSigns) {
        if (message.find(sign.piece) != std::string_view::npos) {
            return sign.cause;
        }
    }
    return ConnectCause::Other;
}

}  // namespace tav::archive::pg
