/*
 * Turns a report snapshot into an .xlsx workbook with libxlsxwriter. The first sheet holds the
 * header fields, the column headings and one row per record; dates, times and measured values are
 * stored as typed cells, and each row judged failed is filled and given a mark in an extra column.
 * The second sheet holds fusion counts per site and per operator. Counts and column widths are
 * gathered while the rows are written and applied afterwards. The library writes only to a named
 * file, so WriteXlsxReport builds the workbook in a temporary file and returns its bytes, and
 * SaveXlsxReport hands those to SaveFileSafely.
 */
#include "core/reports/XlsxReport.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/reports/ReportFile.h"
#include "core/texts/Texts.h"

namespace tav::reports {
namespace {

using text::Id;

// The operator's evaluation ("+", "-" or an error number); it decides the failed formatting and
// the totals.
constexpr int kEvaluationColumn = 16;
// One past the last grid column, so the mark never overwrites record data.
constexpr int kMarkColumn = records::kColumnCount;  // the 18th column

// The grid columns written as numbers: voltages (8, 9), times (10..13),
// ambient temperature (14) and fitting resistance (15).
constexpr bool IsNumberColumn(int column) {
    return column >= 8 && column <= 15;
}

// Strips blanks and tabs at both ends; a cell of only blanks becomes empty, which the parsers, the
// totals keys and FailedFusionMark build on.
std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A plain decimal number ("39.5", "-3", "1,25"), nothing else.
bool ParseNumber(const std::string& cell, double& value) {
    std::string text = Trimmed(cell);
    if (text.empty() || text.size() > 24) {
        return false;
    }
    // A decimal comma is accepted by turning it into a point before both the character check and
    // strtod: "1,25" gives 1.25.
    std::replace(text.begin(), text.end(), ',', '.');
    bool digit = false;
    bool point = false;
    // Allows digits, at most one point, and a sign only as the first character: "-.5" passes,
    // while "1.2.3", "3-" and "1e5" are refused, so strtod never sees an exponent or hex form.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else if (!((c == '-' || c == '+') && i == 0)) {
            return false;
        }
    }
    // Rejects texts such as "+", "." or "-." that passed the character check but hold no digit.
    if (!digit) {
        return false;
    }
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Accepted only when strtod consumed the whole text.
    return end != nullptr && *end == '\0';
}

