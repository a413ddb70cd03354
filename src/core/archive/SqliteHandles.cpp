/*
 * Wraps the SQLite calls the archive engine makes so that each failure reaches callers as an
 * ArchiveError: KindOf sorts a result code, while Fail and Exec throw with the connection's
 * message. Statement owns one prepared statement, which is bound, stepped until Step returns
 * false, and then Reset before it is bound again. Transaction takes the write lock when it is
 * built and rolls back in its destructor unless Commit has succeeded.
 */
#include "core/archive/SqliteHandles.h"

#include <sqlite3.h>

namespace tav::archive::sqlite {

ArchiveError::Kind KindOf(int code) {
    // Only the low byte is the primary code. An extended code such as SQLITE_BUSY_SNAPSHOT (517 =
    // 5 | 2 << 8) keeps its primary code there, so it maps as SQLITE_BUSY does.
    switch (code & 0xFF) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return ArchiveError::Kind::Damaged;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return ArchiveError::Kind::Busy;
        default:
            return ArchiveError::Kind::Other;
    }
}

void Fail(sqlite3* db, const char* what) {
    throw ArchiveError(std::string("archive ") + what + ": " + sqlite3_errmsg(db),
                       KindOf(sqlite3_errcode(db)));
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const int code = sqlite3_errcode(db);
        // The code is read before the message is copied and freed. sqlite3_free accepts null, so
        // it runs whether or not sqlite3_exec set a message.
        std::string message = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw ArchiveError("archive: " + message, KindOf(code));
    }
}

// ------------------------------------------------------------------ Statement

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    // The length is passed, so `sql` need not end in a null character.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
        SQLITE_OK) {
        Fail(db_, "prepare");
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view text) {
    Check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8),
          "bind");
    return *this;
}

Statement& Statement::BindBytes(int index, std::string_view bytes) {
    // An empty view may carry a null pointer, and SQLite binds a null pointer as NULL, which the
    // NOT NULL blob columns refuse. A length of 0 over a real byte binds a zero-length blob
    // instead.
    static const char kEmpty = 0;
    Check(sqlite3_bind_blob64(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(), bytes.size(),
                              SQLITE_STATIC),
          "bind");
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(stmt_, index, value), "bind");
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    // SQLITE_DONE means there are no more rows. Any other code, such as busy, constraint or
    // corrupt, throws.
    if (rc != SQLITE_DONE) {
        Fail(db_, "step");
    }
    return false;
}

void Statement::Run() {
    while (Step()) {
    }
}

void Statement::Reset() {
    // Clearing the bindings makes any slot left unbound on the next run NULL instead of the
    // previous value.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

std::string Statement::Text(int col) const {
    // Reading the column as a blob returns the stored bytes with no text conversion. Asking for
    // the size afterwards matches it to that pointer. A NULL value and a zero-length value both
    // give an empty string.
    const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    const int size = sqlite3_column_bytes(stmt_, col);
    return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
}

std::int64_t Statement::Int(int col) const {
    return sqlite3_column_int64(stmt_, col);
}

void Statement::Check(int rc, const char* what) {
    if (rc != SQLITE_OK) {
        Fail(db_, what);
    }
}

// ------------------------------------------------------------------ Transaction

Transaction::Transaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so a held lock fails here, after the busy wait, and
    // not partway through the writes.
    Exec(db_, "BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (!done_) {
        // The result is ignored because a destructor must not throw, and this may run while an
        // exception unwinds.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::Commit() {
    Exec(db_, "COMMIT");
    // done_ is set only after COMMIT succeeds, so a failed commit still rolls back in the
    // destructor.
    done_ = true;
}

}  // namespace tav::archive::sqlite
