// Verify in the portal: an uploaded report read as the program reads a
// report to verify (its table and the header lines naming its download),
// compared by the program's own verify, and shown with only what the
// reader may see. The grouped result is rendered here for the page; the API
// answers with the program's own JSON of it.
#include <algorithm>
#include <initializer_list>

#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "portal/PortalInternal.h"

namespace tav::portal {

using text::Id;

// The upload is read as HTML when its file name says so, or when the bytes contain the report
// marker anywhere. An HTML report saved under another extension is still read as HTML. Whether a
// report results at all is left to ReadReportToVerify.
std::optional<archive::ReportToVerify> ReportOfUpload(const std::string& fileName,
                                                      const std::string& bytes,
                                                      std::uint8_t language) {
    const bool html = reports::ReportKindOf(fileName) == reports::ReportKind::Html ||
                      bytes.find(reports::kReportMarkerStart) != std::string::npos;
    return archive::ReadReportToVerify(reports::SplitLines(bytes), html, language);
}

namespace {

// Every site the result would show an archived value of lies in the scope:
// the rows with changed or moved values (their site as the report shows
// it), both names of a renamed site, the sites of missing fusions.
bool ValuesInScope(const archive::VerifyResult& result, const records::GridData& grid,
                   const Scope& scope) {
    // A scope covering all sites may see every archived value, so no entry needs checking.
    if (scope.allSites) {
        return true;
    }
    const auto allows = [&](std::string_view site) {
        return scope.Allows(std::string(archive::TrimBlanks(site)));
    };
    // Row 0 and rows beyond the uploaded grid count as not allowed. For the rest, the site is
    // column 0 of the report's row with its blanks trimmed.
    const auto rowAllowed = [&](int row) {
        return row > 0 && row < grid.RowCount() && allows(grid.Cell(0, row));
    };
    // Each of the four groups must pass. A single entry naming a site outside the scope hides the
    // archived values of the whole result, not just of that entry.
    return std::all_of(result.changed.begin(), result.changed.end(),
                       [&](const archive::VerifyChanged& c) { return rowAllowed(c.row); }) &&
           std::all_of(result.moved.begin(), result.moved.end(),
                       [&](const archive::VerifyMoved& m) { return rowAllowed(m.row); }) &&
           std::all_of(result.renamedSites.begin(), result.renamedSites.end(),
                       [&](const archive::VerifyRenamedSite& s) {
                           // A renamed site is allowed only when both its archived and its shown
                           // name lie in the scope.
                           return allows(s.archived) && allows(s.shown);
                       }) &&
           std::all_of(result.missing.begin(), result.missing.end(),
                       [&](const archive::VerifyMissing& m) { return allows(m.fusion.siteId); });
}

// A group's heading: the result text's title without its closing colon.
std::string GroupTitle(const Context& ctx, Id id, std::initializer_list<std::string_view> values) {
    // Fills the result text's placeholders, drops one trailing colon if there is one, and escapes
    // the result for HTML.
    std::string title = text::Fill(ctx.T(id), values);
    if (!title.empty() && title.back() == ':') {
        title.pop_back();
    }
    return Esc(title);
}

// Joins the values with ", ". An empty list gives an empty text.
std::string Numbers(const std::vector<std::int64_t>& values) {
    std::string out;
    for (const std::int64_t v : values) {
        out += (out.empty() ? "" : ", ") + std::to_string(v);
    }
    return out;
}

// A welder value as a table cell shows it: without its padding blanks.
std::string Value(std::string_view cp1250) {
    return EscW(archive::TrimBlanks(cp1250));
}

}  // namespace

// Runs the program's own verify against a read-only ArchiveReader over the same database. A null
// scope always strips the archived values, and so does a scope that fails ValuesInScope.
archive::VerifyResult VerifyUpload(Db& db, const archive::ReportToVerify& report,
                                   const Scope* scope) {
    ArchiveReader reader(db);
    archive::VerifyResult result = archive::VerifyReport(reader, report);
    if (scope == nullptr || !ValuesInScope(result, report.grid, *scope)) {
        result = archive::WithoutArchivedValues(std::move(result));
    }
    return result;
}

std::string VerifyHtml(const Context& ctx, const archive::VerifyResult& result) {
    const std::uint8_t lang = ctx.Lang();
    // The headings are indexed by grid column: column 0 is the site and columns 1 onward are the
    // data columns.
    const auto& headings = records::ColumnHeadings()[text::TextLanguage(lang)];
    const auto heading = [&](int column) {
        return EscW(archive::TrimBlanks(headings[static_cast<std::size_t>(column)]));
    };
    // This one flag decides the archived and downloads columns in both headers and rows, so the
    // two always have the same number of cells.
    const bool values = result.archivedValuesShown;
    std::string out = result.Matches() ? "<p class=\"ok\" id=\"result\">✓ "
                                       : "<p class=\"error\" id=\"result\">✗ ";
    out += Esc(archive::VerifySummary(result, lang)) + "</p>";

    // Changed and moved values: row, column, [archived,] report[, downloads].
    const std::string cellHead =
        "<table class=\"verify-result\"><thead><tr><th>" + Esc(ctx.T(Id::PortalVerifyRow)) +
        "</th><th>" + Esc(ctx.T(Id::PortalVerifyColumn)) + "</th>" +
        (values ? "<th>" + Esc(ctx.T(Id::PortalVerifyArchived)) + "</th>" : std::string()) +
        "<th>" + Esc(ctx.T(Id::PortalVerifyReport)) + "</th>" +
        (values ? "<th>" + Esc(ctx.T(Id::PortalVerifyDownloads)) + "</th>" : std::string()) +
        "</tr></thead><tbody>";
    // Must emit the same columns as cellHead; changed and moved values share both.
    const auto cellRow = [&](int row, const archive::VerifyCell& cell,
                             const std::vector<std::int64_t>& downloads) {
        return "<tr><td>" + std::to_string(row) + "</td><td>" + heading(cell.column) + "</td>" +
               (values ? "<td class=\"archived\">" + Value(cell.archived) + "</td>"
                       : std::string()) +
               "<td>" + Value(cell.report) + "</td>" +
               (values ? "<td>" + Numbers(downloads) + "</td>" : std::string()) + "</tr>";
    };
    if (!result.changed.empty()) {
        out += "<section class=\"verify-group\" id=\"changed\"><h2>" +
               GroupTitle(ctx, Id::VerifyChangedTitle, {std::to_string(result.changed.size())}) +
               "</h2>" + cellHead;
        // Each changed value is one table row, with the row number as the report shows it.
        for (const archive::VerifyChanged& changed : result.changed) {
            out += cellRow(changed.row, changed.cell, changed.downloads);
        }
        out += "</tbody></table></section>";
    }
    if (!result.renamedSites.empty()) {
        out +=
            "<section class=\"verify-group\" id=\"renamed\"><h2>" +
            GroupTitle(ctx, Id::VerifyRenamedTitle, {std::to_string(result.renamedSites.size())}) +
            "</h2><table class=\"verify-result\"><thead><tr>" +
            (values ? "<th>" + Esc(ctx.T(Id::PortalVerifyArchived)) + "</th>" : std::string()) +
            "<th>" + Esc(ctx.T(Id::PortalVerifyShownAs)) + "</th><th>" +
            Esc(ctx.T(Id::PortalVerifyRows)) + "</th></tr></thead><tbody>";
        for (const archive::VerifyRenamedSite& site : result.renamedSites) {
            out += "<tr>" +
                   (values ? "<td class=\"archived\">" + Value(site.archived) + "</td>"
                           : std::string()) +
                   "<td>" + Value(site.shown) + "</td><td>" +
                   Numbers(std::vector<std::int64_t>(site.rows.begin(), site.rows.end())) +
                   "</td></tr>";
        }
        out += "</tbody></table></section>";
    }
    if (!result.moved.empty()) {
        out += "<section class=\"verify-group\" id=\"moved\"><h2>" +
               GroupTitle(ctx, Id::VerifyMovedTitle, {std::to_string(result.moved.size())}) +
               "</h2>" + cellHead;
        // A moved row gives one table row per moved cell, each repeating the same row number and
        // downloads.
        for (const archive::VerifyMoved& moved : result.moved) {
            for (const archive::VerifyCell& cell : moved.cells) {
                out += cellRow(moved.row, cell, moved.downloads);
            }
        }
        out += "</tbody></table></section>";
    }
    if (!result.unknown.empty()) {
        out += "<section class=\"verify-group\" id=\"unknown\"><h2>" +
               GroupTitle(ctx, Id::VerifyUnknownTitle, {std::to_string(result.unknown.size())}) +
               "</h2><p>" + Esc(ctx.T(Id::PortalVerifyRows)) + ": " +
               Numbers(std::vector<std::int64_t>(result.unknown.begin(), result.unknown.end())) +
               "</p></section>";
    }
    if (!result.missing.empty()) {
        // The title is filled with the report's download number (0 when none was found) and the
        // count of missing fusions.
        out += "<section class=\"verify-group\" id=\"missing\"><h2>" +
               GroupTitle(ctx, Id::VerifyMissingTitle,
                          {std::to_string(result.reportDownload.value_or(0)),
                           std::to_string(result.missing.size())}) +
               "</h2><table class=\"verify-result\"><thead><tr><th>" +
               Esc(ctx.T(Id::PortalVerifyRecord)) + "</th>";
        if (values) {
            // The loop runs up to and including kDataColumnCount: one heading for the site plus
            // one per data column, matching the site cell and the cells written in each row below.
            for (int c = 0; c <= records::kDataColumnCount; ++c) {
                out += "<th>" + heading(c) + "</th>";
            }
        }
        out += "</tr></thead><tbody>";
        for (const archive::VerifyMissing& missing : result.missing) {
            out += "<tr><td>" + std::to_string(missing.record) + "</td>";
            if (values) {
                out += "<td class=\"archived\">" + Value(missing.fusion.siteId) + "</td>";
                for (const std::string& cell : missing.fusion.cells) {
                    out += "<td class=\"archived\">" + Value(cell) + "</td>";
                }
            }
            out += "</tr>";
        }
        out += "</tbody></table></section>";
    }
    // Shown whenever the report's download could not be identified, whatever else the result
    // holds.
    if (!result.reportDownload) {
        out += "<p id=\"no-download\">" + Esc(ctx.T(Id::VerifyNoDownload)) + "</p>";
    }
    // Explains hidden values only when they were hidden and something did not match. A signed-in
    // reader gets the scope note; anyone else gets the public note.
    if (!values && !result.Matches()) {
        out += "<p>" +
               Esc(ctx.T(ctx.signedIn ? Id::PortalVerifyScopeNote : Id::PortalVerifyPublicNote)) +
               "</p>";
    }
    return out;
}

}  // namespace tav::portal
