// The company archive engine and the sending of local downloads, against a
// real PostgreSQL server (one per run of this program, a database per test,
// set up as its administrator would, each PC with a role of its own).
#include <QTemporaryDir>
#include <QTest>

#include <QFile>

#include <algorithm>
#include <future>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "core/ArchiveAttacks.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgAdmin.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/PgConnection.h"
#include "core/archive/postgres/ServerSync.h"
#include "pg/Company.h"
#include "pg/DownloadSamples.h"
#include "pg/PgServer.h"
#include "pg/SlowLink.h"

using namespace tav::archive;
using tav::test::ArchiveAttack;
using tav::test::Company;
using tav::test::PgServer;
using tav::test::SampleRecords;
using tav::test::TableDownloadOf;

Q_DECLARE_METATYPE(ArchiveAttack)

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Everything an engine hands back, as text, so that two engines' answers
// compare in one QCOMPARE with a readable difference.
std::string Dump(const StoredDownload& d) {
    std::ostringstream out;
    out << d.id << ' ' << d.uid << ' ' << d.pcId << ' ' << d.seq << ' ' << KindName(d.facts.kind)
        << ' ' << EndName(d.facts.end) << ' ' << Hex(d.facts.frame) << ' ' << Hex(d.facts.port)
        << ' ' << Hex(d.facts.device) << ' ' << d.facts.startedAt << ' ' << d.facts.endedAt << ' '
        << Hex(d.facts.typeLine) << ' ' << d.facts.announced << ' ' << d.facts.received << ' '
        << int(d.facts.interfaceLanguage) << ' ' << d.facts.programVersion << ' '
        << Hex(d.facts.bytes) << ' ' << d.bytesSha256 << ' ' << d.contentSha256 << ' '
        << d.prevChainSha256 << ' ' << d.chainSha256 << ' ' << Hex(d.note) << '\n';
    for (const FusionRecord& r : d.fusions) {
        out << Hex(r.siteId) << ' ' << Hex(r.line);
        for (const std::string& cell : r.cells) {
            out << ' ' << Hex(cell);
        }
        out << '\n';
    }
    return out.str();
}

std::string Dump(const std::vector<DownloadSummary>& list) {
    std::ostringstream out;
    for (const DownloadSummary& d : list) {
        out << d.id << ' ' << d.uid << ' ' << KindName(d.kind) << ' ' << EndName(d.end) << ' '
            << d.startedAt << ' ' << Hex(d.typeLine) << ' ' << d.announced << ' ' << d.received
            << ' ' << d.bytesSha256 << ' ' << Hex(d.note) << '\n';
    }
    return out.str();
}

std::string Dump(const std::vector<FusionHit>& hits) {
    std::ostringstream out;
    for (const FusionHit& h : hits) {
        out << h.index.key << ' ' << h.index.cellsKey << ' ' << h.index.dateIso << ' '
            << Hex(h.index.time) << ' ' << Hex(h.index.number) << ' ' << Hex(h.index.operatorNr)
            << ' ' << Hex(h.index.evaluation) << ' ' << Hex(h.typeLine) << ' ' << h.pcId << ' '
            << Hex(h.record.siteId) << ' ' << Hex(h.record.line);
        for (const std::int64_t id : h.downloads) {
            out << ' ' << id;
        }
        out << '\n';
    }
    return out.str();
}

// The engines' answers to the integrity queries, in an order of their own
// (the row ids of fusions differ between engines and are left out).
std::string Dump(std::vector<IndexedDownload> found) {
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::tie(a.cellsKey, a.siteId, a.download) <
               std::tie(b.cellsKey, b.siteId, b.download);
    });
    std::ostringstream out;
    for (const IndexedDownload& d : found) {
        out << d.cellsKey << ' ' << Hex(d.siteId) << ' ' << d.download << '\n';
    }
    return out.str();
}

std::string Dump(std::vector<std::pair<std::size_t, std::int64_t>> found) {
    std::sort(found.begin(), found.end());
    std::ostringstream out;
    for (const auto& [place, download] : found) {
        out << place << ' ' << download << '\n';
    }
    return out.str();
}

// `withFirst`: with the place where each fusion row says it came first
// (the server keeps a row per download, so there it is the link's own).
std::string Dump(const std::vector<DerivedLink>& links, bool withFirst = true) {
    std::ostringstream out;
    for (const DerivedLink& l : links) {
        out << l.download << ' ' << l.position << ' ' << l.fusion.has_value();
        if (l.fusion) {
            const DerivedFusion& f = *l.fusion;
            out << ' ' << f.index.key << ' ' << f.index.cellsKey << ' ' << f.index.dateIso << ' '
                << Hex(f.index.time) << ' ' << Hex(f.index.number) << ' ' << Hex(f.index.operatorNr)
                << ' ' << Hex(f.index.evaluation) << ' ' << Hex(f.typeLine) << ' '
                << Hex(f.record.siteId) << ' ' << Hex(f.record.line);
            if (withFirst) {
                out << ' ' << f.firstDownload << ' ' << f.firstPosition;
            }
            for (const std::string& cell : f.record.cells) {
                out << ' ' << Hex(cell);
            }
        }
        out << '\n';
    }
    return out.str();
}

