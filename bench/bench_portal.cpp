// The web portal over the archive of 1,000,000 fusions (the one
// bench_archive builds and keeps): the time the server takes for one site's
// fusions page (100 rows shown) and for other pages, then 50 clients on
// the loopback address asking at once for 30 s (each stops at 30 s or
// 20,000 requests): requests, errors, the median and the 99th percentile.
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
#include "portal/Portal.h"
#include "portal/PortalDb.h"
#include "portal/Users.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tav;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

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
    const std::string timing = r->get_header_value("Server-Timing");
    const std::size_t at = timing.find("dur=");
    return at == std::string::npos ? -1 : std::atof(timing.c_str() + at + 4);
}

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

struct Timing {
    std::vector<double> server;
    std::vector<double> total;
    int errors = 0;
};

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    portal::PortalOptions options;
    options.archive.engine = portal::Engine::Sqlite;
    options.archive.location = archivePath;
    options.usersPath = dir + "/portal-users.sqlite";
    std::remove(options.usersPath.c_str());
    {
        const auto db = portal::OpenPortalDb(options.archive, options.usersPath, true);
        portal::UserStore(*db).Put({"bench", portal::Role::Qa, {}, 0}, "bench-password");
    }
    options.host = "127.0.0.1";
    options.port = 0;
    options.threads = 64;
    portal::Portal portal(options);
    if (!portal.Bind()) {
        std::fprintf(stderr, "bench_portal: cannot listen\n");
        return 1;
    }
    std::thread serving([&] { portal.Serve(); });
    const int port = portal.Port();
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
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<int> errors{0};
    std::vector<std::thread> clients;
    const auto end = Clock::now() + kDuration;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_read_timeout(10, 0);
            std::mt19937 random(static_cast<unsigned>(c + 1));
            for (int i = 0; i < kMaxPerClient && Clock::now() < end; ++i) {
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
    tav::bench::PrintPeakRss("bench_portal_rss", "bench_portal peak memory");
    return 0;
}
