// The web portal over the archive of 1,000,000 fusions (the one
// bench_archive builds and keeps): the time the server takes for one site's
// fusions page (100 rows shown) and for other pages, then 50 clients on
// the loopback address asking at once for 30 s (each stops at 30 s or
// 20,000 requests): requests, errors, the median and the 99th percentile.
// Then the same site's page over a company archive of 1,000,000 fusions on
// a throwaway PostgreSQL server, read as a reader role.
//
//   bench_portal WORKDIR
#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <sys/stat.h>

#include "BenchOut.h"
#include "core/archive/postgres/PgArchive.h"
#include "pg/Company.h"
#include "pg/PgServer.h"
#include "portal/Portal.h"
#include "portal/PortalDb.h"
#include "portal/Users.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tav;

// Converts a steady-clock span to fractional milliseconds, for example 1,500 µs to 1.5.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the values by copy so the sort leaves the caller's vector as it was, then returns the
// element at floor(p × (n − 1)) of the sorted values: for 20 values and p = 0.5 that is index 9,
// the tenth smallest; for 100 values and p = 0.99 it is index 98. An empty vector gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// The server's own time for a request (its Server-Timing header), in ms.
double ServerMs(const httplib::Result& r) {
    // Reads the number after the first "dur=" with atof, which stops at the first character that
    // is not part of a number: "app;dur=12.5" gives 12.5. A header without "dur=" gives −1. The
    // result is dereferenced, so it must hold a response.
    const std::string timing = r->get_header_value("Server-Timing");
    const std::size_t at = timing.find("dur=");
    return at == std::string::npos ? -1 : std::atof(timing.c_str() + at + 4);
}

// Signs in as the bench user in two steps: a GET of /login to take the CSRF token and the
// pre-login cookie, then a POST of the credentials with both. The token is read as the 64
// characters after the 19-character text `name="csrf" value="`. Each Set-Cookie value is cut at
// its first ';' to drop the attributes. The returned name=value pair is the session cookie from
// the POST's answer.
std::string SignIn(int port) {
    httplib::Client client("127.0.0.1", port);
    const auto login = client.Get("/login");
    const std::string body = login->body;
    const std::size_t at = body.find("name=\"csrf\" value=\"");
    const std::string csrf = body.substr(at + 19, 64);
    std::string cookie = login->get_header_value("Set-Cookie");
    cookie = cookie.substr(0, cookie.find(';'));
    const auto signedIn = client.Post(
        "/login", {{"Cookie", cookie}},
        httplib::Params{{"user", "bench"}, {"password", "bench-password"}, {"csrf", csrf}});
    std::string session = signedIn->get_header_value("Set-Cookie");
    return session.substr(0, session.find(';'));
}

// The server and total lists hold one entry per successful request after the first, so they always
// have equal lengths.
struct Timing {
    std::vector<double> server;
    std::vector<double> total;
    int errors = 0;
};

