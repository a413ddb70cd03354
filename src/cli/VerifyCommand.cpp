// verify: a fusion report compared row by row with the archived fusions.
#include <cstring>

#include "cli/ArchiveHelp.h"
#include "cli/ArchiveSupport.h"
#include "cli/Commands.h"
#include "cli/Export.h"
#include "cli/ServerSupport.h"
#include "core/archive/ArchiveLogic.h"
#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/ReportFile.h"

namespace tav::cli {
namespace {

constexpr Pair kVerifyArgs{"verify wymaga jednego pliku raportu", "verify needs one report file"};
constexpr Pair kRow{"wiersz ", "row "};
constexpr Pair kUnknownRow{": brak takiego zgrzewu w archiwum", ": no such fusion in the archive"};
constexpr Pair kArchived{": w archiwum '", ": archived '"};
constexpr Pair kInReport{"', w raporcie '", "', report '"};
constexpr Pair kVerifyOk1{"Raport zgodny z archiwum: wierszy ", "The report matches the archive: "};
constexpr Pair kVerifyOk2{".", " rows."};
constexpr Pair kVerifyBad1{"Raport niezgodny z archiwum: wierszy różnych lub nieznanych ",
                           "The report does not match the archive: rows differing or unknown: "};
constexpr Pair kVerifyBad2{" z ", " of "};

void CheckVerifyArguments(const Options& o) {
    if (o.positional.size() != 1) {
        throw UsageError(Tr(kVerifyArgs, o.lang));
    }
}

int CmdVerify(const Options& o, Reporter& r) {
    const std::string& path = o.positional[0];
    std::vector<std::string> lines;
    int error = 0;
    if (!reports::LoadFileLines(path, lines, &error)) {
        r.Message(r.T(msg::kCannotRead) + path + "': " + std::strerror(error));
        return kExitUnexpected;
    }
    records::GridData grid;
    if (reports::ReportKindOf(path) == reports::ReportKind::Html) {
        reports::TagCursors cursors{};
        const reports::HtmlImportResult imported =
            reports::ImportHtmlReport(lines, cursors, r.Lang());
        if (!imported.IsReport) {
            r.Message(r.T(Id::NotAReport));
            return kExitNotAReport;
        }
        reports::LoadRowsIntoGrid(imported.Rows, grid);
    } else {
        grid = archive::GridFromTextReport(lines);
    }
    archive::VerifyResult result;
    try {
        auto a = OpenAnsweringArchive(o, r);
        result = archive::VerifyGrid(*a, grid);
    } catch (const archive::ArchiveError& e) {
        return ArchiveFailure(e, o, r);
    }
    const auto& headings = records::ColumnHeadings()[text::TextLanguage(r.Lang())];
    if (o.Has("--json")) {
        std::string out = "{\"rows\": " + std::to_string(result.rows) +
                          ", \"matching\": " + std::to_string(result.matching) +
                          ", \"differing\": [";
        for (std::size_t i = 0; i < result.differing.size(); ++i) {
            const archive::VerifyRow& row = result.differing[i];
            out += (i == 0 ? "\n  " : ",\n  ");
            out += "{\"row\": " + std::to_string(row.row) +
                   ", \"unknown\": " + (row.unknown ? "true" : "false") +
                   ", \"downloads\": " + JsonIds(row.downloads) + ", \"cells\": [";
            for (std::size_t c = 0; c < row.changed.size(); ++c) {
                const archive::VerifyCell& cell = row.changed[c];
                const auto column = static_cast<std::size_t>(cell.column);
                out += (c == 0 ? "" : ", ");
                out += "{\"column\": " + std::to_string(cell.column) +
                       ", \"field\": " + JsonString(kRecordFieldNames[column]) +
                       ", \"heading\": " + JsonString(cp1250::ToUtf8(headings[column])) +
                       ", \"archived\": " + JsonString(cp1250::ToUtf8(cell.archived)) +
                       ", \"report\": " + JsonString(cp1250::ToUtf8(cell.report)) + "}";
            }
            out += "]}";
        }
        out += result.differing.empty() ? "]}" : "\n]}";
        r.Result(out);
    } else {
        for (const archive::VerifyRow& row : result.differing) {
            if (row.unknown) {
                r.Result(r.T(kRow) + std::to_string(row.row) + r.T(kUnknownRow));
                continue;
            }
            for (const archive::VerifyCell& cell : row.changed) {
                r.Result(r.T(kRow) + std::to_string(row.row) + ": " +
                         cp1250::ToUtf8(headings[static_cast<std::size_t>(cell.column)]) +
                         r.T(kArchived) + PrintableText(cell.archived) + r.T(kInReport) +
                         PrintableText(cell.report) + "'");
            }
        }
        if (result.Matches()) {
            r.Message(r.T(kVerifyOk1) + std::to_string(result.rows) + r.T(kVerifyOk2));
        } else {
            r.Message(r.T(kVerifyBad1) + std::to_string(result.differing.size()) +
                      r.T(kVerifyBad2) + std::to_string(result.rows));
        }
    }
    return result.Matches() ? kExitOk : kExitVerifyMismatch;
}

}  // namespace

Command VerifyCommand() {
    return {"verify",
            {"--archive", kServerOption, kSyncTimeoutOption},
            {"--json", kLocalOption},
            kVerifyHelp,
            CmdVerify,
            CheckVerifyArguments};
}

}  // namespace tav::cli
