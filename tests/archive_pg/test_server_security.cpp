// The company server's least privilege, tried as an attacker would: every
// statement a PC, a reader or a stranger must not run is refused by the
// server itself; a PC cannot append to another PC's chain, move its own
// head but by appending the next entry, or slip in bytes or hashes that do
// not hold; a fusion sent by one PC never shows in another's download; and
// an archive of the schema before roles (version 1, with a fusion row one
// PC shared with another) is migrated with every download's fusions derived
// from its own bytes.
#include <QFile>
#include <QTest>

#include <libpq-fe.h>

#include <memory>
#include <sstream>

#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/PgAdmin.h"
#include "core/archive/postgres/PgArchive.h"
#include "core/archive/postgres/PgConnection.h"
#include "core/archive/postgres/PgSchema.h"
#include "core/archive/postgres/ServerSync.h"
#include "pg/Company.h"
#include "pg/DownloadSamples.h"
#include "pg/PgServer.h"

using namespace tav::archive;
using tav::test::Company;
using tav::test::PgServer;
using tav::test::SampleRecords;
using tav::test::TableDownloadOf;

namespace {

std::string Stamp(int day, int hour) {
    char text[40];
    std::snprintf(text, sizeof text, "2026-02-%02dT%02d:00:00.000Z", day, hour);
    return text;
}

struct LocalPc {
    std::string path;
    std::unique_ptr<SqliteArchive> archive;
    explicit LocalPc(const std::string& file) : path(file) {
        QFile::remove(QString::fromStdString(path));
        archive = std::make_unique<SqliteArchive>(path);
    }
};

// What one role's statement came to: "" when the server ran it, else the
// SQLSTATE it refused it with.
std::string Refusal(const std::string& uri, const std::string& sql,
                    const std::vector<pg::Param>& params = {}) {
    auto db = pg::Connection::Open(uri, 5);
    try {
        if (sql.rfind("LOCK ", 0) == 0) {
            db->Exec("BEGIN");  // a table is locked only inside a transaction
        }
        db->Exec(sql, params);
        return {};
    } catch (const pg::PgError& e) {
        return e.SqlState().empty() ? std::string("?") : e.SqlState();
    }
}

// A company archive with two PCs that sent two downloads each, a reader,
// a login role nobody added, and a role made a member of the PCs' group by
// hand but never recorded as a PC.
struct Attacked {
    Company company;
    std::string pcA, pcB, reader, stranger, unrecorded;
    std::unique_ptr<LocalPc> a, b;

    explicit Attacked(PgServer& pg, const std::string& folder) : company(pg) {
        pcA = company.Pc("a");
        pcB = company.Pc("b");
        reader = company.Reader("r");
        company.Exec("CREATE ROLE \"" + company.Role("x") + "\" LOGIN");
        stranger = company.As("x");
        company.Exec("CREATE ROLE \"" + company.Role("y") + "\" LOGIN IN ROLE \"" + company.Db() +
                     "_pcs\"");
        unrecorded = company.As("y");
        a = std::make_unique<LocalPc>(folder + "/a.sqlite");
        b = std::make_unique<LocalPc>(folder + "/b.sqlite");
        for (int d = 0; d < 2; ++d) {
            StoreDownload(*a->archive, TableDownloadOf(SampleRecords(6, 10 + d), Stamp(1, 8 + d)));
            StoreDownload(*b->archive, TableDownloadOf(SampleRecords(6, 20 + d), Stamp(1, 9 + d)));
        }
        SendOptions quick;
        quick.connectTimeout = 5;
        if (!SendPending(*a->archive, pcA, quick).complete ||
            !SendPending(*b->archive, pcB, quick).complete) {
            throw std::runtime_error("the PCs could not send");
        }
    }

    // Everything on the server, to see that a refused attack changed nothing.
    std::string State() const {
        return company.Exec(
            "SELECT md5(string_agg(x, '|' ORDER BY x)) FROM ("
            "SELECT uid || seq || chain_sha256 || md5(bytes) || md5(note) AS x FROM "
            "tavelin.downloads "
            "UNION ALL SELECT pc_id || seq || chain_sha256 || coalesce(pc_name, '') FROM "
            "tavelin.chain_heads UNION ALL SELECT md5(f::text) FROM tavelin.fusions f "
            "UNION ALL SELECT name FROM "
            "tavelin.pcs UNION ALL SELECT key || value FROM tavelin.meta) s");
    }