// Sends times + 1 GETs over one kept-alive connection. A failed request counts as an error even
// when it is the first, and it adds no timing. A response without Server-Timing adds −1 to the
// server list.
Timing Measure(int port, const std::string& cookie, const std::string& path, int times) {
    httplib::Client client("127.0.0.1", port);
    client.set_keep_alive(true);
    Timing t;
    for (int i = 0; i < times + 1; ++i) {
        const auto start = Clock::now();
        const auto r = client.Get(path, {{"Cookie", cookie}});
        const double total = Ms(Clock::now() - start);
        if (!r || r->status != 200) {
            ++t.errors;
            continue;
        }
        if (i > 0) {  // the first warms the caches
            t.server.push_back(ServerMs(r));
            t.total.push_back(total);
        }
    }
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_portal WORKDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string archivePath = dir + "/archive-1m.sqlite";
    struct stat st {};
    if (stat(archivePath.c_str(), &st) != 0) {
        std::fprintf(stderr, "bench_portal: %s is missing; bench_archive builds it\n",
                     archivePath.c_str());
        return 1;
    }
    // Set before the QGuiApplication is constructed, because Qt picks its platform plugin at that
    // point.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    portal::PortalOptions options;
    options.archive.engine = portal::Engine::Sqlite;
    options.archive.location = archivePath;
    options.usersPath = dir + "/portal-users.sqlite";
    // Deleting the users database gives each run a fresh store, holding only the bench user with
    // the Qa role.
    std::remove(options.usersPath.c_str());
    {
        // Scoped, so this handle on the users database is released before the portal is
        // constructed.
        const auto db = portal::OpenPortalDb(options.archive, options.usersPath, true);
        portal::UserStore(*db).Put({"bench", portal::Role::Qa, {}, 0}, "bench-password");
    }
    options.host = "127.0.0.1";
    // Port 0 lets the system choose a free port; Port() reads the chosen one after Bind.
    options.port = 0;
    options.threads = 64;
    portal::Portal portal(options);
    if (!portal.Bind()) {
        std::fprintf(stderr, "bench_portal: cannot listen\n");
        return 1;
    }
    // Serve keeps its thread busy until Stop is called, which is why each Stop below is followed
    // by a join.
    std::thread serving([&] { portal.Serve(); });
    const int port = portal.Port();
    // One session cookie serves every timed page and all 50 load clients.
    const std::string cookie = SignIn(port);

    struct Page {
        const char* key;
        const char* path;
        const char* label;
    };
    const Page pages[] = {
        {"portal_site_page", "/fusions?site=1500",
         "portal: one site's fusions page (100 of 1000 rows) over 1,000,000, server time"},
        {"portal_site_page5", "/fusions?site=1500&page=5",
         "portal: the same site's fifth page, server time"},
        {"portal_fusions_all", "/fusions",
         "portal: the newest 100 of all 1,000,000 fusions, server time"},
        {"portal_failed_period", "/fusions?evaluation=failed&from=2012-05-01&to=2012-05-31",
         "portal: failed fusions of one month, server time"},
        {"portal_api_site", "/api/fusions?site=1500&limit=100",
         "portal: /api/fusions of one site (100 rows), server time"},
        {"portal_start", "/", "portal: the start page, server time"},
    };
    {
        // The site page shows what it should: 100 rows of the site's 1000.
        httplib::Client client("127.0.0.1", port);
        const auto r = client.Get("/fusions?site=1500", {{"Cookie", cookie}});
        std::size_t rows = 0;
        // Counts the mark cells: after each hit the search resumes one character further on, so
        // each occurrence is counted once. The total cell must read 1000.
        for (std::size_t at = 0;
             (at = r->body.find("<td class=\"mark\">", at)) != std::string::npos; ++at) {
            ++rows;
        }
        if (rows != 100 || r->body.find("id=\"total\">1000<") == std::string::npos) {
            std::fprintf(stderr, "bench_portal: the site page shows %zu rows\n", rows);
            return 1;
        }
    }
    for (const Page& page : pages) {
        // Errors are reported but do not stop the run. The median server time printed is over the
        // successful requests after the warm-up.
        const Timing t = Measure(port, cookie, page.path, 20);
        if (t.errors != 0) {
            std::fprintf(stderr, "bench_portal: %d errors on %s\n", t.errors, page.path);
        }
        tav::bench::Print(page.key, Percentile(t.server, 0.5), "ms", page.label);
    }

    // 50 clients at once for 30 s on the loopback address.
    constexpr int kClients = 50;
    constexpr auto kDuration = std::chrono::seconds(30);
    constexpr int kMaxPerClient = 20000;
    // Each client writes only its own vector, so no lock is needed. The error count is shared, so
    // it is atomic.
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> errors{0};
    std::vector<std::thread> clients;
    // One deadline, fixed before any thread starts, bounds every client.
    const auto end = Clock::now() + kDuration;
    for (int c = 0; c < kClients; ++c) {
        // c is captured by value because the loop variable changes while the threads run. The rest
        // is captured by reference.
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(10, 0);
            // Seeding with c + 1 gives each client its own request sequence, and the same sequence
            // on every run.
            std::mt19937 random(static_cast<unsigned>(c + 1));
            for (int i = 0; i < kMaxPerClient && Clock::now() < end; ++i) {
                // Sites fall in 1000–1999. Draws 0 and 1 give the API query and /downloads, a
                // quarter each. Draws 2 and 3 give a fusions page from 1 to 10, half of all
                // requests.
                const int site = 1000 + static_cast<int>(random() % 1000);
                std::string path;
                switch (random() % 4) {
                    case 0:
                        path = "/api/fusions?site=" + std::to_string(site);
                        break;
                    case 1:
                        path = "/downloads";
                        break;
                    default:
                        path = "/fusions?site=" + std::to_string(site) +
                               "&page=" + std::to_string(1 + random() % 10);
                }
                const auto start = Clock::now();
                const auto r = client.Get(path, {{"Cookie", cookie}});
                // Latency is recorded for failed requests too, so the request count printed below
                // includes the errors.
                latencies[static_cast<std::size_t>(c)].push_back(Ms(Clock::now() - start));
                if (!r || r->status != 200) {
                    ++errors;
                }
            }
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    // The vectors are merged only after every join, once no thread writes to them.
    std::vector<double> all;
    for (const auto& l : latencies) {
        all.insert(all.end(), l.begin(), l.end());
    }
    tav::bench::Print("portal_load_requests", static_cast<double>(all.size()), "n",
                      "portal: requests answered by 50 clients in 30 s");
    tav::bench::Print("portal_load_errors", errors.load(), "n",
                      "portal: failed requests of the 50 clients");
    tav::bench::Print("portal_load_p50", Percentile(all, 0.5), "ms",
                      "portal: 50 clients, median latency");
    tav::bench::Print("portal_load_p99", Percentile(all, 0.99), "ms",
                      "portal: 50 clients, 99th percentile latency");
    portal.Stop();
    serving.join();

    // The company archive as its administrator sets it up (server init, a
    // reader for the portal, the portal's users with the administrator's
    // address), the million fusions written by the server itself in its
    // per-download layout (as bench_company does), read by the portal as
    // the reader.
    {
        test::PgServer server;
        const test::Company archive(server);
        // Writes 1,000,000 fusions, for n from 0 to 999999, under the single download with id 1.
        // Each run of 1000 consecutive n shares a site, 1000 + (n / 1000) % 1000, so each of the
        // sites 1000–1999 gets 1000 fusions: n = 500,000 gives site 1500. The date moves one day
        // every 274 rows. ANALYZE refreshes the planner's statistics after the bulk insert, before
        // anything is timed.
        archive.Exec(R"sql(
INSERT INTO tavelin.downloads (id, uid, pc_id, seq, kind, ended, started_at, ended_at, port, device,
    frame, type_line, announced, received, interface_language, program_version, bytes, bytes_sha256,
    content_sha256, prev_chain_sha256, chain_sha256)
VALUES (1, 'bench:1', 'bench', 1, 'table', 'complete', '2026-01-01T00:00:00.000Z',
    '2026-01-01T00:10:00.000Z', 'COM3', '/dev/pts/1', '\x', 'Zgrzewarka ZT-400', 1000000, 1000000, 1,
    'bench', '\x', '', '', '', '');
INSERT INTO tavelin.fusions (download_id, position, type_line, site_id, c1, c2, c3, c4, c5, c6, c7,
    c8, c9, c10, c11, c12, c13, c14, c15, c16, line, fusion_key, cells_key, date_iso, time_key,
    number_key, operator_key, evaluation_key)
SELECT 1, n, 'Zgrzewarka ZT-400',
    convert_to((1000 + (n / 1000) % 1000)::text, 'UTF8'),
    convert_to(to_char(date '2010-01-01' + n / 274, 'YYYY.MM.DD'), 'UTF8'),
    convert_to(lpad((6 + n % 12)::text, 2, '0') || ':' || lpad((n % 60)::text, 2, '0'), 'UTF8'),
    convert_to((1 + n % 40)::text, 'UTF8'), convert_to((n % 10000)::text, 'UTF8'),
    'A', 'KWT', 'M 90', '39.5', '39.5', '100', '100', '10', '10', '20', '1.25',
    convert_to((ARRAY['+','+','+','+','+','+','-','1','2','3'])[1 + n % 10], 'UTF8'), '\x',
    md5(n::text) || md5((-n)::text), md5((-n)::text) || md5(n::text),
    to_char(date '2010-01-01' + n / 274, 'YYYY-MM-DD'),
    convert_to(lpad((6 + n % 12)::text, 2, '0') || ':' || lpad((n % 60)::text, 2, '0'), 'UTF8'),
    convert_to((n % 10000)::text, 'UTF8'), convert_to((1 + n % 40)::text, 'UTF8'),
    convert_to((ARRAY['+','+','+','+','+','+','-','1','2','3'])[1 + n % 10], 'UTF8')
FROM generate_series(0, 999999) AS n;
INSERT INTO tavelin.chain_heads (pc_id, seq, chain_sha256, self_name) VALUES ('bench', 1, '', 'bench');
ANALYZE;
)sql");
        portal::PortalOptions company;
        company.archive.engine = portal::Engine::Postgres;
        // The administrator's connection is used first, to create the users database and grant the
        // reader role; the location is switched to the reader before the portal is built.
        company.archive.location = archive.Admin();
        const std::string reader = archive.Reader("portal");
        {
            const auto users = portal::OpenPortalDb(company.archive, {}, true);
            portal::GrantPortalReader(*users, archive.Role("portal"));
            portal::UserStore(*users).Put({"bench", portal::Role::Qa, {}, 0}, "bench-password");
        }
        company.archive.location = reader;
        company.host = "127.0.0.1";
        company.port = 0;
        company.threads = 16;
        portal::Portal onServer(company);
        if (!onServer.Bind()) {
            std::fprintf(stderr, "bench_portal: cannot listen\n");
            return 1;
        }
        std::thread serverServing([&] { onServer.Serve(); });
        const std::string serverCookie = SignIn(onServer.Port());
        const Page serverPages[] = {
            {"portal_pg_site_page", "/fusions?site=1500",
             "portal on the company server: one site's page (100 of 1000) over 1,000,000"},
            {"portal_pg_api_site", "/api/fusions?site=1500&limit=100",
             "portal on the company server: /api/fusions of one site (100 rows)"},
            {"portal_pg_fusions_all", "/fusions",
             "portal on the company server: the newest 100 of all 1,000,000 fusions"},
        };
        for (const Page& page : serverPages) {
            // The port is read from the company portal, not the SQLite one, which is already
            // stopped.
            const Timing t = Measure(onServer.Port(), serverCookie, page.path, 20);
            if (t.errors != 0) {
                std::fprintf(stderr, "bench_portal: %d errors on %s\n", t.errors, page.path);
            }
            tav::bench::Print(page.key, Percentile(t.server, 0.5), "ms", page.label);
        }
        onServer.Stop();
        serverServing.join();
    }
    tav::bench::PrintPeakRss("bench_portal_rss", "bench_portal peak memory");
    return 0;
}
