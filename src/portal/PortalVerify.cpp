// Verify in the portal: an uploaded report read as Open reads it, compared
// by the program's own verify, and shown with only what the reader may see.
//
// The pages and the API render a VerifyView, never the archive's result
// itself: a grouped result (changed values, renamed sites, moved fusions,
// unknown and missing rows) is mapped into the view here, in one place.
#include <map>

#include "cli/Export.h"
#include "core/platform/Cp1250.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "portal/PortalInternal.h"

namespace tav::portal {

std::optional<records::GridData> GridOfUpload(const std::string& fileName, const std::string& bytes,
                                              std::uint8_t language) {
    const std::vector<std::string> lines = reports::SplitLines(bytes);
    records::GridData grid;
    const bool html = reports::ReportKindOf(fileName) == reports::ReportKind::Html ||
                      bytes.find(reports::kReportMarkerStart) != std::string::npos;
    if (html) {
        reports::TagCursors cursors{};
        const reports::HtmlImportResult imported =
            reports::ImportHtmlReport(lines, cursors, language);
        if (!imported.IsReport) {
            return std::nullopt;
        }
        reports::LoadRowsIntoGrid(imported.Rows, grid);
    } else {
        grid = archive::GridFromTextReport(lines);
    }
    return grid;
}

VerifyView MakeVerifyView(const archive::VerifyResult& result, const records::GridData& grid,
                          const Scope* scope) {
    VerifyView view;
    view.rows = result.rows;
    view.matching = result.matching;
    std::map<int, VerifyView::Row> rows;
    const auto add = [&](int row, const archive::VerifyCell& cell) {
        VerifyView::Row& out = rows[row];
        out.row = row;
        out.columns.push_back(cell.column);
        out.cells.push_back(cell);
    };
    for (const archive::VerifyChanged& changed : result.changed) {
        add(changed.row, changed.cell);
    }
    for (const archive::VerifyMoved& moved : result.moved) {
        for (const archive::VerifyCell& cell : moved.cells) {
            add(moved.row, cell);
        }
    }
    for (const int row : result.unknown) {
        rows[row].row = row;
        rows[row].unknown = true;
    }
    for (auto& [row, out] : rows) {
        // Values only of a site the reader may see (the row's site as shown).
        const std::string site = grid.Cell(0, row);
        out.detailed = scope != nullptr && !out.unknown &&
                       (scope->allSites || scope->Allows(std::string(archive::TrimBlanks(site))) ||
                        scope->Allows(site));
        if (!out.detailed) {
            out.cells.clear();
        }
        view.differing.push_back(std::move(out));
    }
    return view;
}

std::string VerifyJson(const VerifyView& view) {
    std::string out = std::string("{\"matches\":") + (view.Matches() ? "true" : "false") +
                      ",\"rows\":" + std::to_string(view.rows) +
                      ",\"matching\":" + std::to_string(view.matching) + ",\"differing\":[";
    for (std::size_t i = 0; i < view.differing.size(); ++i) {
        const VerifyView::Row& row = view.differing[i];
        out += (i == 0 ? "{" : ",{") + std::string("\"row\":") + std::to_string(row.row) +
               ",\"unknown\":" + (row.unknown ? "true" : "false") + ",\"columns\":[";
        for (std::size_t c = 0; c < row.columns.size(); ++c) {
            out += (c == 0 ? "" : ",") +
                   Json(cli::kRecordFieldNames[static_cast<std::size_t>(row.columns[c])]);
        }
        out += "]";
        if (row.detailed) {
            out += ",\"cells\":[";
            for (std::size_t c = 0; c < row.cells.size(); ++c) {
                const archive::VerifyCell& cell = row.cells[c];
                out += (c == 0 ? "{\"field\":" : ",{\"field\":") +
                       Json(cli::kRecordFieldNames[static_cast<std::size_t>(cell.column)]) +
                       ",\"archived\":" + JsonW(cell.archived) +
                       ",\"report\":" + JsonW(cell.report) + "}";
            }
            out += "]";
        }
        out += "}";
    }
    return out + "]}";
}

}  // namespace tav::portal