    // The next entry of `owner`'s chain on the server, as `owner` would
    // send it.
    StoredDownload NextOf(LocalPc& owner, int seed) const {
        const PreparedDownload p =
            PrepareDownload(TableDownloadOf(SampleRecords(4, seed), Stamp(3, 8)));
        StoredDownload e;
        e.pcId = owner.archive->PcId();
        e.facts = p.facts;
        e.bytesSha256 = p.bytesSha256;
        e.contentSha256 = p.contentSha256;
        e.fusions = p.fusions;
        e.seq = std::stoll(company.Exec("SELECT seq FROM tavelin.chain_heads WHERE pc_id = '" +
                                        e.pcId + "'")) +
                1;
        e.prevChainSha256 = company.Exec(
            "SELECT chain_sha256 FROM tavelin.chain_heads WHERE pc_id = '" + e.pcId + "'");
        e.chainSha256 = ChainSha256(e.prevChainSha256, e.contentSha256);
        e.uid = e.pcId + ":" + e.chainSha256;
        return e;
    }
};

}  // namespace

class ServerSecurityTest : public QObject {
    Q_OBJECT

  private:
    PgServer* pg_ = nullptr;
    std::unique_ptr<Attacked> attacked_;
    QTemporaryDir* dir_ = nullptr;

