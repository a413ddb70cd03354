#include "core/archive/postgres/PgConnection.h"

#include <libpq-fe.h>

#include <poll.h>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tav::archive::pg {
namespace {

// libpq's message on one line: its line breaks and tabs as single blanks.
std::string Trimmed(const std::string& text) {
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

}  // namespace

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

std::string Result::Text(int row, int column) const {
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<size_t>(PQgetlength(result_, row, column)));
}

std::int64_t Result::Int(int row, int column) const {
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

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
    const char* count = PQcmdTuples(result_);
    return count && *count ? std::strtoll(count, nullptr, 10) : 0;
}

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
    for (PQconninfoOption* option = options; option->keyword; ++option) {
        if (std::strcmp(option->keyword, "password") == 0 && option->val && *option->val) {
            result = "the server address must not contain a password (use ~/.pgpass or PGPASSWORD)";
        }
    }
    PQconninfoFree(options);
    return result;
}

std::unique_ptr<Connection> Connection::Open(const std::string& address, int timeoutSeconds,
                                             const std::atomic<bool>* stop) {
    if (const std::string problem = CheckServerAddress(address); !problem.empty()) {
        throw PgError(problem, false);
    }
    // Keywords before dbname are defaults the address may override; the
    // keepalives notice a server that vanished from the network.
    const std::string timeout = std::to_string(timeoutSeconds < 1 ? 1 : timeoutSeconds);
    const char* keywords[] = {"connect_timeout",
                              "application_name",
                              "keepalives_idle",
                              "keepalives_interval",
                              "keepalives_count",
                              "dbname",
                              nullptr};
    const char* values[] = {timeout.c_str(), "tavelin", "10", "5", "3", address.c_str(), nullptr};
    PGconn* conn = PQconnectStartParams(keywords, values, 1);
    if (!conn) {
        throw PgError("out of memory", true);
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(std::stoi(timeout));
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (PQstatus(conn) != CONNECTION_BAD && state != PGRES_POLLING_OK &&
           state != PGRES_POLLING_FAILED) {
        const bool reading = state == PGRES_POLLING_READING;
        pollfd fd{PQsocket(conn), static_cast<short>(reading ? POLLIN : POLLOUT), 0};
        // Wait in short slices so that `stop` and the deadline are seen.
        int ready = 0;
        while (ready == 0) {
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
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw PgError(error, true);
    }
    // Parameters as text in UTF-8, and no notices on our stderr.
    PQsetClientEncoding(conn, "UTF8");
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return std::unique_ptr<Connection>(new Connection(conn));
}

Connection::Connection(pg_conn* conn) : conn_(conn), cancel_(PQgetCancel(conn)) {}

Connection::~Connection() {
    {
        std::lock_guard<std::mutex> lock(cancelMutex_);
        if (cancel_) {
            PQfreeCancel(cancel_);
            cancel_ = nullptr;
        }
    }
    PQfinish(conn_);
}

void Connection::Interrupt() {
    std::lock_guard<std::mutex> lock(cancelMutex_);
    if (cancel_) {
        char error[256];
        PQcancel(cancel_, error, sizeof error);
    }
}

void Connection::ExecScript(const std::string& sql) {
    Result result(PQexec(conn_, sql.c_str()));
    Check(result);
}

Result Connection::Exec(const std::string& sql, const std::vector<Param>& params) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Param& param : params) {
        values.push_back(param.value ? param.value->data() : nullptr);
        lengths.push_back(param.value ? static_cast<int>(param.value->size()) : 0);
        formats.push_back(param.binary ? 1 : 0);
    }
    Result result(PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), 0));
    Check(result);
    return result;
}

void Connection::Check(const Result& result) {
    PGresult* raw = result.result_;
    const ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
        return;
    }
    const char* state = raw ? PQresultErrorField(raw, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = Trimmed(raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_));
    if (message.empty()) {
        message = Trimmed(PQerrorMessage(conn_));
    }
    // Class 08 is a connection failure; 57P01..57P03 a server shutting down
    // or not accepting connections. A lost connection has no SQLSTATE.
    const std::string sqlState = state ? state : "";
    const bool connection = PQstatus(conn_) == CONNECTION_BAD || sqlState.rfind("08", 0) == 0 ||
                            sqlState.rfind("57P0", 0) == 0;
    throw PgError(message, connection, sqlState);
}

Connection::Transaction::Transaction(Connection& connection) : connection_(connection) {
    connection_.Exec("BEGIN");
}

Connection::Transaction::~Transaction() {
    if (!done_) {
        try {
            connection_.Exec("ROLLBACK");
        } catch (const PgError&) {
            // A lost connection has rolled back on the server already.
        }
    }
}

void Connection::Transaction::Commit() {
    connection_.Exec("COMMIT");
    done_ = true;
}

}  // namespace tav::archive::pg
