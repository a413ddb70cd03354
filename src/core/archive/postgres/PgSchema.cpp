/*
 * Holds the company archive's schema as SQL migrations, SQL that sets how the tables store data,
 * and the call through which a PC stores one download, with the C++ that turns a StoredDownload
 * into that call's 45 parameters. From migration 1 to 2 on, a PC writes only through SECURITY
 * DEFINER functions that take the PC's name from session_user: stage_bytes collects large bytes
 * piece by piece in staged_bytes, and append_download checks the chain, takes those pieces or
 * bytes given directly, and inserts the download with its fusions. AppendDownloadParams lays out
 * the download's values in the function's order and FusionArrays adds one array per fusion column,
 * so the C++ order, the placeholder count and the SQL signature must change together.
 * RolesForDatabase derives three role names from a database name.
 */
#include "core/archive/postgres/PgSchema.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "core/archive/ArchiveLogic.h"

namespace tav::archive::pg {
namespace {

// The first checks of every function that writes for a PC: the session's
// login role (v_pc) is a recorded PC, and the PC id names a chain.
#define TV_CHECK_PC                                                                \
    "    IF NOT EXISTS (SELECT 1 FROM tavelin.pcs WHERE name = v_pc) THEN\n"       \
    "        RAISE EXCEPTION 'role % is not a PC of this company archive', v_pc\n" \
    "            USING ERRCODE = '42501';\n"                                       \
    "    END IF;\n"                                                                \
    "    IF p_pc_id = '' OR strpos(p_pc_id, ':') > 0 THEN\n"                       \
    "        RAISE EXCEPTION 'not a PC id: %', p_pc_id USING ERRCODE = '22023';\n" \
    "    END IF;\n"

// The migrations, from the version before to the one after; never edited
// once released, only added to.
constexpr std::array<const char*, kServerSchemaVersion> kMigrations = {
    // 0 -> 1
    R"sql(
CREATE TABLE tavelin.pcs (
    pc_id text PRIMARY KEY,
    name text NOT NULL DEFAULT '',
    first_seen timestamptz NOT NULL DEFAULT now(),
    last_seen timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE tavelin.downloads (
    id bigint PRIMARY KEY,
    uid text NOT NULL UNIQUE,
    pc_id text NOT NULL,
    seq bigint NOT NULL,
    kind text NOT NULL,
    ended text NOT NULL,
    started_at text NOT NULL,
    ended_at text NOT NULL,
    port bytea NOT NULL,
    device bytea NOT NULL,
    frame bytea NOT NULL,
    type_line bytea NOT NULL,
    announced integer NOT NULL,
    received integer NOT NULL,
    interface_language smallint NOT NULL,
    program_version text NOT NULL,
    bytes bytea NOT NULL,
    bytes_sha256 text NOT NULL,
    content_sha256 text NOT NULL,
    prev_chain_sha256 text NOT NULL,
    chain_sha256 text NOT NULL,
    note bytea NOT NULL DEFAULT '',
    received_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (pc_id, seq)
);
CREATE INDEX downloads_started ON tavelin.downloads (started_at);
CREATE TABLE tavelin.fusions (
    id bigserial PRIMARY KEY,
    fusion_key text NOT NULL UNIQUE,
    type_line bytea NOT NULL,
    site_id bytea NOT NULL,
    c1 bytea NOT NULL, c2 bytea NOT NULL, c3 bytea NOT NULL, c4 bytea NOT NULL,
    c5 bytea NOT NULL, c6 bytea NOT NULL, c7 bytea NOT NULL, c8 bytea NOT NULL,
    c9 bytea NOT NULL, c10 bytea NOT NULL, c11 bytea NOT NULL, c12 bytea NOT NULL,
    c13 bytea NOT NULL, c14 bytea NOT NULL, c15 bytea NOT NULL, c16 bytea NOT NULL,
    line bytea NOT NULL,
    cells_key text NOT NULL,
    date_iso text NOT NULL,
    time_key bytea NOT NULL,
    number_key bytea NOT NULL,
    operator_key bytea NOT NULL,
    evaluation_key bytea NOT NULL,
    first_download bigint NOT NULL REFERENCES tavelin.downloads (id),
    first_position integer NOT NULL
);
CREATE INDEX fusions_site_date ON tavelin.fusions (site_id, date_iso);
CREATE INDEX fusions_date ON tavelin.fusions (date_iso);
CREATE INDEX fusions_operator ON tavelin.fusions (operator_key);
CREATE INDEX fusions_cells ON tavelin.fusions (cells_key);
CREATE INDEX fusions_at ON tavelin.fusions (date_iso, time_key, number_key);
CREATE INDEX fusions_order ON tavelin.fusions (first_download, first_position);
CREATE TABLE tavelin.download_fusions (
    download_id bigint NOT NULL REFERENCES tavelin.downloads (id),
    position integer NOT NULL,
    fusion_id bigint NOT NULL REFERENCES tavelin.fusions (id),
    PRIMARY KEY (download_id, position)
);
CREATE INDEX download_fusions_fusion ON tavelin.download_fusions (fusion_id);
CREATE TABLE tavelin.chain_heads (
    pc_id text PRIMARY KEY,
    seq bigint NOT NULL,
    chain_sha256 text NOT NULL
);
)sql",
    // 1 -> 2: chains bound to PC roles, fusions per download, large bytes in
    // pieces, and the functions through which alone a PC writes.
    R"sql(
ALTER TABLE tavelin.chain_heads
    ADD COLUMN pc_name text,
    ADD COLUMN self_name text NOT NULL DEFAULT '',
    ADD COLUMN first_seen timestamptz NOT NULL DEFAULT now(),
    ADD COLUMN last_seen timestamptz NOT NULL DEFAULT now();
UPDATE tavelin.chain_heads h
    SET self_name = p.name, first_seen = p.first_seen, last_seen = p.last_seen
    FROM tavelin.pcs p WHERE p.pc_id = h.pc_id;
DROP TABLE tavelin.pcs;
CREATE TABLE tavelin.pcs (
    name text PRIMARY KEY,
    added_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE tavelin.chain_heads ADD FOREIGN KEY (pc_name) REFERENCES tavelin.pcs (name);
CREATE INDEX chain_heads_pc ON tavelin.chain_heads (pc_name);
CREATE INDEX downloads_received ON tavelin.downloads (received_at, id);
DROP TABLE tavelin.download_fusions;
DROP TABLE tavelin.fusions;
CREATE TABLE tavelin.fusions (
    download_id bigint NOT NULL REFERENCES tavelin.downloads (id),
    position integer NOT NULL,
    type_line bytea NOT NULL,
    site_id bytea NOT NULL,
    c1 bytea NOT NULL, c2 bytea NOT NULL, c3 bytea NOT NULL, c4 bytea NOT NULL,
    c5 bytea NOT NULL, c6 bytea NOT NULL, c7 bytea NOT NULL, c8 bytea NOT NULL,
    c9 bytea NOT NULL, c10 bytea NOT NULL, c11 bytea NOT NULL, c12 bytea NOT NULL,
    c13 bytea NOT NULL, c14 bytea NOT NULL, c15 bytea NOT NULL, c16 bytea NOT NULL,
    line bytea NOT NULL,
    fusion_key text NOT NULL,
    cells_key text NOT NULL,
    date_iso text NOT NULL,
    time_key bytea NOT NULL,
    number_key bytea NOT NULL,
    operator_key bytea NOT NULL,
    evaluation_key bytea NOT NULL,
    PRIMARY KEY (download_id, position)
);
CREATE INDEX fusions_site_date ON tavelin.fusions (site_id, date_iso);
CREATE INDEX fusions_at ON tavelin.fusions (date_iso, time_key, number_key);
CREATE INDEX fusions_operator ON tavelin.fusions (operator_key);
CREATE INDEX fusions_cells ON tavelin.fusions (cells_key);
CREATE TABLE tavelin.staged_bytes (
    uid text NOT NULL,
    pc_name text NOT NULL REFERENCES tavelin.pcs (name),
    byte_offset bigint NOT NULL,
    chunk bytea NOT NULL,
    staged_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (uid, pc_name, byte_offset)
);

CREATE FUNCTION tavelin.staged_length(p_pc_id text, p_chain text) RETURNS bigint
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce(sum(length(chunk)), 0)::bigint FROM tavelin.staged_bytes
    WHERE uid = p_pc_id || ':' || p_chain AND pc_name = session_user::text
$$;

CREATE FUNCTION tavelin.stage_bytes(p_pc_id text, p_chain text, p_offset bigint, p_chunk bytea)
RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_pc text := session_user::text;
    v_uid text := p_pc_id || ':' || p_chain;
    v_owner text;
    v_length bigint;
BEGIN
)sql" TV_CHECK_PC R"sql(
    SELECT pc_name INTO v_owner FROM tavelin.chain_heads WHERE pc_id = p_pc_id;
    IF FOUND AND v_owner IS NULL THEN
        RAISE EXCEPTION 'the chain of PC id % is not given to any PC yet', p_pc_id
            USING ERRCODE = 'TV002';
    ELSIF FOUND AND v_owner <> v_pc THEN
        RAISE EXCEPTION 'the chain of PC id % belongs to PC %', p_pc_id, v_owner
            USING ERRCODE = 'TV001';
    END IF;
    IF p_chunk IS NULL OR length(p_chunk) = 0 OR length(p_chunk) > 16777216 THEN
        RAISE EXCEPTION 'a piece of bytes must hold 1 to 16777216 bytes' USING ERRCODE = '22023';
    END IF;
    -- One piece after the other, each starting where the bytes staged so
    -- far end; a piece sent again (or by a second program at once) is not
    -- added twice.
    SELECT coalesce(sum(length(chunk)), 0) INTO v_length FROM tavelin.staged_bytes
        WHERE uid = v_uid AND pc_name = v_pc;
    IF p_offset = v_length THEN
        INSERT INTO tavelin.staged_bytes (uid, pc_name, byte_offset, chunk)
            VALUES (v_uid, v_pc, p_offset, p_chunk) ON CONFLICT DO NOTHING;
    END IF;
    RETURN (SELECT coalesce(sum(length(chunk)), 0) FROM tavelin.staged_bytes
        WHERE uid = v_uid AND pc_name = v_pc);
END
$$;

CREATE FUNCTION tavelin.append_download(
    p_pc_id text, p_seq bigint, p_prev_chain text, p_content text, p_chain text,
    p_kind text, p_ended text, p_started_at text, p_ended_at text,
    p_port bytea, p_device bytea, p_frame bytea, p_type_line bytea,
    p_announced integer, p_received integer, p_language smallint, p_program_version text,
    p_bytes bytea, p_bytes_sha256 text, p_note bytea,
    f_site bytea[], f_c1 bytea[], f_c2 bytea[], f_c3 bytea[], f_c4 bytea[], f_c5 bytea[],
    f_c6 bytea[], f_c7 bytea[], f_c8 bytea[], f_c9 bytea[], f_c10 bytea[], f_c11 bytea[],
    f_c12 bytea[], f_c13 bytea[], f_c14 bytea[], f_c15 bytea[], f_c16 bytea[], f_line bytea[],
    f_key text[], f_cells_key text[], f_date text[], f_time bytea[], f_number bytea[],
    f_operator bytea[], f_evaluation bytea[])
RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    v_pc text := session_user::text;
    v_uid text := p_pc_id || ':' || p_chain;
    v_head tavelin.chain_heads%ROWTYPE;
    v_known boolean;
    v_bytes bytea := p_bytes;
    v_count integer := coalesce(cardinality(f_line), 0);
    v_id bigint;
BEGIN
)sql" TV_CHECK_PC R"sql(
    SELECT * INTO v_head FROM tavelin.chain_heads WHERE pc_id = p_pc_id FOR UPDATE;
    v_known := FOUND;
    IF v_known AND v_head.pc_name IS NULL THEN
        RAISE EXCEPTION 'the chain of PC id % is not given to any PC yet', p_pc_id
            USING ERRCODE = 'TV002';
    ELSIF v_known AND v_head.pc_name <> v_pc THEN
        RAISE EXCEPTION 'the chain of PC id % belongs to PC %', p_pc_id, v_head.pc_name
            USING ERRCODE = 'TV001';
    END IF;
    IF EXISTS (SELECT 1 FROM tavelin.downloads WHERE uid = v_uid) THEN
        RETURN 0;
    END IF;
    IF p_seq <> coalesce(v_head.seq, 0) + 1
       OR p_prev_chain <> coalesce(v_head.chain_sha256, repeat('0', 64)) THEN
        RAISE EXCEPTION 'not the next entry of the chain of PC id %: the server holds it up to place %',
            p_pc_id, coalesce(v_head.seq, 0) USING ERRCODE = 'TV003';
    END IF;
    IF p_chain IS NULL OR p_content IS NULL
       OR p_chain <> encode(sha256(convert_to(p_prev_chain || p_content, 'UTF8')), 'hex') THEN
        RAISE EXCEPTION 'the chain hash does not follow from the entry before and the content hash'
            USING ERRCODE = 'TV004';
    END IF;
    IF v_bytes IS NULL THEN
        SELECT string_agg(chunk, ''::bytea ORDER BY byte_offset) INTO v_bytes
            FROM tavelin.staged_bytes WHERE uid = v_uid AND pc_name = v_pc;
    END IF;
    IF v_bytes IS NULL OR p_bytes_sha256 IS NULL
       OR encode(sha256(v_bytes), 'hex') <> p_bytes_sha256 THEN
        RAISE EXCEPTION 'the bytes do not have the SHA-256 given for them' USING ERRCODE = 'TV004';
    END IF;
    IF coalesce(cardinality(f_site), 0) <> v_count OR coalesce(cardinality(f_c1), 0) <> v_count
       OR coalesce(cardinality(f_c2), 0) <> v_count OR coalesce(cardinality(f_c3), 0) <> v_count
       OR coalesce(cardinality(f_c4), 0) <> v_count OR coalesce(cardinality(f_c5), 0) <> v_count
       OR coalesce(cardinality(f_c6), 0) <> v_count OR coalesce(cardinality(f_c7), 0) <> v_count
       OR coalesce(cardinality(f_c8), 0) <> v_count OR coalesce(cardinality(f_c9), 0) <> v_count
       OR coalesce(cardinality(f_c10), 0) <> v_count OR coalesce(cardinality(f_c11), 0) <> v_count
       OR coalesce(cardinality(f_c12), 0) <> v_count OR coalesce(cardinality(f_c13), 0) <> v_count
       OR coalesce(cardinality(f_c14), 0) <> v_count OR coalesce(cardinality(f_c15), 0) <> v_count
       OR coalesce(cardinality(f_c16), 0) <> v_count OR coalesce(cardinality(f_key), 0) <> v_count
       OR coalesce(cardinality(f_cells_key), 0) <> v_count
       OR coalesce(cardinality(f_date), 0) <> v_count OR coalesce(cardinality(f_time), 0) <> v_count
       OR coalesce(cardinality(f_number), 0) <> v_count
       OR coalesce(cardinality(f_operator), 0) <> v_count
       OR coalesce(cardinality(f_evaluation), 0) <> v_count THEN
        RAISE EXCEPTION 'the fusions of the download do not all have every value'
            USING ERRCODE = '22023';
    END IF;

    -- Download ids one after another without gaps, in the order received:
    -- appends take their turn on a row no PC or reader may lock (an
    -- advisory lock anyone could hold to stop every PC's sending).
    PERFORM 1 FROM tavelin.meta WHERE key = 'schema_version' FOR UPDATE;
    SELECT coalesce(max(id), 0) + 1 INTO v_id FROM tavelin.downloads;
    INSERT INTO tavelin.downloads (id, uid, pc_id, seq, kind, ended, started_at, ended_at, port,
        device, frame, type_line, announced, received, interface_language, program_version, bytes,
        bytes_sha256, content_sha256, prev_chain_sha256, chain_sha256, note, received_at)
    VALUES (v_id, v_uid, p_pc_id, p_seq, p_kind, p_ended, p_started_at, p_ended_at,
        p_port, p_device, p_frame, p_type_line, p_announced, p_received, p_language,
        p_program_version, v_bytes, p_bytes_sha256, p_content, p_prev_chain, p_chain,
        coalesce(p_note, ''::bytea), clock_timestamp());
    INSERT INTO tavelin.fusions (download_id, position, type_line, site_id, c1, c2, c3, c4, c5,
        c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, fusion_key, cells_key, date_iso,
        time_key, number_key, operator_key, evaluation_key)
    SELECT v_id, u.n - 1, p_type_line, u.site, u.c1, u.c2, u.c3, u.c4, u.c5, u.c6, u.c7, u.c8,
        u.c9, u.c10, u.c11, u.c12, u.c13, u.c14, u.c15, u.c16, u.line, u.key, u.cells_key,
        u.date_iso, u.time_key, u.number_key, u.operator_key, u.evaluation_key
    FROM unnest(f_site, f_c1, f_c2, f_c3, f_c4, f_c5, f_c6, f_c7, f_c8, f_c9, f_c10, f_c11,
        f_c12, f_c13, f_c14, f_c15, f_c16, f_line, f_key, f_cells_key, f_date, f_time, f_number,
        f_operator, f_evaluation) WITH ORDINALITY
        AS u(site, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line,
             key, cells_key, date_iso, time_key, number_key, operator_key, evaluation_key, n);
    IF v_known THEN
        UPDATE tavelin.chain_heads SET seq = p_seq, chain_sha256 = p_chain, last_seen = now()
            WHERE pc_id = p_pc_id;
    ELSE
        INSERT INTO tavelin.chain_heads (pc_id, seq, chain_sha256, pc_name)
            VALUES (p_pc_id, p_seq, p_chain, v_pc);
    END IF;
    DELETE FROM tavelin.staged_bytes WHERE uid = v_uid AND pc_name = v_pc;
    RETURN v_id;
END
$$;
)sql",
};

#undef TV_CHECK_PC

}  // namespace

// Returns the SQL that takes the schema from version `from` to `from + 1`; entry 0 creates the
// first tables. at() throws std::out_of_range for `from` of kServerSchemaVersion or more, and a
// negative `from` turns into a huge size_t and throws the same way.
std::string_view ServerMigration(int from) {
    return kMigrations.at(static_cast<std::size_t>(from));
}

// Drops the foreign key from fusions to downloads and asks for lz4 on the stored bytes and the
// staged pieces. The DO block catches only feature_not_supported, so a server without lz4 keeps
// its default compression while any other error still fails the script; IF EXISTS lets the drop
// run again on a table that no longer has the key.
const char* const kServerStorage = R"sql(
-- A foreign key check runs a query per inserted row: a thousand per
-- download of a thousand fusions, a fifth of the time a sending takes.
-- No role but the schema's owner may write the fusions table, and the
-- append function inserts each fusion right after its download.
ALTER TABLE tavelin.fusions DROP CONSTRAINT IF EXISTS fusions_download_id_fkey;
-- lz4 compresses the bytes several times faster than the default pglz; a
-- server built without it keeps the default.
DO $$
BEGIN
    ALTER TABLE tavelin.downloads ALTER COLUMN bytes SET COMPRESSION lz4;
    ALTER TABLE tavelin.staged_bytes ALTER COLUMN chunk SET COMPRESSION lz4;
EXCEPTION WHEN feature_not_supported THEN
    NULL;
END
$$;
)sql";

// Calls append_download with its parameters in the order of its SQL signature: 20 download values,
// then 25 fusion arrays. It returns the new download id, or 0 when a download with that PC id and
// chain hash is already stored, so sending the same entry again adds nothing. It raises TV002 or
// TV001 when the chain is given to no PC or to another one, TV003 when the sequence or previous
// hash is not the next the server expects, and TV004 when a hash does not match. PC ids with a
// colon are refused because the stored uid is PC id, colon, chain hash.
const char* const kAppendDownload =
    "SELECT tavelin.append_download($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, "
    "$15, $16, $17, $18, $19, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31, $32, "
    "$33, $34, $35, $36, $37, $38, $39, $40, $41, $42, $43, $44, $45)";

// Builds the parameter list for kAppendDownload. With bytesStaged the bytes go as NULL, and
// append_download joins the pieces staged_bytes holds for this PC and uid in byte_offset order
// instead; those come from stage_bytes, which adds a piece only at the offset where the staged
// length ends and returns the new length. Either way the server compares the bytes' SHA-256 with
// e.bytesSha256 before storing anything, and deletes the staged pieces once the download is in.
std::vector<Param> AppendDownloadParams(const StoredDownload& e, bool bytesStaged) {
    const DownloadFacts& f = e.facts;
    // One index entry per fusion, computed with the download's type line; the server also stores
    // that line as every fusion's type_line.
    std::vector<FusionIndex> index;
    index.reserve(e.fusions.size());
    for (const FusionRecord& fusion : e.fusions) {
        index.push_back(FusionIndexOf(f.typeLine, fusion));
    }
    // The order must match $1 to $20 of append_download exactly. Values for bytea columns go in
    // binary through Param::Bytes; integers go as decimal text, which the server reads into
    // integer or smallint; the note is never NULL here, so the function's fallback to an empty
    // note is not used.
    std::vector<Param> params = {Param(e.pcId),
                                 Param(e.seq),
                                 Param(e.prevChainSha256),
                                 Param(e.contentSha256),
                                 Param(e.chainSha256),
                                 Param(KindName(f.kind)),
                                 Param(EndName(f.end)),
                                 Param(f.startedAt),
                                 Param(f.endedAt),
                                 Param::Bytes(f.port),
                                 Param::Bytes(f.device),
                                 Param::Bytes(f.frame),
                                 Param::Bytes(f.typeLine),
                                 Param(std::int64_t{f.announced}),
                                 Param(std::int64_t{f.received}),
                                 Param(std::int64_t{f.interfaceLanguage}),
                                 Param(f.programVersion),
                                 bytesStaged ? Param::Null() : Param::Bytes(f.bytes),
                                 Param(e.bytesSha256),
                                 Param::Bytes(e.note)};
    // The fusion arrays become $21 to $45; moving them in avoids copying every fusion's bytes a
    // second time.
    std::vector<Param> arrays = FusionArrays(e.fusions, index);
    params.insert(params.end(), std::make_move_iterator(arrays.begin()),
                  std::make_move_iterator(arrays.end()));
    return params;
}

// Turns the fusions into column arrays, one per array parameter of append_download: element i of
// every array belongs to fusions[i], which the function stores at position i (its ordinality minus
// one). With no fusions every array is empty, and the function takes that as a download without
// fusions, since it counts a missing array as length 0 and unnest inserts no rows.
std::vector<Param> FusionArrays(const std::vector<FusionRecord>& fusions,
                                const std::vector<FusionIndex>& index) {
    const std::size_t n = fusions.size();
    // One list of values per array parameter, filled fusion by fusion and sent column by column,
    // the layout unnest reads back on the server.
    std::vector<std::vector<std::string>> columns(kFusionArrayCount);
    for (auto& column : columns) {
        column.reserve(n);
    }
    for (std::size_t i = 0; i < n; ++i) {
        const FusionRecord& r = fusions[i];
        // index must hold an entry for each fusion; AppendDownloadParams builds it one for one.
        const FusionIndex& x = index[i];
        // c walks the columns in the signature's order: site at 0, the cells from 1, then line,
        // key, cells key, date, time, number, operator and evaluation. With sixteen cells, as
        // append_download's f_c1 to f_c16 expect, the line lands at 17 and the last value at 24.
        std::size_t c = 0;
        columns[c++].push_back(r.siteId);
        // Each cell takes the next column, so the number of cells decides where every later value
        // lands and whether the column count matches.
        for (const std::string& cell : r.cells) {
            columns[c++].push_back(cell);
        }
        columns[c++].push_back(r.line);
        columns[c++].push_back(x.key);
        columns[c++].push_back(x.cellsKey);
        columns[c++].push_back(x.dateIso);
        columns[c++].push_back(x.time);
        columns[c++].push_back(x.number);
        columns[c++].push_back(x.operatorNr);
        columns[c++].push_back(x.evaluation);
    }
    // f_key, f_cells_key and f_date are text; everything else bytea.
    std::vector<Param> params;
    // One Param per column, in the order the placeholders follow.
    params.reserve(kFusionArrayCount);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        // With sixteen cells, columns 18 to 20 are key, cells key and date, the arrays
        // append_download declares as text[]; every other array it declares bytea[].
        const bool text = c >= 18 && c <= 20;
        params.push_back(text ? Param::TextArray(columns[c]) : Param::ByteaArray(columns[c]));
    }
    return params;
}

// Example: "archive" gives archive_owner, archive_pcs and archive_readers, handed in that order to
// ServerRoles's members. The name is used as given; no check or quoting happens here.
ServerRoles RolesForDatabase(std::string_view database) {
    const std::string base(database);
    return {base + "_owner", base + "_pcs", base + "_readers"};
}

}  // namespace tav::archive::pg
