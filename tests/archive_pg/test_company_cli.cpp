// The company archive through the real tavelin-cli: downloads from the
// simulated welder stored locally and sent to a real PostgreSQL server; the
// archive commands and verify give the same answers from the server as from
// the local archive; several PCs and welders make one checked history, also
// when the server was down while they downloaded; four programs at once lose
// and duplicate nothing.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include "../cli/CliRun.h"
#include "core/SampleStores.h"
#include "core/SimHarness.h"
#include "core/platform/Cp1250.h"
#include "pg/DownloadSamples.h"
#include "pg/PgServer.h"
#include "sim/Records.h"

using tav::test::CliResult;
using tav::test::PgServer;
using tav::test::ReadAll;
using tav::test::RunCliProgram;
using tav::test::SimHarness;
using tav::test::SmallStore;

namespace {

SimHarness::Options Welder(tav::sim::RecordStore records, tav::sim::Language language,
                           int com = 3) {
    SimHarness::Options options;
    options.records = std::move(records);
    options.language = language;
    options.comNumber = com;
    return options;
}

QString DbName(const std::string& uri) {
    return QString::fromStdString(uri.substr(14, uri.find('?') - 14));
}

// A fusions answer without what the server adds to it (the PC and the
// welder type of each fusion), so that it compares with the local answer;
// JSON as parsed. Other answers as they are.
QByteArray Comparable(const QStringList& args, QByteArray out, bool fromServer) {
    if (args.size() < 2 || args[1] != "fusions") {
        return out;
    }
    if (args.contains("--json")) {
        QJsonArray hits = QJsonDocument::fromJson(out).array();
        for (auto&& hit : hits) {
            QJsonObject object = hit.toObject();
            if (fromServer) {
                object.remove("pcName");
                object.remove("welderType");
            }
            hit = object;
        }
        return QJsonDocument(hits).toJson(QJsonDocument::Compact);
    }
    if (!fromServer) {
        return out;
    }
    const QByteArray bom =
        out.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    QString text = QString::fromUtf8(out.mid(bom.size()));
    if (args.contains("--csv")) {
        text.replace(QRegularExpression(",[^,\r\n]*,[^,\r\n]*\r\n"), "\r\n");
    } else {
        text.replace(QRegularExpression("\\)  [^\n]*\n"), ")\n");
    }
    return bom + text.toUtf8();
}

}  // namespace

class CompanyCliTest : public QObject {
    Q_OBJECT

  private:
    PgServer* pg_ = nullptr;
    std::unique_ptr<QTemporaryDir> dir_;

    QString Path(const QString& name) const { return dir_->filePath(name); }

    CliResult Run(const QStringList& args) { return RunCliProgram(args, dir_->path()); }

    // The archive commands of one PC: its local archive, the server.
    QStringList Pc(const QString& archive, const std::string& server) const {
        return {"--archive", Path(archive), "--server", QString::fromStdString(server)};
    }

  private slots:
    void initTestCase() {
        try {
            pg_ = &PgServer::Shared();
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        qputenv("TAVELIN_ARCHIVE", "off");
        qunsetenv("TAVELIN_SERVER");
    }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        qputenv("TAVELIN_PC_NAME", "PC-1");
    }

