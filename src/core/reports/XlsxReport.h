// The spreadsheet report (.xlsx), written through libxlsxwriter from the same
// report snapshot the HTML and text writers read.
//
// Sheet 1 holds the report's header fields (company, welder type, download
// time, period) above the 17 column headings of the document's language and
// one row per record: voltages, times, temperature and resistance as
// numbers, the date as a date and the time as a time of day (a cell that is
// no number or date stays text, exactly as held), the heading row frozen, an
// autofilter over the table and columns wide enough for their contents.
// Rows whose evaluation is not "+" (the "-" and the error codes 1, 2, 3)
// are filled and carry a written mark in an 18th column, so they stand out
// without relying on colour. Sheet 2 holds the totals per site and per
// operator. Texts are UTF-8 in the file (the program's Windows-1250 bytes
// converted).
#pragma once

#include <cstdint>
#include <string>

#include "core/reports/ReportSnapshot.h"

namespace tav::reports {

// The workbook's bytes for `report`. Throws std::runtime_error when
// libxlsxwriter fails (it writes through a private temporary file, which is
// removed).
std::string WriteXlsxReport(const ReportSnapshot& report);

// Writes the workbook as the file `path` through SaveFileSafely (never a
// half-made file at `path`). Returns kSaveWritten, kSaveOpenError or
// kSaveWriteError as SaveFileSafely does; a failure inside libxlsxwriter is
// kSaveWriteError.
std::uint8_t SaveXlsxReport(const ReportSnapshot& report, const std::string& path,
                            int* error = nullptr);

// What the written mark of a row says for an evaluation cell (blanks
// around allowed): "" for "+", otherwise the mark in the document's
// language (Polish for variant 0, English for the others), UTF-8.
std::string FailedFusionMark(const std::string& evaluation, int variant);

}  // namespace tav::reports
