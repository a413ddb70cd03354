/*
 * Turns a report snapshot into CSV or JSON text and converts each cell from Windows-1250 to UTF-8
 * on the way. Both writers take rows 1..ExportRowCount of the snapshot's table and never write row
 * 0. CSV puts the headings of the report's language in front, and JSON names each field from
 * kRecordFieldNames. CSV cells pass through CsvField, which adds an apostrophe to formula-like
 * cells and quotes them as RFC 4180 asks. JSON cells pass through JsonString.
 */
#include "cli/Export.h"

#include <cstdint>
#include <cstdio>

#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"

namespace tav::cli {
namespace {

// Ends every CSV line, the last one included.
constexpr std::string_view kCrLf = "\r\n";
// UTF-8 byte-order mark at the very start, so a spreadsheet reads the bytes as UTF-8.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// True when every cell is empty, and also for a row with no cells at all.
bool RowIsEmpty(const records::GridRow& row) {
    for (const std::string& cell : row) {
        if (!cell.empty()) {
            return false;
        }
    }
    return true;
}

// An optional sign, digits, and at most one '.' or ',' followed by digits,
// blanks around allowed: "-5", " +3.5", "12,5".
bool IsPlainNumber(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    // Trailing blanks are cut as well: "  12 " is checked as "12".
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    if (text.front() == '-' || text.front() == '+') {
        text.remove_prefix(1);
    }
    // Consumes a run of digits from text and returns how many it took. It is called once for the
    // whole part and once for the fraction.
    const auto digits = [&text] {
        std::size_t n = 0;
        while (n < text.size() && text[n] >= '0' && text[n] <= '9') {
            ++n;
        }
        text.remove_prefix(n);
        return n;
    };
    if (digits() == 0) {
        return false;
    }
    // A separator must be followed by digits, so "12," fails. So does ",5", which has no whole
    // part.
    if (!text.empty() && (text.front() == '.' || text.front() == ',')) {
        text.remove_prefix(1);
        if (digits() == 0) {
            return false;
        }
    }
    return text.empty();
}

// What a spreadsheet takes for the start of a formula: '=', '+', '-', '@',
// a tab or CR, behind any blanks.
bool MayStartFormula(std::string_view utf8) {
    const std::size_t first = utf8.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return false;
    }
    // Only spaces are skipped, so a leading tab itself counts as a formula start.
    const char c = utf8[first];
    const bool formulaStart =
        c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
    // Signed numbers are left alone: "-5" gets no mark, while "-5x" and "=1" do.
    return formulaStart && !IsPlainNumber(utf8);
}

}  // namespace

int ExportRowCount(const records::GridData& grid) {
    // A table holding just its one empty data row counts as none. RowCount 2 with row 1 empty
    // gives 0, and RowCount 3 gives 2.
    if (grid.RowCount() == 2 && RowIsEmpty(grid.Row(1))) {
        return 0;
    }
    return grid.RowCount() - 1;
}

std::string CsvField(std::string_view cell) {
    // A spreadsheet opening the file must not run a cell as a formula.
    std::string value;
    // "=SUM(A1)" becomes "'=SUM(A1)". The apostrophe is added before the quoting test, so it ends
    // up inside any quotes.
    if (MayStartFormula(cell)) {
        value = "'";
    }
    value += cell;
    const std::string_view utf8 = value;
    // Only a comma, double quote, CR or LF forces quoting. For example, say "hi" becomes "say
    // ""hi""".
    if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
        return value;
    }
    std::string field = "\"";
    for (const char c : utf8) {
        if (c == '"') {
            field += '"';
        }
        field += c;
    }
    field += '"';
    return field;
}

std::string WriteCsvReport(const reports::ReportSnapshot& report) {
    const int variant = reports::ReportVariant(report.Language);
    // Headings are chosen by the report's language variant, the same number JSON writes as
    // "language".
    const auto& headings = records::ColumnHeadings()[static_cast<std::size_t>(variant)];
    std::string out(kByteOrderMark);
    const auto appendLine = [&out](const records::GridRow& cells) {
        for (std::size_t col = 0; col < cells.size(); ++col) {
            if (col != 0) {
                out += ',';
            }
            // Each cell, headings included, is converted to UTF-8 before CsvField sees it, so the
            // formula and number checks run on UTF-8 text.
            out += CsvField(cp1250::ToUtf8(cells[col]));
        }
        out += kCrLf;
    };
    appendLine(headings);
    const int rows = ExportRowCount(report.Rows);
    for (int row = 1; row <= rows; ++row) {
        appendLine(report.Rows.Row(row));
    }
    return out;
}

std::string WriteJsonReport(const reports::ReportSnapshot& report) {
    const auto text = [](std::string_view cp1250Bytes) {
        return JsonString(cp1250::ToUtf8(cp1250Bytes));
    };
    std::string out = "{\n";
    out += "  \"company\": " + text(report.CompanyName) + ",\n";
    out += "  \"typeLine\": " + text(report.TypeLine) + ",\n";
    out += "  \"downloadTime\": " + text(report.DownloadTime) + ",\n";
    out += "  \"periodFrom\": " + text(report.PeriodFrom) + ",\n";
    out += "  \"periodTo\": " + text(report.PeriodTo) + ",\n";
    out += "  \"language\": " + std::to_string(reports::ReportVariant(report.Language)) + ",\n";
    out += "  \"records\": [";
    const int rows = ExportRowCount(report.Rows);
    for (int row = 1; row <= rows; ++row) {
        // Every record object after the first is preceded by a comma, so no trailing comma is
        // written.
        out += row == 1 ? "\n    {" : ",\n    {";
        const records::GridRow& cells = report.Rows.Row(row);
        for (std::size_t col = 0; col < cells.size(); ++col) {
            out += col == 0 ? "" : ", ";
            out += '"';
            out += kRecordFieldNames[col];
            out += "\": ";
            out += text(cells[col]);
        }
        out += '}';
    }
    // An empty array closes on the same line, giving "records": [].
    out += rows == 0 ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace tav::cli
