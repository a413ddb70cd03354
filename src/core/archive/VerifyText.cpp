// A verification's result as text and as JSON, in either interface
// language, and without archived values for those who may not see them.
// The command-line tool prints these, the window shows, saves and prints
// the text.
#include <initializer_list>

#include "core/archive/ArchiveLogic.h"
#include "core/platform/Cp1250.h"
#include "core/platform/JsonText.h"
#include "core/records/ColumnModel.h"
#include "core/texts/Texts.h"

namespace tav::archive {
namespace {

using text::Id;

std::string Fill(Id id, std::uint8_t language, std::initializer_list<std::string_view> values) {
    return text::Fill(text::For(id, language), values);
}

// A value as a line of text shows it: outer blanks removed, control
// characters as blanks, UTF-8.
std::string Shown(std::string_view cp1250Bytes) {
    // Blanks are trimmed on the CP1250 bytes. Each byte that maps to a C0 control, to DEL or to a
    // C1 control becomes a space, so a stored tab or line break cannot split the one-line layout.
    std::string clean(TrimBlanks(cp1250Bytes));
    for (char& c : clean) {
        const char16_t code = cp1250::ToUnicode(static_cast<std::uint8_t>(c));
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) {
            c = ' ';
        }
    }
    return cp1250::ToUtf8(clean);
}

std::string Heading(int column, std::uint8_t language) {
    // Headings are indexed first by the text language and then by column. They are stored as
    // CP1250 and converted to UTF-8 here.
    const auto& headings = records::ColumnHeadings()[text::TextLanguage(language)];
    return cp1250::ToUtf8(headings[static_cast<std::size_t>(column)]);
}

// "row 3", or "rows 1-3, 7" for several.
std::string Rows(const std::vector<int>& rows, std::uint8_t language) {
    // A single row uses its own phrase. Otherwise, runs of consecutive rows collapse: {1, 2, 3, 7}
    // gives "1-3, 7" and {4, 6} gives "4, 6". A run continues only while each next row is exactly
    // one more, so unsorted rows are listed without merging. An empty list fills the many-rows
    // phrase with an empty string.
    if (rows.size() == 1) {
        return Fill(Id::VerifyRowOne, language, {std::to_string(rows.front())});
    }
    std::string ranges;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        ranges += (ranges.empty() ? "" : ", ") + std::to_string(rows[i]);
        if (j > i) {
            ranges += "-" + std::to_string(rows[j]);
        }
        i = j + 1;
    }
    return Fill(Id::VerifyRowsMany, language, {ranges});
}

void CellLine(std::string& out, const VerifyResult& result, int row, const VerifyCell& cell,
              std::uint8_t language) {
    const std::string rowText = Rows({row}, language);
    // Headings may carry padding, so it is trimmed here; the JSON keeps the heading untrimmed.
    const std::string heading(TrimBlanks(Heading(cell.column, language)));
    // When archived values are withheld, the hidden template shows only the report's value.
    out += result.archivedValuesShown
               ? Fill(Id::VerifyCellLine, language,
                      {rowText, heading, Shown(cell.archived), Shown(cell.report)})
               : Fill(Id::VerifyCellLineHidden, language, {rowText, heading, Shown(cell.report)});
    out += '\n';
}

void Title(std::string& out, Id id, std::uint8_t language,
           std::initializer_list<std::string_view> values) {
    // The blank line before each title separates it from the section above.
    out += '\n';
    out += Fill(id, language, values);
    out += '\n';
}

// For example, {4, 9} gives "[4, 9]" and an empty list gives "[]".
std::string JsonIds(const std::vector<std::int64_t>& ids) {
    std::string out = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        out += (i == 0 ? "" : ", ") + std::to_string(ids[i]);
    }
    return out + "]";
}

std::string JsonText(std::string_view cp1250Bytes) {
    return json::String(cp1250::ToUtf8(cp1250Bytes));
}

