// tavelin-cli against a welder that does not stop, and against a signal: a
// runaway welder that announces its 8 records and then sends thousands, a
// memory dump that is one line without an end, and SIGINT or SIGTERM in the
// middle of a download. Each ends the download at once with what was
// received stored in the archive ("overrun" or "interrupted"), nothing
// half-made on the disk and the program's memory bounded.
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>

#include <memory>

#include "CliRun.h"
#include "core/SimHarness.h"
#include "core/reports/HtmlImport.h"
#include "sim/Records.h"
#include "sim/Welder.h"

using tav::test::CliResult;
using tav::test::RunCliProgram;
using tav::test::SimHarness;

namespace {

constexpr int kRecords = 8;
// Records a table download takes beyond the count the welder announced.
constexpr int kMargin = 100;

SimHarness::Options Welder(bool paced = false) {
    SimHarness::Options options;
    options.records = tav::sim::GenerateRecords({.count = kRecords, .sites = 2});
    options.pace = paced;
    return options;
}

// The largest memory any program this test ran has used, in MiB.
long LargestChildMiB() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

}  // namespace

class CliBoundsTest : public QObject {
    Q_OBJECT

  private:
    QString Path(const QString& name) const { return dir_->filePath(name); }
    QList<QPair<QString, QString>> Archive() const {
        return {{QStringLiteral("TAVELIN_ARCHIVE"), Path(QStringLiteral("archive.sqlite"))}};
    }
    CliResult Run(const QStringList& args) { return RunCliProgram(args, dir_->path(), Archive()); }

    // The archive's downloads, newest first, as `archive list --json` gives them.
    QJsonArray Stored() {
        const CliResult r = Run({"archive", "list", "--json"});
        if (r.status != 0) {
            qWarning() << r.err;
            return {};
        }
        return QJsonDocument::fromJson(r.out).array();
    }

    // The files of the test's folder, the archive's own left out.
    QStringList Files() const {
        QStringList files = QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden);
        files.removeIf([](const QString& f) { return f.startsWith("archive.sqlite"); });
        return files;
    }

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
    }

    void runawayWelderIsCut();
    void lineWithoutEndIsCut();
    void signalEndsTheDownload_data();
    void signalEndsTheDownload();

  private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// A welder that announces 8 records and then sends 100,000: the download
// stops at the first record beyond the announced count and its margin, says
// why, keeps what came (the report only with --keep-partial) and exits 7.
void CliBoundsTest::runawayWelderIsCut() {
    SimHarness sim(Welder());
    tav::sim::Faults runaway;
    runaway.runawayRecords = 100000;
    sim.Welder().SetFaults(runaway);

    CliResult r = Run({"download", "-o", Path("runaway.htm")});
    QCOMPARE(r.status, 7);
    QVERIFY2(r.err.contains("Download stopped: the welder sent more records than it announced."),
             r.err);
    QVERIFY2(r.err.contains("No report written"), r.err);
    QCOMPARE(Files(), QStringList());

    QJsonArray stored = Stored();
    QCOMPARE(stored.size(), 1);
    QJsonObject entry = stored[0].toObject();
    QCOMPARE(entry["ended"].toString(), QString("overrun"));
    QCOMPARE(entry["announced"].toInt(), kRecords);
    QCOMPARE(entry["received"].toInt(), kRecords + kMargin + 1);

    // With --keep-partial the records received make the report.
    sim.Welder().Stop();
    sim.Welder().Start();
    sim.PublishWelder(3);
    sim.Welder().SetFaults(runaway);
    r = Run({"download", "--keep-partial", "-o", Path("partial.htm")});
    QCOMPARE(r.status, 7);
    QVERIFY2(r.err.contains("Partial report written to"), r.err);
    std::vector<std::string> lines;
    QVERIFY(tav::reports::LoadFileLines(Path("partial.htm").toStdString(), lines));
    tav::reports::TagCursors cursors;
    QCOMPARE(static_cast<int>(tav::reports::ImportHtmlReport(lines, cursors, 1).Rows.size()),
             kRecords + kMargin + 1);
    stored = Stored();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].toObject()["ended"].toString(), QString("overrun"));

    // 100,000 records would take far more than this.
    QVERIFY2(LargestChildMiB() < 100, qPrintable(QString::number(LargestChildMiB())));
}