// Reads `count` decimal digits starting at `from` into `value`. Returns false when the range runs
// past the text or holds a non-digit; `value` may then hold a partial result, which the callers do
// not use.
bool Digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    if (from + count > text.size()) {
        return false;
    }
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY.MM.DD" (also with '-' or '/') or "DD.MM.YYYY".
bool ParseDate(const std::string& cell, lxw_datetime& date) {
    const std::string text = Trimmed(cell);
    if (text.size() != 10) {
        return false;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    // Any of the three separators is accepted at each position, so mixed separators parse as well.
    const auto separator = [&](std::size_t at) {
        return text[at] == '.' || text[at] == '-' || text[at] == '/';
    };
    // The parsing happens inside the conditions, so the branches are empty. Year-first is tried
    // before day-first, and a text matching neither is written as a string.
    if (separator(4) && separator(7) && Digits(text, 0, 4, year) && Digits(text, 5, 2, month) &&
        Digits(text, 8, 2, day)) {
    } else if (separator(2) && separator(5) && Digits(text, 0, 2, day) &&
               Digits(text, 3, 2, month) && Digits(text, 6, 4, year)) {
    } else {
        return false;
    }
    // Only these ranges are checked before the date goes to the library with a zero time of day.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    date = lxw_datetime{year, month, day, 0, 0, 0.0};
    return true;
}

// "HH:MM" or "HH:MM:SS".
bool ParseTime(const std::string& cell, lxw_datetime& time) {
    const std::string text = Trimmed(cell);
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Exactly 5 or 8 characters. The length test comes first, so text[2] is never read out of
    // range.
    if ((text.size() != 5 && text.size() != 8) || text[2] != ':' || !Digits(text, 0, 2, hour) ||
        !Digits(text, 3, 2, minute)) {
        return false;
    }
    if (text.size() == 8 && (text[5] != ':' || !Digits(text, 6, 2, second))) {
        return false;
    }
    // Example: "23:59:59" passes, while "24:00" is refused and stays text.
    if (hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    // With year, month and day zero, the library stores a time of day without a date.
    time = lxw_datetime{0, 0, 0, hour, minute, static_cast<double>(second)};
    return true;
}

// Display width of UTF-8 text in characters.
std::size_t Width(std::string_view utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so code points are
    // counted: the 7-byte "Łódź" counts 4.
    std::size_t n = 0;
    for (const char c : utf8) {
        if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) {
            ++n;
        }
    }
    return n;
}

// Fusion counts of one group. Each added evaluation counts as a fusion and as exactly one of
// accepted, not accepted or error, so fusions always equals the sum of the other three.
struct Totals {
    std::int64_t fusions = 0;
    std::int64_t accepted = 0;
    std::int64_t notAccepted = 0;
    std::int64_t errors = 0;
    void Add(const std::string& evaluation) {
        ++fusions;
        const std::string e = Trimmed(evaluation);
        if (e == "+") {
            ++accepted;
        } else if (e == "-") {
            ++notAccepted;
        } else {
            ++errors;
        }
    }
};

// The workbook, closed (and so written) at the end of its scope.
class Workbook {
  public:
    // With constant memory off, the library holds every cell in memory until the workbook is
    // closed instead of flushing row by row. The constructor throws when the library cannot start
    // a workbook at `path`.
    explicit Workbook(const std::string& path) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_FALSE;
        book_ = workbook_new_opt(path.c_str(), &options);
        if (book_ == nullptr) {
            throw std::runtime_error("the spreadsheet could not be started");
        }
    }
    // Reached with an open workbook only when an exception skipped Close(). Its status then goes
    // unchecked, because the exception already carries the failure.
    ~Workbook() {
        if (book_ != nullptr) {
            workbook_close(book_);
        }
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* Get() { return book_; }
    // book_ is cleared before any throw, so the destructor never closes the same workbook a second
    // time.
    void Close() {
        const lxw_error status = workbook_close(book_);
        book_ = nullptr;
        if (status != LXW_NO_ERROR) {
            throw std::runtime_error(std::string("the spreadsheet could not be written: ") +
                                     lxw_strerror(status));
        }
    }

  private:
    lxw_workbook* book_ = nullptr;
};

// All formats belong to the workbook and stay valid until it is closed; each failed* format is its
// plain counterpart plus the failed fill and bold type.
struct Formats {
    lxw_format* label;
    lxw_format* heading;
    lxw_format* text;
    lxw_format* number;
    lxw_format* date;
    lxw_format* time;
    lxw_format* failedText;
    lxw_format* failedNumber;
    lxw_format* failedDate;
    lxw_format* failedTime;
    lxw_format* failedMark;
};

// Adds a format with an optional number format; `failed` adds a solid fill and bold, so every cell
// kind exists in a plain and a highlighted form.
lxw_format* NewFormat(lxw_workbook* book, const char* numberFormat, bool failed) {
    lxw_format* f = workbook_add_format(book);
    if (numberFormat != nullptr) {
        format_set_num_format(f, numberFormat);
    }
    if (failed) {
        format_set_pattern(f, LXW_PATTERN_SOLID);
        format_set_bg_color(f, 0xF8CBAD);
        format_set_bold(f);
    }
    return f;
}

Formats MakeFormats(lxw_workbook* book) {
    Formats f{};
    f.label = workbook_add_format(book);
    format_set_bold(f.label);
    f.heading = workbook_add_format(book);
    format_set_bold(f.heading);
    format_set_text_wrap(f.heading);
    format_set_align(f.heading, LXW_ALIGN_VERTICAL_TOP);
    format_set_bottom(f.heading, LXW_BORDER_THIN);
    f.text = NewFormat(book, nullptr, false);
    f.number = NewFormat(book, "General", false);
    f.date = NewFormat(book, "yyyy-mm-dd", false);
    // Shows hours and minutes only; seconds parsed from "HH:MM:SS" stay in the cell value.
    f.time = NewFormat(book, "hh:mm", false);
    f.failedText = NewFormat(book, nullptr, true);
    f.failedNumber = NewFormat(book, "General", true);
    f.failedDate = NewFormat(book, "yyyy-mm-dd", true);
    f.failedTime = NewFormat(book, "hh:mm", true);
    // The mark column's format also gets its own font colour on top of the failed fill.
    f.failedMark = NewFormat(book, nullptr, true);
    format_set_font_color(f.failedMark, 0x9C0006);
    return f;
}

// Writes one grid cell typed by its column. Column 1 becomes a date and column 2 a time when they
// parse, and columns 8..15 become numbers when they parse. Every other cell is written as text
// converted from Windows-1250. `width` is raised to the characters the cell needs.
void WriteCell(lxw_worksheet* sheet, lxw_row_t row, int column, const std::string& cell,
               const Formats& f, bool failed, std::size_t& width) {
    const auto col = static_cast<lxw_col_t>(column);
    double value = 0;
    lxw_datetime when{};
    if (column == 1 && ParseDate(cell, when)) {
        worksheet_write_datetime(sheet, row, col, &when, failed ? f.failedDate : f.date);
        // A date is shown as 10 characters (yyyy-mm-dd), whatever the original cell text was.
        width = std::max<std::size_t>(width, 10);
        return;
    }
    if (column == 2 && ParseTime(cell, when)) {
        worksheet_write_datetime(sheet, row, col, &when, failed ? f.failedTime : f.time);
        width = std::max<std::size_t>(width, 5);
        return;
    }
    const std::string utf8 = cp1250::ToUtf8(cell);
    // Parsed from the Windows-1250 bytes, which match ASCII for digits, sign, point and comma.
    if (IsNumberColumn(column) && ParseNumber(cell, value)) {
        worksheet_write_number(sheet, row, col, value, failed ? f.failedNumber : f.number);
    } else {
        worksheet_write_string(sheet, row, col, utf8.c_str(), failed ? f.failedText : f.text);
    }
    // Numbers also widen their column by the length of their cell text, with blanks trimmed.
    width = std::max(width, Width(Trimmed(utf8)));
}

// Writes one totals block starting at `row` and leaves `row` below it, so a second call continues
// underneath. The block is a title line, a heading line, one line per group, the total line and
// one empty row.
void WriteTotalsBlock(lxw_worksheet* sheet, lxw_row_t& row, const std::string& title,
                      const std::string& groupHeading, const std::map<std::string, Totals>& groups,
                      const Totals& all, std::uint8_t lang, const Formats& f) {
    worksheet_write_string(sheet, row++, 0, title.c_str(), f.label);
    const std::array<std::string, 5> headings = {groupHeading,
                                                 std::string(text::For(Id::XlsxFusions, lang)),
                                                 std::string(text::For(Id::XlsxAccepted, lang)),
                                                 std::string(text::For(Id::XlsxNotAccepted, lang)),
                                                 std::string(text::For(Id::XlsxWithErrors, lang))};
    for (std::size_t c = 0; c < headings.size(); ++c) {
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), headings[c].c_str(),
                               f.heading);
    }
    ++row;
    const auto line = [&](const std::string& name, const Totals& t, lxw_format* nameFormat) {
        worksheet_write_string(sheet, row, 0, name.c_str(), nameFormat);
        worksheet_write_number(sheet, row, 1, static_cast<double>(t.fusions), f.number);
        worksheet_write_number(sheet, row, 2, static_cast<double>(t.accepted), f.number);
        worksheet_write_number(sheet, row, 3, static_cast<double>(t.notAccepted), f.number);
        worksheet_write_number(sheet, row, 4, static_cast<double>(t.errors), f.number);
        ++row;
    };
    // Groups come in std::map order, the byte order of the Windows-1250 keys; a site or operator
    // that was empty after trimming shows as "-".
    for (const auto& [name, totals] : groups) {
        line(cp1250::ToUtf8(name.empty() ? std::string("-") : name), totals, f.text);
    }
    // The total line always carries `all`, the totals of every record, so it is the same in both
    // blocks.
    line(std::string(text::For(Id::XlsxTotal, lang)), all, f.label);
    ++row;
}

