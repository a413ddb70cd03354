// The company archive through the real tavelin-cli: the server set up with
// `server init` and `server add-pc` as its administrator would; downloads
// from the simulated welder stored locally and sent to a real PostgreSQL
// server; the archive commands and verify give the same answers from the
// server as from the local archive; several PCs and welders make one
// checked history, also when the server was down while they downloaded;
// four programs at once lose and duplicate nothing; a restored archive waits
// and says why until it is re-attached; a lock held on the server does not
// hold a command.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>
#include <vector>

#include "../cli/CliRun.h"
#include "core/SampleStores.h"
#include "core/SimHarness.h"
#include "core/archive/postgres/PgConnection.h"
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

// An answer without what the server adds to it (the PC by its name and the
// welder type of each download and fusion, the welder of each statistics
// row), so that it compares with the local answer; JSON as parsed.
QByteArray Comparable(const QStringList& args, QByteArray out, bool fromServer) {
    if (args.size() < 2 || args[0] != "archive") {
        return out;
    }
    const bool json = args.contains("--json");
    if (args[1] == "list" || args[1] == "show" || args[1] == "stats") {
        if (!fromServer) {
            return out;
        }
        const bool csv = args.contains("--csv");
        const QByteArray bom =
            out.startsWith("\xEF\xBB\xBF") ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        QString text = QString::fromUtf8(out.mid(bom.size()));
        if (json && args[1] == "list") {
            text.replace(QRegularExpression(", \"pc\": \"[^\"]*\", \"pcName\": \"[^\"]*\", "
                                            "\"welderType\": \"[^\"]*\""),
                         QString());
        } else if (args[1] == "list") {
            text.replace(QRegularExpression("  PC-[^ \n]* \\| [^\n]*\n"), "\n");
        } else if (json && args[1] == "show") {
            text.replace(QRegularExpression(", \"pcName\": \"[^\"]*\""), QString());
        } else if (args[1] == "show") {
            text.replace(QRegularExpression("\npc: [^\n]* \\(([0-9a-f]+)\\)\n"), "\npc: \\1\n");
        } else if (json) {
            text.replace(QRegularExpression("\"welderType\": \"[^\"]*\", "), QString());
        } else {
            // The first column of every line.
            text.replace(QRegularExpression(csv ? "(^|\n)[^,\r\n]*," : "(^|\n)[^\t\n]*\t"), "\\1");
        }
        return bom + text.toUtf8();
    }
    if (args[1] != "fusions") {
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

    // The tool with `input` on its standard input.
    CliResult RunWithInput(const QStringList& args, const QByteArray& input) {
        QProcess process;
        process.setWorkingDirectory(dir_->path());
        process.start(tav::test::CliProgram(), args);
        process.write(input);
        process.closeWriteChannel();
        CliResult result;
        if (process.waitForFinished(60000)) {
            result.status = process.exitCode();
        }
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    // A company archive set up by the tool as its administrator does it:
    // `server init`, then `server add-pc` for each PC (its password on
    // standard input). Role names are the cluster's, so each carries the
    // database's name ("PC-A" in database t4 is "PC-A.t4"). Returns the
    // administrator's address.
    std::string SetUpCompany(const QStringList& pcs) {
        const std::string admin = pg_->CreateDatabase();
        const QString db = DbName(admin);
        const QStringList server = {"--server", QString::fromStdString(admin)};
        const CliResult init = Run(QStringList{"server", "init"} + server);
        if (init.status != 0) {
            QTest::qFail(init.err.constData(), __FILE__, __LINE__);
        }
        for (const QString& pc : pcs) {
            const CliResult added =
                RunWithInput(QStringList{"server", "add-pc", pc + "." + db} + server, "pw\n");
            if (added.status != 0) {
                QTest::qFail(added.err.constData(), __FILE__, __LINE__);
            }
        }
        return admin;
    }
    // The address PC `pc` names its own role in.
    std::string PcUri(const std::string& admin, const QString& pc) const {
        const QString db = DbName(admin);
        return pg_->Uri(db.toStdString(), (pc + "." + db).toStdString());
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
    }

    // Every archive command gives the same answer from the server as from
    // the local archive, for the same downloads; from the server it says so
    // in one line on stderr.
    void sameAnswersFromBothEngines() {
        const std::string admin = SetUpCompany({"PC-1"});
        const std::string server = PcUri(admin, "PC-1");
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
        QVERIFY2(fusions.out.contains(")  PC-1." + DbName(admin).toUtf8() + " | Zgrzewarka"),
                 fusions.out);
    }

    // Two PCs download from two welders while the server is down: each keeps
    // its downloads and says they wait; once the server is back, the next
    // command of each sends them, and the server shows one checked history
    // naming both PCs and both welder types.
    void twoPcsWhileTheServerIsDown() {
        const std::string admin = SetUpCompany({"PC-A", "PC-B"});
        const QByteArray db = DbName(admin).toUtf8();
        SimHarness welderA(Welder(tav::test::SampleRecords(12, 5), tav::sim::Language::Polish, 3));
        SimHarness welderB(Welder(tav::test::SampleRecords(9, 6), tav::sim::Language::English, 4));
        const QStringList pcA = Pc("a.sqlite", PcUri(admin, "PC-A"));
        const QStringList pcB = Pc("b.sqlite", PcUri(admin, "PC-B"));

        pg_->Stop();
        CliResult r =
            Run(QStringList{"download", "--port", QString::fromStdString(welderA.LinkPath(3)), "-o",
                            "a.htm", "--sync-timeout", "2"} +
                pcA);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(
                     "Downloads not yet sent to the company server: 1; they will be sent later"),
                 r.err.constData());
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
        r = Run(QStringList{"archive", "fusions"} + pcA);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.out.count(")  PC-A." + db + " | Zgrzewarka"), 12);
        QCOMPARE(r.out.count(")  PC-B." + db + " | "), 9);
        // The list, a download and the statistics name each PC by its name
        // and keep the two welders apart.
        r = Run(QStringList{"archive", "list"} + pcA);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.contains("  PC-A." + db + " | Zgrzewarka"), r.out.constData());
        QCOMPARE(r.out.count("  PC-B." + db + " | "), 1);
        r = Run(QStringList{"archive", "list", "--json"} + pcA);
        QVERIFY2(r.out.contains("\"pcName\": \"PC-A." + db + "\""), r.out.constData());
        for (const char* id : {"1", "2"}) {
            r = Run(QStringList{"archive", "show", id} + pcA);
            QCOMPARE(r.status, 0);
            QVERIFY2(QRegularExpression("\npc: PC-[AB]\\." + QRegularExpression::escape(db) +
                                        " \\([0-9a-f]+\\)\n")
                         .match(QString::fromUtf8(r.out))
                         .hasMatch(),
                     r.out.constData());
        }
        r = Run(QStringList{"archive", "stats"} + pcA);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith("welder\tsite\tfusions\t"), r.out.constData());
        const QList<QByteArray> statLines = r.out.trimmed().split('\n');
        qint64 polish = 0;
        qint64 english = 0;
        for (const QByteArray& line : statLines.mid(1, statLines.size() - 2)) {
            const QList<QByteArray> cells = line.split('\t');
            (cells[0].startsWith("Zgrzewarka") ? polish : english) += cells[2].toLongLong();
        }
        QCOMPARE(polish, 12);
        QCOMPARE(english, 9);
        QVERIFY(statLines.last().startsWith("*\t*\t21\t"));
        // Added up across welders on request: each site once, its figures
        // the sum of the welders' rows; operators never.
        std::map<QByteArray, qint64> perSite;
        for (const QByteArray& line : statLines.mid(1, statLines.size() - 2)) {
            const QList<QByteArray> cells = line.split('\t');
            perSite[cells[1]] += cells[2].toLongLong();
        }
        r = Run(QStringList{"archive", "stats", "--across-welders"} + pcA);
        QCOMPARE(r.status, 0);
        const QList<QByteArray> acrossLines = r.out.trimmed().split('\n');
        std::map<QByteArray, qint64> across;
        for (const QByteArray& line : acrossLines.mid(1, acrossLines.size() - 2)) {
            const QList<QByteArray> cells = line.split('\t');
            QCOMPARE(cells[0], QByteArray("*"));
            QVERIFY2(across.count(cells[1]) == 0, line.constData());
            across[cells[1]] = cells[2].toLongLong();
        }
        QCOMPARE(across, perSite);
        // The two welders share a site ID, so adding up merged rows.
        QVERIFY(across.size() < static_cast<std::size_t>(statLines.size() - 2));
        QCOMPARE(acrossLines.last(), statLines.last());
        r = Run(QStringList{"archive", "stats", "--by", "operator", "--across-welders"} + pcA);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("--across-welders adds up sites only"), r.err.constData());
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
        // Each download keeps its own fusions: 12 + 9 + 12 rows.
        QCOMPARE(pg_->Exec(db.toStdString(), "SELECT count(*) FROM tavelin.fusions"),
                 std::string("33"));
    }

    // Four programs, each with its own local archive, download from four
    // welders (two of them holding the same memory) and send to one server
    // at the same time: every download is there once, every fusion once.
    void fourProgramsAtOnce() {
        const std::string admin = SetUpCompany({"PC-0", "PC-1", "PC-2", "PC-3"});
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
            const auto& welder = *welders[static_cast<std::size_t>(i)];
            program->start(
                tav::test::CliProgram(),
                QStringList{"download", "--port", QString::fromStdString(welder.LinkPath(3 + i)),
                            "-o", QString("r%1.htm").arg(i)} +
                    Pc(QString("pc%1.sqlite").arg(i), PcUri(admin, QString("PC-%1").arg(i))));
            programs.push_back(std::move(program));
        }
        for (auto& program : programs) {
            QVERIFY(program->waitForFinished(60000));
            QVERIFY2(program->exitCode() == 0, program->readAllStandardError().constData());
            QVERIFY(!program->readAllStandardError().contains("later"));
        }
        const std::string db = DbName(admin).toStdString();
        const std::string server = PcUri(admin, "PC-0");
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.downloads"), std::string("4"));
        QCOMPARE(pg_->Exec(db, "SELECT count(DISTINCT pc_id) FROM tavelin.downloads"),
                 std::string("4"));
        QCOMPARE(pg_->Exec(db, "SELECT count(*) FROM tavelin.fusions"), std::string("160"));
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

    // The administrator's commands: init (and again), add-pc with the
    // password on standard input or made and shown once, add-reader, pcs;
    // refused: a role that exists, a name no role may have, no password. A
    // normal command on a database nobody set up says to run init and
    // creates nothing; a reader's address answers but sends nothing, and
    // says why.
    void serverCommands() {
        const std::string admin = pg_->CreateDatabase();
        const QString db = DbName(admin);
        const QStringList server = {"--server", QString::fromStdString(admin)};
        SimHarness sim(Welder(tav::test::SampleRecords(4, 31), tav::sim::Language::English));

        CliResult r = Run(QStringList{"archive", "list"} + Pc("a.sqlite", admin));
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains("is not set up: an administrator runs `tavelin-cli server init`"),
                 r.err.constData());
        QCOMPARE(pg_->Exec(db.toStdString(),
                           "SELECT count(*) FROM pg_namespace WHERE nspname = 'tavelin'"),
                 std::string("0"));

        r = Run(QStringList{"server", "init"} + server);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("schema version 2 (before: 0). PCs are members of " + db.toUtf8() +
                                "_pcs, readers of " + db.toUtf8() + "_readers"),
                 r.err.constData());
        QCOMPARE(Run(QStringList{"server", "init"} + server).status, 0);

        const QString pc = "laptop-1." + db;
        r = RunWithInput(QStringList{"server", "add-pc", pc} + server, "secret one\n");
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.isEmpty() && r.err.contains("PC " + pc.toUtf8() + " added"),
                 r.err.constData());
        QCOMPARE(pg_->Exec(db.toStdString(),
                           "SELECT rolpassword LIKE 'SCRAM-SHA-256$%' FROM "
                           "pg_authid WHERE rolname = '" +
                               pc.toStdString() + "'"),
                 std::string("t"));
        r = RunWithInput(
            QStringList{"server", "add-reader", "office." + db, "--generate-password"} + server,
            "");
        QCOMPARE(r.status, 0);
        const QRegularExpression shown(
            "^Password of office\\.\\w+ \\(shown this once; keep it in "
            "~/\\.pgpass of that PC\\): [A-Za-z0-9]{24}\\n$");
        QVERIFY2(shown.match(QString::fromUtf8(r.out)).hasMatch(), r.out.constData());

        const QList<QPair<QStringList, QByteArray>> refused = {
            {{"server", "add-pc", pc}, "exists on the server already"},
            {{"server", "add-pc", "bad name"}, "a role's name is"},
            {{"server", "add-pc", "nopass." + db}, "no password on standard input"},
            {{"server", "add-reader"}, "server needs a command"},
            {{"server", "pcs", "extra"}, "unexpected argument: extra"},
            {{"server", "init", "--generate-password"}, "unknown option"},
        };
        for (const auto& [args, words] : refused) {
            r = RunWithInput(args + server, args.contains("nopass." + db) ? "" : "pw\n");
            QVERIFY2(r.status != 0 && r.err.contains(words), args.join(' ').toUtf8() + r.err);
        }

        // The PC sends; the reader's address answers from the server and
        // sends nothing, saying why.
        r = Run(QStringList{"download", "-o", "r.htm"} +
                Pc("a.sqlite", pg_->Uri(db.toStdString(), pc.toStdString())));
        QVERIFY2(r.status == 0 && !r.err.contains("later"), r.err.constData());
        const std::string reader = pg_->Uri(db.toStdString(), ("office." + db).toStdString());
        r = Run(QStringList{"download", "-o", "r2.htm"} + Pc("b.sqlite", reader));
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("The role office." + db.toUtf8() +
                                " in the server address is not a PC of the company archive"),
                 r.err.constData());
        r = Run(QStringList{"archive", "check"} + Pc("b.sqlite", reader));
        QCOMPARE(r.out, QByteArray("Archive intact: 1 entries, chains (PCs): 1.\n"));
        r = Run(QStringList{"server", "pcs"} + server);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.out.startsWith(pc.toUtf8() + "\t") && r.out.contains("\t1\t"),
                 r.out.constData());
    }

    // An archive restored from an older copy: its new download waits, and
    // the command says why and what to run; `archive reattach` copies the
    // later downloads from the server, links the new one after them and
    // sends it.
    void restoredArchiveCli() {
        const std::string admin = SetUpCompany({"PC-A"});
        const QStringList pc = Pc("a.sqlite", PcUri(admin, "PC-A"));
        SimHarness sim(Welder(tav::test::SampleRecords(5, 41), tav::sim::Language::English));
        QCOMPARE(Run(QStringList{"download", "-o", "1.htm"} + pc).status, 0);
        QVERIFY(QFile::copy(Path("a.sqlite"), Path("backup.sqlite")));
        QCOMPARE(Run(QStringList{"download", "-o", "2.htm"} + pc).status, 0);
        QVERIFY(QFile::remove(Path("a.sqlite")) &&
                QFile::copy(Path("backup.sqlite"), Path("a.sqlite")));
        CliResult r = Run(QStringList{"text", "-o", "3.txt"} + pc);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("The company server holds another download at place 2 of this "
                                "PC's chain") &&
                     r.err.contains("'tavelin-cli archive reattach'") &&
                     r.err.contains("Downloads not yet sent to the company server: 1"),
                 r.err.constData());

        r = Run(QStringList{"archive", "reattach"} + pc);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains("Re-attached to this PC's chain on the company server: 1 "
                                "downloads copied from the server, 1 downloads of this archive "
                                "linked after them."),
                 r.err.constData());
        QVERIFY2(!r.err.contains("not yet sent"), r.err.constData());
        r = Run(QStringList{"archive", "check"} + pc);
        QCOMPARE(r.out, QByteArray("Archive intact: 3 entries, chains (PCs): 1.\n"));
        r = Run(QStringList{"archive", "check", "--local"} + pc);
        QCOMPARE(r.out, QByteArray("Archive intact: 3 entries, chains (PCs): 1.\n"));
        r = Run(QStringList{"archive", "reattach"} + pc);
        QVERIFY2(r.err.contains("Nothing to re-attach"), r.err.constData());
        QCOMPARE(Run(QStringList{"archive", "new-pc", "--archive", Path("a.sqlite")}).status, 2);
    }

    // A lock held on the server (another session's maintenance) ends
    // `archive list --sync-timeout 2` with an error after the lock
    // time-out; it does not hold the command.
    void heldLockDoesNotHang() {
        const std::string admin = SetUpCompany({"PC-A"});
        auto blocker = tav::archive::pg::Connection::Open(admin, 5);
        blocker->Exec("BEGIN");
        blocker->Exec("LOCK TABLE tavelin.downloads IN ACCESS EXCLUSIVE MODE");
        QProcess cli;
        cli.setWorkingDirectory(dir_->path());
        cli.start(tav::test::CliProgram(), QStringList{"archive", "list", "--sync-timeout", "2"} +
                                               Pc("a.sqlite", PcUri(admin, "PC-A")));
        const bool ended = cli.waitForFinished(30000);
        if (!ended) {
            cli.kill();
            cli.waitForFinished();
        }
        QVERIFY2(ended, "archive list --sync-timeout 2 still waits after 30 s");
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(cli.readAllStandardError().contains("lock timeout"));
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
