// A throwaway PostgreSQL server for tests and benchmarks: a fresh cluster
// made by initdb in a private folder under /tmp, listening only on a Unix
// socket in that folder, started with durability switched off so it comes up
// in a second or two. Each test takes its own database from it.
//
//   tav::test::PgServer& pg = tav::test::PgServer::Shared();  // one per program
//   std::string uri = pg.CreateDatabase();   // postgresql:///t1?host=...&user=tavelin
//   ... pg.Stop(); ... pg.Start(); ...       // a server that goes away and comes back
//
// The cluster's superuser is "tavelin" with trust authentication on the
// socket. With Options::tls the server also listens on TCP 127.0.0.1 (a free
// port) with ssl=on, its certificate (for 127.0.0.1 and localhost) signed by
// a throwaway CA made here with the openssl command, and pg_hba.conf taking
// TCP connections over TLS only ("hostssl"), as a company server should. When the program runs as
// root, initdb and the server run as the unprivileged user "nobody" (or TAVELIN_PG_USER), which
// owns the folder.
//
// Nothing is left behind: the destructor stops the server and removes the
// folder; the server gets SIGINT (fast shutdown) from the kernel when the
// thread that started it dies, so a crashed test leaves no server running;
// and folders of programs that are no longer alive are removed by the next
// PgServer. Start the server from the main thread.
//
// Plain C++ (libpq, POSIX), so benchmarks can use it without Qt.
#pragma once

#include <sys/types.h>
#include <string>

namespace tav::test {

class PgServer {
  public:
    struct Options {
        bool tls = false;
        // The server's shared_buffers: small for the tests; a benchmark
        // gives PostgreSQL's own default (128MB).
        std::string sharedBuffers = "16MB";
    };
    // initdb + start. Throws std::runtime_error (with the server's log) when
    // the server cannot be made or does not come up.
    PgServer();
    explicit PgServer(Options options);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // The server shared by the whole program, started on first use, stopped
    // and removed when the program exits.
    static PgServer& Shared();

    // Creates a new, empty database (named "<prefix><n>") and returns its URI.
    std::string CreateDatabase(const std::string& prefix = "t");
    // The URI of database `db` on this server, as the superuser or `user`,
    // over the Unix socket.
    std::string Uri(const std::string& db, const std::string& user = "tavelin") const;
    // With Options::tls: the TCP URI of database `db` as `user`
    // ("postgresql://user@127.0.0.1:PORT/db"), and the CA's certificate.
    std::string TcpUri(const std::string& db, const std::string& user = "tavelin") const;
    const std::string& CaFile() const { return caFile_; }
    // Runs SQL in database `db` as the superuser; throws on error. For test
    // set-up only (roles, inspection); returns the first column of the first
    // row, or "" when there is none.
    std::string Exec(const std::string& db, const std::string& sql) const;

    // Stops the server: fast (SIGINT: open transactions are rolled back,
    // clients cut off) or immediate (SIGQUIT: as if the machine went down;
    // the next start recovers from the write-ahead log). Waits until it is gone.
    enum class StopMode { Fast, Immediate };
    void Stop(StopMode mode = StopMode::Fast);
    // Starts the stopped server again on the same data and socket.
    void Start();
    bool Running() const { return pid_ > 0; }

    // The folder holding the data, the socket and server.log.
    const std::string& Folder() const { return folder_; }
    const std::string& SocketDir() const { return folder_; }

  private:
    void WaitReady();
    std::string LogTail() const;
    void MakeCertificates();

    std::string folder_;
    std::string binDir_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool dropPrivileges_ = false;
    pid_t pid_ = -1;
    int nextDb_ = 1;
    bool tls_ = false;
    std::string sharedBuffers_;
    int port_ = 5432;
    std::string caFile_;
};

}  // namespace tav::test