void WriteWorkbook(const ReportSnapshot& report, const std::string& path) {
    const int variant = ReportVariant(report.Language);
    // The fixed texts exist in two languages, Polish for variant 0 and English for every other
    // variant, while the column headings below use all five variants.
    const std::uint8_t lang = variant == 0 ? 0 : 1;
    const auto& headings = records::ColumnHeadings()[static_cast<std::size_t>(variant)];
    const records::GridData& grid = report.Rows;

    Workbook book(path);
    const Formats f = MakeFormats(book.Get());
    const std::string reportName(text::For(Id::XlsxSheetReport, lang));
    const std::string totalsName(text::For(Id::XlsxSheetTotals, lang));
    lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), reportName.c_str());
    lxw_worksheet* totalsSheet = workbook_add_worksheet(book.Get(), totalsName.c_str());
    if (sheet == nullptr || totalsSheet == nullptr) {
        throw std::runtime_error("the spreadsheet's sheets could not be made");
    }

    // The header fields.
    const std::array<std::pair<Id, const std::string*>, 5> header = {{
        {Id::XlsxCompany, &report.CompanyName},
        {Id::XlsxWelderType, &report.TypeLine},
        {Id::XlsxDownloadTime, &report.DownloadTime},
        {Id::XlsxPeriodFrom, &report.PeriodFrom},
        {Id::XlsxPeriodTo, &report.PeriodTo},
    }};
    // Rows 0..4 hold the five header fields, row 5 stays empty, and the headings land on row 6.
    lxw_row_t row = 0;
    for (const auto& [label, value] : header) {
        const std::string labelText(text::For(label, lang));
        const std::string valueText = cp1250::ToUtf8(*value);
        worksheet_write_string(sheet, row, 0, labelText.c_str(), f.label);
        worksheet_write_string(sheet, row, 1, valueText.c_str(), f.text);
        ++row;
    }
    ++row;

    // The headings, then the records.
    const lxw_row_t headingRow = row;
    std::array<std::size_t, records::kColumnCount + 1> widths{};
    for (int c = 0; c < records::kColumnCount; ++c) {
        const std::string heading = cp1250::ToUtf8(headings[static_cast<std::size_t>(c)]);
        worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), heading.c_str(), f.heading);
        // Headings wrap at blanks: the longest word is what must fit.
        std::size_t word = 0;
        std::size_t longest = 0;
        for (const char ch : heading) {
            // Counts the code points of the current word and restarts at a blank or line break; a
            // continuation byte adds nothing. Example: "Uset [V]" needs 4.
            word = (ch == ' ' || ch == '\n') ? 0 : word + ((ch & 0xC0) != 0x80 ? 1 : 0);
            longest = std::max(longest, word);
        }
        widths[static_cast<std::size_t>(c)] = longest;
    }
    const std::string markHeading(text::For(Id::XlsxMarkHeading, lang));
    worksheet_write_string(sheet, row, kMarkColumn, markHeading.c_str(), f.heading);
    // The mark heading is sized by its whole width, not by its words.
    widths[kMarkColumn] = Width(markHeading);
    ++row;

    std::map<std::string, Totals> bySite;
    std::map<std::string, Totals> byOperator;
    Totals all;
    const int rowCount = grid.RowCount();
    // A table holding only its one empty data row is an empty report.
    const bool empty = rowCount == 2 && std::all_of(grid.Row(1).begin(), grid.Row(1).end(),
                                                    [](const std::string& s) { return s.empty(); });
    // With lastRow 0 the loop is skipped. Otherwise every grid row from 1 to RowCount()-1 is
    // written, so a two-row grid with any text in row 1 still gives one record.
    const int lastRow = empty ? 0 : rowCount - 1;
    for (int r = 1; r <= lastRow; ++r) {
        const std::string& evaluation = grid.Cell(kEvaluationColumn, r);
        // A non-empty mark is what makes a row failed, and every evaluation other than "+" gives
        // one.
        const std::string mark = FailedFusionMark(evaluation, variant);
        const bool failed = !mark.empty();
        for (int c = 0; c < records::kColumnCount; ++c) {
            WriteCell(sheet, row, c, grid.Cell(c, r), f, failed,
                      widths[static_cast<std::size_t>(c)]);
        }
        if (failed) {
            worksheet_write_string(sheet, row, kMarkColumn, mark.c_str(), f.failedMark);
            widths[kMarkColumn] = std::max(widths[kMarkColumn], Width(mark));
        }
        // Grouped by the trimmed site ID (column 0) and operator number (column 3), so cells that
        // differ only in outer blanks share a group.
        bySite[Trimmed(grid.Cell(0, r))].Add(evaluation);
        byOperator[Trimmed(grid.Cell(3, r))].Add(evaluation);
        all.Add(evaluation);
        ++row;
    }

    for (std::size_t c = 0; c < widths.size(); ++c) {
        // Two characters of margin, held between 6 and 60: a measured width of 2 gives 6, of 30
        // gives 32, and of 75 gives 60.
        const double width = static_cast<double>(std::clamp<std::size_t>(widths[c] + 2, 6, 60));
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width,
                             nullptr);
    }
    // Freezes everything above the first record row, so the header fields and headings stay in
    // view while scrolling.
    worksheet_freeze_panes(sheet, headingRow + 1, 0);
    // The filter spans the heading row through the last written row and all 18 columns; with no
    // records it covers the heading row alone.
    worksheet_autofilter(sheet, headingRow, 0, lastRow == 0 ? headingRow : row - 1, kMarkColumn);

    // Totals per site and per operator.
    lxw_row_t totalsRow = 0;
    WriteTotalsBlock(totalsSheet, totalsRow, std::string(text::For(Id::XlsxTotalsBySite, lang)),
                     cp1250::ToUtf8(headings[0]), bySite, all, lang, f);
    WriteTotalsBlock(totalsSheet, totalsRow, std::string(text::For(Id::XlsxTotalsByOperator, lang)),
                     cp1250::ToUtf8(headings[3]), byOperator, all, lang, f);
    // Group names sit in column 0 and the four counts in columns 1..4.
    worksheet_set_column(totalsSheet, 0, 0, 28, nullptr);
    worksheet_set_column(totalsSheet, 1, 4, 16, nullptr);
    // Closed explicitly so that a write failure is thrown; the destructor would let it pass
    // unnoticed.
    book.Close();
}

}  // namespace