  private slots:
    void initTestCase() {
        try {
            pg_ = &PgServer::Shared();
            dir_ = new QTemporaryDir;
            attacked_ = std::make_unique<Attacked>(*pg_, dir_->path().toStdString());
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }
    void cleanupTestCase() {
        attacked_.reset();
        delete dir_;
    }

    // Every statement that would write, take away or reshape anything, as
    // a PC, as a reader and as a role nobody added: the server refuses each
    // for want of the right (42501), and nothing changes.
    void forbiddenStatements_data() {
        QTest::addColumn<QString>("sql");
        const std::vector<std::pair<std::string, std::string>> tables = {
            {"meta", "value"},     {"pcs", "name"},   {"chain_heads", "seq"},
            {"downloads", "note"}, {"fusions", "c6"}, {"staged_bytes", "chunk"}};
        for (const auto& [table, column] : tables) {
            const std::string t = "tavelin." + table;
            QTest::newRow(("insert " + table).c_str())
                << QString::fromStdString("INSERT INTO " + t + " DEFAULT VALUES");
            QTest::newRow(("update " + table).c_str())
                << QString::fromStdString("UPDATE " + t + " SET " + column + " = " + column);
            QTest::newRow(("delete " + table).c_str())
                << QString::fromStdString("DELETE FROM " + t);
            QTest::newRow(("truncate " + table).c_str()) << QString::fromStdString("TRUNCATE " + t);
        }
        QTest::newRow("read staged bytes") << "SELECT count(*) FROM tavelin.staged_bytes";
        QTest::newRow("create table") << "CREATE TABLE tavelin.x (a int)";
        QTest::newRow("create table in public") << "CREATE TABLE public.x (a int)";
        QTest::newRow("create temporary table") << "CREATE TEMP TABLE x (a int)";
        QTest::newRow("create schema") << "CREATE SCHEMA x";
        QTest::newRow("alter table") << "ALTER TABLE tavelin.downloads ADD COLUMN x int";
        QTest::newRow("drop table") << "DROP TABLE tavelin.fusions";
        QTest::newRow("replace function")
            << "CREATE OR REPLACE FUNCTION tavelin.staged_length(p_pc_id text, p_chain text) "
               "RETURNS bigint LANGUAGE sql AS 'SELECT 0::bigint'";
        QTest::newRow("grant") << "GRANT SELECT ON tavelin.staged_bytes TO PUBLIC";
        QTest::newRow("lock a row") << "SELECT * FROM tavelin.meta FOR UPDATE";
        QTest::newRow("lock a table") << "LOCK TABLE tavelin.downloads IN EXCLUSIVE MODE";
    }
    void forbiddenStatements() {
        QFETCH(QString, sql);
        const Attacked& s = *attacked_;
        const std::string before = s.State();
        for (const auto& [who, uri] :
             {std::pair{"PC", s.pcA}, std::pair{"reader", s.reader},
              std::pair{"stranger", s.stranger}, std::pair{"unrecorded PC", s.unrecorded}}) {
            const std::string refused = Refusal(uri, sql.toStdString());
            QVERIFY2(refused == "42501",
                     (std::string(who) + ": " +
                      (refused.empty() ? "the server ran it" : "refused with " + refused))
                         .c_str());
        }
        QCOMPARE(s.State(), before);
    }

    // The append functions as an attacker calls them: for another PC's
    // chain, at a place taken or beyond the next, after the wrong entry,
    // with a chain hash or bytes that do not hold, as a reader, a stranger
    // or a role in the PCs' group nobody recorded. Each is refused, and
    // nothing changes.
    void appendRefused_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("attack");
        QTest::addColumn<QString>("state");
        QTest::newRow("another PC's chain") << "a"
                                            << "other chain"
                                            << "TV001";
        QTest::newRow("bytes into another PC's chain") << "a"
                                                       << "stage other"
                                                       << "TV001";
        QTest::newRow("a place taken") << "a"
                                       << "rewrite"
                                       << "TV003";
        QTest::newRow("beyond the next place") << "a"
                                               << "skip"
                                               << "TV003";
        QTest::newRow("after the wrong entry") << "a"
                                               << "wrong prev"
                                               << "TV003";
        QTest::newRow("a chain hash that does not hold") << "a"
                                                         << "bad chain"
                                                         << "TV004";
        QTest::newRow("bytes that are not theirs") << "a"
                                                   << "bad bytes"
                                                   << "TV004";
        QTest::newRow("a reader appends") << "r"
                                          << "own"
                                          << "42501";
        QTest::newRow("a stranger appends") << "x"
                                            << "own"
                                            << "42501";
        QTest::newRow("an unrecorded member appends") << "y"
                                                      << "own"
                                                      << "42501";
        QTest::newRow("a reader stages bytes") << "r"
                                               << "stage own"
                                               << "42501";
    }
    void appendRefused() {
        QFETCH(QString, who);
        QFETCH(QString, attack);
        QFETCH(QString, state);
        Attacked& s = *attacked_;
        const std::string before = s.State();
        StoredDownload e = s.NextOf(attack.contains("other") ? *s.b : *s.a, 40);
        const std::string hash = e.chainSha256;
        if (attack == "rewrite") {
            e.seq -= 1;
            e.prevChainSha256 = s.a->archive->ChainEntries(e.pcId).at(0).chainSha256;
            e.chainSha256 = ChainSha256(e.prevChainSha256, e.contentSha256);
        } else if (attack == "skip") {
            e.seq += 1;
        } else if (attack == "wrong prev") {
            e.prevChainSha256 = std::string(64, '0');
        } else if (attack == "bad chain") {
            e.chainSha256 = std::string(64, 'a');
        } else if (attack == "bad bytes") {
            e.facts.bytes += "1";
        }
        const bool staging = attack.startsWith("stage");
        const std::string sql =
            staging ? "SELECT tavelin.stage_bytes($1, $2, 0, $3)" : pg::kAppendDownload;
        const std::vector<pg::Param> params =
            staging ? std::vector<pg::Param>{e.pcId, hash, pg::Param::Bytes(e.facts.bytes)}
                    : pg::AppendDownloadParams(e, false);
        QCOMPARE(QString::fromStdString(Refusal(s.company.As(who.toStdString()), sql, params)),
                 state);
        QCOMPARE(s.State(), before);
    }

    // Checked against the attacks' neighbours: the same calls made right go
    // in, so the refusals above are the server's checks and not a fault of
    // the calls.
    void appendAccepted() {
        Attacked& s = *attacked_;
        const StoredDownload e = s.NextOf(*s.a, 41);
        QCOMPARE(Refusal(s.pcA, pg::kAppendDownload, pg::AppendDownloadParams(e, false)),
                 std::string());
        // Sent again: nothing added, nothing refused.
        QCOMPARE(Refusal(s.pcA, pg::kAppendDownload, pg::AppendDownloadParams(e, false)),
                 std::string());
        PgArchive server(s.reader, {});
        QVERIFY(CheckArchive(server).Intact());
        QCOMPARE(server.ChainHeadOf(e.pcId)->seq, e.seq);
    }

