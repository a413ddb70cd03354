// TLS to the company server: a server on the loopback address that declines
// TLS and asks for the password in clear text never gets it; a real server
// with TLS and a throwaway CA is reached with its certificate verified, and
// refused when the CA is not the one that signed it or not there at all; a
// weaker sslmode only when the address names it, and then said in one line.
// Why a server is out of reach is read from what libpq says on real failed
// connections and told in the user's words.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "../cli/CliRun.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/PgConnection.h"
#include "pg/PgServer.h"

using tav::archive::pg::CauseOf;
using tav::archive::pg::ConnectCause;
using tav::archive::pg::Connection;
using tav::archive::pg::PgError;
using tav::archive::pg::WeakTlsMode;
using tav::test::PgServer;

namespace {

// A server on 127.0.0.1 that answers "no" to a TLS (or GSS) request and
// then asks for the password in clear text, as an attacker in the middle
// would; it notes whether a password came.
class ClearTextServer {
  public:
    ClearTextServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            ::listen(listener_, 4) != 0) {
            throw std::runtime_error(std::string("fake server: ") + std::strerror(errno));
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ClearTextServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int Port() const { return port_; }
    bool GotPassword() const { return password_; }
    bool Asked() const { return asked_; }

  private:
    void Serve() {
        for (;;) {
            const int c = ::accept(listener_, nullptr, nullptr);
            if (c < 0) {
                return;
            }
            Talk(c);
            ::close(c);
        }
    }
    void Talk(int c) {
        unsigned char buffer[8192];
        for (;;) {
            const ssize_t n = ::recv(c, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return;
            }
            // SSLRequest (80877103) or GSSENCRequest (80877104): 8 bytes.
            if (n == 8 && buffer[4] == 0x04 && buffer[5] == 0xd2 && buffer[6] == 0x16) {
                ::send(c, "N", 1, MSG_NOSIGNAL);
                continue;
            }
            if (buffer[0] == 'p') {
                password_ = true;
                return;
            }
            // The startup message: ask for the password in clear text.
            asked_ = true;
            const unsigned char clearText[] = {'R', 0, 0, 0, 8, 0, 0, 0, 3};
            ::send(c, clearText, sizeof clearText, MSG_NOSIGNAL);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> password_{false};
    std::atomic<bool> asked_{false};
    std::thread thread_;
};

std::string ConnectError(const std::string& address) {
    try {
        Connection::Open(address, 5);
        return {};
    } catch (const PgError& e) {
        return e.what();
    }
}

}  // namespace

class ServerTlsTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<PgServer> tls_;
    QTemporaryDir home_;

  private slots:
    void initTestCase() {
        // No CA in the usual places unless a test puts one there.
        qputenv("HOME", home_.path().toUtf8());
        qunsetenv("PGSSLROOTCERT");
        qunsetenv("PGSSLMODE");
        try {
            tls_ = std::make_unique<PgServer>(PgServer::Options{true});
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // The password never goes to a server that does not show a verified
    // certificate, whatever libpq would otherwise fall back to.
    void noPasswordWithoutTls() {
        ClearTextServer fake;
        qputenv("PGPASSWORD", "secret");
        const std::string error = ConnectError(
            "postgresql://clerk@127.0.0.1:" + std::to_string(fake.Port()) + "/tavelin");
        qunsetenv("PGPASSWORD");
        QVERIFY2(!fake.GotPassword(), "the fake server received the clear-text password");
        QVERIFY2(error.find("SSL") != std::string::npos, error.c_str());
        QVERIFY(!fake.Asked());
    }

    // The real server: verified with its CA (from PGSSLROOTCERT, or the
    // address's sslrootcert), refused without it or with another CA, and
    // by a name its certificate does not hold.
    void verifiedCertificate() {
        const std::string uri = tls_->TcpUri("postgres");
        QCOMPARE(ConnectError(uri + "?sslrootcert=" + tls_->CaFile()), std::string());
        qputenv("PGSSLROOTCERT", QByteArray::fromStdString(tls_->CaFile()));
        {
            auto db = Connection::Open(uri, 5);
            QCOMPARE(db->Exec("SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()")
                         .Text(0, 0),
                     std::string("true"));
        }
        // The same server named by a name its certificate does not hold.
        const std::string port =
            uri.substr(uri.rfind(':') + 1, uri.rfind('/') - uri.rfind(':') - 1);
        const std::string misnamed =
            ConnectError("host=archive.example hostaddr=127.0.0.1 port=" + port +
                         " dbname=postgres user=tavelin");
        QVERIFY2(misnamed.find("does not match host name") != std::string::npos, misnamed.c_str());
        QVERIFY(CauseOf(misnamed) == ConnectCause::Tls);
        qunsetenv("PGSSLROOTCERT");

        const std::string missing = ConnectError(uri);
        QVERIFY2(missing.find("root certificate file") != std::string::npos, missing.c_str());
        QVERIFY(CauseOf(missing) == ConnectCause::Tls);

        QTemporaryDir dir;
        const QString otherCa = dir.filePath(QStringLiteral("other.crt"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", dir.filePath(QStringLiteral("other.key")), "-out",
                       otherCa, "-days", "1", "-subj", "/CN=Someone else"});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        const std::string wrong = ConnectError(uri + "?sslrootcert=" + otherCa.toStdString());
        QVERIFY2(wrong.find("certificate verify failed") != std::string::npos, wrong.c_str());
        QVERIFY(CauseOf(wrong) == ConnectCause::Tls);
    }

    // The other common reasons a PC does not get in, each from a real
    // failed connection; a message that fits none is shown as it stands.
    void reasonsInWords_data() {
        QTest::addColumn<QString>("address");  // %1: the server's port, %2: its CA
        QTest::addColumn<int>("cause");
        const auto row = [](const char* name, const char* address, ConnectCause cause) {
            QTest::newRow(name) << QString::fromLatin1(address) << static_cast<int>(cause);
        };
        row("nothing listens", "host=127.0.0.1 port=1 sslmode=disable", ConnectCause::Refused);
        row("no server on the socket", "host=/nonexistent dbname=x", ConnectCause::Refused);
        row("unknown name", "host=archive.invalid dbname=x", ConnectCause::UnknownHost);
        row("access rules", "host=127.0.0.1 port=%1 dbname=postgres user=tavelin sslmode=disable",
            ConnectCause::NotAllowed);
        row("no such database", "host=127.0.0.1 port=%1 dbname=nothing user=tavelin sslrootcert=%2",
            ConnectCause::NoDatabase);
        row("no such user", "host=127.0.0.1 port=%1 dbname=postgres user=stranger sslrootcert=%2",
            ConnectCause::Login);
    }
    void reasonsInWords() {
        QFETCH(QString, address);
        QFETCH(int, cause);
        const std::string uri = tls_->TcpUri("postgres");
        const QString port = QString::fromStdString(
            uri.substr(uri.rfind(':') + 1, uri.rfind('/') - uri.rfind(':') - 1));
        address.replace(QStringLiteral("%1"), port)
            .replace(QStringLiteral("%2"), QString::fromStdString(tls_->CaFile()));
        const std::string error = ConnectError(address.toStdString());
        QVERIFY(!error.empty());
        QVERIFY2(static_cast<int>(CauseOf(error)) == cause, error.c_str());
        const std::string words = tav::archive::UnreachableInWords(error, 0);
        QVERIFY2(words != error && words.find("serwer") != std::string::npos, words.c_str());
        QCOMPARE(tav::archive::UnreachableInWords("something else went wrong", 1),
                 std::string("something else went wrong"));
    }

    // Weaker only when the address says so, and then told; a Unix socket
    // needs no TLS and is not warned about.
    void weakerOnlyWhenAsked_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("weak");
        QTest::newRow("TCP, default") << "postgresql://pc@archive.lan/tavelin"
                                      << "";
        QTest::newRow("TCP, verify-full") << "postgresql://pc@h/db?sslmode=verify-full"
                                          << "";
        QTest::newRow("TCP, require") << "postgresql://pc@h/db?sslmode=require"
                                      << "require";
        QTest::newRow("TCP, disable") << "host=h dbname=db sslmode=disable"
                                      << "disable";
        QTest::newRow("by address") << "hostaddr=10.0.0.5 dbname=db sslmode=prefer"
                                    << "prefer";
        QTest::newRow("socket") << "postgresql:///db?host=/run/postgresql&sslmode=disable"
                                << "";
        QTest::newRow("hosts, one TCP") << "host=/run/postgresql,h dbname=db sslmode=allow"
                                        << "allow";
    }
    void weakerOnlyWhenAsked() {
        QFETCH(QString, address);
        QFETCH(QString, weak);
        QCOMPARE(QString::fromStdString(WeakTlsMode(address.toStdString())), weak);
    }

    // The command line says it once when the address weakens TLS.
    void warnedOnce() {
        QTemporaryDir dir;
        const tav::test::CliResult r = tav::test::RunCliProgram(
            {"archive", "list", "--archive", dir.filePath(QStringLiteral("a.sqlite")), "--server",
             QString::fromStdString(tls_->TcpUri("nothing") + "?sslmode=require"), "--sync-timeout",
             "1"});
        QCOMPARE(r.err.count("not verified by TLS (sslmode=require in the address)"), 1);
        // Why, in words, and libpq's own message below for whoever sets the
        // server up.
        QVERIFY2(r.err.contains("Cannot reach the company server (--local answers from this "
                                "PC's archive): the archive database named in the address does "
                                "not exist on the server\n  company archive server "),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains("database \"nothing\" does not exist"), qPrintable(r.err));
        QCOMPARE(r.status, 1);
    }
};

QTEST_GUILESS_MAIN(ServerTlsTest)
#include "test_server_tls.moc"
