// Writes and reads back a full welder memory (9999 records) as an HTML or as
// a text report (one kind per run, so the peak memory is the kind's own).
// `crafted` reads a report of ROWS rows (200 000 unless given) whose
// evaluation cell tag is missing, the file that made every search for it run
// to the end of the file: its time and its peak memory over the file's size.
//
//   bench_reports html|text [folder]   (default: the system's temporary folder)
//   bench_reports crafted [folder [ROWS]]
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchOut.h"
#include "BenchTable.h"
#include "core/records/GridData.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "core/reports/TagReader.h"
#include "core/reports/TextReport.h"

using tav::bench::FillTable;
using tav::bench::kRecords;

namespace {

// A report whose rows all lack their evaluation cell, written line by line.
bool WriteCraftedReport(const std::string& path, long rows) {
    // A one-row report is written only for its opening lines. Copying stops at the first line
    // holding kSiteIdStart, so the header is kept and the real row is dropped.
    tav::records::GridData one;
    one.SetCell(0, 1, "A");
    const std::vector<std::string> lines = tav::reports::SplitLines(
        tav::reports::WriteHtmlReport({.Rows = one, .CompanyName = "Firma", .Language = 0}));
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    for (const std::string& line : lines) {
        if (line.find(tav::reports::kSiteIdStart) != std::string::npos) {
            break;
        }
        std::fprintf(out, "%s\r\n", line.c_str());
    }
    const auto& tags = tav::reports::kCellTags;
    // Each row is a lok marker followed by one cell per tag from index 1 to size − 2, so the first
    // and the last entries of kCellTags are never written. With n tags, each row gets n − 2 cells.
    for (long r = 0; r < rows; ++r) {
        std::fprintf(out, "<!lok%ld/lok>\r\n", r);
        for (std::size_t c = 1; c + 1 < tags.size(); ++c) {
            const std::string tag(tags[c]);
            std::fprintf(out, "<td><%s>%ld</%s></td>\r\n", tag.c_str(), r, tag.c_str());
        }
    }
    // Success is judged by fclose, which also reports buffered writes that failed.
    return std::fclose(out) == 0;
}

int Crafted(const std::string& folder, long rows) {
    const std::string path = folder + "/bench_reports_" + std::to_string(getpid()) + ".htm";
    if (!WriteCraftedReport(path, rows)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double fileMiB = static_cast<double>(st.st_size) / 1024.0 / 1024.0;
    // The peak before reading is subtracted below, so the ratio counts only how far the reading
    // raised the peak: a 100 MiB file that raises it by 250 MiB gives 2.5x.
    const long before = tav::bench::PeakRssKiB();

    tav::bench::Stopwatch read;
    std::vector<std::string> lines;
    if (!tav::reports::LoadFileLines(path, lines)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    tav::reports::TagCursors cursors;
    const tav::reports::HtmlImportResult imported =
        tav::reports::ImportHtmlReport(lines, cursors, 0);
    const double readMs = read.Ms();
    unlink(path.c_str());
    // Every crafted row must come back as a row.
    if (static_cast<long>(imported.Rows.size()) != rows) {
        std::fprintf(stderr, "read back %zu rows of %ld\n", imported.Rows.size(), rows);
        return 1;
    }
    const double readMiB = static_cast<double>(tav::bench::PeakRssKiB() - before) / 1024.0;
    tav::bench::Print("crafted_read", readMs, "ms",
                      "read a report whose rows lack a cell tag (200 000 rows)");
    tav::bench::Print("crafted_memory", readMiB / fileMiB, "x",
                      "its reading's peak memory over the file's size");
    // Goes to stderr, beside the printed results. SearchWork is shown for inspection.
    std::fprintf(stderr, "crafted: %.1f MiB, %zu lines, %ld rows, %.1f MiB read, work %zu\n",
                 fileMiB, lines.size(), rows, readMiB, imported.SearchWork);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Anything but the three kinds, including no argument, is a usage error with exit code 2.
    const std::string kind = argc > 1 ? argv[1] : "";
    if (kind != "html" && kind != "text" && kind != "crafted") {
        std::fprintf(stderr, "usage: bench_reports html|text [folder] | crafted [folder [ROWS]]\n");
        return 2;
    }
    const char* tmp = std::getenv("TMPDIR");
    // The folder is the second argument if given, else TMPDIR, else /tmp.
    const std::string folder = argc > 2 ? argv[2] : (tmp != nullptr ? tmp : "/tmp");
    if (kind == "crafted") {
        // ROWS is parsed with atol; without it, 200,000 rows are written.
        return Crafted(folder, argc > 3 ? std::atol(argv[3]) : 200000);
    }
    const std::string path =
        folder + "/bench_reports_" + std::to_string(getpid()) + (kind == "html" ? ".htm" : ".txt");

    tav::records::GridData grid;
    FillTable(grid);
    const tav::reports::ReportSnapshot snapshot{
        .Rows = grid,
        .CompanyName = "Firma",
        .TypeLine = "Zgrzewarka",
        .DownloadTime = "Data wydruku: 2024.03.05 14:22",
        .PeriodFrom = "Wydruk od: 2024.01.01",
        .PeriodTo = "Wydruk do: 2024.03.05",
        .Language = 0,
    };

    // The write time covers building the report bytes and saving them.
    tav::bench::Stopwatch write;
    const std::string bytes = kind == "html" ? tav::reports::WriteHtmlReport(snapshot)
                                             : tav::reports::WriteTextReport(snapshot);
    if (tav::reports::SaveFileSafely(path, bytes) != tav::reports::kSaveWritten) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const double writeMs = write.Ms();

    // For HTML the read time covers loading, importing and filling a grid. For text it covers
    // loading the lines only, so rows stays the line count.
    tav::bench::Stopwatch read;
    std::vector<std::string> lines;
    if (!tav::reports::LoadFileLines(path, lines)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    std::size_t rows = lines.size();
    if (kind == "html") {
        tav::reports::TagCursors cursors;
        const tav::reports::HtmlImportResult imported =
            tav::reports::ImportHtmlReport(lines, cursors, 0);
        tav::records::GridData table;
        tav::reports::LoadRowsIntoGrid(imported.Rows, table);
        rows = imported.Rows.size();
        // An HTML read must give back exactly the kRecords rows that FillTable wrote.
        if (rows != static_cast<std::size_t>(kRecords)) {
            std::fprintf(stderr, "read back %zu rows of %d\n", rows, kRecords);
            return 1;
        }
    }
    const double readMs = read.Ms();
    unlink(path.c_str());

    if (kind == "html") {
        tav::bench::Print("html_write", writeMs, "ms", "write a 9999-record HTML report");
        tav::bench::Print("html_read", readMs, "ms", "read it back into a table");
        tav::bench::PrintPeakRss("html_rss", "peak memory: HTML report");
    } else {
        tav::bench::Print("text_write", writeMs, "ms", "write a 9999-record text report");
        tav::bench::Print("text_read", readMs, "ms", "read it back as lines");
        tav::bench::PrintPeakRss("text_rss", "peak memory: text report");
    }
    std::fprintf(stderr, "%s: %zu bytes, %zu lines or rows\n", kind.c_str(), bytes.size(), rows);
    return 0;
}
