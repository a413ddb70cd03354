// tavelin-portal over HTTP against one PC's SQLite archive and the company
// archive on a real PostgreSQL server (two PCs sending real tavelin-cli
// downloads, read as a SELECT-only role): pages and filters, the site
// reports made by the program's own writers, verify at each level of
// access, the API with a session or a token, and the attacks: no session,
// no CSRF token, markup in a site ID, SQL in filters, an oversize upload,
// repeated wrong passwords, a viewer reaching for another site.
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "PortalRig.h"
#include "cli/Export.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"

using namespace tav;
using test::WebClient;

namespace {

QJsonObject JsonOf(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

std::string Url(const std::string& utf8) {
    std::string out;
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4U];
            out += kHex[u & 15U];
        }
    }
    return out;
}

int Total(WebClient& web, const std::string& query) {
    const WebClient::Answer a = web.Get("/api/fusions?" + query);
    return a.status == 200 ? JsonOf(a.body)["total"].toInt() : -a.status;
}

QByteArray FileHash(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

class PortalTest : public QObject {
    Q_OBJECT

    QTemporaryDir sqliteDir_;
    QTemporaryDir serverDir_;
    test::Archives sqlite_;
    test::Archives server_;
    std::unique_ptr<test::RunningPortal> sqlitePortal_;
    std::unique_ptr<test::RunningPortal> serverPortal_;
    QByteArray sqliteHash_;

    const test::Archives& Archive(const QString& engine) const {
        return engine == "sqlite" ? sqlite_ : server_;
    }
    int PortOf(const QString& engine) const {
        return engine == "sqlite" ? sqlitePortal_->Port() : serverPortal_->Port();
    }
    // The fusions of a site as the administrator sees them.
    int SiteTotal(const QString& engine, const std::string& site) {
        WebClient admin(PortOf(engine));
        admin.SignIn("admin", "admin-password");
        return Total(admin, "site=" + Url(site));
    }
    static WebClient::Answer ProxiedSignIn(int port, const httplib::Headers& headers,
                                           const std::string& user, const std::string& password) {
        WebClient web(port);
        web.Get("/login", headers);
        return web.Post("/login", {{"user", user}, {"password", password}}, true, headers);
    }
    void Engines() {
        QTest::addColumn<QString>("engine");
        QTest::newRow("sqlite") << "sqlite";
        QTest::newRow("postgresql") << "postgresql";
    }

  private slots:
    void initTestCase() {
        try {
            sqlite_ = test::SqliteArchives(sqliteDir_);
            server_ = test::ServerArchives(test::PgServer::Shared(), serverDir_);
            test::AddUsers(sqlite_);
            test::AddUsers(server_);
            sqliteHash_ = FileHash(sqlite_.target.location);
            sqlitePortal_ = std::make_unique<test::RunningPortal>(test::OptionsFor(sqlite_));
            serverPortal_ = std::make_unique<test::RunningPortal>(test::OptionsFor(server_));
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() {
        sqlitePortal_.reset();
        serverPortal_.reset();
        // Reading never wrote a byte of the archive file.
        QCOMPARE(FileHash(sqlite_.target.location), sqliteHash_);
    }

    // Without a session every page sends the browser to sign in and every
    // API call is refused.
    void withoutSession_data() { Engines(); }
    void withoutSession() {
        QFETCH(QString, engine);
        WebClient web(PortOf(engine));
        for (const char* page : {"/", "/downloads", "/fusions?site=1024", "/site?id=1024",
                                 "/site/report?id=1024&format=csv", "/stats", "/chain"}) {
            const WebClient::Answer a = web.Get(page);
            QVERIFY2(a.status == 303 && a.Header("Location") == "/login", page);
            QVERIFY2(a.body.find("1024") == std::string::npos, page);
        }
        for (const char* call :
             {"/api/downloads", "/api/fusions", "/api/sites/1024", "/api/stats", "/api/anything"}) {
            const WebClient::Answer a = web.Get(call);
            QVERIFY2(a.status == 401, call);
            QVERIFY2(a.body.find("1024") == std::string::npos, call);
        }
        QCOMPARE(web.Upload("/api/verify", "r.htm", "x", false).status, 401);
        QCOMPARE(web.Get("/api/fusions", {{"Authorization", "Bearer tvp_" + std::string(64, '0')}})
                     .status,
                 401);
        // Pages are open to visitors only for signing in and verifying.
        QCOMPARE(web.Get("/login").status, 200);
        QCOMPARE(web.Get("/verify").status, 200);
    }

    // A form without its session's token is refused and changes nothing.
    void formsNeedTheirToken_data() { Engines(); }
    void formsNeedTheirToken() {
        QFETCH(QString, engine);
        WebClient visitor(PortOf(engine));
        visitor.Get("/login");
        QCOMPARE(visitor.Post("/login", {{"user", "admin"}, {"password", "admin-password"}}, false)
                     .status,
                 403);
        QCOMPARE(visitor
                     .Post("/login",
                           {{"user", "admin"},
                            {"password", "admin-password"},
                            {"csrf", std::string(64, 'a')}},
                           false)
                     .status,
                 403);
        QCOMPARE(visitor.Get("/").status, 303);

        WebClient web(PortOf(engine));
        QCOMPARE(web.SignIn("admin", "admin-password").status, 303);
        QCOMPARE(web.Post("/language", {{"back", "/"}}, false).status, 403);
        QCOMPARE(web.Post("/logout", {}, false).status, 403);
        QCOMPARE(web.Upload("/verify", "r.htm", "x", false).status, 403);
        QCOMPARE(web.Upload("/api/verify", "r.htm", "x", false).status, 403);
        QCOMPARE(web.Post("/chain", {}, false).status, 403);
        const WebClient::Answer start = web.Get("/");
        QCOMPARE(start.status, 200);
        QVERIFY(start.body.find("<html lang=\"pl\">") != std::string::npos);
    }

    // Pages and filters as a QA manager uses them; the language switch is
    // remembered for the user.
    void pagesAndFilters_data() { Engines(); }
    void pagesAndFilters() {
        QFETCH(QString, engine);
        const bool server = engine == "postgresql";
        WebClient web(PortOf(engine));
        QCOMPARE(web.SignIn("admin", "admin-password").status, 303);
        QCOMPARE(Total(web, ""), server ? 17 : 5);
        const QJsonObject downloads = JsonOf(web.Get("/api/downloads").body);
        QCOMPARE(downloads["total"].toInt(), server ? 4 : 2);
        // On the server the small store's fusions are PC-1's (PC-2's welder
        // has a site 1024 of its own).
        std::string pc1;
        if (server) {
            for (const QJsonValue d : downloads["downloads"].toArray()) {
                if (d["pcName"].toString().startsWith("PC-1.")) {
                    pc1 = "&pc=" + d["pc"].toString().toStdString();
                }
            }
            QVERIFY(!pc1.empty());
            QCOMPARE(Total(web, pc1.substr(1)), 3);
        }
        QCOMPARE(Total(web, "site=" + Url("ŁÓDŹ")), 2);
        QCOMPARE(Total(web, "site=1024&evaluation=failed" + pc1), 1);
        QCOMPARE(Total(web, "operator=1" + pc1), 2);
        QCOMPARE(Total(web, "from=2009-03-16&to=2009-03-31&site=1024" + pc1), 1);
        QCOMPARE(Total(web, "evaluation=ok&site=" + Url(test::kMarkupSite)), 1);
        if (server) {
            const WebClient::Answer start = web.Get("/");
            for (const char* name : {"PC-1", "PC-2", "PC-3"}) {
                QVERIFY2(start.body.find(name) != std::string::npos, name);
            }
        }
        // The fusions page: failed rows marked in words, not by colour alone.
        const WebClient::Answer page = web.Get("/fusions?site=" + Url("ŁÓDŹ"));
        QCOMPARE(page.status, 200);
        QVERIFY(page.body.find("<tr class=\"failed\"><td class=\"mark\">✗ wadliwy</td>") !=
                std::string::npos);
        QVERIFY(page.body.find("id=\"total\">2<") != std::string::npos);
        const WebClient::Answer start = web.Get("/");
        QVERIFY(start.body.find("nienaruszony") != std::string::npos);

        // English, remembered for the user in a new session.
        QCOMPARE(web.Post("/language", {{"back", "/fusions"}}).status, 303);
        QVERIFY(web.Get("/fusions").body.find(">Fusions</h1>") != std::string::npos);
        WebClient again(PortOf(engine));
        again.SignIn("admin", "admin-password");
        QVERIFY(again.Get("/").body.find("<html lang=\"en\">") != std::string::npos);
        QCOMPARE(again.Post("/language", {{"back", "https://example.org/"}}).status, 303);
        QVERIFY(again.Get("/").body.find("<html lang=\"pl\">") != std::string::npos);
    }

    // Filter values that look like SQL are values: they match nothing, or
    // (for a value the filter does not know) are ignored; nothing fails
    // and the archive stays whole.
    void sqlLookingFilters_data() { Engines(); }
    void sqlLookingFilters() {
        QFETCH(QString, engine);
        const int mine = SiteTotal(engine, "1024");
        WebClient web(PortOf(engine));
        web.SignIn("viewer", "viewer-password");
        const std::vector<std::string> attacks = {"' OR '1'='1",
                                                  "1024' --",
                                                  "1024\" OR 1=1 --",
                                                  "1; DROP TABLE fusions; --",
                                                  "%",
                                                  "_",
                                                  "1024') UNION SELECT * FROM users --"};
        for (const std::string& attack : attacks) {
            for (const char* field : {"site", "operator", "pc", "welder"}) {
                const std::string query = std::string(field) + "=" + Url(attack);
                QVERIFY2(Total(web, query) == 0, query.c_str());
                QCOMPARE(web.Get("/fusions?" + query).status, 200);
            }
            QCOMPARE(web.Get("/api/sites/" + Url(attack)).status, 404);
            QCOMPARE(Total(web, "evaluation=" + Url(attack)), mine);
            QCOMPARE(Total(web, "from=" + Url(attack)), mine);
        }
        WebClient admin(PortOf(engine));
        admin.SignIn("admin", "admin-password");
        QCOMPARE(Total(admin, ""), engine == "sqlite" ? 5 : 17);
    }

    // A site ID that is markup is shown as text everywhere.
    void markupSiteIsText_data() { Engines(); }
    void markupSiteIsText() {
        QFETCH(QString, engine);
        WebClient web(PortOf(engine));
        web.SignIn("qa", "qa-password");
        const std::string escaped = "&lt;script&gt;alert(1)&lt;/script&gt;";
        for (const std::string& path :
             {std::string("/fusions"), "/fusions?site=" + Url(test::kMarkupSite),
              "/site?id=" + Url(test::kMarkupSite), std::string("/stats"), std::string("/")}) {
            const WebClient::Answer a = web.Get(path);
            QCOMPARE(a.status, 200);
            QVERIFY2(a.body.find("<script>alert") == std::string::npos, path.c_str());
            if (path != "/" && path != "/stats") {
                QVERIFY2(a.body.find(escaped) != std::string::npos, path.c_str());
            }
            QVERIFY(a.Header("Content-Security-Policy").find("script-src 'self'") !=
                    std::string::npos);
            QVERIFY(a.body.find("style=") == std::string::npos);
        }
        const WebClient::Answer api = web.Get("/api/sites/" + Url(test::kMarkupSite));
        QCOMPARE(api.status, 200);
        QVERIFY(api.body.find("<script>") == std::string::npos);
        QCOMPARE(JsonOf(api.body)["siteId"].toString(), QString::fromStdString(test::kMarkupSite));
        QCOMPARE(JsonOf(api.body)["failedTotal"].toInt(), 1);
    }

    // The site report in every format, made by the program's own writers:
    // the HTML and CSV are byte for byte what the writers give for the
    // report's contents.
    void siteReports_data() { Engines(); }
    void siteReports() {
        QFETCH(QString, engine);
        WebClient web(PortOf(engine));
        web.SignIn("qa", "qa-password");  // English
        const std::string site = "/site/report?id=" + Url("ŁÓDŹ") + "&format=";
        const WebClient::Answer html = web.Get(site + "htm");
        QCOMPARE(html.status, 200);
        QVERIFY(html.Header("Content-Disposition").find("attachment; filename=\"site-") == 0);
        const std::vector<std::string> lines = reports::SplitLines(html.body);
        reports::TagCursors cursors{};
        const reports::HtmlImportResult imported = reports::ImportHtmlReport(lines, cursors, 1);
        QVERIFY(imported.IsReport);
        QCOMPARE(imported.Rows.size(), std::size_t{2});
        QCOMPARE(imported.Rows[0][0], cp1250::FromUtf8("ŁÓDŹ"));
        QCOMPARE(imported.DocumentLanguage, std::int8_t{1});
        QCOMPARE(imported.CompanyName, cp1250::FromUtf8("Zakład Wodociągów"));
        records::GridData grid;
        reports::LoadRowsIntoGrid(imported.Rows, grid);
        reports::ReportSnapshot snapshot{grid};
        snapshot.CompanyName = imported.CompanyName;
        snapshot.TypeLine = imported.TypeLine;
        snapshot.DownloadTime = imported.DownloadTime;
        snapshot.Language = 1;
        QCOMPARE(html.body, reports::WriteHtmlReport(snapshot));
        const WebClient::Answer csv = web.Get(site + "csv");
        QCOMPARE(csv.status, 200);
        QCOMPARE(csv.body, cli::WriteCsvReport(snapshot));
        const WebClient::Answer text = web.Get(site + "txt");
        QCOMPARE(text.status, 200);
        QVERIFY(text.body.find("FUSION REPORT") != std::string::npos ||
                text.body.find(cp1250::FromUtf8("ŁÓDŹ")) != std::string::npos);
        const WebClient::Answer xlsx = web.Get(site + "xlsx");
        QCOMPARE(xlsx.status, 200);
        QCOMPARE(xlsx.body.substr(0, 2), std::string("PK"));
        const WebClient::Answer pdf = web.Get(site + "pdf");
        QCOMPARE(pdf.status, 200);
        QCOMPARE(pdf.body.substr(0, 5), std::string("%PDF-"));
        QCOMPARE(pdf.Header("Content-Type"), std::string("application/pdf"));
        QCOMPARE(web.Get(site + "exe").status, 404);
    }

    // Verify: a visitor learns whether the report matches and which rows and
    // columns differ, never an archived value; a signed-in user sees the
    // values of the fusions of their sites.
    void verifyByAccess_data() { Engines(); }
    void verifyByAccess() {
        QFETCH(QString, engine);
        const QByteArray original = test::ReadAll(Archive(engine).report);
        QVERIFY(original.contains("39.6"));
        QByteArray edited = original;
        edited.replace("39.6", "41.0");

        WebClient visitor(PortOf(engine));
        visitor.Get("/verify");
        WebClient::Answer a = visitor.Upload("/verify", "r.htm", original.toStdString());
        QCOMPARE(a.status, 200);
        QVERIFY(a.body.find("class=\"ok\" id=\"result\"") != std::string::npos);
        a = visitor.Upload("/verify", "r.htm", edited.toStdString());
        QVERIFY(a.body.find("class=\"error\" id=\"result\"") != std::string::npos);
        QVERIFY(a.body.find("<td>2</td>") != std::string::npos);  // the row
        QVERIFY(a.body.find("39.6") == std::string::npos);        // never the archived value
        a = visitor.Upload("/verify", "notes.htm", "<html>no report</html>");
        QCOMPARE(a.status, 422);

        WebClient viewer(PortOf(engine));
        viewer.SignIn("viewer", "viewer-password");
        viewer.Get("/verify");
        a = viewer.Upload("/verify", "r.htm", edited.toStdString());
        QVERIFY(a.body.find("class=\"error\" id=\"result\"") != std::string::npos);
        QVERIFY(a.body.find("39.6") == std::string::npos);  // not the viewer's site

        WebClient qa(PortOf(engine));
        qa.SignIn("qa", "qa-password");
        qa.Get("/verify");
        a = qa.Upload("/verify", "r.htm", edited.toStdString());
        QVERIFY(a.body.find("<td class=\"archived\">39.6</td><td>41.0</td>") != std::string::npos);
        const QJsonObject json =
            JsonOf(qa.Upload("/api/verify", "r.htm", edited.toStdString()).body);
        QCOMPARE(json["matches"].toBool(), false);
        QCOMPARE(json["changed"].toArray()[0].toObject()["archived"].toString(), QString("39.6"));
        QVERIFY(json["download"].isDouble());  // found by the report's header lines

        // A row taken out of the report: the fusion of the report's download
        // is missing; its values only for those who may see them.
        QByteArray shortened = original;
        const qsizetype at = shortened.indexOf("39.6");
        const qsizetype from = shortened.lastIndexOf("<tr", at);
        shortened.remove(from, shortened.indexOf("</tr>", at) + 5 - from);
        a = visitor.Upload("/verify", "r.htm", shortened.toStdString());
        QVERIFY(a.body.find("class=\"error\" id=\"result\"") != std::string::npos);
        QVERIFY(a.body.find("id=\"missing\"") != std::string::npos);
        QVERIFY(a.body.find("39.6") == std::string::npos);
        a = qa.Upload("/verify", "r.htm", shortened.toStdString());
        QVERIFY(a.body.find("id=\"missing\"") != std::string::npos);
        QVERIFY(a.body.find("<td class=\"archived\">39.6</td>") != std::string::npos);
        const QJsonObject missing =
            JsonOf(qa.Upload("/api/verify", "r.htm", shortened.toStdString()).body);
        QCOMPARE(missing["missing"].toArray().size(), 1);
        QCOMPARE(missing["changed"].toArray().size(), 0);
    }

    // A viewer reaches no other site's fusions: not by URL, not by the API,
    // not in downloads, statistics or reports.
    void viewerSeesOnlyTheirSites_data() { Engines(); }
    void viewerSeesOnlyTheirSites() {
        QFETCH(QString, engine);
        const int mine = SiteTotal(engine, "1024");
        WebClient web(PortOf(engine));
        web.SignIn("viewer", "viewer-password");
        const std::string other = Url("ŁÓDŹ");
        QCOMPARE(Total(web, ""), mine);
        QCOMPARE(Total(web, "site=" + other), 0);
        QCOMPARE(web.Get("/site?id=" + other).status, 404);
        QCOMPARE(web.Get("/site?id=1024").status, 200);
        for (const char* format : {"pdf", "htm", "txt", "csv", "xlsx"}) {
            QCOMPARE(web.Get("/site/report?id=" + other + "&format=" + format).status, 404);
        }
        QCOMPARE(web.Get("/api/sites/" + other).status, 404);
        QCOMPARE(web.Get("/api/sites/1024").status, 200);
        const WebClient::Answer fusions = web.Get("/fusions");
        QVERIFY(fusions.body.find(cp1250::ToUtf8(cp1250::FromUtf8("ŁÓDŹ"))) == std::string::npos);
        // Statistics of the viewer's site only; on the server two welders
        // have a site 1024, never added together.
        const QJsonObject stats = JsonOf(web.Get("/api/stats?from=2009-01-01&to=2009-12-31").body);
        const QJsonArray totals = stats["totals"].toArray();
        QCOMPARE(totals.size(), engine == "sqlite" ? 1 : 2);
        int counted = 0;
        for (const QJsonValue total : totals) {
            QCOMPARE(total["siteId"].toString(), QString("1024"));
            QCOMPARE(total["welderType"].toString().isEmpty(), engine == "sqlite");
            counted += total["fusions"].toInt();
        }
        QCOMPARE(counted, mine);
        if (engine != "sqlite") {
            QVERIFY(totals[0].toObject()["welderType"] != totals[1].toObject()["welderType"]);
        }
        // On the server: PC-1's two downloads of the small store and PC-2's.
        QCOMPARE(JsonOf(web.Get("/api/downloads").body)["total"].toInt(),
                 engine == "sqlite" ? 1 : 3);
        QCOMPARE(web.Get("/chain").status, 403);
        QVERIFY(web.Get("/").body.find("Komputery i ich") == std::string::npos);
    }

    // A per-user token opens the API (not the pages) without cookies or
    // CSRF tokens; a wrong one opens nothing.
    void apiToken_data() { Engines(); }
    void apiToken() {
        QFETCH(QString, engine);
        const test::Archives& a = Archive(engine);
        portal::DbTarget owner = a.target;
        owner.location = a.ownerLocation;
        std::string token;
        {
            const auto db = portal::OpenPortalDb(owner, a.usersPath, false);
            token = portal::UserStore(*db).NewToken("viewer").value_or("");
        }
        QCOMPARE(token.size(), std::size_t{68});
        WebClient web(PortOf(engine));
        const httplib::Headers bearer = {{"Authorization", "Bearer " + token}};
        const WebClient::Answer fusions = web.Get("/api/fusions", bearer);
        QCOMPARE(fusions.status, 200);
        QCOMPARE(JsonOf(fusions.body)["total"].toInt(), SiteTotal(engine, "1024"));
        QCOMPARE(web.Get("/fusions", bearer).status, 303);
        std::string wrong = token;
        wrong.back() = wrong.back() == '0' ? '1' : '0';
        QCOMPARE(web.Get("/api/fusions", {{"Authorization", "Bearer " + wrong}}).status, 401);
        const std::string report = test::ReadAll(a.report).toStdString();
        const WebClient::Answer verify = web.Upload("/api/verify", "r.htm", report, false, bearer);
        QCOMPARE(verify.status, 200);
        QCOMPARE(JsonOf(verify.body)["matches"].toBool(), true);
    }

    // An upload over the limit is refused before it is read.
    void oversizeUpload() {
        WebClient web(sqlitePortal_->Port());
        web.Get("/verify");
        const WebClient::Answer a = web.Upload("/verify", "r.htm", std::string(300 * 1024, 'x'));
        QCOMPARE(a.status, 413);
    }

    // The session cookie: HttpOnly, SameSite=Strict, Secure over TLS; a
    // session expires.
    void sessionCookie() {
        WebClient web(sqlitePortal_->Port());
        web.SignIn("qa", "qa-password");
        QVERIFY(web.SetCookieLine().find("; HttpOnly") != std::string::npos);
        QVERIFY(web.SetCookieLine().find("; SameSite=Strict") != std::string::npos);
        QVERIFY(web.SetCookieLine().find("Secure") == std::string::npos);

        portal::PortalOptions brief = test::OptionsFor(sqlite_);
        brief.sessionMinutes = 0;
        test::RunningPortal expiring(brief);
        WebClient short_(expiring.Port());
        QCOMPARE(short_.SignIn("qa", "qa-password").status, 303);
        QCOMPARE(short_.Get("/").status, 303);

        // Over TLS (a throwaway certificate).
        QTemporaryDir dir;
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                                  "/CN=127.0.0.1", "-days", "1", "-keyout", dir.filePath("k.pem"),
                                  "-out", dir.filePath("c.pem")});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        portal::PortalOptions tls = test::OptionsFor(sqlite_);
        tls.tlsCert = dir.filePath("c.pem").toStdString();
        tls.tlsKey = dir.filePath("k.pem").toStdString();
        test::RunningPortal secure(tls);
        httplib::SSLClient client("127.0.0.1", secure.Port());
        client.enable_server_certificate_verification(false);
        const auto login = client.Get("/login");
        QVERIFY(login);
        QCOMPARE(login->status, 200);
        QVERIFY(login->get_header_value("Set-Cookie").find("; Secure") != std::string::npos);
    }

    // Repeated wrong passwords are throttled per user and per address, with
    // HTTP 429 and Retry-After; while throttled even the right password
    // waits.
    void signInThrottled() {
        portal::PortalOptions o = test::OptionsFor(sqlite_);
        o.throttleAfter = 3;
        o.throttleSeconds = 30;
        test::RunningPortal guarded(o);
        WebClient web(guarded.Port());
        WebClient::Answer a;
        for (int i = 0; i < 2; ++i) {
            a = web.SignIn("qa", "wrong");
            QCOMPARE(a.status, 401);
        }
        a = web.SignIn("qa", "wrong");
        QCOMPARE(a.status, 429);
        const int retry = std::atoi(a.Header("Retry-After").c_str());
        QVERIFY(retry > 0 && retry <= 31);
        QCOMPARE(web.SignIn("qa", "qa-password").status, 429);
        // The address is throttled too: another user from it waits as well.
        WebClient other(guarded.Port());
        QCOMPARE(other.SignIn("admin", "admin-password").status, 429);

        // Behind a trusted proxy each client is its forwarded address: one
        // client's failures do not lock out the next, and the cookie is
        // Secure when the proxy spoke TLS.
        o.trustedProxy = "127.0.0.1";
        test::RunningPortal proxied(o);
        const httplib::Headers first = {{"X-Forwarded-For", "192.0.2.1"}};
        for (int i = 0; i < 3; ++i) {
            ProxiedSignIn(proxied.Port(), first, "admin", "wrong");
        }
        QCOMPARE(ProxiedSignIn(proxied.Port(), first, "qa", "qa-password").status, 429);
        const WebClient::Answer second = ProxiedSignIn(
            proxied.Port(), {{"X-Forwarded-For", "192.0.2.2"}, {"X-Forwarded-Proto", "https"}},
            "qa", "qa-password");
        QCOMPARE(second.status, 303);
        QVERIFY(second.Header("Set-Cookie").find("; Secure") != std::string::npos);
    }
};

int main(int argc, char** argv) {
    // The PDF pages need a GUI application (offscreen in the tests).
    QGuiApplication app(argc, argv);
    PortalTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_portal.moc"
