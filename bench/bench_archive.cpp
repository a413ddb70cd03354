// The fusion archive at scale: storing a 9999-record download, searching an
// archive of 1,000,000 fusions by site and by dates (through tavelin-cli, as
// a user runs it), verifying a 9999-row report (its download stored once,
// and the same memory downloaded 20 times), and the file size per fusion. The million-fusion
// archive is built once (100 downloads of 10,000 records, about a minute) and kept beside the
// benchmark for later runs.
//
//   bench_archive WORKDIR TAVELIN_CLI
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "BenchOut.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/Recorder.h"
#include "core/archive/SqliteArchive.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportSnapshot.h"
#include "sim/Lines.h"
#include "sim/Records.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tav;

// Milliseconds on the steady clock from `start` to now, as a fraction, so sub-millisecond store
// and search times still show.
double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Left-pads with '0' up to `width`, so Pad("7", 2) gives "07"; text already as long as `width` or
// longer comes back unchanged.
std::string Pad(std::string text, std::size_t width) {
    while (text.size() < width) {
        text.insert(text.begin(), '0');
    }
    return text;
}

// Record `n` of the big archive: 1000 sites of 1000 fusions, about 274
// fusions a day over ten years.
sim::FusionRecord BigRecord(std::size_t n) {
    sim::FusionRecord r;
    // Sites run 1000 to 1999, one site for each 1000 consecutive n; n 500000 to 500999 give site
    // 1500, all inside the big archive's download d = 50 (n 500000 to 509998).
    r.siteId = std::to_string(1000 + (n / 1000) % 1000);
    const std::size_t day = n / 274;
    // Years of 12 months of 28 days (336 days), so n = 100000 gives day 364, year 2011, month (13
    // % 12) + 1 = 2, day 1: 2011.02.01.
    const std::size_t year = 2010 + day / 336;
    const std::size_t month = (day / 28) % 12 + 1;
    const std::size_t dom = day % 28 + 1;
    r.fields[sim::kDate] = std::to_string(year) + "." + Pad(std::to_string(month), 2) + "." +
                           Pad(std::to_string(dom), 2);
    // Hours 06 to 17, minutes 00 to 59.
    r.fields[sim::kTime] =
        Pad(std::to_string(6 + n % 12), 2) + ":" + Pad(std::to_string(n % 60), 2);
    r.fields[sim::kOperator] = std::to_string(1 + n % 40);
    r.fields[sim::kFusionNumber] = std::to_string(n % 10000);
    r.fields[sim::kMode] = n % 3 == 0 ? "M" : "A";
    r.fields[sim::kManufacturer] = "KWT";
    r.fields[sim::kFittingType] = "M " + std::to_string(32 + n % 200);
    r.fields[sim::kVoltageSet] = "39.5";
    r.fields[sim::kVoltageAchieved] = "39." + std::to_string(n % 10);
    r.fields[sim::kFusionTimeSet] = std::to_string(60 + n % 200);
    // Every 17th fusion reaches 5 less than its set fusion time.
    r.fields[sim::kFusionTimeAchieved] = std::to_string(60 + n % 200 - (n % 17 == 0 ? 5 : 0));
    r.fields[sim::kCoolingSet] = "10";
    r.fields[sim::kCoolingAchieved] = "10";
    r.fields[sim::kAmbient] = std::to_string(n % 30);
    r.fields[sim::kResistance] = "1.25";
    // Six of the ten codes are "+", chosen by the last decimal digit of n.
    static const char* kCodes[] = {"+", "+", "+", "+", "+", "+", "-", "1", "2", "3"};
    r.fields[sim::kEvaluation] = kCodes[n % 10];
    return r;
}

// A table download of records first to first + count - 1, its raw bytes being the simulated
// welder's Polish table answer with a CR LF after each line.
archive::DownloadFacts Facts(std::size_t first, std::size_t count) {
    sim::RecordStore store;
    store.reserve(count);
    for (std::size_t n = first; n < first + count; ++n) {
        store.push_back(BigRecord(n));
    }
    archive::DownloadFacts f;
    f.kind = archive::DownloadKind::Table;
    f.frame = "TZCXXXXXXXX-XXXXXXXXXXXX\r\n";
    f.port = "COM3";
    f.startedAt = "2026-12-12T10:00:00." + Pad(std::to_string(first % 1000), 3) + "Z";
    f.endedAt = f.startedAt;
    f.typeLine = "Zgrzewarka ZT-400 v2.1";
    f.announced = static_cast<std::int32_t>(count);
    f.programVersion = "bench";
    for (const std::string& line :
         sim::TableAnswer(store, sim::Language::Polish, "2026.12.12 10:00")) {
        f.bytes += line + "\r\n";
    }
    // Called only after the bytes and every other field are set.
    archive::CompleteFacts(f);
    return f;
}