// Empty for "+". For "-" the result is the not-accepted text; for anything else it is the error
// text followed by the trimmed evaluation in UTF-8, so " 2 " gives the error text and "2". Polish
// texts are used for variant 0 and English for any other.
std::string FailedFusionMark(const std::string& evaluation, int variant) {
    const std::uint8_t lang = ReportVariant(variant) == 0 ? 0 : 1;
    const std::string e = Trimmed(evaluation);
    if (e == "+") {
        return {};
    }
    if (e == "-") {
        return std::string(text::For(Id::XlsxMarkNotAccepted, lang));
    }
    return std::string(text::For(Id::XlsxMarkError, lang)) + cp1250::ToUtf8(e);
}

std::string WriteXlsxReport(const ReportSnapshot& report) {
    // The temporary file goes to TMPDIR, or to /tmp when TMPDIR is unset or empty.
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tavelin-xlsx-XXXXXX";
    // mkstemp replaces the XXXXXX in place and creates the file, so the name is unique. The
    // descriptor is closed at once because the library opens the path itself.
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        throw std::runtime_error("no temporary file for the spreadsheet");
    }
    close(fd);
    // Unlinks the temporary file on every way out, including exceptions from WriteWorkbook and
    // ReadWholeFile. It refers to `name`, which is declared before it and so is still alive when
    // it runs.
    struct Remove {
        const std::string& path;
        ~Remove() { unlink(path.c_str()); }
    } remove{name};
    WriteWorkbook(report, name);
    std::string bytes;
    // The bytes are read back before `remove` deletes the file on return.
    if (!ReadWholeFile(name, bytes)) {
        throw std::runtime_error("the spreadsheet could not be read back");
    }
    return bytes;
}

// The whole workbook is built before `path` is touched, so a failure while building leaves the
// target as it was.
std::uint8_t SaveXlsxReport(const ReportSnapshot& report, const std::string& path, int* error) {
    std::string bytes;
    try {
        bytes = WriteXlsxReport(report);
    } catch (const std::runtime_error&) {
        if (error != nullptr) {
            *error = errno != 0 ? errno : EIO;
        }
        return kSaveWriteError;
    }
    // From here on SaveFileSafely decides the result, using its own temporary file and rename.
    return SaveFileSafely(path, bytes, error);
}

}  // namespace tav::reports
