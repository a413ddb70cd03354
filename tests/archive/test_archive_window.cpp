// The archive in the window (offscreen): downloads made in the main window
// are stored; the archive window lists them, opens one into the table or the
// text view as it was downloaded, keeps a note, finds fusions by its
// filters and opens them in the table, groups statistics and verifies a
// report in a result window of its own; an archive that cannot be written
// is told once per run; a download made while another program holds the
// archive's lock is stored once it is free.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

#include "../cli/CliRun.h"
#include "../records/TableRig.h"
#include "../support/pg/DownloadSamples.h"
#include "core/archive/ArchiveLogic.h"
#include "core/archive/SqliteArchive.h"
#include "core/platform/Cp1250.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportSnapshot.h"
#include "core/texts/Texts.h"
#include "desktop/archive/ArchiveWindow.h"
#include "desktop/archive/VerifyDialog.h"
#include "desktop/dialogs/Form2.h"
#include "desktop/dialogs/MonthCalendar.h"
#include "desktop/platform/QtTexts.h"
#include "sim/Records.h"

using tav::test::Cell;
using tav::test::SimHarness;
using tav::test::WelderRig;

namespace {

SimHarness::Options SmallStore() {
    SimHarness::Options options;
    options.records = tav::sim::ParseRecordText(tav::cp1250::FromUtf8(
        "site ŁÓDŹ\n"
        "2009.03.15;07:42;1;12;A;ZKP;M 90;39.5;39.4;120;120;10;10;21;1.25;+\n"
        "2009.03.15;08:05;1;13;M;ZKP;T 90;39.5;39.6;95;95;8;8;21;0.84;-\n"
        "site 1024\n"
        "2009.03.20;09:00;2;14;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;1\n"));
    return options;
}

}  // namespace

class ArchiveWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        path_ = dir_->filePath("archive.sqlite");
        qputenv("TAVELIN_ARCHIVE", path_.toUtf8());
    }
    void cleanup() { qputenv("TAVELIN_ARCHIVE", "off"); }

    // Download new records: with nothing archived from this welder it says
    // so and, on No, the date-range dialog opens on today alone; after the
    // all-records download the dialog opens pre-filled from the date of the
    // newest archived fusion to today, and the fusions the welder made since
    // are starred in the row header before their evaluation code (a failed
    // one keeps its failed mark; the tooltip says both) and counted beside
    // the status bar's totals. In both interface languages.
    void newRecordsPreFilledAndMarked_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("counted");
        QTest::addColumn<QString>("mark");
        QTest::addColumn<QString>("failed");
        QTest::newRow("Polish") << 0 << QString("2 nowe zgrzewy") << QString("nowy zgrzew")
                                << QString("Zgrzew niezaakceptowany (-)");
        QTest::newRow("English") << 1 << QString("2 new fusions") << QString("new fusion")
                                 << QString("Fusion not accepted (-)");
    }
    void newRecordsPreFilledAndMarked() {
        QFETCH(int, language);
        QFETCH(QString, counted);
        QFETCH(QString, mark);
        QFETCH(QString, failed);
        WelderRig rig(SmallStore(), static_cast<std::uint8_t>(language));
        TForm1& form = rig.Form();
        TForm2* dialog = rig.fx.Windows().Form2.get();
        QDate shownFrom;
        QDate shownTo;
        const auto answer = [&](QPushButton* button) {
            tav::test::WhenShown(dialog, [&, button] {
                shownFrom = dialog->CCalendar1->selectedDate();
                shownTo = dialog->CCalendar2->selectedDate();
                button->click();
            });
        };
        const QDate today = QDate::currentDate();

        rig.Platform().QueueAnswer(tav::Answer::No);
        answer(dialog->SpeedButton2);
        form.SBPobierzNoweClick();
        QCOMPARE(rig.Platform().Messages().size(), std::size_t{1});
        QCOMPARE(
            rig.Platform().Messages()[0].text,
            tav::text::Q(tav::text::Id::NewRecordsNoArchive, static_cast<std::uint8_t>(language)));
        QCOMPARE(shownFrom, today);
        QCOMPARE(shownTo, today);
        QVERIFY(!rig.sim.Welder().Received("TZD"));

        form.SBPobierzCaloscClick();
        form.DataModified = false;
        rig.Platform().ClearMessages();
        tav::sim::RecordStore store = rig.sim.Welder().Records();
        const tav::sim::RecordStore later = tav::sim::ParseRecordText(
            "site 1024\n"
            "2009.03.20;10:00;2;15;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;+\n"
            "2009.03.21;08:00;2;16;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;-\n",
            "later");
        store.insert(store.end(), later.begin(), later.end());
        rig.sim.Welder().SetRecords(store);

        answer(dialog->SpeedButton1);
        form.SBPobierzNoweClick();
        QCOMPARE(shownFrom, QDate(2009, 3, 20));
        QCOMPARE(shownTo, today);
        QCOMPARE(form.GridCells.RowCount(), 4);
        QAbstractItemModel* model = form.Grid->model();
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString::fromUtf8("\u2717 1"));
        QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QString::fromUtf8("\u2605 +"));
        QCOMPARE(model->headerData(2, Qt::Vertical).toString(),
                 QString::fromUtf8("\u2605 \u2717 -"));
        QCOMPARE(model->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString(), mark);
        QCOMPARE(model->headerData(2, Qt::Vertical, Qt::ToolTipRole).toString(),
                 mark + "; " + failed);
        QCOMPARE(model->headerData(2, Qt::Vertical, Qt::AccessibleDescriptionRole).toString(),
                 mark);
        // The fusion archived before keeps only its failed mark.
        QVERIFY(!model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString().contains(mark));
        QCOMPARE(form.StatusTotals->text(), form.TotalsText() + "; " + counted);
        // The row header is wide enough for the bold starred code.
        QFont bold = form.Grid->verticalHeader()->font();
        bold.setBold(true);
        QVERIFY(
            form.Grid->verticalHeader()->minimumWidth() >
            QFontMetrics(bold).horizontalAdvance(model->headerData(2, Qt::Vertical).toString()));
        // A new download clears the marks and the count; the codes stay.
        form.DataModified = false;
        form.SBPobierzCaloscClick();
        QCOMPARE(model->rowCount(), 5);
        QCOMPARE(model->headerData(3, Qt::Vertical).toString(), QString("+"));
        QCOMPARE(model->headerData(4, Qt::Vertical).toString(), QString::fromUtf8("\u2717 -"));
        QCOMPARE(model->headerData(4, Qt::Vertical, Qt::ToolTipRole).toString(), failed);
        QCOMPARE(form.StatusTotals->text(), form.TotalsText());
    }

    // The erase guard in the window: while the archive lacks the welder's
    // records the question names their count; Cancel ends there, No goes
    // on to the erase question, Yes runs the all-records download first.
    // The erase is stored as an entry of its own with the count held, which
    // the archive window lists under its kind in the interface language.
    void eraseGuardInTheWindow_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("kind");
        QTest::newRow("Polish") << 0
                                << QString(
                                       "Archiwum nie zawiera wszystkich 3 zgrzewów tej "
                                       "zgrzewarki. Pobrać je najpierw?")
                                << QString("kasowanie");
        QTest::newRow("English")
            << 1
            << QString(
                   "The archive does not hold all 3 records of this welder. Download "
                   "them first?")
            << QString("erase");
    }
    void eraseGuardInTheWindow() {
        QFETCH(int, language);
        QFETCH(QString, question);
        QFETCH(QString, kind);
        WelderRig rig(SmallStore(), static_cast<std::uint8_t>(language));
        TForm1& form = rig.Form();
        const QString eraseQuestion =
            tav::text::Q(tav::text::Id::EraseQuestion, static_cast<std::uint8_t>(language));

        rig.Platform().QueueAnswer(tav::Answer::Cancel);
        form.SBKasujClick();
        QCOMPARE(rig.Platform().MessageTexts(), QStringList{question});
        QVERIFY(!rig.sim.Welder().Received("TZERASE"));

        rig.Platform().ClearMessages();
        rig.Platform().QueueAnswer(tav::Answer::No);
        rig.Platform().QueueBoxResult(static_cast<int>(tav::Answer::No));
        form.SBKasujClick();
        QCOMPARE(rig.Platform().MessageTexts(), (QStringList{question, eraseQuestion}));
        QVERIFY(!rig.sim.Welder().Received("TZERASE"));

        rig.Platform().ClearMessages();
        rig.Platform().QueueAnswer(tav::Answer::Yes);
        rig.Platform().QueueBoxResult(static_cast<int>(tav::Answer::Yes));
        form.SBKasujClick();
        QCOMPARE(form.GridCells.RowCount(), 4);  // downloaded first
        QCOMPARE(rig.Platform().MessageTexts().mid(0, 2), (QStringList{question, eraseQuestion}));
        QVERIFY(rig.sim.Welder().Received("TZERASE"));
        tav::archive::SqliteArchive a(path_.toStdString());
        const auto list = a.ListDownloads();
        QCOMPARE(tav::archive::KindName(list.front().kind), std::string_view("erase"));
        QCOMPARE(list.front().announced, 3);
        QCOMPARE(list.front().end, tav::archive::DownloadEnd::Complete);
        QCOMPARE(tav::archive::KindName(list.at(1).kind), std::string_view("table"));
        {
            tav::ArchiveWindow w(form, path_.toStdString());
            w.Refresh();
            QCOMPARE(w.DownloadsTable()->item(0, 2)->text(), kind);
        }

        // Now the archive holds them all: straight to the erase question.
        rig.sim.Welder().SetRecords(SmallStore().records.value());
        rig.Platform().ClearMessages();
        rig.Platform().QueueBoxResult(static_cast<int>(tav::Answer::No));
        form.SBKasujClick();
        QCOMPARE(rig.Platform().MessageTexts(), QStringList{eraseQuestion});
    }

    // Both downloads of the window are stored; each opens again exactly as
    // it was downloaded, ready to be saved; a note is kept.
    void downloadsReopenAsDownloaded() {
        WelderRig rig(SmallStore());
        TForm1& form = rig.Form();
        form.SBPobierzCaloscClick();
        QCOMPARE(form.GridCells.RowCount(), 4);
        const tav::records::GridData table = form.GridCells;
        const QString downloadTime = form.Edit3->text();
        const QString period = form.Edit2->text();
        const QString typeLine = form.StatusPanelText(1);
        form.DataModified = false;
        form.SpeedButton7Click();
        const QString text = form.Pulpit->toPlainText();
        QVERIFY(text.contains(QStringLiteral("2009")));
        QVERIFY(rig.Platform().Messages().empty());

        tav::ArchiveWindow w(form, path_.toStdString());
        w.Refresh();
        QTableWidget* list = w.DownloadsTable();
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->item(0, 2)->text(), QString("text"));  // newest first
        QCOMPARE(list->item(1, 2)->text(), QString("table"));
        QCOMPARE(list->item(1, 3)->text(), QString("3/3"));
        QCOMPARE(list->item(1, 4)->text(), QString("complete"));

        list->setCurrentCell(1, 0);
        w.OpenSelectedDownload();
        QCOMPARE(form.GridCells.RowCount(), table.RowCount());
        for (int row = 0; row < table.RowCount(); ++row) {
            QCOMPARE(form.GridCells.Row(row), table.Row(row));
        }
        QCOMPARE(form.Edit3->text(), downloadTime);
        QCOMPARE(form.Edit2->text(), period);
        QCOMPARE(form.StatusPanelText(1), typeLine);
        QVERIFY(TForm1::IsShown(form.Grid) && !TForm1::IsShown(form.Pulpit));
        QVERIFY(TForm1::IsShown(form.SpeedButton3));  // can be saved
        QVERIFY(form.DataModified);

        // Changed data is not replaced without the save question.
        rig.Platform().QueueAnswer(tav::Answer::No);
        w.OpenDownload(list->item(0, 0)->data(Qt::UserRole).toLongLong());
        QCOMPARE(rig.Platform().Messages().size(), std::size_t{1});
        QCOMPARE(form.Pulpit->toPlainText(), text);
        QVERIFY(TForm1::IsShown(form.Pulpit) && !TForm1::IsShown(form.Grid));

        QCOMPARE(list->item(1, 5)->text().size(), 12);  // SHA-256, 12 digits
        list->item(1, 6)->setText(QStringLiteral("pipe B, Łęczyca"));
        tav::archive::SqliteArchive a(path_.toStdString());
        QCOMPARE(QString::fromStdString(a.ListDownloads()[1].note), QString("pipe B, Łęczyca"));
        QVERIFY(tav::archive::CheckArchive(a).Intact());
    }

    // Filters, the number found, "Open in table", the statistics, and a
    // report checked against the archive.
    void fusionsStatsAndVerify() {
        WelderRig rig(SmallStore());
        TForm1& form = rig.Form();
        form.SBPobierzCaloscClick();
        QCOMPARE(form.GridCells.RowCount(), 4);
        // The report as saved, with one cell edited afterwards.
        tav::records::GridData edited = form.GridCells;
        edited.SetCell(8, 1, "41.0");
        const tav::reports::ReportSnapshot snapshot{edited,
                                                    "",
                                                    form.TypeLineText(),
                                                    form.Edit3->text().toStdString(),
                                                    form.PeriodFrom,
                                                    form.PeriodTo,
                                                    0};
        const QString report = dir_->filePath("r.htm");
        {
            QFile out(report);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(tav::reports::WriteHtmlReport(snapshot)));
        }
        form.DataModified = false;

        tav::ArchiveWindow w(form, path_.toStdString());
        w.Refresh();
        w.SiteFilter()->setText(QStringLiteral("ŁÓDŹ"));
        w.Search();
        QCOMPARE(w.FusionsTable()->rowCount(), 2);
        QCOMPARE(w.FoundLabel()->text(), QString("Fusions found: 2"));
        w.EvaluationFilter(1)->setChecked(true);  // "-"
        w.Search();
        QCOMPARE(w.FusionsTable()->rowCount(), 1);
        QCOMPARE(w.FusionsTable()->item(0, 4)->text(), QString("  13"));
        w.EvaluationFilter(1)->setChecked(false);
        w.SiteFilter()->clear();
        w.FromFilter()->setText(QStringLiteral("2009-03-16"));
        w.Search();
        QCOMPARE(w.FusionsTable()->rowCount(), 1);
        w.OpenFusionsInTable();
        QCOMPARE(form.GridCells.RowCount(), 2);
        QCOMPARE(Cell(form, 0, 1), QString("1024"));
        QCOMPARE(Cell(form, 16, 1), QString(" 1"));
        QVERIFY(TForm1::IsShown(form.Grid) && TForm1::IsShown(form.SpeedButton3));

        w.FromFilter()->setText(QStringLiteral("2009-3-1"));
        w.Search();
        QCOMPARE(rig.Platform().TakeMessages().size(), std::size_t{1});  // not a date
        w.FromFilter()->clear();

        w.ShowStatistics();
        QTableWidget* stats = w.StatsTable();
        QCOMPARE(stats->rowCount(), 3);  // two sites and the total
        QCOMPARE(stats->item(1, 0)->text(), QString("ŁÓDŹ"));
        QCOMPARE(stats->item(1, 1)->text(), QString("2"));
        QCOMPARE(stats->item(1, 2)->text(), QString("1"));
        QCOMPARE(stats->item(2, 1)->text(), QString("3"));

        rig.Platform().QueueOpenFile(report);
        w.VerifyReport();
        QVERIFY(rig.Platform().TakeMessages().empty());
        tav::VerifyDialog* result = w.VerifyResultWindow();
        QVERIFY(result != nullptr && result->isVisible());
        QVERIFY2(result->View()->toPlainText().contains(
                     "row 1, Fus. volt. set[V]: archived '39.5', report '41.0'"),
                 qPrintable(result->View()->toPlainText()));
    }

    // The window in the interface language, and what it shows of a
    // download: kinds and ends in words of the language, the statistics'
    // first heading in the nominative, times in local time, a complete
    // period download's count alone, the program's own date form, the
    // filters the statistics use, a download that ended early reopened
    // with its incomplete mark, and the file filter of "Verify report...".
    void windowTextsAndDownloads_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("cancelled");
        QTest::addColumn<QString>("overrun");
        QTest::addColumn<QString>("siteHead");
        QTest::addColumn<QString>("monthHead");
        QTest::addColumn<QString>("filters");
        QTest::addColumn<QString>("noFilter");
        QTest::addColumn<QString>("allFiles");
        QTest::newRow("English") << 1 << "period"
                                 << "cancelled"
                                 << "overrun"
                                 << "Site"
                                 << "Month"
                                 << "Filters of the Fusions tab: From 2009-03-16"
                                 << "No filters: every fusion in the archive"
                                 << "All fusion report files|";
        QTest::newRow("Polish") << 0 << "okres"
                                << "anulowane"
                                << "przekroczony limit"
                                << "Lokalizacja"
                                << "Miesiąc"
                                << "Filtry z zakładki Zgrzewy: Od 2009-03-16"
                                << "Bez filtrów: wszystkie zgrzewy archiwum"
                                << "Wszystkie pliki raportów|";
    }
    void windowTextsAndDownloads() {
        QFETCH(int, language);
        QFETCH(QString, period);
        QFETCH(QString, cancelled);
        QFETCH(QString, overrun);
        QFETCH(QString, siteHead);
        QFETCH(QString, monthHead);
        QFETCH(QString, filters);
        QFETCH(QString, noFilter);
        QFETCH(QString, allFiles);
        {
            tav::archive::SqliteArchive a(path_.toStdString());
            // A complete period download: the welder's figure (300) is the
            // size of its answer, not a count of fusions.
            auto facts = tav::test::TableDownloadOf(tav::test::SampleRecords(3, 1),
                                                    "2026-01-05T08:00:00.000Z");
            facts.kind = tav::archive::DownloadKind::Period;
            facts.announced = 300;
            tav::archive::StoreDownload(a, facts);
            // A download the user cancelled before its end of data.
            auto early = tav::test::TableDownloadOf(tav::test::SampleRecords(4, 2),
                                                    "2026-01-06T08:00:00.000Z");
            early.end = tav::archive::DownloadEnd::Cancelled;
            tav::archive::StoreDownload(a, early);
            // A download cut at a reception bound.
            auto cut = tav::test::TableDownloadOf(tav::test::SampleRecords(2, 3),
                                                  "2026-01-07T08:00:00.000Z");
            cut.end = tav::archive::DownloadEnd::Overrun;
            tav::archive::StoreDownload(a, cut);
        }
        WelderRig rig(SmallStore());
        TForm1& form = rig.Form();
        form.InterfaceLanguage = static_cast<std::uint8_t>(language);
        tav::ArchiveWindow w(form, path_.toStdString());
        w.Refresh();
        QTableWidget* list = w.DownloadsTable();
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->item(2, 2)->text(), period);
        QCOMPARE(list->item(2, 3)->text(), QString("3"));
        QCOMPARE(list->item(1, 3)->text(), QString("4/4"));
        QCOMPARE(list->item(1, 4)->text(), cancelled);
        QCOMPARE(list->item(0, 4)->text(), overrun);
        const QDateTime utc = QDateTime::fromString("2026-01-05T08:00:00.000Z", Qt::ISODateWithMs);
        QCOMPARE(list->item(2, 1)->text(),
                 utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The PC and welder columns belong to the company server.
        QVERIFY(list->isColumnHidden(tav::ArchiveWindow::kDownloadsPcColumn));

        // Reopened, the cancelled and the cut download are marked incomplete
        // as they were right after the download; the complete one is not.
        for (const int row : {1, 0}) {
            w.OpenDownload(list->item(row, 0)->data(Qt::UserRole).toLongLong());
            QVERIFY(form.DataIncomplete());
            form.DataModified = false;
        }
        w.OpenDownload(list->item(2, 0)->data(Qt::UserRole).toLongLong());
        QVERIFY(!form.DataIncomplete());
        form.DataModified = false;

        // The program's own date form as well as the ISO one.
        w.FromFilter()->setText(QStringLiteral("2009-03-16"));
        w.Search();
        const int found = w.FusionsTable()->rowCount();
        w.FromFilter()->setText(QStringLiteral("2009.03.16"));
        w.Search();
        QVERIFY(rig.Platform().TakeMessages().empty());
        QCOMPARE(w.FusionsTable()->rowCount(), found);
        w.FromFilter()->setText(QStringLiteral("2009.3.16"));
        w.Search();
        QCOMPARE(rig.Platform().TakeMessages().size(), std::size_t{1});
        w.FromFilter()->setText(QStringLiteral("2009.03.16"));
        // A whole site ID fits its field.
        QVERIFY(w.SiteFilter()->minimumWidth() >=
                w.SiteFilter()->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")));

        w.ShowStatistics();
        QCOMPARE(w.StatsFilters()->text(), filters);
        QCOMPARE(w.StatsTable()->horizontalHeaderItem(0)->text(), siteHead);
        w.StatsBy()->setCurrentIndex(2);
        QCOMPARE(w.StatsTable()->horizontalHeaderItem(0)->text(), monthHead);
        w.FromFilter()->clear();
        w.ShowStatistics();
        QCOMPARE(w.StatsFilters()->text(), noFilter);

        rig.Platform().QueueOpenCancel();
        w.VerifyReport();
        QVERIFY(!rig.Platform().FileDialogs().empty());
        QVERIFY2(rig.Platform().FileDialogs().back().filter.startsWith(allFiles),
                 qPrintable(rig.Platform().FileDialogs().back().filter));
    }

    // The result window in either language: its texts, a size that fits
    // the screen (never over 1000 px tall) with the text scrolling inside
    // and OK in reach; "Save as text..." writes what tavelin-cli verify
    // prints for the same report; "Print..." prints it; OK closes it.
    void verifyWindow_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("save");
        QTest::newRow("English") << 1 << "Report verification"
                                 << "The report does not match the archive (3 rows in the report)."
                                 << "Save as text...";
        QTest::newRow("Polish") << 0 << "Sprawdzenie raportu"
                                << "Raport niezgodny z archiwum (wierszy w raporcie: 3)."
                                << "Zapisz jako tekst...";
    }
    void verifyWindow() {
        QFETCH(int, language);
        QFETCH(QString, title);
        QFETCH(QString, summary);
        QFETCH(QString, save);
        WelderRig rig(SmallStore());
        TForm1& form = rig.Form();
        form.InterfaceLanguage = static_cast<std::uint8_t>(language);
        form.SBPobierzCaloscClick();
        QCOMPARE(form.GridCells.RowCount(), 4);
        // Many values changed, and one site shown under another name: more
        // lines than any screen holds at once.
        tav::records::GridData edited = form.GridCells;
        for (int row = 1; row <= 3; ++row) {
            for (int col = 5; col <= 16; ++col) {
                edited.SetCell(col, row, "x" + std::to_string(col));
            }
        }
        edited.SetCell(0, 3, "Main St");
        const tav::reports::ReportSnapshot snapshot{edited,
                                                    "",
                                                    form.TypeLineText(),
                                                    form.Edit3->text().toStdString(),
                                                    form.PeriodFrom,
                                                    form.PeriodTo,
                                                    0};
        const QString report = dir_->filePath("r.htm");
        {
            QFile out(report);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(QByteArray::fromStdString(tav::reports::WriteHtmlReport(snapshot)));
        }
        form.DataModified = false;

        tav::ArchiveWindow w(form, path_.toStdString());
        w.VerifyFile(report);
        tav::VerifyDialog* dialog = w.VerifyResultWindow();
        QVERIFY(dialog != nullptr && dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->Summary()->text(), summary);
        QCOMPARE(dialog->SaveButton()->text(), save);

        const QRect screen = dialog->screen()->availableGeometry();
        const QRect frame = dialog->frameGeometry();
        QVERIFY2(frame.height() <= std::min(1000, screen.height()) && screen.contains(frame),
                 qPrintable(QString("%1x%2 on %3x%4")
                                .arg(frame.width())
                                .arg(frame.height())
                                .arg(screen.width())
                                .arg(screen.height())));
        QVERIFY(dialog->View()->verticalScrollBar()->maximum() > 0);
        QVERIFY(dialog->isSizeGripEnabled());
        const QRect ok(dialog->OkButton()->mapTo(dialog, QPoint(0, 0)), dialog->OkButton()->size());
        QVERIFY(dialog->OkButton()->isVisible() && dialog->rect().contains(ok));

        const QString saved = dir_->filePath("result.txt");
        rig.Platform().QueueSaveFile(saved);
        QTest::mouseClick(dialog->SaveButton(), Qt::LeftButton);
        const tav::test::CliResult cli = tav::test::RunCliProgram(
            {"verify", "--archive", path_, "--lang", language == 0 ? "pl" : "en", report});
        QCOMPARE(cli.status, 8);
        QCOMPARE(tav::test::ReadAll(saved), cli.out);
        QVERIFY(cli.out.contains(language == 0 ? "1024 pokazana jako 'Main St'"
                                               : "1024 shown as 'Main St'"));

        const QString pdf = dir_->filePath("printed.pdf");
        rig.Platform().QueuePrintDialog(true, pdf);
        QTest::mouseClick(dialog->PrintButton(), Qt::LeftButton);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QVERIFY(rig.Platform().TakeMessages().empty());

        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // An archive that cannot be written: the download goes on as ever and
    // the user is told once per run.
    void unwritableArchiveToldOnce() {
        QFile blocker(dir_->filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("TAVELIN_ARCHIVE", dir_->filePath("file/archive.sqlite").toUtf8());
        WelderRig rig(SmallStore());
        TForm1& form = rig.Form();
        form.SBPobierzCaloscClick();
        QCOMPARE(form.GridCells.RowCount(), 4);
        QVERIFY(TForm1::IsShown(form.SpeedButton3));
        QTest::qWait(20);
        auto messages = rig.Platform().TakeMessages();
        QCOMPARE(messages.size(), std::size_t{1});
        QVERIFY(messages[0].text.startsWith("The download could not be stored in the archive."));
        form.DataModified = false;
        form.SBPobierzCaloscClick();
        QTest::qWait(20);
        QVERIFY(rig.Platform().TakeMessages().empty());
    }

    // Another program holds the archive's write lock: the downloads go on,
    // the user hears of it once, and what was downloaded is stored, in its
    // order, soon after the lock has gone, without another download.
    void lockedArchiveStoredOnceFree() {
        { tav::archive::SqliteArchive created(path_.toStdString()); }
        sqlite3* other = nullptr;
        QCOMPARE(sqlite3_open(path_.toUtf8().constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        WelderRig rig(SmallStore());
        TForm1& form = rig.Form();
        form.SBPobierzCaloscClick();
        QCOMPARE(form.GridCells.RowCount(), 4);
        QTest::qWait(20);
        auto messages = rig.Platform().TakeMessages();
        QCOMPARE(messages.size(), std::size_t{1});
        QVERIFY2(messages[0].text.startsWith("The archive is in use by another program. The "
                                             "download is kept"),
                 qPrintable(messages[0].text));
        form.DataModified = false;
        form.SpeedButton7Click();
        QTest::qWait(20);
        QVERIFY(rig.Platform().TakeMessages().empty());

        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        const auto stored = [this] {
            tav::archive::SqliteArchive a(path_.toStdString(), tav::archive::OpenMode::Read);
            return a.ListDownloads();
        };
        QTRY_COMPARE_WITH_TIMEOUT(stored().size(), std::size_t{2}, 15000);
        QCOMPARE(stored()[1].kind, tav::link::DownloadKind::Table);
        QCOMPARE(stored()[0].kind, tav::link::DownloadKind::Text);
        QVERIFY(rig.Platform().TakeMessages().empty());
    }

  private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

QTEST_MAIN(ArchiveWindowTest)
#include "test_archive_window.moc"
