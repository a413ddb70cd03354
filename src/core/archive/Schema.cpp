/*
 * Describes the archive's five tables as plain data, to be read or shown rather than run as SQL.
 * Each SchemaTable gives a table name, its columns as name, type word and meaning, and one line
 * naming its keys and indexes. The list is built once and handed out by reference. The downloads
 * rows form one hash chain per PC: each row's chain_sha256 covers the previous row's chain hash
 * and its own content hash, and chain_heads keeps each PC's newest link.
 */
#include "core/archive/Archive.h"

namespace tav::archive {

// Returns a reference to a function-local static. It is built on the first call, C++ makes that
// first initialization thread-safe, and it lives until the program ends, so callers may keep the
// reference.
const std::vector<SchemaTable>& ArchiveSchema() {
    // Tables appear in this order: meta, downloads, fusions, download_fusions, chain_heads. The
    // third string of each entry states keys and indexes only in words; nothing here creates them.
    // The single "c1 .. c16" entry stands for sixteen columns, so counting entries does not count
    // columns.
    static const std::vector<SchemaTable> schema = {
        {"meta",
         {
             {"key", "text", "\"schema_version\" (kSchemaVersion) or \"pc_id\""},
             {"value", "text", "its value"},
         },
         "key is the primary key"},
        {"downloads",
         {
             {"id", "id", "row id, local to this archive"},
             {"uid", "text", "pc_id \":\" chain_sha256, the same in every archive"},
             {"pc_id", "text", "the PC whose chain holds the entry"},
             {"seq", "int", "place in that PC's chain, from 1"},
             {"kind", "text", "table, period, text, memory or erase"},
             {"ended", "text",
              "how it ended (complete, count-mismatch, no-data, silent, "
              "cancelled, link-lost, interrupted, overrun)"},
             {"started_at", "text", "UTC, ISO 8601 with milliseconds"},
             {"ended_at", "text", "UTC, ISO 8601 with milliseconds"},
             {"port", "text", "port name"},
             {"device", "text", "device behind the port name"},
             {"frame", "bytes", "the frame sent"},
             {"type_line", "bytes", "the welder's type line"},
             {"announced", "int", "record count announced, -1 unknown"},
             {"received", "int", "records or lines received"},
             {"interface_language", "int", "0 Polish, 1 English"},
             {"program_version", "text", "version of the program that stored it"},
             {"bytes", "bytes", "everything received after the frame"},
             {"bytes_sha256", "text", "SHA-256 of bytes, hex"},
             {"content_sha256", "text", "SHA-256 of the entry's canonical content, hex"},
             {"prev_chain_sha256", "text", "chain hash of the entry before, 64 zeros for seq 1"},
             {"chain_sha256", "text", "SHA-256 of prev_chain_sha256 and content_sha256"},
             {"note", "text", "the user's note, not part of the chain"},
         },
         "uid unique; (pc_id, seq) unique; index on started_at"},
        {"fusions",
         {
             {"id", "id", "row id"},
             {"fusion_key", "text", "SHA-256 of type line, site ID and record line"},
             {"type_line", "bytes", "the welder's type line"},
             {"site_id", "bytes", "column 0"},
             {"c1 .. c16", "bytes", "columns 1..16 exactly as cut from the record line"},
             {"line", "bytes", "the record line"},
             {"cells_key", "text", "SHA-256 of the 16 cells without outer blanks"},
             {"date_iso", "text", "fusion date YYYY-MM-DD, empty when none"},
             {"time_key", "text", "time without blanks"},
             {"number_key", "text", "fusion number without blanks"},
             {"operator_key", "text", "operator without blanks"},
             {"evaluation_key", "text", "evaluation code without blanks"},
             {"first_download", "int", "download that brought it first (welder order)"},
             {"first_position", "int", "its place in that download, from 0"},
         },
         "fusion_key unique; indexes on (site_id, date_iso), date_iso, operator_key, "
         "cells_key, (date_iso, time_key, number_key), (first_download, first_position)"},
        {"download_fusions",
         {
             {"download_id", "int", "references downloads.id"},
             {"position", "int", "place of the record in the download, from 0"},
             {"fusion_id", "int", "references fusions.id"},
         },
         "(download_id, position) primary key; index on fusion_id"},
        {"chain_heads",
         {
             {"pc_id", "text", "a PC"},
             {"seq", "int", "seq of its newest entry"},
             {"chain_sha256", "text", "chain hash of its newest entry"},
         },
         "pc_id primary key"},
    };
    // Every call returns the same vector; it is never rebuilt or changed.
    return schema;
}

}  // namespace tav::archive