std::string JsonCell(const VerifyResult& result, const VerifyCell& cell, std::uint8_t language) {
    const auto column = static_cast<std::size_t>(cell.column);
    // The archived key is left out entirely when values are hidden, not written as null.
    std::string out = "\"column\": " + std::to_string(cell.column) +
                      ", \"field\": " + json::String(records::kRecordFieldNames[column]) +
                      ", \"heading\": " + json::String(Heading(cell.column, language));
    if (result.archivedValuesShown) {
        out += ", \"archived\": " + JsonText(cell.archived);
    }
    return out + ", \"report\": " + JsonText(cell.report);
}

// `items` as a JSON array, one object per line.
template <typename Items, typename Write>
std::string JsonArray(const Items& items, Write write) {
    // `write` returns an object's members without braces. Two items give "[\n    {a},\n    {b}\n
    // ]", and no items give "[]".
    std::string out = "[";
    bool first = true;
    for (const auto& item : items) {
        out += first ? "\n    {" : ",\n    {";
        out += write(item);
        out += "}";
        first = false;
    }
    return out + (first ? "]" : "\n  ]");
}

}  // namespace

// The result is taken by value, so the caller's copy keeps its values. Archived cells and site
// names are emptied and missing fusions are reset, while row and record numbers and the report's
// values stay. The cleared flag makes VerifyText and VerifyJson pick the hidden templates and omit
// the archived keys.
VerifyResult WithoutArchivedValues(VerifyResult result) {
    for (VerifyChanged& changed : result.changed) {
        changed.cell.archived.clear();
    }
    for (VerifyMoved& moved : result.moved) {
        for (VerifyCell& cell : moved.cells) {
            cell.archived.clear();
        }
    }
    for (VerifyRenamedSite& site : result.renamedSites) {
        site.archived.clear();
    }
    for (VerifyMissing& missing : result.missing) {
        missing.fusion = FusionRecord{};
    }
    result.archivedValuesShown = false;
    return result;
}

std::string VerifySummary(const VerifyResult& result, std::uint8_t language) {
    return Fill(result.Matches() ? Id::VerifyMatches : Id::VerifyDiffers, language,
                {std::to_string(result.rows)});
}

std::string VerifyText(const VerifyResult& result, std::uint8_t language) {
    // Sections follow in a fixed order (changed, renamed, moved, unknown, missing). Each appears
    // only when it is non-empty, under a title that carries its count.
    std::string out = VerifySummary(result, language) + "\n";
    if (!result.changed.empty()) {
        Title(out, Id::VerifyChangedTitle, language, {std::to_string(result.changed.size())});
        for (const VerifyChanged& changed : result.changed) {
            CellLine(out, result, changed.row, changed.cell, language);
        }
    }
    if (!result.renamedSites.empty()) {
        Title(out, Id::VerifyRenamedTitle, language, {std::to_string(result.renamedSites.size())});
        for (const VerifyRenamedSite& site : result.renamedSites) {
            const std::string rows = Rows(site.rows, language);
            out += result.archivedValuesShown
                       ? Fill(Id::VerifyRenamedLine, language,
                              {Shown(site.archived), Shown(site.shown), rows})
                       : Fill(Id::VerifyRenamedLineHidden, language, {Shown(site.shown), rows});
            out += '\n';
        }
    }
    if (!result.moved.empty()) {
        Title(out, Id::VerifyMovedTitle, language, {std::to_string(result.moved.size())});
        for (const VerifyMoved& moved : result.moved) {
            for (const VerifyCell& cell : moved.cells) {
                CellLine(out, result, moved.row, cell, language);
            }
        }
    }
    if (!result.unknown.empty()) {
        Title(out, Id::VerifyUnknownTitle, language, {std::to_string(result.unknown.size())});
        // Unknown rows share one line indented by two spaces, compressed into ranges by Rows.
        out += "  " + Rows(result.unknown, language) + "\n";
    }
    if (!result.missing.empty()) {
        // When the report's download is not known, the title shows 0, and the note at the end
        // explains why.
        Title(out, Id::VerifyMissingTitle, language,
              {std::to_string(result.reportDownload.value_or(0)),
               std::to_string(result.missing.size())});
        for (const VerifyMissing& missing : result.missing) {
            const std::string place = std::to_string(missing.record);
            if (!result.archivedValuesShown) {
                out += Fill(Id::VerifyMissingLineHidden, language, {place}) + "\n";
                continue;
            }
            // The site id comes first, then each cell, separated by " | ".
            std::string cells = Shown(missing.fusion.siteId);
            for (const std::string& cell : missing.fusion.cells) {
                cells += " | " + Shown(cell);
            }
            out += Fill(Id::VerifyMissingLine, language, {place, cells}) + "\n";
        }
    }
    if (!result.reportDownload) {
        out += "\n";
        out += text::For(Id::VerifyNoDownload, language);
        out += "\n";
    }
    return out;
}

