/*
 * Runs a private PostgreSQL cluster for tests: it finds the server programs, runs initdb into a
 * fresh /tmp folder named after this process's pid, optionally makes a throwaway CA and server
 * certificate, and starts postgres with its Unix socket in that folder, plus loopback TCP when TLS
 * is on. Every child process goes through Start, which prepares everything before fork and, when
 * running as root, drops to an unprivileged user. Uri, Exec and CreateDatabase connect as the
 * trusted superuser; Stop escalates signals until the server ends, and the destructor stops it and
 * deletes the folder.
 */
#include "PgServer.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tav::test {
namespace {

// The role initdb makes the superuser; with trust authentication it needs no password.
constexpr const char* kSuperuser = "tavelin";
// Each folder is /tmp/<prefix><pid>-XXXXXX; RemoveStaleFolders reads the pid back after this
// prefix.
constexpr const char* kFolderPrefix = "tavelin-pg-";

// Called by nftw for every entry; errors are ignored and returning 0 keeps the walk going.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// FTW_DEPTH visits children before their folder so remove() finds each directory empty; FTW_PHYS
// removes symlinks themselves instead of following them. 16 is the most descriptors nftw keeps
// open.
void RemoveTree(const std::string& path) {
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of PostgreSQL's programs: TAVELIN_PG_BINDIR, else version 15 as
// Debian installs it, else the newest version installed.
std::string FindBinDir() {
    if (const char* env = std::getenv("TAVELIN_PG_BINDIR"); env && *env) {
        return env;
    }
    const std::string root = "/usr/lib/postgresql";
    if (IsDirectory(root + "/15/bin")) {
        return root + "/15/bin";
    }
    int best = -1;
    if (DIR* dir = ::opendir(root.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            // atoi gives 0 for names that are not numbers; with folders 14 and 16 both holding
            // bin, best ends as 16.
            const int version = std::atoi(entry->d_name);
            if (version > best && IsDirectory(root + "/" + entry->d_name + "/bin")) {
                best = version;
            }
        }
        ::closedir(dir);
    }
    if (best < 0) {
        throw std::runtime_error("PostgreSQL server programs not found under " + root +
                                 " (install the postgresql package: scripts/setup)");
    }
    return root + "/" + std::to_string(best) + "/bin";
}

// Removes the folders of earlier programs that died without cleaning up.
void RemoveStaleFolders() {
    DIR* dir = ::opendir("/tmp");
    if (!dir) {
        return;
    }
    // Paths are collected and removed only after closedir, so the directory is not changed while
    // it is read.
    std::vector<std::string> stale;
    const size_t prefixLength = std::strlen(kFolderPrefix);
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, kFolderPrefix, prefixLength) != 0) {
            continue;
        }
        // strtol stops at the '-' after the pid. Signal 0 only probes: ESRCH means no such
        // process, so the folder is stale; a live process, whether ours or another user's (EPERM),
        // keeps its folder.
        const long pid = std::strtol(entry->d_name + prefixLength, nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            stale.push_back(std::string("/tmp/") + entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string& path : stale) {
        RemoveTree(path);
    }
}

// Keeps letters, digits and -_.~ and writes every other byte as %XX with the high nibble first, so
// "/tmp/a b" becomes %2Ftmp%2Fa%20b inside a URI query.
std::string PercentEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Everything a child needs, built by the parent so the child allocates nothing after fork.
struct Spawn {
    std::vector<std::string> args;
    std::string logPath;
    std::string workDir;
    bool dropPrivileges = false;
    uid_t uid = 0;
    gid_t gid = 0;
    bool dieWithParent = false;
};

// Forks and execs `spawn.args`, stdout and stderr appended to the log, as the
// unprivileged user when asked. Everything the child needs is prepared
// before fork; the child makes only async-signal-safe calls.
pid_t Start(const Spawn& spawn) {
    // argv points into spawn.args, which outlives the execv; the trailing nullptr ends the list.
    std::vector<char*> argv;
    for (const std::string& arg : spawn.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // O_CLOEXEC keeps the log out of other programs; the copies dup2 puts on 1 and 2 lose the flag
    // and survive exec. O_APPEND lets several runs, such as the three openssl steps, share one
    // log.
    const int log = ::open(spawn.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) {
        throw std::runtime_error("cannot open " + spawn.logPath + ": " + std::strerror(errno));
    }
    if (spawn.dropPrivileges) {
        (void)::fchown(log, spawn.uid, spawn.gid);
    }
    // Read before fork so the child can check later that the process it came from is still its
    // parent.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(log);
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    }
    if (pid == 0) {
        // stdin reads /dev/null, so a child never waits on the test's terminal.
        const int devNull = ::open("/dev/null", O_RDONLY);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
        }
        ::dup2(log, 1);
        ::dup2(log, 2);
        ::close_range(3, ~0U, 0);
        ::setsid();
        // Groups, then gid, then uid: once setuid has run the process can no longer change its
        // groups. Exit code 126 marks a setup failure, apart from 127 for a failed exec.
        if (spawn.dropPrivileges && (::setgroups(0, nullptr) != 0 || ::setgid(spawn.gid) != 0 ||
                                     ::setuid(spawn.uid) != 0)) {
            ::_exit(126);
        }
        // After the change of user, which would clear it.
        if (spawn.dieWithParent) {
            ::prctl(PR_SET_PDEATHSIG, SIGINT);
            // If the parent died between fork and prctl the death signal would never come, so the
            // child quits at once.
            if (::getppid() != parent) {
                ::_exit(1);
            }
        }
        if (::chdir(spawn.workDir.c_str()) != 0) {
            ::_exit(126);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(log);
    return pid;
}

// Waits up to `timeout` for the child; true when it has ended (status set).
bool WaitFor(pid_t pid, std::chrono::milliseconds timeout, int& status) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // ECHILD counts as ended: the child was already reaped elsewhere, and status is then left
        // as it was.
        if (done == pid || (done < 0 && errno == ECHILD)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        // Polls every 20 ms, so the answer can come up to one sleep after the timeout.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A free TCP port on the loopback address.
int FreePort() {
    // Binding to port 0 lets the kernel choose a free port, which getsockname reads back; the
    // socket is closed so the server can bind that port itself.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error(std::string("no free port: ") + std::strerror(errno));
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs a program to its end; throws with its output when it fails.
void RunToEnd(const Spawn& spawn) {
    const pid_t pid = Start(spawn);
    int status = 0;
    // A program that hangs is killed and reaped, so no zombie remains, then reported.
    if (!WaitFor(pid, std::chrono::minutes(2), status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        throw std::runtime_error(spawn.args.front() + " did not finish");
    }
    // Death by a signal and a nonzero exit both count as failure; the message holds the whole log,
    // which for a shared log includes earlier steps.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(spawn.logPath);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error(spawn.args.front() + " failed:\n" + text.str());
    }
}

}  // namespace

PgServer::PgServer() : PgServer(Options{}) {}

PgServer::PgServer(Options options)
    : tls_(options.tls), sharedBuffers_(std::move(options.sharedBuffers)) {
    binDir_ = FindBinDir();
    RemoveStaleFolders();

    // As root the children run as TAVELIN_PG_USER, else nobody, because initdb and postgres refuse
    // to run as root.
    if (::geteuid() == 0) {
        const char* name = std::getenv("TAVELIN_PG_USER");
        if (!name || !*name) {
            name = "nobody";
        }
        const passwd* user = ::getpwnam(name);
        if (!user) {
            throw std::runtime_error(std::string("no user ") + name + " to run the test server as");
        }
        dropPrivileges_ = true;
        uid_ = user->pw_uid;
        gid_ = user->pw_gid;
    }

    // The pid in the name lets a later run recognise this folder as stale once this process is
    // gone.
    std::string pattern =
        std::string("/tmp/") + kFolderPrefix + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    }
    folder_ = pattern;
    // The folder must belong to the server's user so initdb can create data inside it; on failure
    // the empty folder is removed before throwing.
    if (dropPrivileges_ && ::chown(folder_.c_str(), uid_, gid_) != 0) {
        const std::string error = std::strerror(errno);
        RemoveTree(folder_);
        throw std::runtime_error("chown " + folder_ + ": " + error);
    }

    // Any failure from here removes the whole folder before the exception goes on, since no
    // destructor runs for a constructor that throws.
    try {
        Spawn initdb;
        // Trust authentication, UTF8 and the C locale make every run behave alike; --no-sync skips
        // flushing the new cluster to disk.
        initdb.args = {binDir_ + "/initdb",
                       "-D",
                       folder_ + "/data",
                       "-U",
                       kSuperuser,
                       "-A",
                       "trust",
                       "-E",
                       "UTF8",
                       "--locale=C",
                       "--no-sync",
                       "--no-instructions"};
        initdb.logPath = folder_ + "/initdb.log";
        initdb.workDir = folder_;
        initdb.dropPrivileges = dropPrivileges_;
        initdb.uid = uid_;
        initdb.gid = gid_;
        const pid_t pid = tav::test::Start(initdb);
        int status = 0;
        if (!WaitFor(pid, std::chrono::minutes(2), status)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            throw std::runtime_error("initdb did not finish");
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::ifstream in(initdb.logPath);
            std::stringstream text;
            text << in.rdbuf();
            throw std::runtime_error("initdb failed:\n" + text.str());
        }
        // Only TLS needs a TCP port, and the certificates must exist before Start passes their
        // paths to postgres.
        if (tls_) {
            port_ = FreePort();
            MakeCertificates();
        }
        Start();
    } catch (...) {
        RemoveTree(folder_);
        throw;
    }
}

void PgServer::MakeCertificates() {
    const std::string dir = folder_ + "/tls";
    ::mkdir(dir.c_str(), 0700);
    caFile_ = dir + "/ca.crt";
    const std::string ext = dir + "/server.ext";
    std::ofstream(ext) << "subjectAltName=DNS:localhost,IP:127.0.0.1\n";
    const std::vector<std::vector<std::string>> steps = {
        {"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
         "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", dir + "/ca.key", "-out", caFile_,
         "-days", "2", "-subj", "/CN=Tavelin test CA"},
        {"/usr/bin/openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj",
         "/CN=localhost"},
        {"/usr/bin/openssl", "x509", "-req", "-in", dir + "/server.csr", "-CA", caFile_, "-CAkey",
         dir + "/ca.key", "-CAcreateserial", "-out", dir + "/server.crt", "-days", "2", "-extfile",
         ext},
    };
    for (const auto& args : steps) {
        Spawn openssl;
        openssl.args = args;
        openssl.logPath = folder_ + "/openssl.log";
        openssl.workDir = dir;
        // openssl runs as the current user; ownership of the results moves to the server's user
        // below.
        RunToEnd(openssl);
    }
    // The server reads its key only when it alone may.
    for (const char* name : {"/server.key", "/server.crt"}) {
        const std::string path = dir + name;
        ::chmod(path.c_str(), 0600);
        if (dropPrivileges_ && ::chown(path.c_str(), uid_, gid_) != 0) {
            throw std::runtime_error("chown " + path + ": " + std::strerror(errno));
        }
    }
    if (dropPrivileges_ && ::chown(dir.c_str(), uid_, gid_) != 0) {
        throw std::runtime_error("chown " + dir + ": " + std::strerror(errno));
    }
    std::ofstream hba(folder_ + "/data/pg_hba.conf", std::ios::trunc);
    hba << "local all all trust\nhostssl all all 127.0.0.1/32 trust\n";
}

// Stop's exceptions are swallowed because a destructor must not throw; the folder is removed
// either way.
PgServer::~PgServer() {
    try {
        Stop();
    } catch (...) {
    }
    RemoveTree(folder_);
}

// One server per test process, started on first use and stopped by static destruction at exit.
PgServer& PgServer::Shared() {
    static PgServer server;
    return server;
}

void PgServer::Start() {
    // A running server is left alone, so a second Start does nothing.
    if (pid_ > 0) {
        return;
    }
    Spawn postgres;
    // -k puts the socket in the private folder; an empty listen_addresses turns TCP off without
    // TLS. fsync and full_page_writes off give up crash safety for speed on a throwaway cluster.
    postgres.args = {binDir_ + "/postgres",
                     "-D",
                     folder_ + "/data",
                     "-k",
                     folder_,
                     "-p",
                     std::to_string(port_),
                     "-c",
                     tls_ ? "listen_addresses=127.0.0.1" : "listen_addresses=",
                     "-c",
                     "fsync=off",
                     "-c",
                     "full_page_writes=off",
                     "-c",
                     "shared_buffers=" + sharedBuffers_,
                     "-c",
                     "max_connections=40",
                     "-c",
                     "max_wal_size=256MB",
                     "-c",
                     "logging_collector=off"};
    if (tls_) {
        for (const std::string& setting :
             {std::string("ssl=on"), "ssl_cert_file=" + folder_ + "/tls/server.crt",
              "ssl_key_file=" + folder_ + "/tls/server.key"}) {
            postgres.args.push_back("-c");
            postgres.args.push_back(setting);
        }
    }
    postgres.logPath = folder_ + "/server.log";
    postgres.workDir = folder_;
    postgres.dropPrivileges = dropPrivileges_;
    postgres.uid = uid_;
    postgres.gid = gid_;
    // If the test process dies, the server gets SIGINT, a fast shutdown, so it never outlives the
    // test.
    postgres.dieWithParent = true;
    pid_ = tav::test::Start(postgres);
    WaitReady();
}

void PgServer::WaitReady() {
    // Uri always ends in a query, so the extra parameter joins with &; each ping waits at most 5 s
    // and the whole wait at most 60 s.
    const std::string conninfo = Uri("postgres") + "&connect_timeout=5";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        if (PQping(conninfo.c_str()) == PQPING_OK) {
            return;
        }
        int status = 0;
        // A server that exits while starting has pid_ cleared, so Stop and the destructor never
        // signal a reaped pid.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("the test PostgreSQL server stopped while starting:\n" +
                                     LogTail());
        }
        if (std::chrono::steady_clock::now() >= end) {
            Stop(StopMode::Immediate);
            throw std::runtime_error("the test PostgreSQL server did not come up:\n" + LogTail());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

// pid_ is cleared first, so a repeated Stop does nothing. SIGINT asks postgres for a fast
// shutdown, SIGQUIT for an immediate one; the server gets 30 s, then 10 s after SIGQUIT, then
// SIGKILL and a blocking wait.
void PgServer::Stop(StopMode mode) {
    if (pid_ <= 0) {
        return;
    }
    const pid_t pid = pid_;
    pid_ = -1;
    int status = 0;
    ::kill(pid, mode == StopMode::Fast ? SIGINT : SIGQUIT);
    if (WaitFor(pid, std::chrono::seconds(30), status)) {
        return;
    }
    ::kill(pid, SIGQUIT);
    if (WaitFor(pid, std::chrono::seconds(10), status)) {
        return;
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

std::string PgServer::Uri(const std::string& db, const std::string& user) const {
    return "postgresql:///" + db + "?host=" + PercentEncode(folder_) +
           "&user=" + PercentEncode(user) + (port_ == 5432 ? "" : "&port=" + std::to_string(port_));
}

// Reaches the server over loopback TCP, which it listens on only with TLS on.
std::string PgServer::TcpUri(const std::string& db, const std::string& user) const {
    return "postgresql://" + PercentEncode(user) + "@127.0.0.1:" + std::to_string(port_) + "/" + db;
}

// One fresh connection per call; returns the first column of the first row, or an empty string for
// commands and empty results. The result and connection are freed before any throw.
std::string PgServer::Exec(const std::string& db, const std::string& sql) const {
    PGconn* conn = PQconnectdb(Uri(db).c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot connect to the test server: " + error);
    }
    PGresult* result = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(result);
    std::string value;
    std::string error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        error = PQresultErrorMessage(result);
    } else if (status == PGRES_TUPLES_OK && PQntuples(result) > 0 && PQnfields(result) > 0) {
        value = PQgetvalue(result, 0, 0);
    }
    PQclear(result);
    PQfinish(conn);
    if (!error.empty()) {
        throw std::runtime_error(sql + ": " + error);
    }
    return value;
}

// Names count up per server object, so its databases never collide, and the quotes keep the name
// exactly as built: prefix t with nextDb_ at 7 gives database t7.
std::string PgServer::CreateDatabase(const std::string& prefix) {
    const std::string name = prefix + std::to_string(nextDb_++);
    Exec("postgres", "CREATE DATABASE \"" + name + "\"");
    return Uri(name);
}

// The last 4000 bytes of the server log, enough for its final errors while keeping exception
// messages short.
std::string PgServer::LogTail() const {
    std::ifstream in(folder_ + "/server.log");
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    constexpr size_t keep = 4000;
    return all.size() > keep ? all.substr(all.size() - keep) : all;
}

}  // namespace tav::test
