// Setting up the company archive on a PostgreSQL server, with an
// administrator's address (tavelin-cli server ...): creating and migrating
// the schema, the group roles and what each may do (PgSchema.h), adding a
// login role for each PC and for each reader. Nothing else in the program
// creates or alters anything on the server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tav::archive {

struct InitOutcome {
    int fromVersion = 0;  // 0: there was no schema
    int toVersion = 0;
    std::string owner, pcs, readers;  // the group roles
    std::size_t downloads = 0;        // downloads whose fusions were derived again
};

// Creates the schema, the group roles, the functions and the grants, or
// migrates an older schema (the fusions of every download derived again
// from its own bytes), in one transaction; run again, it only renews the
// grants. Needs a role that may create roles and owns the database (or a
// superuser). Throws ServerError (PgArchive.h).
InitOutcome InitServer(const std::string& adminAddress, int connectTimeout = 10);

// Creates the login role `name` with `password` (sent to the server only as
// its SCRAM-SHA-256 verifier) as a PC of the archive, and records the PC
// under that name. With `pcId`, also gives the PC the chain of that local
// archive id: a chain sent under schema 1, which no PC owns, or one not on
// the server yet. Throws ServerError.
void AddServerPc(const std::string& adminAddress, const std::string& name,
                 const std::string& password, const std::optional<std::string>& pcId,
                 int connectTimeout = 10);

// Creates the login role `name` with `password` as a reader (SELECT only).
void AddServerReader(const std::string& adminAddress, const std::string& name,
                     const std::string& password, int connectTimeout = 10);

// The PCs and their chains, for the administrator.
struct ServerChainRow {
    std::string pc;        // the PC role, "" for a chain of no PC yet
    std::string pcId;      // "" for a PC that has sent nothing
    std::int64_t seq = 0;  // downloads in the chain
    std::string selfName;  // the name the PC gave itself under schema 1
    std::string lastSeen;  // UTC, "YYYY-MM-DD HH:MM:SS"
};
std::vector<ServerChainRow> ListServerPcs(const std::string& address, int connectTimeout = 10);

// True for a name a role may have here: 1 to 63 of A-Z, a-z, 0-9, '_', '-',
// '.', not starting with "pg_".
bool ValidRoleName(const std::string& name);

// A new password of 24 letters and digits from the system's random source.
std::string GeneratePassword();

}  // namespace tav::archive
