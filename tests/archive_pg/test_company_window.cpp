// The company server in the window (offscreen): a download made while the
// server is down waits, the archive window says how many wait and that the
// last attempt failed; once the server is back, sending completes in the
// background and the window shows when; the next download goes at once; an
// address with a password is refused and not kept. An archive restored from
// an older copy is told in words, with what to run, and its download waits.
// With a server set the window shows the company's history from all PCs
// (PC names, welders, statistics per welder, verify against the server),
// and a server out of reach is said in words.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "../records/TableRig.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/archive/postgres/ServerSync.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportSnapshot.h"
#include "core/texts/Texts.h"
#include "desktop/archive/ArchiveWindow.h"
#include "desktop/archive/CompanySync.h"
#include "desktop/archive/VerifyDialog.h"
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
        QTRY_VERIFY2(status->text().startsWith(
                         "Downloads waiting to be sent: 1; last complete sending: none yet; "
                         "the last attempt failed: the server refuses connections (is it "
                         "running, and are the address and port right?)"),
                     qPrintable(status->text()));
        QVERIFY(status->toolTip().contains(QStringLiteral("company archive ")));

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

    // An office PC with the server set: two PCs have sent downloads from
    // two welders (the same site IDs on both). The switch shows the
    // company's downloads with PC names and welders, the fusions filter by
    // PC and welder, the statistics keep each welder's sites apart unless
    // the user adds them up, a download opens from the server, a report is
    // verified against the server (and says so); the choice is remembered;
    // a server out of reach is said in words and the window goes on with
    // this PC's archive.
    void companyHistory_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("serverItem");
        QTest::addColumn<QString>("allWelders");
        QTest::addColumn<QString>("usedServer");
        QTest::addColumn<QString>("unreachable");
        QTest::newRow("English") << 1 << "Company server (all PCs)"
                                 << "(all welders)"
                                 << "Checked against the company server's archive: "
                                 << "The company server cannot be reached; showing this PC's "
                                    "archive. Reason: ";
        QTest::newRow("Polish") << 0 << "Serwer firmy (wszystkie komputery)"
                                << "(wszystkie zgrzewarki)"
                                << "Sprawdzono w archiwum serwera firmy: "
                                << "Nie można połączyć się z serwerem firmy; pokazano archiwum "
                                   "tego komputera. Przyczyna: ";
    }
    void companyHistory() {
        using namespace tav::archive;
        QFETCH(int, language);
        QFETCH(QString, serverItem);
        QFETCH(QString, allWelders);
        QFETCH(QString, usedServer);
        QFETCH(QString, unreachable);
        PgServer& pg = PgServer::Shared();
        QTemporaryDir dir;
        const Company company(pg);
        const QString db = QString::fromStdString(company.Db());
        const auto send = [&](const char* file, const std::string& uri, std::size_t count,
                              std::uint32_t seed, tav::sim::Language welder) {
            SqliteArchive local(dir.filePath(file).toStdString());
            StoreDownload(local, tav::test::TableDownloadOf(tav::test::SampleRecords(count, seed),
                                                            "2026-01-03T08:00:00.000Z", welder));
            QVERIFY(SendPending(local, uri, {}).complete);
        };
        StoredDownload north;
        [&] {
            SqliteArchive local(dir.filePath("north.sqlite").toStdString());
            north = *local.ShowDownload(
                StoreDownload(local, tav::test::TableDownloadOf(tav::test::SampleRecords(6, 1),
                                                                "2026-01-02T08:00:00.000Z",
                                                                tav::sim::Language::Polish)));
            QVERIFY(SendPending(local, company.Pc("north"), {}).complete);
        }();
        send("south.sqlite", company.Pc("south"), 5, 2, tav::sim::Language::English);
        // North's download as its report was saved.
        const RebuiltReport rebuilt = RebuildReport(north);
        const tav::reports::ReportSnapshot snapshot{rebuilt.grid,       "",
                                                    rebuilt.typeLine,   rebuilt.downloadTime,
                                                    rebuilt.periodFrom, rebuilt.periodTo,
                                                    rebuilt.language};
        const QString report = dir.filePath("north.htm");
        {
            QFile out(report);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(tav::reports::WriteHtmlReport(snapshot)));
        }

        const QString archive = dir.filePath("office.sqlite");
        qputenv("TAVELIN_ARCHIVE", archive.toUtf8());
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("TAVELIN_SERVER", QByteArray::fromStdString(company.Pc("office")));
        // Qt reads the settings' place once per run: this PC's choice from
        // an earlier case is cleared here.
        QSettings(QStringLiteral("tavelin"), QStringLiteral("tavelin")).remove("archive/source");
        {
            WelderRig rig;
            TForm1& form = rig.Form();
            form.InterfaceLanguage = static_cast<std::uint8_t>(language);
            QVERIFY(tav::CompanySync::Instance()->WaitIdle(30));
            tav::ArchiveWindow w(form, archive.toStdString());
            w.Refresh();
            QVERIFY(w.Source()->isVisibleTo(&w));
            QCOMPARE(w.Source()->itemText(1), serverItem);
            QVERIFY(!w.FromServer());
            QCOMPARE(w.DownloadsTable()->rowCount(), 0);  // nothing downloaded here

            w.Source()->setCurrentIndex(1);
            emit w.Source()->activated(1);
            QVERIFY(w.FromServer());
            QTableWidget* list = w.DownloadsTable();
            QCOMPARE(list->rowCount(), 2);
            QSet<QString> pcs;
            QSet<QString> welders;
            int northRow = -1;
            for (int row = 0; row < 2; ++row) {
                pcs << list->item(row, tav::ArchiveWindow::kDownloadsPcColumn)->text();
                welders << list->item(row, tav::ArchiveWindow::kDownloadsWelderColumn)->text();
                if (list->item(row, tav::ArchiveWindow::kDownloadsPcColumn)
                        ->text()
                        .startsWith("north")) {
                    northRow = row;
                }
            }
            QCOMPARE(pcs, (QSet<QString>{"north." + db, "south." + db}));
            QCOMPARE(welders.size(), 2);
            QVERIFY(!list->isColumnHidden(tav::ArchiveWindow::kDownloadsPcColumn));

            // Fusions of every PC, then of one PC, then of one welder.
            w.Search();
            QCOMPARE(w.FusionsTable()->rowCount(), 11);
            QComboBox* pcFilter = w.PcFilter();
            pcFilter->setCurrentIndex(pcFilter->findText("north." + db));
            QVERIFY(pcFilter->currentIndex() > 0);
            w.Search();
            QCOMPARE(w.FusionsTable()->rowCount(), 6);
            for (int row = 0; row < 6; ++row) {
                QCOMPARE(w.FusionsTable()->item(row, tav::ArchiveWindow::FusionsPcColumn())->text(),
                         "north." + db);
            }
            pcFilter->setCurrentIndex(0);
            QComboBox* welderFilter = w.WelderFilter();
            QCOMPARE(welderFilter->count(), 3);
            welderFilter->setCurrentIndex(2);
            w.Search();
            const int ofWelder = w.FusionsTable()->rowCount();
            QVERIFY(ofWelder == 5 || ofWelder == 6);
            for (int row = 0; row < ofWelder; ++row) {
                QCOMPARE(
                    w.FusionsTable()->item(row, tav::ArchiveWindow::FusionsWelderColumn())->text(),
                    welderFilter->currentText());
            }
            QVERIFY(w.StatsFilters() != nullptr);
            welderFilter->setCurrentIndex(0);

            // Per welder: a site ID is counted once per welder; added up
            // across welders only when asked.
            w.ShowStatistics();
            QTableWidget* stats = w.StatsTable();
            QSet<QString> pairs;
            QSet<QString> sites;
            std::int64_t sum = 0;
            for (int row = 0; row + 1 < stats->rowCount(); ++row) {
                const QString welder =
                    stats->item(row, tav::ArchiveWindow::kStatsWelderColumn)->text();
                QVERIFY(welders.contains(welder));
                pairs << welder + "|" + stats->item(row, 0)->text();
                sites << stats->item(row, 0)->text();
                sum += stats->item(row, 1)->text().toLongLong();
            }
            QCOMPARE(pairs.size(), stats->rowCount() - 1);
            QCOMPARE(sum, 11);
            QCOMPARE(stats->item(stats->rowCount() - 1, 1)->text(), QString("11"));
            QVERIFY2(sites.size() < pairs.size(), "the same site IDs on both welders");
            w.AcrossWelders()->setChecked(true);
            QCOMPARE(stats->rowCount() - 1, static_cast<int>(sites.size()));
            QCOMPARE(stats->item(0, tav::ArchiveWindow::kStatsWelderColumn)->text(), allWelders);
            w.AcrossWelders()->setChecked(false);

            // A download opens from the server as from this PC's archive.
            form.DataModified = false;
            w.OpenDownload(list->item(northRow, 0)->data(Qt::UserRole).toLongLong());
            QCOMPARE(form.GridCells.RowCount(), 7);

            // North's report checks out against the server, and says so.
            form.DataModified = false;
            w.VerifyFile(report);
            tav::VerifyDialog* result = w.VerifyResultWindow();
            QVERIFY(result != nullptr);
            QVERIFY2(result->Text().find("Raport zgodny") != std::string::npos ||
                         result->Text().find("The report matches") != std::string::npos,
                     result->Text().c_str());
            QVERIFY(result->ArchiveUsed()->text().startsWith(usedServer));
        }
        {
            // Remembered; and a server out of reach is said in words.
            QCOMPARE(QSettings(QStringLiteral("tavelin"), QStringLiteral("tavelin"))
                         .value("archive/source")
                         .toString(),
                     QString("server"));
            WelderRig rig;
            TForm1& form = rig.Form();
            form.InterfaceLanguage = static_cast<std::uint8_t>(language);
            tav::ArchiveWindow w(form, archive.toStdString());
            w.Refresh();
            QVERIFY(w.FromServer());
            QCOMPARE(w.DownloadsTable()->rowCount(), 2);
            pg.Stop();
            w.Refresh();
            pg.Start();
            QVERIFY(!w.FromServer());
            QCOMPARE(w.Source()->currentIndex(), 0);
            // Why, in the user's words (the server went away, or refuses a
            // new connection); its own message is the hint.
            const auto words = [language](tav::text::Id id) {
                return QString::fromUtf8(tav::text::For(id, static_cast<std::uint8_t>(language)));
            };
            const QString note = w.SourceNote()->text();
            QVERIFY2(note == unreachable + words(tav::text::Id::ServerCauseLost) ||
                         note == unreachable + words(tav::text::Id::ServerCauseRefused),
                     qPrintable(note));
            QVERIFY(w.SourceNote()->toolTip().startsWith(QStringLiteral("company archive ")));
            QCOMPARE(w.DownloadsTable()->rowCount(), 0);
            QVERIFY(w.DownloadsTable()->isColumnHidden(tav::ArchiveWindow::kDownloadsPcColumn));
        }
        qunsetenv("TAVELIN_SERVER");
        qputenv("TAVELIN_ARCHIVE", "off");
    }
};

QTEST_MAIN(CompanyWindowTest)
#include "test_company_window.moc"
