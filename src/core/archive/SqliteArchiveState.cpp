// The program's state values in the local archive: rows of the meta table
// under "state:" + name, apart from the schema version and the PC id.
#include <sqlite3.h>

#include "core/archive/SqliteArchive.h"

namespace tav::archive {
namespace {

std::string MetaKey(std::string_view name) {
    return "state:" + std::string(name);
}

[[noreturn]] void Fail(sqlite3* db, const char* what) {
    const int code = sqlite3_errcode(db);
    throw ArchiveError(std::string("archive ") + what + ": " + sqlite3_errmsg(db),
                       code == SQLITE_CORRUPT || code == SQLITE_NOTADB);
}

}  // namespace

std::string SqliteArchive::StateValue(std::string_view name) {
    const std::string key = MetaKey(name);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = ?", -1, &stmt, nullptr) != SQLITE_OK) {
        Fail(db_, "prepare");
    }
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    std::string value;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        value.assign(text != nullptr ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Fail(db_, "step");
    }
    return value;
}

void SqliteArchive::SetStateValue(std::string_view name, std::string_view value) {
    const std::string key = MetaKey(name);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?)", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        Fail(db_, "prepare");
    }
    sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_text64(stmt, 2, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        Fail(db_, "step");
    }
}

}  // namespace tav::archive
