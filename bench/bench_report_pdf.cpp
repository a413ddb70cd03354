// The printed pages of a full welder memory: a 9999-record HTML report
// written, read back as Open reads it, laid out and painted into a PDF in
// memory, as Export to PDF and tavelin-cli do. Prints the time of each step,
// the page count, the PDF's size and the peak memory.
#include <QGuiApplication>
#include <QPageSize>

#include "BenchOut.h"
#include "BenchTable.h"
#include "core/reports/HtmlReport.h"
#include "pages/ReportPages.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    tav::records::GridData grid;
    tav::bench::FillTable(grid);
    const tav::reports::ReportSnapshot snapshot{
        .Rows = grid,
        .CompanyName = "Zaklad Instalacji Wodnych",
        .TypeLine = "ZT-400 v1.3",
        .DownloadTime = "Data wydruku: 2024.03.05 14:22",
        .PeriodFrom = "Wydruk od: 2024.03.01",
        .PeriodTo = "Wydruk do: 2024.03.05",
        .Language = 0,
    };
    const std::string html = tav::reports::WriteHtmlReport(snapshot);

    const tav::bench::Stopwatch total;
    const tav::bench::Stopwatch read;
    const auto report = tav::reports::PrintedReportFromBytes(html, true, 0);
    const double readMs = read.Ms();
    if (!report) {
        return 1;
    }
    int pages = 0;
    const QByteArray pdf = tav::reports::ReportPdf(
        *report, tav::reports::DefaultReportPageLayout(QPageSize(QPageSize::A4), true),
        {QStringLiteral("Bench"), QStringLiteral("Bench"), QStringLiteral("Tavelin")}, &pages);
    const double totalMs = total.Ms();
    if (pdf.isEmpty()) {
        return 1;
    }
    tav::bench::Print("pdf_read_ms", readMs, "ms", "PDF of 9999 records: read the report");
    tav::bench::Print("pdf_total_ms", totalMs, "ms", "PDF of 9999 records: read, lay out, paint");
    tav::bench::Print("pdf_pages", pages, "n", "PDF of 9999 records: A4 landscape pages");
    tav::bench::Print("pdf_size", static_cast<double>(pdf.size()) / 1048576.0, "MiB",
                      "PDF of 9999 records: file size");
    tav::bench::PrintPeakRss("pdf_rss", "PDF of 9999 records: peak memory");
    return 0;
}
