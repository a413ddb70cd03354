// The program tavelin-portal: its options, add-user, and serving until
// SIGINT or SIGTERM.
#include <QGuiApplication>

#include <pthread.h>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <thread>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgAdmin.h"
#include "core/platform/Cp1250.h"
#include "core/texts/Texts.h"
#include "portal/Portal.h"
#include "portal/Users.h"

namespace tav::portal {
namespace {

// Printed for --help and again after every usage error.
constexpr const char* kUsage =
    R"(Usage: tavelin-portal [OPTIONS]
       tavelin-portal add-user NAME --role admin|qa|viewer [--sites ID,...]
                      [--api-token] [--grant ROLE] [OPTIONS]

The fusion archive in a browser: downloads, fusions, site reports (PDF,
HTML, text, CSV, XLSX), statistics, verify and the chain check, in Polish
and English, with a read-only JSON API under /api/.

The archive (read only; nothing in it is created or changed):
  --server URI            the company archive on a PostgreSQL server (libpq
                          URI; serve as a reader role, add-user with the
                          administrator's address)
  --archive FILE          one PC's archive file (default: TAVELIN_ARCHIVE or
                          ~/.local/share/tavelin/archive.sqlite)
  --users FILE            with --archive: the portal's users (default: the
                          archive file's name with ".portal" added)

Serving:
  --listen ADDR:PORT      where to listen (default 127.0.0.1:8080)
  --tls-cert FILE         serve HTTPS with this certificate (PEM) ...
  --tls-key FILE          ... and this key
  --company NAME          the company name on the site reports
  --trusted-proxy ADDR    a reverse proxy at ADDR (e.g. 127.0.0.1) that
                          terminates TLS: its X-Forwarded-For names the
                          client (sign-in throttling) and its
                          X-Forwarded-Proto: https makes the cookie Secure
  --max-upload BYTES      the largest upload accepted (default 16777216)
  --statement-timeout MS  the longest a query may run (default 5000)
  --chart-js FILE         Chart.js (default
                          /usr/share/javascript/chart.js/chart.min.js)

add-user NAME: adds the user, or replaces the password, role and sites of
the user of that name. The password is read from standard input (one line,
at least 8 characters). Viewers see only the sites given with --sites.
  --role ROLE             admin (everything, the chain check), qa (every
                          site), viewer (their sites only)
  --sites ID,...          a viewer's site IDs
  --api-token             print a new API token for the user (for
                          "Authorization: Bearer TOKEN"); shown once
  --grant ROLE            with --server: let the reader role ROLE (made by
                          tavelin-cli server add-reader) that the portal
                          connects as read the users and remember their
                          language

  --help                  this text
  --version               the program's version
)";

// Holds the command line split three ways: bare words in order, options with their values, and
// flags that take no value.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::vector<std::string> flags;
    // A flag counts as present however often it was given.
    bool Has(const std::string& flag) const {
        return std::find(flags.begin(), flags.end(), flag) != flags.end();
    }
    std::optional<std::string> Value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    }
};

