// The portal in a real headless Chromium (portal_browser.py through
// Selenium and chromedriver): signing in, searching, a site's PDF and XLSX,
// verify with an edited report, the language switch, the charts drawn, a
// markup site ID shown as text with no dialog. Screenshots are kept in
// the build folder (tests/portal/screenshots). Skipped (77) only when
// Chromium, its driver or Selenium is not installed.
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include "PortalRig.h"

using namespace tav;
using tav::test::SimHarness;

class PortalBrowserTest : public QObject {
    Q_OBJECT

  private slots:
    void browser() {
        QTemporaryDir dir;
        test::Archives archives;
        try {
            archives = test::SqliteArchives(dir);
            // A busier welder for the charts: 300 fusions over six sites.
            SimHarness::Options busy;
            busy.records = test::SampleRecords(300, 7, 6);
            test::SimHarness sim(busy);
            const test::CliResult r =
                test::Cli({"download", "--port", "COM3", "-o", dir.filePath("busy.htm"),
                           "--archive", QString::fromStdString(archives.target.location)},
                          dir.path());
            QVERIFY2(r.status == 0, r.err.constData());
            test::AddUsers(archives);
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QByteArray edited = test::ReadAll(archives.report);
        edited.replace("39.6", "41.0");
        QFile file(dir.filePath("edited.htm"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(edited) == edited.size());
        file.close();

        test::RunningPortal portal(test::OptionsFor(archives));
        QProcess browser;
        browser.setProcessChannelMode(QProcess::ForwardedChannels);
        browser.start("/usr/bin/python3",
                      {TAVELIN_TEST_SOURCE "/portal_browser.py",
                       "http://127.0.0.1:" + QString::number(portal.Port()),
                       TAVELIN_BINARY_DIR "/tests/portal/screenshots", dir.filePath("edited.htm")});
        QVERIFY(browser.waitForFinished(150000));
        QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser.exitCode(), 0);
    }
};

int main(int argc, char** argv) {
    if (!QFile::exists("/usr/bin/chromium") || !QFile::exists("/usr/bin/chromedriver") ||
        QProcess::execute("/usr/bin/python3", {"-c", "import selenium, openpyxl"}) != 0) {
        std::fprintf(stderr, "Chromium, chromedriver or Selenium is not installed: skipped\n");
        return 77;
    }
    QGuiApplication app(argc, argv);
    PortalBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_portal_browser.moc"
