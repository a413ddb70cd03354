// PDF reports of tavelin-cli: the pages the window prints, from the report
// file's bytes through the program's report renderer, without a display (an
// offscreen Qt GUI application is started for the fonts when the tool has
// none). Options: --paper a4|letter (default A4) and --portrait (default
// landscape for a table report; text reports are portrait).
#pragma once

#include <string>
#include <string_view>

#include "cli/CliSupport.h"

namespace tav::cli {

// The bytes written for a table report of `out`'s kind: the PDF when the
// output is a PDF (throws std::runtime_error when it cannot be made),
// otherwise Render(data, out.kind).
std::string RenderTableOutput(const TableData& data, const OutFile& out, const Options& o,
                              Reporter& r);

// Converts the report file `in` (its lines as read) into the PDF `out`:
// an HTML fusion report as the table's pages, any other file as text.
// kExitNotAReport for an HTML file that is no fusion report.
int ConvertToPdf(const std::string& in, const std::vector<std::string>& lines, const OutFile& out,
                 const Options& o, Reporter& r);

// Checks --paper (throws UsageError for anything but a4 or letter).
void CheckPdfOptions(const Options& o);

}  // namespace tav::cli
