// The company server in the window (offscreen): a download made while the
// server is down waits, the archive window says how many wait and that the
// last attempt failed; once the server is back, sending completes in the
// background and the window shows when; the next download goes at once; an
// address with a password is refused and not kept.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "../records/TableRig.h"
#include "desktop/archive/ArchiveWindow.h"
#include "desktop/archive/CompanySync.h"
#include "pg/PgServer.h"

using tav::test::PgServer;
using tav::test::WelderRig;

class CompanyWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void companyServerInTheWindow() {
        PgServer& pg = PgServer::Shared();
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        qputenv("TAVELIN_ARCHIVE", archive.toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        const std::string uri = pg.CreateDatabase();
        qputenv("TAVELIN_SERVER", QByteArray::fromStdString(uri));
        const std::string db = uri.substr(14, uri.find('?') - 14);

        pg.Stop();
        WelderRig rig;
        TForm1& form = rig.Form();
        tav::CompanySync* sync = tav::CompanySync::Instance();
        QVERIFY(sync != nullptr);
        QCOMPARE(sync->Server().toStdString(), uri);
        form.SBPobierzCaloscClick();
        QVERIFY(sync->WaitIdle(30));

        tav::ArchiveWindow window(form, archive.toStdString());
        window.Refresh();
        window.show();
        auto* status = window.findChild<QLabel*>(QStringLiteral("CompanyStatus"));
        QVERIFY(status != nullptr);
        QTRY_VERIFY(status->text().startsWith(
            "Downloads waiting to be sent: 1; last complete sending: none yet; "
            "the last attempt failed: "));

        pg.Start();
        sync->SendNow();
        QVERIFY(sync->WaitIdle(30));
        QTRY_VERIFY(status->text().startsWith(
            "Downloads waiting to be sent: 0; last complete sending: 20"));
        QCOMPARE(pg.Exec(db, "SELECT count(*) FROM tavelin.downloads"), std::string("1"));

        form.DataModified = false;
        form.SBPobierzCaloscClick();
        QVERIFY(sync->WaitIdle(30));
        QCOMPARE(pg.Exec(db, "SELECT count(*) FROM tavelin.downloads"), std::string("2"));
        QTRY_VERIFY(status->text().startsWith("Downloads waiting to be sent: 0"));

        // A password never goes into the settings.
        auto* address = window.findChild<QLineEdit*>(QStringLiteral("CompanyServer"));
        QCOMPARE(address->text().toStdString(), uri);
        address->setText(QStringLiteral("postgresql://clerk:secret@host/db"));
        window.findChild<QPushButton*>(QStringLiteral("CompanyServerSave"))->click();
        QVERIFY(status->text().startsWith("Invalid server address: "));
        QCOMPARE(sync->Server().toStdString(), uri);
        QVERIFY(!QSettings(QStringLiteral("tavelin"), QStringLiteral("tavelin"))
                     .contains("archive/server"));

        qunsetenv("TAVELIN_SERVER");
        qputenv("TAVELIN_ARCHIVE", "off");
    }
};

QTEST_MAIN(CompanyWindowTest)
#include "test_company_window.moc"
