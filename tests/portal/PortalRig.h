// The portal under test: archives filled by the real tavelin-cli from the
// simulated welder (one PC's SQLite file, or two PCs sending to a real
// PostgreSQL server), a download whose site ID is markup, users of each
// role, the portal serving on a free loopback port in this process, and a
// small HTTP client keeping one session cookie as a browser does.
#pragma once

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <memory>
#include <regex>
#include <thread>

#include "../cli/CliRun.h"
#include "core/SampleStores.h"
#include "core/SimHarness.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/Recorder.h"
#include "core/archive/SqliteArchive.h"
#include "core/platform/Cp1250.h"
#include "pg/Company.h"
#include "pg/DownloadSamples.h"
#include "pg/PgServer.h"
#include "portal/Portal.h"
#include "portal/PortalDb.h"
#include "portal/Users.h"

namespace tav::test {

// A site ID as a user might type it into a report: markup.
inline const std::string kMarkupSite = "<script>alert(1)</script>";

// A download of two fusions at the markup site, one failed, as the entry
// of `pcId`'s chain after `prevChain` (seq `seq`). The welder's site line
// holds four characters of a site ID, so the fusions carry the whole ID as
// an archive copied from elsewhere could (Put stores them as given).
inline archive::StoredDownload MarkupEntry(const std::string& pcId, std::int64_t seq,
                                           const std::string& prevChain) {
    // The welder holds at most 8 bytes of a site ID: the answer is made
    // with a stand-in, then the site line carries the markup.
    const sim::RecordStore store = sim::ParseRecordText(
        "site SITEXSS1\n"
        "2009.04.01;10:00;7;901;A;ZKP;M 90;39.5;39.5;120;118;10;10;18;1.25;+\n"
        "2009.04.01;10:30;7;902;A;ZKP;M 90;39.5;39.5;120;120;10;10;18;1.25;2\n",
        "markup");
    archive::DownloadFacts facts =
        TableDownloadOf(store, "2026-01-05T08:00:00.000Z", sim::Language::Polish);
    facts.bytes.replace(facts.bytes.find("SITEXSS1"), 8, kMarkupSite);
    archive::CompleteFacts(facts);
    archive::StoredDownload entry;
    entry.fusions = archive::ParseTableBytes(facts.bytes).fusions;
    for (archive::FusionRecord& fusion : entry.fusions) {
        fusion.siteId = kMarkupSite;
    }
    entry.facts = facts;
    entry.pcId = pcId;
    entry.seq = seq;
    entry.bytesSha256 = archive::Sha256Hex(facts.bytes);
    entry.contentSha256 = archive::ContentSha256(facts, entry.bytesSha256, entry.fusions);
    entry.prevChainSha256 = prevChain;
    entry.chainSha256 = archive::ChainSha256(prevChain, entry.contentSha256);
    entry.uid = pcId + ":" + entry.chainSha256;
    return entry;
}

inline QString PortalProgram() {
    return QStringLiteral(TAVELIN_BINARY_DIR "/src/portal/tavelin-portal");
}

// The archives of a test.
struct Archives {
    portal::DbTarget target;    // what the portal reads
    std::string ownerLocation;  // the same archive as its owner (users)
    std::string usersPath;      // SQLite: the portal's own tables
    std::string readerRole;     // the server: the role the portal reads as
    QString report;             // a report the CLI saved (verify)
};

inline CliResult Cli(const QStringList& args, const QString& dir,
                     const QList<QPair<QString, QString>>& env = {}) {
    return RunCliProgram(args, dir, env);
}

// One PC's archive: the small store (two sites, Polish letters, failed
// fusions) downloaded by tavelin-cli, and the markup download.
inline Archives SqliteArchives(const QTemporaryDir& dir) {
    Archives a;
    const QString path = dir.filePath("a.sqlite");
    SimHarness::Options welder;
    welder.records = SmallStore();
    SimHarness sim(welder);
    const CliResult r = Cli(
        {"download", "--port", "COM3", "-o", dir.filePath("r.htm"), "--archive", path}, dir.path());
    if (r.status != 0) {
        throw std::runtime_error("download failed: " + r.err.toStdString());
    }
    {
        archive::SqliteArchive archive(path.toStdString());
        archive.Put(MarkupEntry(std::string(32, 'c'), 1, archive::kChainStart));
    }
    a.target.engine = portal::Engine::Sqlite;
    a.target.location = path.toStdString();
    a.ownerLocation = a.target.location;
    a.usersPath = portal::DefaultUsersPath(a.target.location);
    a.report = dir.filePath("r.htm");
    return a;
}

// The company archive as its administrator sets it up (`server init`,
// `add-pc` for each PC, `add-reader` for the portal): PC-1 downloads the
// small store twice, PC-2 another welder (English), PC-3 stores the markup
// download; each sends with tavelin-cli as its own PC role. The portal
// reads as the reader role "portal", which may only SELECT.
inline Archives ServerArchives(PgServer& pg, const QTemporaryDir& dir) {
    Archives a;
    const Company company(pg);
    const QString pc1 = QString::fromStdString(company.Pc("PC-1"));
    const QString pc2 = QString::fromStdString(company.Pc("PC-2"));
    const auto download = [&](const QString& com, const QString& archive, const QString& pc,
                              const QString& out) {
        const CliResult r = Cli({"download", "--port", com, "-o", dir.filePath(out), "--archive",
                                 dir.filePath(archive), "--server", pc},
                                dir.path());
        if (r.status != 0 || r.err.contains("later")) {
            throw std::runtime_error("download failed: " + r.err.toStdString());
        }
    };
    {
        SimHarness::Options first;
        first.records = SmallStore();
        SimHarness welderA(first);
        // Downloaded twice: the server holds each fusion once per download,
        // the portal shows it once.
        download("COM3", "a.sqlite", pc1, "r0.htm");
        download("COM3", "a.sqlite", pc1, "r.htm");
    }
    {
        SimHarness::Options second;
        second.records = SampleRecords(12, 5);
        second.language = sim::Language::English;
        second.comNumber = 4;
        SimHarness welderB(second);
        download("COM4", "b.sqlite", pc2, "b.htm");
    }
    {
        archive::SqliteArchive x(dir.filePath("x.sqlite").toStdString());
        x.Put(MarkupEntry(x.PcId(), 1, archive::kChainStart));
    }
    const CliResult sent = Cli({"archive", "list", "--archive", dir.filePath("x.sqlite"),
                                "--server", QString::fromStdString(company.Pc("PC-3"))},
                               dir.path());
    if (sent.status != 0) {
        throw std::runtime_error("sending failed: " + sent.err.toStdString());
    }
    a.target.engine = portal::Engine::Postgres;
    a.target.location = company.Reader("portal");
    a.ownerLocation = company.Admin();
    a.readerRole = company.Role("portal");
    a.report = dir.filePath("r.htm");
    return a;
}

// Users: "admin" through the real program (with the administrator's
// address, granting the portal's reader role its part), "qa" and "viewer"
// (site 1024 only) through the library.
inline void AddUsers(const Archives& a) {
    QProcess add;
    QStringList args = {"add-user", "admin", "--role", "admin"};
    if (a.target.engine == portal::Engine::Postgres) {
        args += {"--server", QString::fromStdString(a.ownerLocation), "--grant",
                 QString::fromStdString(a.readerRole)};
    } else {
        args += {"--archive", QString::fromStdString(a.target.location)};
    }
    add.start(PortalProgram(), args);
    add.write("admin-password\n");
    add.closeWriteChannel();
    if (!add.waitForFinished(30000) || add.exitCode() != 0) {
        throw std::runtime_error("add-user failed: " + add.readAllStandardError().toStdString());
    }
    portal::DbTarget owner = a.target;
    owner.location = a.ownerLocation;
    const std::unique_ptr<portal::Db> db = portal::OpenPortalDb(owner, a.usersPath, true);
    portal::UserStore users(*db);
    users.Put({"qa", portal::Role::Qa, {}, 1}, "qa-password");
    users.Put({"viewer", portal::Role::Viewer, {"1024"}, 0}, "viewer-password");
}

// The portal serving in this process on a free loopback port.
class RunningPortal {
  public:
    explicit RunningPortal(portal::PortalOptions options) {
        options.host = "127.0.0.1";
        options.port = 0;
        options.threads = 8;
        portal_ = std::make_unique<portal::Portal>(options);
        if (!portal_->Bind()) {
            throw std::runtime_error("the portal cannot listen");
        }
        thread_ = std::thread([this] { portal_->Serve(); });
    }
    ~RunningPortal() {
        portal_->Stop();
        thread_.join();
    }
    RunningPortal(const RunningPortal&) = delete;
    RunningPortal& operator=(const RunningPortal&) = delete;
    int Port() const { return portal_->Port(); }

