// Attacks on the rows an archive derives from its stored bytes (the fusion
// rows and their links to downloads), written as SQL for either engine, for
// the tests that show verify and check taking only the stored bytes as
// evidence. Each attack backs a report whose one cell was edited: a forged
// fusion row carrying the edited cells is inserted on its own, linked in
// place of the real one or beside it, or the real row is rewritten.
//
// Header only; needs tavelin_archive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/archive/ArchiveLogic.h"

namespace tav::test {

enum class ArchiveAttack {
    InsertedRow,        // a fusion row with the edited cells, linked to nothing
    RewrittenCellsKey,  // the real row's cells key made the edited cells' key
    EditedRow,          // the real row's cell, line and keys made the edited ones
    ChangedLink,        // the inserted row linked in place of the real one
    AddedLink,          // the inserted row linked as one more record of the download
};

struct ArchiveAttackCase {
    const char* name;
    ArchiveAttack attack;
    // What `archive check` says of it (a part of a problem's text).
    const char* finding;
};

inline constexpr ArchiveAttackCase kArchiveAttacks[] = {
    {"inserted row", ArchiveAttack::InsertedRow, "is linked to no download"},
    {"rewritten cells key", ArchiveAttack::RewrittenCellsKey,
     "differs from the bytes in cells_key"},
    {"edited row", ArchiveAttack::EditedRow, "which the bytes do not give"},
    {"changed link", ArchiveAttack::ChangedLink, "which the bytes do not give"},
    {"added link", ArchiveAttack::AddedLink, "the bytes give no record there"},
};

// How the engine writes its tables and a literal of exact bytes.
struct SqlDialect {
    std::string tablePrefix;  // "" (SQLite) or "tavelin." (PostgreSQL)
    bool postgres = false;