std::string Dump(const CheckReport& report) {
    std::ostringstream out;
    out << report.pcs << " PCs, " << report.entries << " entries\n";
    for (const CheckProblem& p : report.problems) {
        out << p.pcId << ' ' << p.seq << ' ' << p.id << ' ' << p.what << '\n';
    }
    return out.str();
}

std::string Dump(const std::vector<StatsRow>& rows) {
    std::ostringstream out;
    for (const StatsRow& r : rows) {
        out << Hex(r.group) << ' ' << r.fusions << ' ' << r.accepted << ' ' << r.rejected << ' '
            << r.code1 << ' ' << r.code2 << ' ' << r.code3 << ' ' << r.shortTime << '\n';
    }
    return out.str();
}

std::string Stamp(int day, int hour) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-01-%02dT%02d:00:00.000Z", day, hour);
    return text;
}

// A local archive in a folder of its own.
struct LocalPc {
    QTemporaryDir dir;
    std::string path = dir.filePath(QStringLiteral("archive.sqlite")).toStdString();
    std::unique_ptr<SqliteArchive> archive = std::make_unique<SqliteArchive>(path);
};

std::string Count(const Company& company, const std::string& table) {
    return company.Exec("SELECT count(*) FROM tavelin." + table);
}

SendOptions Quick() {
    SendOptions options;
    options.connectTimeout = 5;
    return options;
}

}  // namespace

class TestPgArchive : public QObject {
    Q_OBJECT

  private:
    PgServer* pg_ = nullptr;

