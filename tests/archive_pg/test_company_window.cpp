// The company server in the window (offscreen): a download made while the
// server is down waits, the archive window says how many wait and that the
// last attempt failed; once the server is back, sending completes in the
// background and the window shows when; the next download goes at once; an
// address with a password is refused and not kept. An archive restored from
// an older copy is told in words, with what to run, and its download waits.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "../records/TableRig.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/ServerSync.h"
#include "desktop/archive/ArchiveWindow.h"
#include "desktop/archive/CompanySync.h"
#include "pg/Company.h"
#include "pg/DownloadSamples.h"
#include "pg/PgServer.h"

using tav::test::Company;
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
        const Company company(pg);
        const std::string uri = company.Pc("window");
        qputenv("TAVELIN_SERVER", QByteArray::fromStdString(uri));
        const std::string db = company.Db();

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

    // The archive file was restored from a copy older than what the server
    // holds of this PC, and a download was made since: the panel says so in
    // the interface language, naming the command that resolves it, and the
    // download is counted as waiting.
    void restoredArchiveInWords() {
        using namespace tav::archive;
        PgServer& pg = PgServer::Shared();
        QTemporaryDir dir;
        const QString archive = dir.filePath("archive.sqlite");
        const Company company(pg);
        const std::string uri = company.Pc("restored");
        const auto store = [&](std::uint32_t seed, const char* day) {
            SqliteArchive local(archive.toStdString());
            StoreDownload(local,
                          tav::test::TableDownloadOf(tav::test::SampleRecords(4, seed), day));
            return SendPending(local, uri, {});
        };
        QVERIFY(store(1, "2026-01-02T08:00:00.000Z").complete);
        QVERIFY(QFile::copy(archive, dir.filePath("old.sqlite")));
        QVERIFY(store(2, "2026-01-03T08:00:00.000Z").complete);
        QVERIFY(QFile::remove(archive) && QFile::copy(dir.filePath("old.sqlite"), archive));
        {
            SqliteArchive local(archive.toStdString());
            StoreDownload(local, tav::test::TableDownloadOf(tav::test::SampleRecords(4, 3),
                                                            "2026-01-04T08:00:00.000Z"));
        }
        qputenv("TAVELIN_ARCHIVE", archive.toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("TAVELIN_SERVER", QByteArray::fromStdString(uri));
        {
            WelderRig rig;
            TForm1& form = rig.Form();
            tav::CompanySync* sync = tav::CompanySync::Instance();
            QVERIFY(sync->WaitIdle(30));
            tav::ArchiveWindow window(form, archive.toStdString());
            window.Refresh();
            window.show();
            auto* status = window.findChild<QLabel*>(QStringLiteral("CompanyStatus"));
            QTRY_VERIFY2(status->text().contains(
                             "The company server holds another download at place 2 of this "
                             "PC's chain"),
                         qPrintable(status->text()));
            QVERIFY(status->text().startsWith("Downloads waiting to be sent: 1;"));
            QVERIFY(status->text().contains("'tavelin-cli archive reattach'"));
        }
        qunsetenv("TAVELIN_SERVER");
        qputenv("TAVELIN_ARCHIVE", "off");
    }
};

QTEST_MAIN(CompanyWindowTest)
#include "test_company_window.moc"