  private:
    std::unique_ptr<portal::Portal> portal_;
    std::thread thread_;
};

inline portal::PortalOptions OptionsFor(const Archives& a) {
    portal::PortalOptions o;
    o.archive = a.target;
    o.usersPath = a.usersPath;
    o.company = "Zakład Wodociągów";
    o.maxUpload = 256 * 1024;
    return o;
}

// A browser's view of one session: the cookie it was given, the CSRF token
// of the last page with a form.
class WebClient {
  public:
    explicit WebClient(int port) : client_("127.0.0.1", port) {
        client_.set_follow_location(false);
        client_.set_read_timeout(60, 0);
    }

    struct Answer {
        int status = 0;
        std::string body;
        httplib::Headers headers;
        std::string Header(const std::string& name) const {
            const auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    Answer Get(const std::string& path, const httplib::Headers& extra = {}) {
        return Take(client_.Get(path, WithCookie(extra)));
    }
    Answer Post(const std::string& path, httplib::Params form, bool withCsrf = true,
                const httplib::Headers& extra = {}) {
        if (withCsrf) {
            form.emplace("csrf", csrf_);
        }
        return Take(client_.Post(path, WithCookie(extra), form));
    }
    Answer Upload(const std::string& path, const std::string& fileName, const std::string& bytes,
                  bool withCsrf = true, const httplib::Headers& extra = {}) {
        httplib::MultipartFormDataItems items = {{"report", bytes, fileName, "text/html"}};
        if (withCsrf) {
            items.push_back({"csrf", csrf_, "", ""});
        }
        return Take(client_.Post(path, WithCookie(extra), items));
    }
    // Opens the sign-in page and signs in; the answer to the POST.
    Answer SignIn(const std::string& user, const std::string& password) {
        Get("/login");
        return Post("/login", {{"user", user}, {"password", password}});
    }
    const std::string& Cookie() const { return cookie_; }
    const std::string& SetCookieLine() const { return setCookie_; }

  private:
    httplib::Headers WithCookie(httplib::Headers headers) const {
        if (!cookie_.empty()) {
            headers.emplace("Cookie", "tav_session=" + cookie_);
        }
        return headers;
    }
    Answer Take(const httplib::Result& result) {
        Answer a;
        if (!result) {
            a.status = -1;
            return a;
        }
        a.status = result->status;
        a.body = result->body;
        a.headers = result->headers;
        const auto cookies = result->headers.equal_range("Set-Cookie");
        for (auto it = cookies.first; it != cookies.second; ++it) {
            if (it->second.compare(0, 12, "tav_session=") == 0) {
                setCookie_ = it->second;
                cookie_ = it->second.substr(12, it->second.find(';') - 12);
            }
        }
        static const std::regex kCsrf(R"re(name="csrf" value="([0-9a-f]+)")re");
        std::smatch m;
        if (std::regex_search(a.body, m, kCsrf)) {
            csrf_ = m[1];
        }
        return a;
    }
    httplib::Client client_;
    std::string cookie_;
    std::string setCookie_;
    std::string csrf_;
};

}  // namespace tav::test