// Separated from other errors so that PortalMain can print the usage text and exit with 2 for it.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// For example, "add-user anna --role qa" gives the positional words {add-user, anna} and the
// values {--role: qa}.
Args Parse(int argc, char** argv) {
    static const std::vector<std::string> kValued = {
        "--server",  "--archive",           "--users",      "--listen",  "--tls-cert",
        "--tls-key", "--company",           "--max-upload", "--role",    "--sites",
        "--grant",   "--statement-timeout", "--chart-js",   "--threads", "--trusted-proxy"};
    static const std::vector<std::string> kFlags = {"--help", "--version", "--api-token"};
    Args args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A valued option always takes the next word, even if that word starts with "-". Giving
        // the same option again overwrites the earlier value.
        if (std::find(kValued.begin(), kValued.end(), arg) != kValued.end()) {
            if (i + 1 >= argc) {
                throw UsageError(arg + " needs a value");
            }
            args.values[arg] = argv[++i];
        } else if (std::find(kFlags.begin(), kFlags.end(), arg) != kFlags.end()) {
            args.flags.push_back(arg);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError("unknown option " + arg);
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

// Returns fallback when the option is absent. Otherwise the whole value must be an integer within
// low..high, or a UsageError names the allowed range.
int Number(const Args& args, const std::string& name, int fallback, int low, int high) {
    const std::optional<std::string> value = args.Value(name);
    if (!value) {
        return fallback;
    }
    try {
        std::size_t used = 0;
        const long long n = std::stoll(*value, &used);
        // used == size rejects trailing text such as "500ms". The range check is done on the long
        // long before the cast, so the conversion to int cannot overflow.
        if (used == value->size() && n >= low && n <= high) {
            return static_cast<int>(n);
        }
    } catch (const std::exception&) {
    }
    throw UsageError(name + " must be a number from " + std::to_string(low) + " to " +
                     std::to_string(high));
}

PortalOptions OptionsOf(const Args& args) {
    PortalOptions o;
    const std::optional<std::string> server = args.Value("--server");
    if (server && args.Value("--archive")) {
        throw UsageError("give --server or --archive, not both");
    }
    if (server) {
        o.archive.engine = Engine::Postgres;
        o.archive.location = *server;
    } else {
        const std::optional<std::string> path =
            archive::DefaultArchivePath(args.Value("--archive"));
        if (!path) {
            throw UsageError("no archive: TAVELIN_ARCHIVE is off; give --archive FILE");
        }
        o.archive.engine = Engine::Sqlite;
        o.archive.location = *path;
    }
    // The default users path is always derived from the location, whether or not it is used.
    o.usersPath = args.Value("--users").value_or(DefaultUsersPath(o.archive.location));
    o.archive.statementTimeoutMs = Number(args, "--statement-timeout", 5000, 100, 600000);
    if (const std::optional<std::string> listen = args.Value("--listen")) {
        // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080", and
        // the brackets are then removed. A value starting with ":" has no address and is rejected.
        const std::size_t colon = listen->rfind(':');
        if (colon == std::string::npos || colon == 0) {
            throw UsageError("--listen takes ADDR:PORT");
        }
        o.host = listen->substr(0, colon);
        if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') {
            o.host = o.host.substr(1, o.host.size() - 2);
        }
        // The port goes through Number by way of a temporary Args, so an error message names
        // --listen.
        Args port;
        port.values["--listen"] = listen->substr(colon + 1);
        o.port = Number(port, "--listen", 8080, 0, 65535);
    }
    o.tlsCert = args.Value("--tls-cert").value_or("");
    o.tlsKey = args.Value("--tls-key").value_or("");
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        throw UsageError("--tls-cert and --tls-key go together");
    }
    o.company = args.Value("--company").value_or("");
    o.trustedProxy = args.Value("--trusted-proxy").value_or("");
    // The range 1 KiB to 1 GiB fits in int, so Number's int result can hold any allowed value.
    o.maxUpload = static_cast<std::size_t>(
        Number(args, "--max-upload", 16 * 1024 * 1024, 1024, 1024 * 1024 * 1024));
    o.chartJs = args.Value("--chart-js").value_or(o.chartJs);
    o.threads = Number(args, "--threads", 64, 2, 512);
    return o;
}

std::vector<std::string> SplitSites(const std::string& list) {
    std::vector<std::string> sites;
    for (const std::string_view piece : archive::SplitOn(list, ',')) {
        if (const std::string_view site = archive::TrimBlanks(piece); !site.empty()) {
            // Each piece is trimmed and empty pieces are dropped, so "A1, ,B2" gives {A1, B2}. The
            // site IDs are stored in CP1250, converted from the command line's UTF-8.
            sites.push_back(cp1250::FromUtf8(site));
        }
    }
    return sites;
}