// A missing file or a failed stat reads as 0, which is what makes the million-fusion archive get
// built.
long FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Includes the CLI's process start; -1 comes back and is printed as the figure when the CLI cannot
// be started.
double RunCli(const std::string& cli, const std::vector<std::string>& args) {
    return bench::RunQuietMs(cli, args);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_archive WORKDIR TAVELIN_CLI\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string cli = argv[2];
    // The result is not checked, so an existing WORKDIR is used as it is.
    mkdir(dir.c_str(), 0755);

    // Storing one 9999-record download (hashes, parsing, one transaction).
    const std::string small = dir + "/archive-store.sqlite";
    // The archive file and its SQLite write-ahead-log and shared-memory files are deleted, so the
    // store is timed on an empty archive.
    std::remove(small.c_str());
    std::remove((small + "-wal").c_str());
    std::remove((small + "-shm").c_str());
    {
        archive::SqliteArchive a(small);
        // Built before the clock starts, so only StoreDownload is timed.
        const archive::DownloadFacts facts = Facts(0, 9999);
        const auto start = Clock::now();
        archive::StoreDownload(a, facts);
        bench::Print("archive_store_9999", MsSince(start), "ms", "store a 9999-record download");

        // Verifying the report of that download, 9999 rows.
        const archive::StoredDownload d = *a.ShowDownload(1);
        archive::RebuiltReport rebuilt = archive::RebuildReport(d);
        const reports::ReportSnapshot snapshot{
            rebuilt.grid,       "Firma",          rebuilt.typeLine, rebuilt.downloadTime,
            rebuilt.periodFrom, rebuilt.periodTo, rebuilt.language};
        const std::string report = dir + "/report-9999.htm";
        std::ofstream(report, std::ios::binary) << reports::WriteHtmlReport(snapshot);
        // Checks the report just written against the small archive.
        bench::Print("archive_verify_9999", RunCli(cli, {"verify", "--archive", small, report}),
                     "ms", "tavelin-cli verify of a 9999-row report");

        // The same welder memory downloaded 20 times: every row is in every
        // download, and verify re-parses only what it needs.
        const std::string daily = dir + "/archive-daily.sqlite";
        std::remove(daily.c_str());
        std::remove((daily + "-wal").c_str());
        std::remove((daily + "-shm").c_str());
        {
            // In its own block, so this archive object is gone before the CLI opens the same file.
            archive::SqliteArchive repeated(daily);
            for (int n = 0; n < 20; ++n) {
                archive::StoreDownload(repeated, facts);
            }
        }
        bench::Print("archive_verify_9999_x20", RunCli(cli, {"verify", "--archive", daily, report}),
                     "ms", "tavelin-cli verify of a 9999-row report, its fusions in 20 downloads");
    }

    // The archive of 1,000,000 fusions, built once.
    const std::string big = dir + "/archive-1m.sqlite";
    // Built only when the file is missing or empty; otherwise the file from an earlier run is
    // reused as it stands.
    if (FileSize(big) == 0) {
        archive::SqliteArchive a(big);
        const auto start = Clock::now();
        for (std::size_t d = 0; d < 100; ++d) {
            // Downloads start at multiples of 10000 but hold 9999 records, so n = d*10000 + 9999
            // is never stored: 100 × 9999 = 999,900 fusions.
            archive::StoreDownload(a, Facts(d * 10000, 9999));
            // The carriage return rewrites the same stderr line with the percentage.
            std::fprintf(stderr, "\rbench_archive: building %zu%%", d + 1);
        }
        std::fprintf(stderr, "\n");
        bench::Print("archive_build_1m", MsSince(start) / 1000.0, "s",
                     "store 100 downloads of 9999 records (once)");
    }
    {
        archive::SqliteArchive a(big);
        // Every download of the big archive brings 9999 new fusions.
        const std::size_t fusions = 100 * 9999;
        // Divides by the 999,900 fusions of the build loop.
        bench::Print("archive_bytes_per_fusion",
                     static_cast<double>(FileSize(big)) / static_cast<double>(fusions), "B",
                     "archive file size per stored fusion (raw bytes included)");
        const auto start = Clock::now();
        archive::FusionFilter bySite;
        bySite.site = "1500";
        // The clock also covers building the result vector, whose size is printed as the hit
        // count.
        const std::size_t site = a.SearchFusions(bySite).size();
        bench::Print("archive_search_site_inproc", MsSince(start), "ms",
                     ("search one site in-process (" + std::to_string(site) + " hits)").c_str());
    }
    bench::Print("archive_fusions_site",
                 RunCli(cli, {"archive", "fusions", "--archive", big, "--site", "1500"}), "ms",
                 "tavelin-cli archive fusions --site over 1,000,000 fusions");
    // 2012-05-01 and 2012-05-02 are BigRecord days 784 and 785, so n 214816 to 215363, inside
    // download d = 21.
    bench::Print("archive_fusions_dates",
                 RunCli(cli, {"archive", "fusions", "--archive", big, "--from", "2012-05-01",
                              "--to", "2012-05-02"}),
                 "ms", "tavelin-cli archive fusions --from/--to (two days) over 1,000,000");
    // Taken at the end, so the peak includes the build of the big archive when this run made it.
    bench::PrintPeakRss("bench_archive_rss", "bench_archive peak memory");
    return 0;
}