    // A PC that holds every lock it may take (and the advisory locks anyone
    // may) does not stop another PC's append.
    void noPcHoldsTheOthersBack() {
        Attacked& s = *attacked_;
        auto b = pg::Connection::Open(s.pcB, 5);
        b->Exec("BEGIN");
        b->Exec(
            "LOCK TABLE tavelin.downloads, tavelin.fusions, tavelin.chain_heads, "
            "tavelin.meta, tavelin.pcs IN ACCESS SHARE MODE");
        b->Exec("SELECT pg_advisory_lock(k) FROM generate_series(7215000, 7215010) AS k");
        const StoredDownload e = s.NextOf(*s.a, 42);
        auto a = pg::Connection::Open(s.pcA, 5, nullptr, {5000, 1000});
        QVERIFY(a->Exec(pg::kAppendDownload, pg::AppendDownloadParams(e, false)).Int(0, 0) > 0);
    }

    // PC B sends first a download whose rows carry a forged voltage under
    // the key of a fusion PC A downloads later; A's download shows A's own
    // cells, and the forged row is a fusion of B's download alone.
    void fusionRowsArePerDownload() {
        const Company company(*pg_);
        const std::string pcA = company.Pc("a");
        const std::string pcB = company.Pc("b");
        LocalPc a(dir_->filePath("shared-a.sqlite").toStdString());
        LocalPc b(dir_->filePath("shared-b.sqlite").toStdString());
        const auto store = SampleRecords(10, 7);
        StoreDownload(*a.archive, TableDownloadOf(store, Stamp(2, 8)));
        StoreDownload(*b.archive, TableDownloadOf(store, Stamp(2, 7)));
        StoredDownload forged = *b.archive->ShowDownload(1);
        const std::string genuine = forged.fusions[0].cells[5];
        forged.fusions[0].cells[5] = " 41.0";
        {
            PgArchive::Options o;
            o.pcId = b.archive->PcId();
            PgArchive server(pcB, o);
            QVERIFY(server.Put(forged));
        }
        SendOptions quick;
        quick.connectTimeout = 5;
        QVERIFY(SendPending(*a.archive, pcA, quick).complete);

        PgArchive server(company.Admin(), {});
        const StoredDownload local = *a.archive->ShowDownload(1);
        const StoredDownload there = *server.ShowDownloadByUid(local.uid);
        QCOMPARE(there.fusions[0].cells[5], genuine);
        QCOMPARE(there.fusions.size(), local.fusions.size());
        FusionFilter filter;
        std::vector<FusionHit> hits = server.SearchFusions(filter);
        QCOMPARE(hits.size(), store.size() + 1);
        std::size_t forgedHits = 0;
        for (const FusionHit& hit : hits) {
            if (hit.record.cells[5] == " 41.0") {
                ++forgedHits;
                QCOMPARE(hit.downloads, std::vector<std::int64_t>{1});
            } else if (hit.record.line == local.fusions[0].line) {
                QCOMPARE(hit.downloads, std::vector<std::int64_t>{2});
            }
        }
        QCOMPARE(forgedHits, std::size_t{1});
    }