    // Every archive command gives the same answer from the server as from
    // the local archive, for the same downloads; from the server it says so
    // in one line on stderr.
    void sameAnswersFromBothEngines() {
        const std::string server = pg_->CreateDatabase();
        SimHarness sim(Welder(SmallStore(), tav::sim::Language::Polish));
        const QStringList pc = Pc("a.sqlite", server);
        for (const QStringList& download :
             {QStringList{"download", "-o", "r.htm"}, QStringList{"text", "-o", "t.txt"},
              QStringList{"download", "--from", "2009-03-16", "--to", "2009-03-31", "-o", "p.txt"},
              QStringList{"download", "-o", "r2.htm"}}) {
            const CliResult r = Run(download + QStringList{"--port", "COM3"} + pc);
            QVERIFY2(r.status == 0, r.err.constData());
            QVERIFY2(!r.err.contains("later"), r.err.constData());
        }
        // A report with one cell changed and one row nobody downloaded.
        QByteArray edited = ReadAll(Path("r.htm"));
        edited.replace("08:05", "08:15");
        QFile file(Path("edited.htm"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(edited) == edited.size());
        file.close();

        const QList<QStringList> commands = {
            {"archive", "list"},
            {"archive", "list", "--json"},
            {"archive", "show", "1"},
            {"archive", "show", "2", "--json"},
            {"archive", "show", "3"},
            {"archive", "fusions"},
            {"archive", "fusions", "--site", "ŁÓDŹ", "--csv"},
            {"archive", "fusions", "--from", "2009-03-16", "--json"},
            {"archive", "fusions", "--operator", "1", "--eval", "-,1"},
            {"archive", "stats"},
            {"archive", "stats", "--by", "operator", "--json"},
            {"archive", "stats", "--by", "month", "--csv"},
            {"archive", "check"},
            {"archive", "show", "9"},
            {"verify", "r.htm"},
            {"verify", "edited.htm", "--json"},
            {"verify", "p.txt"},
        };
        for (const QStringList& command : commands) {
            const CliResult local = Run(command + pc + QStringList{"--local"});
            const CliResult company = Run(command + pc);
            const QByteArray what = command.join(' ').toUtf8();
            QVERIFY2(company.status == local.status, what + "\n" + company.err);
            QVERIFY2(
                Comparable(command, company.out, true) == Comparable(command, local.out, false),
                what + "\n" + company.out + "\n---\n" + local.out);
            QVERIFY2(!local.err.contains("company archive"), what);
            QVERIFY2(company.err.startsWith("Answering from the company archive on " + server),
                     what + company.err);
            QCOMPARE(company.err.count('\n'), local.err.count('\n') + 1);
        }
        QCOMPARE(Run(QStringList{"verify", "edited.htm"} + pc).status, 8);

        for (const QString& id : QStringList{"1", "4"}) {
            QCOMPARE(
                Run(QStringList{"archive", "export", id, "-o", "local" + id + ".htm", "--local"} +
                    pc)
                    .status,
                0);
            QCOMPARE(Run(QStringList{"archive", "export", id, "-o", "company" + id + ".htm"} + pc)
                         .status,
                     0);
            QCOMPARE(ReadAll(Path("company" + id + ".htm")), ReadAll(Path("local" + id + ".htm")));
        }
        QCOMPARE(ReadAll(Path("company1.htm")), ReadAll(Path("r.htm")));

        // From the server each fusion names its PC and welder type.
        const CliResult fusions = Run(QStringList{"archive", "fusions"} + pc);
        QVERIFY2(fusions.out.contains(")  PC-1 | Zgrzewarka"), fusions.out);
    }

    // Two PCs download from two welders while the server is down: each keeps
    // its downloads and says they wait; once the server is back, the next
    // command of each sends them, and the server shows one checked history
    // naming both PCs and both welder types.
    void twoPcsWhileTheServerIsDown() {
        const std::string server = pg_->CreateDatabase();
        SimHarness welderA(Welder(tav::test::SampleRecords(12, 5), tav::sim::Language::Polish, 3));
        SimHarness welderB(Welder(tav::test::SampleRecords(9, 6), tav::sim::Language::English, 4));
        const QStringList pcA = Pc("a.sqlite", server);
        const QStringList pcB = Pc("b.sqlite", server);

        pg_->Stop();
        qputenv("TAVELIN_PC_NAME", "PC-A");
        CliResult r =
            Run(QStringList{"download", "--port", QString::fromStdString(welderA.LinkPath(3)), "-o",
                            "a.htm", "--sync-timeout", "2"} +
                pcA);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(
                     "Downloads not yet sent to the company server: 1; they will be sent later"),
                 r.err.constData());
        qputenv("TAVELIN_PC_NAME", "PC-B");
        r = Run(QStringList{"download", "--port", QString::fromStdString(welderB.LinkPath(4)), "-o",
                            "b.htm"} +
                pcB);
        QCOMPARE(r.status, 0);
        QVERIFY(r.err.contains("they will be sent later"));
        r = Run(QStringList{"archive", "list"} + pcB);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("--local"), r.err.constData());
        QCOMPARE(Run(QStringList{"archive", "list", "--local"} + pcB).status, 0);

