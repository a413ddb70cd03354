// The end of a run: the real program ends cleanly on SIGTERM (a session
// logging out) and SIGINT, and the print and preview copies of the report
// ("~tmp.html", "~tmp.htm") go when the run ends.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include <memory>

#include "../records/TableRig.h"
#include "core/archive/SqliteArchive.h"
#include "sim/Records.h"

using tav::test::SimHarness;
using tav::test::WelderRig;
using tav::test::WindowFixture;

namespace {

// True once `pid` catches `signal` (its handler is installed), from the
// process's status in /proc.
bool Catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (signal - 1))) != 0;
        }
    }
    return false;
}

}  // namespace

class TerminationTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { qputenv("TAVELIN_ARCHIVE", "off"); }

    void signalEndsTheProgram_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    // The real program, its window up, ends on the signal as at any end of
    // the run (no crash, no kill): 128 + the signal's number.
    void signalEndsTheProgram() {
        QFETCH(int, signal);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TAVELIN_ARCHIVE"),
                   dir.filePath(QStringLiteral("archive.sqlite")));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(TAVELIN_BINARY_DIR "/src/desktop/tavelin"),
                      {QStringLiteral("--data-dir=") + dir.path()});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), signal), 30000);
        ::kill(static_cast<pid_t>(program.processId()), signal);
        QVERIFY(program.waitForFinished(20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal);
    }

    // The print and preview copies of the report written during a run are
    // gone when it ends; one this run did not write is left alone.
    void temporaryReportsGoWithTheRun() {
        WindowFixture fx;
        TForm1& form = fx.Form();
        tav::test::FillRows(form.GridCells, 3);
        form.EnterTableView(true);
        {
            QFile other(fx.PathOf("~tmp.htm"));
            QVERIFY(other.open(QIODevice::WriteOnly));
            other.write("kept");
        }
        fx.Platform().QueueShellResult(42);
        form.SpeedButton15Click();  // preview: "~tmp.html" handed to the desktop
        QVERIFY(QFile::exists(fx.PathOf("~tmp.html")));
        fx.Restart();
        QVERIFY(!QFile::exists(fx.PathOf("~tmp.html")));
        QVERIFY(QFile::exists(fx.PathOf("~tmp.htm")));

        // Both copies written (the desktop could not open the first).
        TForm1& again = fx.Form();
        tav::test::FillRows(again.GridCells, 3);
        again.EnterTableView(true);
        fx.Platform().QueueShellResult(2);
        fx.Platform().QueueAnswer(tav::Answer::Yes);  // replace the "~tmp.htm" left from before
        fx.Platform().QueueShellResult(42);
        again.SpeedButton15Click();
        QVERIFY(QFile::exists(fx.PathOf("~tmp.html")));
        QVERIFY(QFile::exists(fx.PathOf("~tmp.htm")));
        fx.Restart();
        QVERIFY(!QFile::exists(fx.PathOf("~tmp.html")));
        QVERIFY(!QFile::exists(fx.PathOf("~tmp.htm")));
    }
};

QTEST_MAIN(TerminationTest)
#include "test_termination.moc"