// A whole-memory download that is one line of 4 MB without an end: stopped
// once the line is longer than any welder line, stored with the bytes that
// came until then.
void CliBoundsTest::lineWithoutEndIsCut() {
    SimHarness sim(Welder());
    tav::sim::Faults endless;
    endless.endlessLineBytes = 4 * 1024 * 1024;
    sim.Welder().SetFaults(endless);

    const CliResult r = Run({"text", "--memory", "-o", Path("memory.txt")});
    QCOMPARE(r.status, 7);
    QVERIFY2(r.err.contains("Download stopped: the welder sent a line without an end."), r.err);
    QCOMPARE(Files(), QStringList());

    const QJsonArray stored = Stored();
    QCOMPARE(stored.size(), 1);
    const QJsonObject entry = stored[0].toObject();
    QCOMPARE(entry["kind"].toString(), QString("memory"));
    QCOMPARE(entry["ended"].toString(), QString("overrun"));
    QCOMPARE(entry["received"].toInt(), 0);
    const CliResult shown =
        Run({"archive", "show", "--json", QString::number(entry["id"].toInt())});
    QCOMPARE(shown.status, 0);
    const qint64 bytes = QJsonDocument::fromJson(shown.out).object()["bytes"].toInteger();
    QVERIFY2(bytes > 64 * 1024 && bytes < 256 * 1024, qPrintable(QString::number(bytes)));
    QVERIFY2(LargestChildMiB() < 100, qPrintable(QString::number(LargestChildMiB())));
}

void CliBoundsTest::signalEndsTheDownload_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("keepPartial");
    QTest::newRow("SIGINT, table") << int(SIGINT) << "download" << false;
    QTest::newRow("SIGTERM, table, --keep-partial") << int(SIGTERM) << "download" << true;
    QTest::newRow("SIGTERM, text") << int(SIGTERM) << "text" << false;
}

// A signal in the middle of a download at the line's real rate: the process
// ends with 128 + the signal's number, the download is stored as
// interrupted with what had arrived, and no report (or with --keep-partial
// the whole partial report) and no temporary file is left.
void CliBoundsTest::signalEndsTheDownload() {
    QFETCH(int, signal);
    QFETCH(QString, command);
    QFETCH(bool, keepPartial);
    SimHarness::Options options = Welder(true);
    options.records = tav::sim::GenerateRecords({.count = 200, .sites = 2});
    SimHarness sim(options);

    const QString out = Path(command == "text" ? "report.txt" : "report.htm");
    QStringList args{command, "-o", out};
    if (keepPartial) {
        args << "--keep-partial";
    }
    QProcess process;
    process.setWorkingDirectory(dir_->path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVELIN_ARCHIVE", Path("archive.sqlite"));
    process.setProcessEnvironment(env);
    process.start(tav::test::CliProgram(), args);
    QVERIFY(process.waitForStarted());
    // The frame has gone out and some lines have come (12 a second).
    QTRY_VERIFY_WITH_TIMEOUT(sim.Welder().Received("TZC"), 20000);
    QTest::qWait(2500);
    QCOMPARE(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    const QByteArray err = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + signal);
    QVERIFY2(err.contains(signal == SIGINT ? "Download interrupted (SIGINT)."
                                           : "Download interrupted (SIGTERM)."),
             err);

    const QJsonArray stored = Stored();
    QCOMPARE(stored.size(), 1);
    const QJsonObject entry = stored[0].toObject();
    QCOMPARE(entry["ended"].toString(), QString("interrupted"));
    const int received = entry["received"].toInt();
    QVERIFY2(received > 0 && received < 200, qPrintable(QString::number(received)));

    if (keepPartial) {
        QCOMPARE(Files(), QStringList{QFileInfo(out).fileName()});
        std::vector<std::string> lines;
        QVERIFY(tav::reports::LoadFileLines(out.toStdString(), lines));
        tav::reports::TagCursors cursors;
        QCOMPARE(static_cast<int>(tav::reports::ImportHtmlReport(lines, cursors, 1).Rows.size()),
                 received);
    } else {
        QCOMPARE(Files(), QStringList());
    }
}

QTEST_GUILESS_MAIN(CliBoundsTest)
#include "test_cli_bounded_download.moc"