    std::string Bytes(std::string_view bytes) const {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (const char c : bytes) {
            hex += kHex[static_cast<unsigned char>(c) >> 4U];
            hex += kHex[static_cast<unsigned char>(c) & 15U];
        }
        return postgres ? "'\\x" + hex + "'::bytea" : "X'" + hex + "'";
    }
    std::string Table(std::string_view name) const { return tablePrefix + std::string(name); }
};

// `real` with its cell `column` (1..16) set to `value` (padded to the
// cell's width as the welder pads it), the record line changed to match.
inline archive::FusionRecord ForgedFusion(const archive::FusionRecord& real, int column,
                                          const std::string& value) {
    archive::FusionRecord forged = real;
    std::string& cell = forged.cells[static_cast<std::size_t>(column - 1)];
    std::string padded = value;
    while (padded.size() < cell.size()) {
        padded.insert(padded.begin(), ' ');
    }
    const std::size_t at = forged.line.find(cell);
    if (at != std::string::npos) {
        forged.line.replace(at, cell.size(), padded);
    }
    cell = padded;
    return forged;
}

// The statements of `attack` on the archive holding `real` (a fusion of a
// welder with `typeLine`) in download `download`.
inline std::vector<std::string> AttackSql(ArchiveAttack attack, const SqlDialect& d,
                                          const std::string& typeLine,
                                          const archive::FusionRecord& real,
                                          const archive::FusionRecord& forged,
                                          std::int64_t download) {
    const archive::FusionIndex r = archive::FusionIndexOf(typeLine, real);
    const archive::FusionIndex f = archive::FusionIndexOf(typeLine, forged);
    const std::string fusions = d.Table("fusions");
    const std::string links = d.Table("download_fusions");
    std::string cells;
    for (int c = 1; c <= 16; ++c) {
        const std::string& cell = forged.cells[static_cast<std::size_t>(c - 1)];
        cells += (c == 1 ? "" : ", ") + (cell == real.cells[static_cast<std::size_t>(c - 1)]
                                             ? "c" + std::to_string(c)
                                             : d.Bytes(cell));
    }
    const std::string insert =
        "INSERT INTO " + fusions +
        " (fusion_key, type_line, site_id, c1, c2, c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, "
        "c13, c14, c15, c16, line, cells_key, date_iso, time_key, number_key, operator_key, "
        "evaluation_key, first_download, first_position) SELECT '" +
        f.key + "', type_line, site_id, " + cells + ", " + d.Bytes(forged.line) + ", '" +
        f.cellsKey +
        "', date_iso, time_key, number_key, operator_key, evaluation_key, first_download, "
        "first_position FROM " +
        fusions + " WHERE fusion_key = '" + r.key + "'";
    const std::string forgedId =
        "(SELECT id FROM " + fusions + " WHERE fusion_key = '" + f.key + "')";
    const std::string realId =
        "(SELECT id FROM " + fusions + " WHERE fusion_key = '" + r.key + "')";
    switch (attack) {
        case ArchiveAttack::InsertedRow:
            return {insert};
        case ArchiveAttack::RewrittenCellsKey:
            return {"UPDATE " + fusions + " SET cells_key = '" + f.cellsKey +
                    "' WHERE fusion_key = '" + r.key + "'"};
        case ArchiveAttack::EditedRow: {
            std::string set;
            for (int c = 1; c <= 16; ++c) {
                const auto i = static_cast<std::size_t>(c - 1);
                if (forged.cells[i] != real.cells[i]) {
                    set += "c" + std::to_string(c) + " = " + d.Bytes(forged.cells[i]) + ", ";
                }
            }
            return {"UPDATE " + fusions + " SET " + set + "line = " + d.Bytes(forged.line) +
                    ", cells_key = '" + f.cellsKey + "', fusion_key = '" + f.key +
                    "' WHERE fusion_key = '" + r.key + "'"};
        }
        case ArchiveAttack::ChangedLink:
            return {insert, "UPDATE " + links + " SET fusion_id = " + forgedId +
                                " WHERE fusion_id = " + realId};
        case ArchiveAttack::AddedLink:
            return {insert, "INSERT INTO " + links + " (download_id, position, fusion_id) SELECT " +
                                std::to_string(download) + ", 100000, " + forgedId};
    }
    return {};
}

// The same attacks on the company server, which keeps each download's fusion
// rows under the download (download, place) with no separate links: an
// inserted row can only sit at a place of some download, so it and an added
// link are both a row at a place the bytes do not give, and a changed link
// is the real row replaced at its place.
inline std::vector<std::string> ServerAttackSql(ArchiveAttack attack,
                                                const archive::FusionRecord& real,
                                                const archive::FusionRecord& forged,
                                                const std::string& typeLine,
                                                std::int64_t download) {
    const SqlDialect d{"tavelin.", true};
    const archive::FusionIndex r = archive::FusionIndexOf(typeLine, real);
    const archive::FusionIndex f = archive::FusionIndexOf(typeLine, forged);
    const std::string where =
        " WHERE download_id = " + std::to_string(download) + " AND fusion_key = '" + r.key + "'";
    std::string cells;
    std::string set;
    for (int c = 1; c <= 16; ++c) {
        const auto i = static_cast<std::size_t>(c - 1);
        const bool edited = forged.cells[i] != real.cells[i];
        cells +=
            (c == 1 ? "" : ", ") + (edited ? d.Bytes(forged.cells[i]) : "c" + std::to_string(c));
        if (edited) {
            set += "c" + std::to_string(c) + " = " + d.Bytes(forged.cells[i]) + ", ";
        }
    }
    const auto insertAt = [&](const std::string& position) {
        return "INSERT INTO tavelin.fusions (download_id, position, type_line, site_id, c1, c2, "
               "c3, c4, c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, fusion_key, "
               "cells_key, date_iso, time_key, number_key, operator_key, evaluation_key) SELECT "
               "download_id, " +
               position + ", type_line, site_id, " + cells + ", " + d.Bytes(forged.line) + ", '" +
               f.key + "', '" + f.cellsKey +
               "', date_iso, time_key, number_key, operator_key, evaluation_key FROM "
               "tavelin.fusions" +
               where;
    };
    switch (attack) {
        case ArchiveAttack::InsertedRow:
        case ArchiveAttack::AddedLink:
            return {insertAt("100000")};
        case ArchiveAttack::RewrittenCellsKey:
            return {"UPDATE tavelin.fusions SET cells_key = '" + f.cellsKey + "'" + where};
        case ArchiveAttack::EditedRow:
            return {"UPDATE tavelin.fusions SET " + set + "line = " + d.Bytes(forged.line) +
                    ", cells_key = '" + f.cellsKey + "', fusion_key = '" + f.key + "'" + where};
        case ArchiveAttack::ChangedLink:
            // One session: the row taken out and put back forged.
            return {"CREATE TEMP TABLE moved AS SELECT * FROM tavelin.fusions" + where +
                    "; DELETE FROM tavelin.fusions" + where + "; UPDATE moved SET " + set +
                    "line = " + d.Bytes(forged.line) + ", cells_key = '" + f.cellsKey +
                    "', fusion_key = '" + f.key +
                    "'; INSERT INTO tavelin.fusions SELECT * FROM moved"};
    }
    return {};
}

// What check says of an attack on the server.
inline const char* ServerAttackFinding(ArchiveAttack attack) {
    switch (attack) {
        case ArchiveAttack::InsertedRow:
        case ArchiveAttack::AddedLink:
            return "the bytes give no record there";
        case ArchiveAttack::RewrittenCellsKey:
            return "differs from the bytes in cells_key";
        case ArchiveAttack::EditedRow:
        case ArchiveAttack::ChangedLink:
            return "which the bytes do not give";
    }
    return "";
}

}  // namespace tav::test
