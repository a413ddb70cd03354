// The company archive's schema on the server: its version, the migrations
// that make it, and the roles that use it. Only `tavelin-cli server init`
// (PgAdmin.h) runs the migrations; every other connection checks the
// version and refuses a schema it was not written for.
//
// The schema "tavelin" of the database, version 2:
//
//   meta          key/value: schema_version and the names of the group roles
//   pcs           one row per PC login role (server add-pc NAME): name
//   chain_heads   one row per chain (a local archive's pc_id): its newest
//                 seq and chain hash, the PC role it belongs to (pc_name,
//                 bound by the first download that PC sends, or by the
//                 administrator), the name a PC gave itself under schema 1
//   downloads     every download of every chain, as in the local archive,
//                 with the time the server received it (received_at)
//   fusions       the records of each download, one row per (download_id,
//                 position), written only with the download itself; the
//                 same fusion from several downloads is listed once, and
//                 only when every value of the rows is the same (never by a
//                 key a PC sent alone)
//   staged_bytes  the bytes of a large download arriving in pieces before
//                 the download itself is appended
//
// Roles (names from the database's name, kept in meta):
//   <db>_owner    NOLOGIN; owns the schema, its tables and its functions
//   <db>_pcs      NOLOGIN; the PC login roles are its members: SELECT on
//                 what readers see, EXECUTE on append_download,
//                 stage_bytes and staged_length, nothing else
//   <db>_readers  NOLOGIN; SELECT on meta, pcs, chain_heads, downloads and
//                 fusions
//
// append_download (SECURITY DEFINER) is the only way a download gets in: it
// checks that session_user is a recorded PC, that the chain is that PC's
// (binding a chain new to the server to it), that seq = head + 1 and the
// previous chain hash is the head's, that the chain hash and uid follow
// from the content hash, and that the bytes have their SHA-256; then it
// writes the download, its fusions and the new head in one transaction.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/archive/Archive.h"
#include "core/archive/postgres/PgConnection.h"

namespace tav::archive::pg {

// The version of the server's schema this code reads and writes.
inline constexpr int kServerSchemaVersion = 2;

// The SQL that takes the schema from version `from` to `from + 1`; run by
// the schema's owner role. Migration 1 -> 2 leaves the fusions table empty:
// server init fills it from every download's own bytes.
std::string_view ServerMigration(int from);

// How the current schema's tables are stored, set again by every server
// init (it changes nothing a program reads or writes, so no version): the
// downloads' bytes compressed with lz4 where the server has it, and no
// per-row foreign key check from a fusion to its download (only the append
// function writes fusions, right after their download in one transaction).
extern const char* const kServerStorage;

// The group roles of a database.
struct ServerRoles {
    std::string owner;
    std::string pcs;
    std::string readers;
};
ServerRoles RolesForDatabase(std::string_view database);

// The 25 arrays append_download takes for a download's fusions (f_site ..
// f_evaluation), one element per fusion: the site ID, the 16 cells, the
// record line, then the index (key, cells key, date, time, number,
// operator, evaluation).
std::vector<Param> FusionArrays(const std::vector<FusionRecord>& fusions,
                                const std::vector<FusionIndex>& index);
inline constexpr int kFusionArrayCount = 25;

// The call of append_download, and its 45 parameters for one entry: its
// chain link, its facts, its bytes (NULL when staged on the server already)
// and its fusions with their index.
extern const char* const kAppendDownload;
std::vector<Param> AppendDownloadParams(const StoredDownload& entry, bool bytesStaged);

// A server fusion row (alias f) as the rows of one fusion share it, keys
// first, for DISTINCT ON; and the condition that a row o is a row of the
// same fusion as f. (Never the keys alone: a PC sends them, and a row with
// another PC's keys and other cells is another fusion.)
inline constexpr const char* kSameFusion =
    "f.cells_key, f.fusion_key, f.site_id, f.line, f.type_line, f.c1, f.c2, f.c3, f.c4, f.c5, "
    "f.c6, f.c7, f.c8, f.c9, f.c10, f.c11, f.c12, f.c13, f.c14, f.c15, f.c16";
inline constexpr const char* kSameRows =
    "o.cells_key = f.cells_key AND o.fusion_key = f.fusion_key AND o.site_id = f.site_id AND "
    "o.line = f.line AND o.type_line = f.type_line AND o.c1 = f.c1 AND o.c2 = f.c2 AND "
    "o.c3 = f.c3 AND o.c4 = f.c4 AND o.c5 = f.c5 AND o.c6 = f.c6 AND o.c7 = f.c7 AND "
    "o.c8 = f.c8 AND o.c9 = f.c9 AND o.c10 = f.c10 AND o.c11 = f.c11 AND o.c12 = f.c12 AND "
    "o.c13 = f.c13 AND o.c14 = f.c14 AND o.c15 = f.c15 AND o.c16 = f.c16";

// The SQLSTATEs the append functions raise, for the sending to tell them
// apart.
inline constexpr std::string_view kStateOtherPc = "TV001";  // chain of another PC
inline constexpr std::string_view kStateUnbound = "TV002";  // chain of no PC yet
inline constexpr std::string_view kStateNotNext = "TV003";  // not head + 1
inline constexpr std::string_view kStateBadHash = "TV004";  // a hash does not hold
inline constexpr std::string_view kStateNotAPc = "42501";   // not a recorded PC

}  // namespace tav::archive::pg