    // A database of schema 1 (written by the program before roles: the PCs
    // shared one role, and PC B's forged row was the fusion PC A's download
    // linked to) migrated by `server init`: every download and chain is
    // there, every download's fusions are those of its own bytes, the
    // chains belong to no PC until the administrator gives them, and then
    // the PC goes on sending.
    void migratesSchemaOne() {
        const Company company(*pg_, false);
        QFile dump(QStringLiteral(TAVELIN_TEST_DATA "/server/schema_v1.sql"));
        QVERIFY(dump.open(QIODevice::ReadOnly));
        company.Exec(dump.readAll().toStdString());
        const std::string before = company.Exec(
            "SELECT md5(string_agg(uid || seq || md5(bytes) || chain_sha256, '|' ORDER BY id)) "
            "FROM tavelin.downloads");
        QCOMPARE(company.Exec("SELECT value FROM tavelin.meta WHERE key = 'schema_version'"),
                 std::string("1"));
        try {
            PgArchive old(company.Admin(), {});
            QFAIL("a schema of version 1 was read");
        } catch (const ArchiveError& e) {
            QVERIFY2(std::string(e.what()).find("server init") != std::string::npos, e.what());
        }

        const InitOutcome done = InitServer(company.Admin(), 5);
        QCOMPARE(done.fromVersion, 1);
        QCOMPARE(done.toVersion, 2);
        QCOMPARE(done.downloads, std::size_t{3});
        // Stored as a new server is: no per-row foreign key check on the
        // fusions, the bytes compressed with lz4.
        QCOMPARE(company.Exec("SELECT count(*) FROM pg_constraint WHERE contype = 'f' AND "
                              "conrelid = 'tavelin.fusions'::regclass"),
                 std::string("0"));
        QCOMPARE(company.Exec("SELECT attcompression FROM pg_attribute WHERE attname = 'bytes' "
                              "AND attrelid = 'tavelin.downloads'::regclass"),
                 std::string("l"));
        QCOMPARE(company.Exec("SELECT md5(string_agg(uid || seq || md5(bytes) || chain_sha256, "
                              "'|' ORDER BY id)) FROM tavelin.downloads"),
                 before);
        PgArchive server(company.Admin(), {});
        const CheckReport check = CheckArchive(server);
        QVERIFY(check.Intact());
        QCOMPARE(check.pcs, std::size_t{2});
        for (const DownloadSummary& d : server.ListDownloads()) {
            const StoredDownload stored = *server.ShowDownload(d.id);
            const std::vector<FusionRecord> own = IsTableKind(stored.facts.kind)
                                                      ? ParseTableBytes(stored.facts.bytes).fusions
                                                      : std::vector<FusionRecord>{};
            QCOMPARE(stored.fusions.size(), own.size());
            for (std::size_t i = 0; i < own.size(); ++i) {
                QVERIFY(stored.fusions[i].cells == own[i].cells);
            }
        }
        QCOMPARE(company.Exec("SELECT count(*) FROM tavelin.chain_heads WHERE pc_name IS NULL"),
                 std::string("2"));
        // The names the PCs gave themselves stay until the chains are given.
        QCOMPARE(company.Exec("SELECT string_agg(self_name, ',' ORDER BY self_name) FROM "
                              "tavelin.chain_heads"),
                 std::string("PC-A,PC-B"));

        // PC A's archive, as it was when it sent: its chain waits for the
        // administrator, then goes on.
        const std::string pcId =
            company.Exec("SELECT pc_id FROM tavelin.chain_heads WHERE self_name = 'PC-A'");
        LocalPc a(dir_->filePath("migrated-a.sqlite").toStdString());
        for (const DownloadSummary& d : server.ListDownloads()) {
            const StoredDownload stored = *server.ShowDownload(d.id);
            if (stored.pcId == pcId) {
                QVERIFY(a.archive->Put(stored));
            }
        }
        a.archive->Relink({}, {}, pcId);
        StoreDownload(*a.archive, TableDownloadOf(SampleRecords(3, 99), Stamp(5, 8)));
        SendOptions quick;
        quick.connectTimeout = 5;
        AddServerPc(company.Admin(), company.Role("other"), "pw", std::nullopt, 5);
        SendOutcome out = SendPending(*a.archive, company.As("other"), quick);
        QCOMPARE(out.conflict.kind, ChainConflict::Unbound);
        QCOMPARE(out.sent, std::size_t{0});
        AddServerPc(company.Admin(), company.Role("a"), "pw", pcId, 5);
        out = SendPending(*a.archive, company.As("a"), quick);
        QVERIFY2(out.complete, out.error.c_str());
        QCOMPARE(out.sent, std::size_t{1});
        QVERIFY(CheckArchive(server).Intact());
        QCOMPARE(server.PcNames().at(pcId), company.Role("a"));
    }
};

QTEST_GUILESS_MAIN(ServerSecurityTest)
#include "test_server_security.moc"