  private slots:
    void initTestCase() {
        try {
            pg_ = &PgServer::Shared();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    // The same downloads sent to the server give the same answers there as
    // in the local archive: lists, every download with its records, fusion
    // searches, the check and the statistics.
    void sameAnswersAsLocal() {
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        LocalPc pc;
        const auto storeA = SampleRecords(40, 11);
        const auto storeB = SampleRecords(25, 12, 2);
        StoreDownload(*pc.archive, TableDownloadOf(storeA, Stamp(5, 8)));
        StoreDownload(*pc.archive,
                      TableDownloadOf(storeB, Stamp(6, 9), tav::sim::Language::Polish));
        // The same welder memory again: the same fusions, a second download.
        StoreDownload(*pc.archive, TableDownloadOf(storeA, Stamp(7, 10)));
        DownloadFacts cut = TableDownloadOf(storeB, Stamp(8, 11));
        cut.bytes.resize(cut.bytes.size() / 2);
        cut.end = DownloadEnd::LinkLost;
        StoreDownload(*pc.archive, cut);
        DownloadFacts text = TableDownloadOf(storeA, Stamp(9, 12));
        text.kind = DownloadKind::Text;
        StoreDownload(*pc.archive, text);
        // A note that is not UTF-8 (bytes typed on a Windows-1250 console).
        QVERIFY(pc.archive->SetNote(2, "odbi\xf3r \xb3\xb9ka"));

        const SendOutcome sent = SendPending(*pc.archive, uri, Quick());
        QVERIFY2(sent.error.empty(), sent.error.c_str());
        QVERIFY(sent.reached && sent.complete);
        QCOMPARE(sent.sent, std::size_t{5});
        QCOMPARE(sent.pending, std::size_t{0});

        // Read as a reader, who sees what any viewer needs.
        PgArchive server(company.Reader("viewer"), {});
        Archive& local = *pc.archive;
        QCOMPARE(Dump(server.ListDownloads()), Dump(local.ListDownloads()));
        for (std::int64_t id = 1; id <= 6; ++id) {
            const auto a = local.ShowDownload(id);
            const auto b = server.ShowDownload(id);
            QCOMPARE(b.has_value(), a.has_value());
            if (a) {
                QCOMPARE(Dump(*b), Dump(*a));
                QCOMPARE(Dump(*server.ShowDownloadByUid(a->uid)), Dump(*a));
            }
        }

        const std::string site = storeA.front().siteId;
        const std::string someOperator(TrimBlanks(storeA[3].fields[tav::sim::kOperator]));
        const auto with = [](auto set) {
            FusionFilter filter;
            set(filter);
            return filter;
        };
        const std::vector<std::pair<const char*, FusionFilter>> filters = {
            {"all", {}},
            {"site", with([&](FusionFilter& f) { f.site = site; })},
            {"site, from", with([&](FusionFilter& f) { f.site = site, f.from = "2009-03-20"; })},
            {"from, to", with([](FusionFilter& f) { f.from = "2009-03-10", f.to = "2009-04-01"; })},
            {"to", with([](FusionFilter& f) { f.to = "2009-03-15"; })},
            {"operator", with([&](FusionFilter& f) { f.operatorNr = someOperator; })},
            {"evaluation", with([](FusionFilter& f) {
                 f.evaluations = {"+", "2"};
             })},
            {"limit", with([](FusionFilter& f) { f.limit = 7; })},
            {"nothing", with([](FusionFilter& f) {
                 f.site = std::string(
                     "\xa3"
                     "ASK");
             })},
        };
        for (const auto& [name, filter] : filters) {
            const std::string expected = Dump(local.SearchFusions(filter));
            QVERIFY2(!expected.empty() || std::string(name) == "nothing", name);
            QVERIFY2(Dump(server.SearchFusions(filter)) == expected, name);
            QCOMPARE(Dump(Statistics(server, filter, StatsBy::Site)),
                     Dump(Statistics(local, filter, StatsBy::Site)));
        }
        const std::vector<FusionHit> all = local.SearchFusions({});
        QVERIFY(all.size() >= storeA.size() + storeB.size());
        const std::vector<std::string> keys = {all[0].index.cellsKey, all[30].index.cellsKey, "0"};
        QCOMPARE(Dump(server.DownloadsWithCells(keys)), Dump(local.DownloadsWithCells(keys)));
        QVERIFY(!local.DownloadsWithCells(keys).empty());
        const std::vector<FusionPlace> places = {
            PlaceOf(all[45].record.cells), {"", "", ""}, PlaceOf(all[3].record.cells)};
        QCOMPARE(Dump(server.DownloadsAt(places)), Dump(local.DownloadsAt(places)));
        QVERIFY(!local.DownloadsAt(places).empty());
        for (std::int64_t id = 1; id <= 6; ++id) {
            QCOMPARE(Dump(server.LinksOf(id), false), Dump(local.LinksOf(id), false));
            for (const DerivedLink& link : server.LinksOf(id)) {
                QCOMPARE(link.fusion->firstDownload, id);
                QCOMPARE(link.fusion->firstPosition, link.position);
            }
        }
        QVERIFY(server.UnlinkedFusions().empty() && server.StrayLinks().empty());
        QCOMPARE(Dump(Statistics(server, {}, StatsBy::Month)),
                 Dump(Statistics(local, {}, StatsBy::Month)));

        const CheckReport check = CheckArchive(server);
        QVERIFY2(check.Intact(), Dump(check).c_str());
        QCOMPARE(Dump(check), Dump(CheckArchive(local)));
        QCOMPARE(server.PcNames().at(local.PcId()), company.Role("pc"));
    }

    // Only `server init` makes the schema: a normal connection to a fresh
    // database creates nothing and says to run it; after it the schema has
    // its version, running it again changes nothing; a schema from a newer
    // program, or an address carrying a password, is refused.
    void schemaAndAddress() {
        const Company company(*pg_, false);
        const auto refused = [&](const char* words) {
            try {
                PgArchive archive(company.Admin(), {});
                QFAIL("the company archive opened");
            } catch (const ArchiveError& e) {
                QVERIFY(!ServerUnreachable(e));
                QVERIFY2(std::string(e.what()).find(words) != std::string::npos, e.what());
            }
        };
        refused("tavelin-cli server init");
        QCOMPARE(company.Exec("SELECT count(*) FROM pg_namespace WHERE nspname = 'tavelin'"),
                 std::string("0"));

        InitOutcome first = InitServer(company.Admin(), 5);
        QCOMPARE(first.fromVersion, 0);
        QCOMPARE(first.toVersion, 2);
        QCOMPARE(first.pcs, company.Db() + "_pcs");
        InitOutcome again = InitServer(company.Admin(), 5);
        QCOMPARE(again.fromVersion, 2);
        QCOMPARE(PgArchive(company.Admin(), {}).SchemaVersion(), 2);
        QCOMPARE(company.Exec("SELECT value FROM tavelin.meta WHERE key = 'role_readers'"),
                 company.Db() + "_readers");

        company.Exec("UPDATE tavelin.meta SET value = '99' WHERE key = 'schema_version'");
        refused("newer program");
        try {
            InitServer(company.Admin(), 5);
            QFAIL("a newer schema was migrated");
        } catch (const ArchiveError& e) {
            QVERIFY2(std::string(e.what()).find("newer program") != std::string::npos, e.what());
        }

        QVERIFY(!tav::archive::pg::CheckServerAddress("postgresql://clerk:secret@host/db").empty());
        QVERIFY(!tav::archive::pg::CheckServerAddress("host=h password=secret").empty());
        QVERIFY(!tav::archive::pg::CheckServerAddress("postgresql://host/db?password=x").empty());
        QVERIFY(!tav::archive::pg::CheckServerAddress("nonsense=1").empty());
        QCOMPARE(tav::archive::pg::CheckServerAddress("postgresql://clerk@host/db"), std::string());
    }

    // With the server out of reach the round fails quietly: the local
    // archive keeps everything and counts it as waiting; once the server is
    // there, everything goes, and a second round sends nothing again.
    void offlineThenOnline() {
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        const std::string nowhere = "postgresql:///x?host=/nonexistent-tavelin&user=tavelin";
        LocalPc pc;
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(5, 1), Stamp(1, 8)));
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(5, 2), Stamp(1, 9)));

        SendOutcome out = SendPending(*pc.archive, nowhere, Quick());
        QVERIFY(!out.reached && !out.complete);
        QCOMPARE(out.pending, std::size_t{2});
        QVERIFY(!out.error.empty());
        QCOMPARE(LocalSendState(*pc.archive, nowhere).pending, std::size_t{2});
        QCOMPARE(LocalSendState(*pc.archive, nowhere).lastSuccess, std::string());

        out = SendPending(*pc.archive, uri, Quick());
        QVERIFY(out.complete);
        QCOMPARE(out.sent, std::size_t{2});
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(5, 3), Stamp(1, 10)));
        QCOMPARE(LocalSendState(*pc.archive, uri).pending, std::size_t{1});
        out = SendPending(*pc.archive, uri, Quick());
        QCOMPARE(out.sent, std::size_t{1});
        out = SendPending(*pc.archive, uri, Quick());
        QVERIFY(out.complete);
        QCOMPARE(out.sent, std::size_t{0});
        const SendState state = LocalSendState(*pc.archive, uri);
        QCOMPARE(state.pending, std::size_t{0});
        QVERIFY(state.lastSuccess.size() == 20 && state.lastSuccess.back() == 'Z');
        QCOMPARE(Count(company, "downloads"), std::string("3"));
        // The server remembered nothing for the address that never answered.
        QCOMPARE(LocalSendState(*pc.archive, nowhere).pending, std::size_t{3});
    }

    // Four PCs send at the same time, two of them downloads of the same
    // welder memory (the same fusions): every download arrives once with its
    // own fusions, every fusion is found once with all its downloads, and
    // every chain checks.
    void fourPcsAtOnce() {
        const Company company(*pg_);
        std::vector<std::string> uris;
        for (int p = 0; p < 4; ++p) {
            uris.push_back(company.Pc("pc" + std::to_string(p)));
        }
        std::vector<std::unique_ptr<LocalPc>> pcs;
        std::set<std::string> fusionKeys;
        for (int p = 0; p < 4; ++p) {
            pcs.push_back(std::make_unique<LocalPc>());
            // PCs 0 and 1 read the same welder, each three times.
            const auto store =
                SampleRecords(60, static_cast<std::uint32_t>(100 + (p == 1 ? 0 : p)));
            for (int d = 0; d < 3; ++d) {
                StoreDownload(*pcs.back()->archive, TableDownloadOf(store, Stamp(10 + d, 8 + p)));
            }
            for (const FusionHit& hit : pcs.back()->archive->SearchFusions({})) {
                fusionKeys.insert(hit.index.key);
            }
        }
        std::vector<SendOutcome> outcomes(4);
        std::vector<std::thread> threads;
        for (int p = 0; p < 4; ++p) {
            const std::string path = pcs[static_cast<std::size_t>(p)]->path;
            const std::string uri = uris[static_cast<std::size_t>(p)];
            threads.emplace_back([&outcomes, path, uri, p] {
                SqliteArchive local(path);
                outcomes[static_cast<std::size_t>(p)] = SendPending(local, uri, Quick());
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
        for (const SendOutcome& out : outcomes) {
            QVERIFY2(out.complete, out.error.c_str());
            QCOMPARE(out.sent, std::size_t{3});
        }
        QCOMPARE(Count(company, "downloads"), std::string("12"));
        QCOMPARE(Count(company, "fusions"), std::to_string(4 * 3 * 60));

        PgArchive server(company.Admin(), {});
        const CheckReport check = CheckArchive(server);
        QVERIFY2(check.Intact(), Dump(check).c_str());
        QCOMPARE(check.pcs, std::size_t{4});
        QCOMPARE(server.PcNames().size(), std::size_t{4});
        // A fusion of the shared welder came in the three downloads of each
        // of the two PCs; any other in the three of its PC.
        const std::vector<FusionHit> hits = server.SearchFusions({});
        QCOMPARE(hits.size(), fusionKeys.size());
        QCOMPARE(std::count_if(hits.begin(), hits.end(),
                               [](const FusionHit& h) { return h.downloads.size() == 6; }),
                 std::ptrdiff_t{60});
        QCOMPARE(std::count_if(hits.begin(), hits.end(),
                               [](const FusionHit& h) { return h.downloads.size() == 3; }),
                 std::ptrdiff_t{120});
        for (std::size_t p = 0; p < pcs.size(); ++p) {
            QCOMPARE(SendPending(*pcs[p]->archive, uris[p], Quick()).sent, std::size_t{0});
        }
        QCOMPARE(Count(company, "downloads"), std::string("12"));
    }

    // The server stopped while a download is being sent (its rows written,
    // its transaction open): nothing of it is on the server afterwards, and
    // the next sending completes the chain.
    void serverStoppedMidSend() {
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        const std::string db = company.Db();
        LocalPc pc;
        for (int d = 0; d < 3; ++d) {
            StoreDownload(*pc.archive,
                          TableDownloadOf(SampleRecords(200, 40 + d), Stamp(20, 8 + d)));
        }
        QVERIFY(SendPending(*pc.archive, uri, Quick()).complete);
        for (int d = 3; d < 6; ++d) {
            StoreDownload(*pc.archive,
                          TableDownloadOf(SampleRecords(200, 40 + d), Stamp(20, 8 + d)));
        }

        // Another session holds the chain heads, so the sender waits inside
        // the append of its first download.
        auto blocker = tav::archive::pg::Connection::Open(company.Admin(), 5);
        blocker->Exec("BEGIN");
        blocker->Exec("LOCK TABLE tavelin.chain_heads IN EXCLUSIVE MODE");
        BackgroundSender sender(
            uri, [&] { return std::make_unique<SqliteArchive>(pc.path); }, Quick());
        sender.Kick();
        bool waiting = false;
        for (int i = 0; i < 1000 && !waiting; ++i) {
            waiting =
                pg_->Exec(db,
                          "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' "
                          "AND query LIKE '%append_download%'") != "0";
            if (!waiting) {
                QTest::qWait(20);
            }
        }
        QVERIFY2(waiting, "the sender never reached the locked table");
        pg_->Stop(PgServer::StopMode::Immediate);
        blocker.reset();
        const SendOutcome cut = sender.Finish(30);
        QVERIFY(!cut.complete);
        QCOMPARE(cut.pending, std::size_t{3});

        pg_->Start();
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.downloads"), std::string("3"));
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.fusions"), std::string("600"));
        QCOMPARE(pg_->Exec(db, "SELECT max(download_id) FROM tavelin.fusions"), std::string("3"));
        {
            PgArchive server(uri, {});
            QVERIFY(CheckArchive(server).Intact());
        }
        const SendOutcome rest = SendPending(*pc.archive, uri, Quick());
        QVERIFY2(rest.complete, rest.error.c_str());
        QCOMPARE(rest.sent, std::size_t{3});
        PgArchive server(uri, {});
        const CheckReport check = CheckArchive(server);
        QVERIFY2(check.Intact(), Dump(check).c_str());
        QCOMPARE(check.entries, std::size_t{6});
        QCOMPARE(Dump(server.SearchFusions({})), Dump(pc.archive->SearchFusions({})));
    }

    // A report with one edited cell, backed on the server by a forged
    // fusion row (inserted, linked in place of the real one or beside it, or
    // the real row rewritten): verify from the server never says it matches,
    // the genuine report still does, and check names the row.
    void forgedRowsOnTheServer_data() {
        QTest::addColumn<ArchiveAttack>("attack");
        QTest::addColumn<QString>("finding");
        for (const auto& c : tav::test::kArchiveAttacks) {
            QTest::newRow(c.name) << c.attack << QString(tav::test::ServerAttackFinding(c.attack));
        }
    }
    void forgedRowsOnTheServer() {
        QFETCH(ArchiveAttack, attack);
        QFETCH(QString, finding);
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        LocalPc pc;
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(12, 7), Stamp(5, 8)));
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(8, 8), Stamp(6, 8)));
        QVERIFY(SendPending(*pc.archive, uri, Quick()).complete);
        PgArchive server(uri, {});
        const StoredDownload d = *server.ShowDownload(1);
        const RebuiltReport rebuilt = RebuildReport(d);
        const ReportToVerify genuine{rebuilt.grid, rebuilt.typeLine, rebuilt.downloadTime,
                                     rebuilt.periodFrom, rebuilt.periodTo};
        ReportToVerify forged = genuine;
        forged.grid.SetCell(9, 2, "41.0");
        const FusionRecord real = d.fusions[1];
        for (const std::string& sql : tav::test::ServerAttackSql(
                 attack, real, tav::test::ForgedFusion(real, 9, "41.0"), d.facts.typeLine, 1)) {
            company.Exec(sql);
        }

        const VerifyResult result = VerifyReport(server, forged);
        QVERIFY2(!result.Matches(), "the forged report matches");
        QCOMPARE(result.changed.size(), std::size_t{1});
        QCOMPARE(std::string(TrimBlanks(result.changed.front().cell.archived)),
                 std::string(TrimBlanks(real.cells[8])));
        QCOMPARE(result.reportDownload, std::optional<std::int64_t>(1));
        QVERIFY(result.missing.empty());
        QVERIFY2(VerifyReport(server, genuine).Matches(), "the genuine report does not match");
        const CheckReport check = CheckArchive(server);
        QVERIFY2(!check.Intact(), "check says intact");
        QVERIFY2(std::any_of(check.problems.begin(), check.problems.end(),
                             [&](const CheckProblem& p) {
                                 return QString::fromStdString(p.what).contains(finding);
                             }),
                 Dump(check).c_str());
    }

    // With the server's fusion index emptied, verify still finds the
    // report's download by its header lines in the stored bytes: the genuine
    // report matches, a deleted row's fusion is missing, a copied row is not
    // in the archive.
    void reportDownloadByItsHeaderOnTheServer() {
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        LocalPc pc;
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(12, 7), Stamp(5, 8)));
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(8, 8), Stamp(6, 8)));
        QVERIFY(SendPending(*pc.archive, uri, Quick()).complete);
        PgArchive server(uri, {});
        const RebuiltReport rebuilt = RebuildReport(*server.ShowDownload(2));
        const ReportToVerify genuine{rebuilt.grid, rebuilt.typeLine, rebuilt.downloadTime,
                                     rebuilt.periodFrom, rebuilt.periodTo};
        company.Exec("DELETE FROM tavelin.fusions");

        VerifyResult result = VerifyReport(server, genuine);
        QVERIFY(result.Matches());
        QCOMPARE(result.reportDownload, std::optional<std::int64_t>(2));

        ReportToVerify edited = genuine;
        edited.grid.DeleteRows(3, 3);
        edited.grid.SetRowCount(edited.grid.RowCount() + 1);
        const int copy = edited.grid.RowCount() - 1;
        for (int col = 0; col < tav::records::kColumnCount; ++col) {
            edited.grid.SetCell(col, copy, genuine.grid.Cell(col, 1));
        }
        result = VerifyReport(server, edited);
        QVERIFY(!result.Matches());
        QCOMPARE(result.reportDownload, std::optional<std::int64_t>(2));
        QCOMPARE(result.missing.size(), std::size_t{1});
        QCOMPARE(result.missing.front().record, 3);
        QCOMPARE(result.unknown, std::vector<int>{copy});
    }

    // A download changed or removed on the server is named by the check of
    // its PC's chain.
    void tamperingOnTheServer() {
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        const std::string db = company.Db();
        LocalPc pc;
        for (int d = 0; d < 3; ++d) {
            StoreDownload(*pc.archive,
                          TableDownloadOf(SampleRecords(10, 60 + d), Stamp(21, 8 + d)));
        }
        QVERIFY(SendPending(*pc.archive, uri, Quick()).complete);
        PgArchive server(uri, {});
        const std::string pcId = pc.archive->PcId();

        pg_->Exec(
            db,
            "UPDATE tavelin.downloads SET bytes = overlay(bytes placing '\\x00'::bytea from 300) "
            "WHERE seq = 2");
        CheckReport check = CheckArchive(server);
        QVERIFY(!check.Intact());
        QCOMPARE(check.problems.front().pcId, pcId);
        QCOMPARE(check.problems.front().seq, std::int64_t{2});
        QCOMPARE(check.problems.front().what, std::string("bytes changed"));

        pg_->Exec(db,
                  "DELETE FROM tavelin.fusions WHERE download_id = 3;"
                  "DELETE FROM tavelin.downloads WHERE id = 3");
        check = CheckArchive(server);
        QVERIFY(std::any_of(
            check.problems.begin(), check.problems.end(),
            [](const CheckProblem& p) { return p.seq == 3 && p.what == "entry missing"; }));
    }

    // An archive restored from an older copy makes a new download at a
    // place of its chain the server holds another one at: the download is
    // not counted as sent and waits, the round says why; the server's later
    // entries copied back (reattach) and the new one linked after them, it
    // goes, and both chains check. Restored without new downloads, the
    // round says the server is further.
    void restoredArchiveWaitsUntilReattached() {
        const Company company(*pg_);
        const std::string uri = company.Pc("pc");
        LocalPc pc;
        const auto download = [&](int n) {
            StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(5, 50 + n), Stamp(4, 8 + n)));
        };
        download(0);
        download(1);
        QVERIFY(SendPending(*pc.archive, uri, Quick()).complete);
        const QString path = QString::fromStdString(pc.path);
        const QString backup = pc.dir.filePath(QStringLiteral("backup.sqlite"));
        pc.archive.reset();
        QVERIFY(QFile::copy(path, backup));
        pc.archive = std::make_unique<SqliteArchive>(pc.path);
        download(2);
        download(3);
        QVERIFY(SendPending(*pc.archive, uri, Quick()).complete);
        const auto restore = [&] {
            pc.archive.reset();
            QVERIFY(QFile::remove(path) && QFile::copy(backup, path));
            pc.archive = std::make_unique<SqliteArchive>(pc.path);
        };

        restore();
        SendOutcome out = SendPending(*pc.archive, uri, Quick());
        QVERIFY(out.complete);
        QCOMPARE(out.conflict.kind, ChainConflict::Behind);
        QCOMPARE(out.conflict.seq, std::int64_t{4});

        download(4);
        out = SendPending(*pc.archive, uri, Quick());
        QVERIFY(!out.complete);
        QCOMPARE(out.sent, std::size_t{0});
        QCOMPARE(out.pending, std::size_t{1});
        QCOMPARE(out.conflict.kind, ChainConflict::Diverged);
        QCOMPARE(out.conflict.seq, std::int64_t{3});
        QVERIFY(ConflictText(out.conflict, 1).find("archive reattach") != std::string::npos);
        QCOMPARE(LocalSendState(*pc.archive, uri).pending, std::size_t{1});
        QCOMPARE(Count(company, "downloads"), std::string("4"));

        const ReattachOutcome re = ReattachChain(*pc.archive, uri, Quick());
        QCOMPARE(re.copied, std::size_t{2});
        QCOMPARE(re.relinked, std::size_t{1});
        QCOMPARE(re.firstPlace, std::int64_t{5});
        QVERIFY2(CheckArchive(*pc.archive).Intact(), Dump(CheckArchive(*pc.archive)).c_str());
        out = SendPending(*pc.archive, uri, Quick());
        QVERIFY2(out.complete, out.error.c_str());
        QCOMPARE(out.sent, std::size_t{1});
        PgArchive server(uri, {});
        const CheckReport check = CheckArchive(server);
        QVERIFY2(check.Intact(), Dump(check).c_str());
        QCOMPARE(check.entries, std::size_t{5});
        // The same downloads (under other row ids here) and fusions.
        const auto lines = [](Archive& archive) {
            std::multiset<std::string> all;
            for (const DownloadSummary& d : archive.ListDownloads()) {
                all.insert(d.uid);
                const std::optional<StoredDownload> stored = archive.ShowDownload(d.id);
                for (const FusionRecord& r : stored->fusions) {
                    all.insert(r.line);
                }
            }
            return all;
        };
        QVERIFY(lines(server) == lines(*pc.archive));
    }

    // An archive copied to another PC (another role) finds its chain
    // belongs to the first PC: nothing goes, the round names that PC; made
    // a new PC, the downloads the server does not hold start a new chain of
    // the second PC, and the first PC's chain is untouched.
    void copiedArchiveBecomesNewPc() {
        const Company company(*pg_);
        const std::string uriA = company.Pc("a");
        const std::string uriB = company.Pc("b");
        LocalPc a;
        StoreDownload(*a.archive, TableDownloadOf(SampleRecords(5, 90), Stamp(9, 8)));
        QVERIFY(SendPending(*a.archive, uriA, Quick()).complete);
        LocalPc b;
        b.archive.reset();
        a.archive.reset();
        QVERIFY(QFile::remove(QString::fromStdString(b.path)));
        QVERIFY(QFile::copy(QString::fromStdString(a.path), QString::fromStdString(b.path)));
        a.archive = std::make_unique<SqliteArchive>(a.path);
        b.archive = std::make_unique<SqliteArchive>(b.path);
        StoreDownload(*b.archive, TableDownloadOf(SampleRecords(5, 91), Stamp(9, 9)));
        StoreDownload(*b.archive, TableDownloadOf(SampleRecords(5, 92), Stamp(9, 10)));

        SendOutcome out = SendPending(*b.archive, uriB, Quick());
        QCOMPARE(out.conflict.kind, ChainConflict::OtherPc);
        QCOMPARE(out.conflict.name, company.Role("a"));
        QCOMPARE(out.sent, std::size_t{0});
        QCOMPARE(out.pending, std::size_t{2});
        try {
            ReattachChain(*b.archive, uriB, Quick());
            QFAIL("another PC's chain was re-attached");
        } catch (const ArchiveError& e) {
            QVERIFY2(std::string(e.what()).find("new-pc") != std::string::npos, e.what());
        }

        const std::string oldId = b.archive->PcId();
        const NewPcOutcome moved = BecomeNewPc(*b.archive, uriB, Quick());
        QCOMPARE(moved.oldPcId, oldId);
        QCOMPARE(moved.moved, std::size_t{2});
        QCOMPARE(b.archive->PcId(), moved.newPcId);
        QCOMPARE(SqliteArchive(b.path).PcId(), moved.newPcId);
        QCOMPARE(LocalSendState(*b.archive, uriB).pending, std::size_t{2});
        out = SendPending(*b.archive, uriB, Quick());
        QVERIFY2(out.complete, out.error.c_str());
        QCOMPARE(out.sent, std::size_t{2});
        QVERIFY(CheckArchive(*b.archive).Intact());
        PgArchive server(company.Admin(), {});
        const CheckReport check = CheckArchive(server);
        QVERIFY2(check.Intact(), Dump(check).c_str());
        QCOMPARE(check.pcs, std::size_t{2});
        QCOMPARE(server.PcNames().at(moved.newPcId), company.Role("b"));
        QCOMPARE(server.PcNames().at(oldId), company.Role("a"));
    }

    // A large download on a line that stalls: the round is given up when
    // asked (it does not wait for the line), keeps the count of the download
    // that went before, and keeps on the server the pieces of the large one
    // that arrived; the next round goes on from there and the download
    // behind it follows.
    void largeDownloadGoesInPieces() {
        const Company company(*pg_);
        company.Pc("pc");
        tav::test::SlowLink slow(pg_->SocketDir(), std::size_t{1} << 20);
        const std::string uri = "postgresql:///" + company.Db() + "?host=" + slow.Folder() +
                                "&user=" + company.Role("pc");
        LocalPc pc;
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(5, 70), Stamp(6, 7)));
        DownloadFacts big = TableDownloadOf(SampleRecords(5, 71), Stamp(6, 8));
        big.kind = DownloadKind::Memory;
        big.bytes = std::string(std::size_t{3} << 20, 'x');
        StoreDownload(*pc.archive, big);
        StoreDownload(*pc.archive, TableDownloadOf(SampleRecords(5, 72), Stamp(6, 9)));
        SendOptions options = Quick();
        options.pieceBytes = std::size_t{256} << 10;
        const auto staged = [&] {
            return std::stoll(
                company.Exec("SELECT coalesce(sum(length(chunk)), 0) FROM tavelin.staged_bytes"));
        };
        {
            BackgroundSender sender(
                uri, [&] { return std::make_unique<SqliteArchive>(pc.path); }, options);
            sender.Kick();
            for (int i = 0; i < 1500 && staged() < (std::int64_t{512} << 10); ++i) {
                QTest::qWait(20);
            }
            slow.Stall(true);
            auto finish = std::async(std::launch::async, [&] { return sender.Finish(1.0); });
            const bool ended =
                finish.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            slow.Stall(false);
            const SendOutcome cut = finish.get();
            QVERIFY2(ended, "the round was not given up 20 s after the line stalled");
            QCOMPARE(cut.sent, std::size_t{1});
            QCOMPARE(cut.pending, std::size_t{2});
        }
        QCOMPARE(LocalSendState(*pc.archive, uri).pending, std::size_t{2});
        const std::int64_t kept = staged();
        QVERIFY2(kept >= std::int64_t{512} << 10, std::to_string(kept).c_str());
        const std::size_t before = slow.Uploaded();
        std::vector<std::int64_t> pieces;
        options.pieces = [&](std::int64_t done, std::int64_t) { pieces.push_back(done); };
        const SendOutcome rest = SendPending(*pc.archive, uri, options);
        QVERIFY2(rest.complete, rest.error.c_str());
        QCOMPARE(rest.sent, std::size_t{2});
        QVERIFY(!pieces.empty() && pieces.front() == kept + (std::int64_t{256} << 10));
        QVERIFY2(slow.Uploaded() - before < big.bytes.size(),
                 "the large download started again from zero");
        QCOMPARE(staged(), std::int64_t{0});
        PgArchive server(uri, {});
        QVERIFY(CheckArchive(server).Intact());
        QCOMPARE(server.ShowDownload(2)->facts.bytes, big.bytes);
    }

    // The server lists downloads in the order it received them, whatever
    // each PC's clock said; a lock held on the server ends a query after the
    // lock time-out instead of holding it.
    void receivingOrderAndLockTimeOut() {
        const Company company(*pg_);
        const std::string uriA = company.Pc("a");
        const std::string uriB = company.Pc("b");
        LocalPc a;
        LocalPc b;
        StoreDownload(*a.archive,
                      TableDownloadOf(SampleRecords(3, 80), "2026-03-01T08:00:00.000Z"));
        QVERIFY(SendPending(*a.archive, uriA, Quick()).complete);
        // B's clock is years behind; its download arrives later.
        StoreDownload(*b.archive,
                      TableDownloadOf(SampleRecords(3, 81), "2019-01-01T08:00:00.000Z"));
        QVERIFY(SendPending(*b.archive, uriB, Quick()).complete);
        PgArchive::Options quick;
        quick.lockTimeoutMs = 300;
        PgArchive server(company.Admin(), quick);
        QCOMPARE(server.ListDownloads().front().pcId, b.archive->PcId());

        auto blocker = tav::archive::pg::Connection::Open(company.Admin(), 5);
        blocker->Exec("BEGIN");
        blocker->Exec("LOCK TABLE tavelin.downloads IN ACCESS EXCLUSIVE MODE");
        try {
            server.ListDownloads();
            QFAIL("the list waited for the lock");
        } catch (const ArchiveError& e) {
            QVERIFY2(std::string(e.what()).find("lock timeout") != std::string::npos, e.what());
        }
    }
};

QTEST_GUILESS_MAIN(TestPgArchive)
#include "test_pg_archive.moc"