std::string VerifyJson(const VerifyResult& result, std::uint8_t language) {
    // Keys come in a fixed order, and every array is written even when it is empty. "download" is
    // null when no download matched the report.
    std::string out = "{\n  \"matches\": ";
    out += result.Matches() ? "true" : "false";
    out += ",\n  \"rows\": " + std::to_string(result.rows);
    out += ",\n  \"matching\": " + std::to_string(result.matching);
    out += ",\n  \"download\": " +
           (result.reportDownload ? std::to_string(*result.reportDownload) : std::string("null"));
    out += ",\n  \"changed\": " + JsonArray(result.changed, [&](const VerifyChanged& c) {
               return "\"row\": " + std::to_string(c.row) + ", " +
                      JsonCell(result, c.cell, language) +
                      ", \"downloads\": " + JsonIds(c.downloads);
           });
    out += ",\n  \"renamed_sites\": " +
           JsonArray(result.renamedSites, [&](const VerifyRenamedSite& s) {
               std::string item;
               if (result.archivedValuesShown) {
                   item = "\"archived\": " + JsonText(s.archived) + ", ";
               }
               // Rows are ints, so they are widened here to reuse JsonIds.
               std::vector<std::int64_t> rows(s.rows.begin(), s.rows.end());
               return item + "\"shown\": " + JsonText(s.shown) + ", \"rows\": " + JsonIds(rows);
           });
    out += ",\n  \"moved\": " + JsonArray(result.moved, [&](const VerifyMoved& m) {
               std::string cells = "[";
               for (std::size_t i = 0; i < m.cells.size(); ++i) {
                   cells += (i == 0 ? "{" : ", {") + JsonCell(result, m.cells[i], language) + "}";
               }
               return "\"row\": " + std::to_string(m.row) + ", \"cells\": " + cells +
                      "], \"downloads\": " + JsonIds(m.downloads);
           });
    out += ",\n  \"unknown\": " +
           JsonArray(result.unknown, [](int row) { return "\"row\": " + std::to_string(row); });
    out += ",\n  \"missing\": " + JsonArray(result.missing, [&](const VerifyMissing& m) {
               std::string item = "\"record\": " + std::to_string(m.record);
               if (result.archivedValuesShown) {
                   // Field names come from kRecordFieldNames: index 0 for the site id and c + 1
                   // for cell c. When values are hidden, the whole fusion object is left out.
                   item += ", \"fusion\": {\"" + std::string(records::kRecordFieldNames[0]) +
                           "\": " + JsonText(m.fusion.siteId);
                   for (std::size_t c = 0; c < m.fusion.cells.size(); ++c) {
                       item += ", \"" + std::string(records::kRecordFieldNames[c + 1]) +
                               "\": " + JsonText(m.fusion.cells[c]);
                   }
                   item += "}";
               }
               return item;
           });
    return out + "\n}\n";
}

}  // namespace tav::archive