int AddUser(const Args& args) {
    // positional[0] is the word add-user itself and positional[1] the user's name, which must be 1
    // to 100 bytes long.
    if (args.positional.size() != 2 || args.positional[1].empty() ||
        args.positional[1].size() > 100) {
        throw UsageError("add-user needs one user NAME");
    }
    const std::optional<Role> role = RoleFromName(args.Value("--role").value_or(""));
    if (!role) {
        throw UsageError("add-user needs --role admin, qa or viewer");
    }
    // The role and the name are checked before the archive options are resolved, so these mistakes
    // are reported first.
    const PortalOptions o = OptionsOf(args);
    User user;
    user.name = args.positional[1];
    user.role = *role;
    user.sites = SplitSites(args.Value("--sites").value_or(""));
    if (user.role == Role::Viewer && user.sites.empty()) {
        throw UsageError("a viewer needs --sites ID,...");
    }
    std::string password;
    // At end of input, or if reading fails, the password is left empty and then rejected by the
    // length check below.
    if (!std::getline(std::cin, password)) {
        password.clear();
    }
    // Removes a trailing CR, so a password piped with Windows line endings is not stored with it.
    while (!password.empty() && (password.back() == '\r' || password.back() == '\n')) {
        password.pop_back();
    }
    // The length is counted in bytes, not characters.
    if (password.size() < 8) {
        std::fprintf(stderr,
                     "tavelin-portal: the password (standard input) needs at least 8 characters\n");
        return 2;
    }
    // Opened with create=true, so the users table, and on the server the portal schema, exist
    // before Put.
    const std::unique_ptr<Db> db = OpenPortalDb(o.archive, o.usersPath, true);
    if (const std::optional<std::string> grant = args.Value("--grant")) {
        // The role name must pass ValidRoleName, and a grant is only possible on a server, before
        // any GRANT statement is built.
        if (o.archive.engine != Engine::Postgres || !archive::ValidRoleName(*grant)) {
            throw UsageError("--grant takes the name of a reader role and needs --server");
        }
        GrantPortalReader(*db, *grant);
    }
    UserStore store(*db);
    store.Put(user, password);
    std::fprintf(stderr, "tavelin-portal: user %s (%s) saved\n", user.name.c_str(),
                 RoleName(user.role).c_str());
    // The token goes to standard output while the status messages go to standard error, so the
    // token alone can be piped or captured. An empty line is printed if NewToken returns nothing.
    if (args.Has("--api-token")) {
        std::printf("%s\n", store.NewToken(user.name).value_or("").c_str());
    }
    return 0;
}

int Serve(const Args& args, int argc, char** argv) {
    PortalOptions o = OptionsOf(args);
    // The PDF pages need fonts, and so a GUI application, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type == QtCriticalMsg || type == QtFatalMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(m));
        }
    });
    // Created after the platform variable is set, because the platform plugin is chosen when the
    // application object is constructed.
    QGuiApplication app(argc, argv);

    // SIGINT and SIGTERM end the serving; they are waited for by one thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The signals are blocked before Portal starts any threads, and new threads inherit the mask,
    // so sigwait in the waiter is the only place where SIGINT and SIGTERM are received.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    Portal portal(o);
    if (!portal.Bind()) {
        std::fprintf(stderr, "tavelin-portal: cannot listen on %s:%d\n", o.host.c_str(), o.port);
        return 1;
    }
    // The port printed comes from portal.Port() and not from the option.
    std::fprintf(
        stderr, "tavelin-portal: serving %s on %s://%s:%d/\n",
        o.archive.engine == Engine::Postgres ? "the company archive" : o.archive.location.c_str(),
        o.tlsCert.empty() ? "http" : "https", o.host.c_str(), portal.Port());
    std::fflush(stderr);
    // stopSignals is captured by value, so the thread does not depend on this stack frame's
    // variable.
    std::thread waiter([&portal, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        portal.Stop();
    });
    // Blocks until portal.Stop() is called, normally from the waiter after a signal.
    portal.Serve();
    // Served to the end by another way (never here in practice): free the
    // waiter.
    pthread_kill(waiter.native_handle(), SIGTERM);
    // The SIGTERM sent by pthread_kill stays pending in the waiter, where sigwait takes it, so the
    // waiter returns and join does not hang.
    waiter.join();
    return 0;
}

}  // namespace

int PortalMain(int argc, char** argv) {
    try {
        const Args args = Parse(argc, argv);
        // --help is checked before --version and both come before any command, so either flag
        // works alongside any other arguments.
        if (args.Has("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (args.Has("--version")) {
            std::printf("tavelin-portal %s\n",
                        std::string(text::For(text::Id::Version, 1)).c_str());
            return 0;
        }
        // Any other positional word is an unknown command; with no positional word at all, the
        // program serves.
        if (!args.positional.empty() && args.positional[0] == "add-user") {
            return AddUser(args);
        }
        if (!args.positional.empty()) {
            throw UsageError("unknown command " + args.positional[0]);
        }
        return Serve(args, argc, argv);
    } catch (const UsageError& e) {
        // UsageError is caught first because it derives from runtime_error and would otherwise be
        // caught as a plain exception. Usage errors exit with 2, all other failures with 1.
        std::fprintf(stderr, "tavelin-portal: %s\n%s", e.what(), kUsage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavelin-portal: %s\n", e.what());
        return 1;
    }
}

}  // namespace tav::portal
