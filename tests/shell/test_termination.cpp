// The end of a run: the print and preview copies of the report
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

namespace {}  // namespace

class TerminationTest : public QObject {
    Q_OBJECT

  private slots:
    void cleanup() { qputenv("TAVELIN_ARCHIVE", "off"); }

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
