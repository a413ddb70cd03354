// The SQLite handles of the local archive's engine (not part of the archive's
// interface): a prepared statement, a transaction that rolls back unless
// committed, a script run in one call, and SQLite's errors as ArchiveError
// (damaged when SQLite finds the file corrupt, busy at a held lock).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/archive/Archive.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tav::archive::sqlite {

// What a result code of SQLite means to the archive's callers: a corrupt
// file (Damaged), a held lock (Busy), or another failure.
ArchiveError::Kind KindOf(int code);

// Throws the connection's last error as ArchiveError("archive <what>: ...").
[[noreturn]] void Fail(sqlite3* db, const char* what);

// Runs `sql` (one statement or several); throws ArchiveError("archive: ...").
void Exec(sqlite3* db, const char* sql);

// One prepared statement; values are bound without copies, so the strings
// bound must outlive the statement's steps.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text);
    // A zero-length blob, not NULL, for empty bytes.
    Statement& BindBytes(int index, std::string_view bytes);
    Statement& Bind(int index, std::int64_t value);
    // True while a row is there.
    bool Step();
    // Steps to the end.
    void Run();
    // Ready to run again, with no values bound.
    void Reset();
    // A column's bytes, whatever its type (empty for NULL).
    std::string Text(int col) const;
    std::int64_t Int(int col) const;

  private:
    void Check(int rc, const char* what);

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// BEGIN IMMEDIATE; rolls back unless committed.
class Transaction {
  public:
    explicit Transaction(sqlite3* db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

  private:
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace tav::archive::sqlite
