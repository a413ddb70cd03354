// The text view is saved byte for byte: the whole-memory download of the
// simulated welder, saved from the window, is the same file tavelin-cli
// writes for it, with the empty last line the closing byte 26 adds and the
// no-break space (0xA0) of a record kept.
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"
#include "core/SimHarness.h"
#include "core/TestClock.h"
#include "core/reports/TextReport.h"
#include "gui/WindowFixture.h"
#include "sim/Lines.h"
#include "sim/Records.h"

using tav::test::Bytes;
using tav::test::ReadAll;
using tav::test::RunCliProgram;
using tav::test::SimHarness;
using tav::test::WindowFixture;

namespace {

constexpr const char* kStamp = "2009.05.04 12:00";

// Two records, one whose fitting type holds a no-break space.
tav::sim::RecordStore Store() {
    return tav::sim::ParseRecordText(
        "site 1024\n"
        "2009.03.15;07:42;1;12;A;ZKP;R\xA0"
        "6,3;39.5;39.4;120;120;10;10;21;1.25;+\n"
        "2009.03.15;08:05;1;13;M;ZKP;T 90;39.5;39.6;95;95;8;8;21;0.84;-\n",
        "nbsp");
}

}  // namespace

class TestCliWindowText : public QObject {
    Q_OBJECT

  private slots:
    void windowSavesWhatTheToolWrites() {
        SimHarness::Options options;
        options.records = Store();
        options.downloadTime = kStamp;
        SimHarness sim(options);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString fromTool = dir.filePath(QStringLiteral("narzedzie.txt"));
        const QString fromWindow = dir.filePath(QStringLiteral("okno.txt"));

        // The tool first (it waits the welder's full 10 s of silence), while
        // the window does not hold the port yet.
        const tav::test::CliResult r = RunCliProgram(
            {QStringLiteral("text"), QStringLiteral("--memory"), QStringLiteral("-o"), fromTool});
        QVERIFY2(r.status == 0, r.err.constData());

        {
            // The window's 10 s of silence pass twenty times faster.
            tav::test::ScaledClock clock(1000, 20);
            WindowFixture fx;
            TForm1& form = fx.Form();
            form.Port.SetPortName(sim.PortName());
            form.Port.Open();
            form.EnterConnectionState(TForm1::ConnectionState::Connected);
            form.Pobierzcazawartopamiciwpostacitekstowej1Click();
            QVERIFY(fx.Platform().Messages().empty());
            fx.Platform().QueueSaveFile(fromWindow);
            form.SpeedButton3Click();
            QVERIFY(!form.DataModified);
        }

        std::vector<std::string> lines =
            tav::sim::MemoryDump(*options.records, tav::sim::Language::Polish, kStamp);
        lines.emplace_back();
        const QByteArray expected = Bytes(tav::reports::WriteTextViewCopy(lines));
        QVERIFY(expected.contains('\xA0'));
        QVERIFY(expected.endsWith(" \r\n \r\n"));
        QCOMPARE(ReadAll(fromTool), expected);
        QCOMPARE(ReadAll(fromWindow), expected);
    }
};

QTEST_MAIN(TestCliWindowText)
#include "test_cli_window_text.moc"