        pg_->Start();
        r = Run(QStringList{"archive", "check"} + pcB);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out, QByteArray("Archive intact: 1 entries, chains (PCs): 1.\n"));
        qputenv("TAVELIN_PC_NAME", "PC-A");
        r = Run(QStringList{"archive", "fusions"} + pcA);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.count(")  PC-A | Zgrzewarka"), 12);
        QCOMPARE(r.out.count(")  PC-B | "), 9);
        // Online, a download goes to the server at once.
        r = Run(QStringList{"download", "--port", QString::fromStdString(welderA.LinkPath(3)), "-o",
                            "a2.htm"} +
                pcA);
        QCOMPARE(r.status, 0);
        QVERIFY2(!r.err.contains("later"), r.err.constData());
        r = Run(QStringList{"archive", "check"} + pcA);
        QCOMPARE(r.out, QByteArray("Archive intact: 3 entries, chains (PCs): 2.\n"));
        r = Run(QStringList{"verify", "b.htm"} + pcA);
        QCOMPARE(r.status, 0);
        QCOMPARE(pg_->Exec(DbName(server).toStdString(), "SELECT count(*) FROM tavelin.fusions"),
                 std::string("21"));
    }

    // Four programs, each with its own local archive, download from four
    // welders (two of them holding the same memory) and send to one server
    // at the same time: every download is there once, every fusion once.
    void fourProgramsAtOnce() {
        const std::string server = pg_->CreateDatabase();
        const auto shared = tav::test::SampleRecords(40, 21);
        std::vector<std::unique_ptr<SimHarness>> welders;
        welders.push_back(
            std::make_unique<SimHarness>(Welder(shared, tav::sim::Language::Polish, 3)));
        welders.push_back(
            std::make_unique<SimHarness>(Welder(shared, tav::sim::Language::Polish, 4)));
        welders.push_back(std::make_unique<SimHarness>(
            Welder(tav::test::SampleRecords(30, 22), tav::sim::Language::Polish, 5)));
        welders.push_back(std::make_unique<SimHarness>(
            Welder(tav::test::SampleRecords(50, 23), tav::sim::Language::English, 6)));

        std::vector<std::unique_ptr<QProcess>> programs;
        for (int i = 0; i < 4; ++i) {
            auto program = std::make_unique<QProcess>();
            program->setWorkingDirectory(dir_->path());
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TAVELIN_PC_NAME", QString("PC-%1").arg(i));
            program->setProcessEnvironment(env);
            const auto& welder = *welders[static_cast<std::size_t>(i)];
            program->start(
                tav::test::CliProgram(),
                QStringList{"download", "--port", QString::fromStdString(welder.LinkPath(3 + i)),
                            "-o", QString("r%1.htm").arg(i)} +
                    Pc(QString("pc%1.sqlite").arg(i), server));
            programs.push_back(std::move(program));
        }
        for (auto& program : programs) {
            QVERIFY(program->waitForFinished(60000));
            QVERIFY2(program->exitCode() == 0, program->readAllStandardError().constData());
            QVERIFY(!program->readAllStandardError().contains("later"));
        }
        const std::string db = DbName(server).toStdString();
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.downloads"), std::string("4"));
        QCOMPARE(pg_->Exec(db, "SELECT count(DISTINCT pc_id) FROM tavelin.downloads"),
                 std::string("4"));
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.fusions"), std::string("120"));
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.download_fusions"),
                 std::string("160"));
        const CliResult check = Run(QStringList{"archive", "check"} + Pc("pc0.sqlite", server));
        QCOMPARE(check.out, QByteArray("Archive intact: 4 entries, chains (PCs): 4.\n"));
        // The shared welder's fusions came through PC-0 and PC-1 both.
        const CliResult fusions =
            Run(QStringList{"archive", "fusions", "--json"} + Pc("pc0.sqlite", server));
        const QJsonArray hits = QJsonDocument::fromJson(fusions.out).array();
        QCOMPARE(hits.size(), 120);
        int twice = 0;
        for (const auto& hit : hits) {
            twice += hit.toObject()["downloads"].toArray().size() == 2 ? 1 : 0;
        }
        QCOMPARE(twice, 40);
    }

    // Wrong server options are usage errors; the local archive answers
    // without a server.
    void serverOptions_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("password in the address")
            << QStringList{"archive", "list", "--server", "postgresql://clerk:secret@host/db"} << 2
            << "must not contain a password";
        QTest::newRow("timeout not a number")
            << QStringList{"archive",         "list",           "--server",
                           "postgresql:///x", "--sync-timeout", "soon"}
            << 2 << "--sync-timeout takes a number of seconds: soon";
        QTest::newRow("negative timeout")
            << QStringList{"download",       "-o", "r.htm", "--server", "postgresql:///x",
                           "--sync-timeout", "-1"}
            << 2 << "--sync-timeout";
        // Accepted without a server; a query makes no archive where none is.
        QTest::newRow("local without a server")
            << QStringList{"archive", "list", "--local"} << 10 << "There is no archive at";
    }
    void serverOptions() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, message);
        const CliResult r = Run(args + QStringList{"--archive", Path("a.sqlite")});
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message.toUtf8()), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(CompanyCliTest)
#include "test_company_cli.moc"
