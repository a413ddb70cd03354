// The company archive on a local PostgreSQL server (a throwaway one, started
// here, set up by `server init` with a PC role as its administrator would):
// sending 100 stored downloads of 1000 records as that PC (through the
// server's append function, in a pipeline), and `tavelin-cli archive fusions
// --site` (and --from/--to) over 1,000,000 fusions on the server. The local archive of 100
// downloads is built once and kept in WORKDIR; the million fusions are written by the server at
// every run.
//
// The server and the million fusions are made once per program run; each
// figure is measured RUNS times (one BENCH line each).
//
//   bench_company WORKDIR TAVELIN_CLI [RUNS]
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchOut.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgAdmin.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/ServerSync.h"
#include "pg/DownloadSamples.h"
#include "pg/PgServer.h"

using namespace tav;

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

double RunCli(const std::string& cli, const std::vector<std::string>& args) {
    return bench::RunQuietMs(cli, args);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: bench_company WORKDIR TAVELIN_CLI [RUNS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string cli = argv[2];
    const int runs = argc == 4 ? std::max(1, std::atoi(argv[3])) : 1;
    mkdir(dir.c_str(), 0755);
    try {
        // A server as PostgreSQL comes (its default shared buffers).
        test::PgServer server(test::PgServer::Options{false, "128MB"});

        // 100 downloads of 1000 records, stored once.
        const std::string hundred = dir + "/company-100x1000.sqlite";
        if (!Exists(hundred)) {
            archive::SqliteArchive local(hundred);
            for (std::uint32_t d = 0; d < 100; ++d) {
                char stamp[40];
                std::snprintf(stamp, sizeof stamp, "2026-02-%02uT%02u:00:00.000Z", 1 + d / 24,
                              d % 24);
                archive::StoreDownload(
                    local, test::TableDownloadOf(test::SampleRecords(1000, 500 + d, 5), stamp));
            }
        }
        for (int run = 0; run < runs; ++run) {
            const std::string admin = server.CreateDatabase("send");
            const std::string db = admin.substr(14, admin.find('?') - 14);
            archive::InitServer(admin);
            archive::AddServerPc(admin, "bench-" + db, "bench", std::nullopt);
            const std::string uri = server.Uri(db, "bench-" + db);
            archive::SqliteArchive local(hundred);
            const auto start = Clock::now();
            const archive::SendOutcome outcome = archive::SendPending(local, uri, {});
            const double ms = MsSince(start);
            if (!outcome.complete || outcome.sent != 100) {
                std::fprintf(stderr, "bench_company: sending failed: %s\n", outcome.error.c_str());
                return 1;
            }
            bench::Print("company_send_100x1000", ms, "ms",
                         "send 100 stored downloads of 1000 records to the server");
        }

        // 1,000,000 fusions on the server: 1000 sites of 1000 fusions, about
        // 274 a day, written by the server itself (sending them one download
        // after another is what the figure above measures).
        const std::string uri = server.CreateDatabase("big");
        const std::string db = uri.substr(14, uri.find('?') - 14);
        archive::InitServer(uri);
        const auto fill = Clock::now();
        server.Exec(db, R"sql(
INSERT INTO tavelin.downloads (id, uid, pc_id, seq, kind, ended, started_at, ended_at, port, device,
    frame, type_line, announced, received, interface_language, program_version, bytes, bytes_sha256,
    content_sha256, prev_chain_sha256, chain_sha256)
VALUES (1, 'bench:1', 'bench', 1, 'table', 'complete', '2026-01-01T00:00:00.000Z',
    '2026-01-01T00:10:00.000Z', 'COM3', '/dev/pts/1', '\x', 'Zgrzewarka ZT-400', 1000000, 1000000, 1,
    'bench', '\x', '', '', '', '');
INSERT INTO tavelin.fusions (download_id, position, fusion_key, type_line, site_id, c1, c2, c3, c4,
    c5, c6, c7, c8, c9, c10, c11, c12, c13, c14, c15, c16, line, cells_key, date_iso, time_key,
    number_key, operator_key, evaluation_key)
SELECT 1, n, md5(n::text) || md5((-n)::text), 'Zgrzewarka ZT-400',
    convert_to((1000 + (n / 1000) % 1000)::text, 'UTF8'),
    convert_to(to_char(date '2010-01-01' + n / 274, 'YYYY.MM.DD'), 'UTF8'),
    convert_to(lpad((6 + n % 12)::text, 2, '0') || ':' || lpad((n % 60)::text, 2, '0'), 'UTF8'),
    convert_to((1 + n % 40)::text, 'UTF8'), convert_to((n % 10000)::text, 'UTF8'),
    'A', 'KWT', 'M 90', '39.5', '39.5', '100', '100', '10', '10', '20', '1.25',
    convert_to((ARRAY['+','+','+','+','+','+','-','1','2','3'])[1 + n % 10], 'UTF8'), '\x',
    md5((-n)::text) || md5(n::text), to_char(date '2010-01-01' + n / 274, 'YYYY-MM-DD'),
    convert_to(lpad((6 + n % 12)::text, 2, '0') || ':' || lpad((n % 60)::text, 2, '0'), 'UTF8'),
    convert_to((n % 10000)::text, 'UTF8'), convert_to((1 + n % 40)::text, 'UTF8'),
    convert_to((ARRAY['+','+','+','+','+','+','-','1','2','3'])[1 + n % 10], 'UTF8')
FROM generate_series(0, 999999) AS n;
INSERT INTO tavelin.chain_heads (pc_id, seq, chain_sha256) VALUES ('bench', 1, '');
ANALYZE;
)sql");
        bench::Print("company_fill_1m", MsSince(fill) / 1000.0, "s",
                     "the server writes 1,000,000 fusions (set-up)");
        const std::string empty = dir + "/company-empty.sqlite";
        for (int run = 0; run < runs; ++run) {
            archive::PgArchive company(uri, {});
            archive::FusionFilter filter;
            filter.site = std::string("1500");
            const auto start = Clock::now();
            const std::size_t hits = company.SearchFusions(filter).size();
            bench::Print(
                "company_search_site_inproc", MsSince(start), "ms",
                ("search one site on the server in-process (" + std::to_string(hits) + " hits)")
                    .c_str());
            bench::Print("company_fusions_site",
                         RunCli(cli, {"archive", "fusions", "--archive", empty, "--server", uri,
                                      "--site", "1500"}),
                         "ms",
                         "tavelin-cli archive fusions --site over 1,000,000 fusions on the server");
            bench::Print(
                "company_fusions_dates",
                RunCli(cli, {"archive", "fusions", "--archive", empty, "--server", uri, "--from",
                             "2012-03-01", "--to", "2012-03-03"}),
                "ms",
                "tavelin-cli archive fusions --from/--to over 1,000,000 fusions on the server");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_company: %s\n", e.what());
        return 1;
    }
    bench::PrintPeakRss("bench_company_rss", "bench_company peak memory");
    return 0;
}
