// Save as, writing report files and Open on the real main window: the files
// written are compared byte for byte with the expected reports, files are
// read back into the table or the text view, and every message is checked.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <unistd.h>

#include "ReportWindow.h"
#include "core/records/ColumnModel.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/TextReport.h"
#include "core/texts/Texts.h"
#include "desktop/dialogs/Postep.h"
#include "desktop/platform/QtTexts.h"
#include "gui/WindowFixture.h"

using tav::Answer;
using tav::MsgKind;
using tav::test::ReadBytes;
using tav::test::WindowFixture;
using tav::text::En;
using tav::text::Id;

namespace {

// The row 0 texts of a heading variant.
std::vector<std::string> Headings(int variant) {
    // Copies the heading row of `variant` into a plain vector so that it can be compared with
    // RowZero using ==. The variant indexes ColumnHeadings directly, so callers pass only the
    // variants the cases use: 0, 2, 3 and 4.
    const auto& row = tav::records::ColumnHeadings()[static_cast<std::size_t>(variant)];
    return {row.begin(), row.end()};
}

// Row 0 of the grid holds the column headings. Copying it into a vector lets it be compared with
// Headings() whatever type Row() returns.
std::vector<std::string> RowZero(const TForm1& form) {
    const auto& row = form.GridCells.Row(0);
    return {row.begin(), row.end()};
}

// An HTML report of `rows` generated rows, written by the report writer.
std::string GeneratedReport(int rows, int language) {
    // Row 0 is left for the headings, so the grid gets rows + 1 rows and data rows run from 1 to
    // rows.
    tav::records::GridData grid;
    grid.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < tav::records::kColumnCount; ++c) {
            // Each cell holds c * 1000 + r, so every cell is distinct and its position can be read
            // back. For example, column 16 of row 200 holds "16200", which openShowsImportProgress
            // checks to prove the last row was read.
            grid.SetCell(c, r, std::to_string(c * 1000 + r));
        }
    }
    // The header fields come from the fixture snapshot in the given language, so only the rows
    // differ from the fixture's own report.
    return tav::reports::WriteHtmlReport(tav::test::FixtureSnapshot(grid, language));
}

// Only the first occurrence of `from` is replaced. If `from` is absent the text comes back
// unchanged, so a marker pattern that no longer matches would leave a case running on the
// unmodified report.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

}  // namespace

// Each slot builds its own WindowFixture, so no window, queued answer or file carries over from
// one case to the next. Each _data slot feeds its rows to the slot of the same name.
class TestReportCommands : public QObject {
    Q_OBJECT

  private slots:
    void saveAsWritesTheReport_data();
    void saveAsWritesTheReport();
    void saveAsOfTheTextView();
    void fileNameRules_data();
    void fileNameRules();
    void overwriteQuestion_data();
    void overwriteQuestion();
    void documentLanguageDefaultsToInterface();
    void failedWritesKeepTheOldFile();
    void openHtmlReportRoundTrip();
    void openRefusesFilesThatAreNoReport_data();
    void openRefusesFilesThatAreNoReport();
    void openShowsImportProgress_data();
    void openShowsImportProgress();
    void languageMarkerSetsHeadings_data();
    void languageMarkerSetsHeadings();
    void openTextFile_data();
    void openTextFile();
    void openAsksAboutUnsavedData_data();
    void openAsksAboutUnsavedData();
    void openUnreadableFileChangesNothing();
};

// The file name doubles as the golden file's name. Only the extension given in the Save dialog
// decides the format: languages 0 to 4 are checked as HTML and 0 to 3 as text.
void TestReportCommands::saveAsWritesTheReport_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("golden");
    for (int language = 0; language <= 4; ++language) {
        const QString html = QStringLiteral("report_%1.htm").arg(language);
        QTest::addRow("HTML %d", language) << language << html << html;
    }
    for (int language = 0; language <= 3; ++language) {
        const QString text = QStringLiteral("report_%1.txt").arg(language);
        QTest::addRow("text %d", language) << language << text << text;
    }
}

// Save as with the table shown: the file holds exactly the expected report,
// the caption names it and the data counts as saved.
void TestReportCommands::saveAsWritesTheReport() {
    QFETCH(int, language);
    QFETCH(QString, name);
    QFETCH(QString, golden);
    WindowFixture fx;
    TForm1& form = fx.Form();
    tav::test::ShowFixtureTable(form, language);

    const QString path = fx.PathOf(name);
    fx.Platform().QueueSaveFile(path);
    // SpeedButton3Click runs Save as. The queued path answers its one file dialog, and the file
    // does not exist yet, so no overwrite question is expected.
    form.SpeedButton3Click();

    TAV_COMPARE_BYTES(ReadBytes(path), ReadBytes(tav::test::DataPath(golden)));
    QCOMPARE(form.Caption(), path);
    QVERIFY(!form.DataModified);
    QCOMPARE(int(form.DocumentLanguage), language);
    QVERIFY(fx.Platform().Messages().empty());
    QCOMPARE(fx.Platform().FileDialogs().size(), std::size_t{1});
    // Filter index 1 is what Save as offers with the table shown; the text view in
    // saveAsOfTheTextView gets index 2.
    QCOMPARE(fx.Platform().FileDialogs()[0].filterIndex, 1);
    // The default fixture gives the English filter text, while MakeConfig(0, "") gives the Polish
    // one.
    QCOMPARE(fx.Platform().FileDialogs()[0].filter, En(Id::SaveFilter));
    // The folder holds only the report, so Save as leaves no temporary file beside it. The default
    // fixture has written no config file here, unlike the MakeConfig fixture below, whose folder
    // shows config.cfg.
    QCOMPARE(tav::test::FilesIn(fx.Dir()), QStringList{name});
}

// The text view is saved as its plain copy; an HTML name is refused and
// changes nothing.
void TestReportCommands::saveAsOfTheTextView() {
    // MakeConfig(0, "") makes the interface Polish, which is why the filter and the refusal are
    // compared with Pl texts.
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    TForm1& form = fx.Form();
    tav::test::ShowText(form, tav::test::kFixtureTextView);
    form.SetCaption(QStringLiteral("before"));

    // An .html name with the text view shown is refused with an OK-only message. Nothing is
    // written, the caption and unsaved flag stay, and DocumentLanguage stays -1, since ShowText
    // never sets it and the refusal does not default it.
    fx.Platform().QueueSaveFile(fx.PathOf(QStringLiteral("widok.html")));
    form.SpeedButton3Click();
    QCOMPARE(fx.Platform().FileDialogs()[0].filterIndex, 2);
    QCOMPARE(fx.Platform().FileDialogs()[0].filter, tav::text::Pl(Id::SaveFilter));
    QCOMPARE(fx.Platform().MessageTexts(), QStringList{tav::text::Pl(Id::HtmlNotForText)});
    QCOMPARE(fx.Platform().Messages()[0].kind, MsgKind::Confirmation);
    QCOMPARE(fx.Platform().Messages()[0].buttons, unsigned{tav::kBtnOk});
    QCOMPARE(form.Caption(), QStringLiteral("before"));
    QVERIFY(form.DataModified);
    QCOMPARE(int(form.DocumentLanguage), -1);
    QVERIFY(tav::test::FilesIn(fx.Dir()) == QStringList{"config.cfg"});

    // A name without an extension gets ".txt" appended for the text view. The result must match
    // the golden plain copy of the view, and the save then names the file in the caption and
    // clears the unsaved flag.
    fx.Platform().QueueSaveFile(fx.PathOf(QStringLiteral("widok")));
    form.SpeedButton3Click();
    const QString written = fx.PathOf(QStringLiteral("widok.txt"));
    TAV_COMPARE_BYTES(ReadBytes(written), ReadBytes(tav::test::DataPath("textview.txt")));
    QCOMPARE(form.Caption(), written);
    QVERIFY(!form.DataModified);
}

// The html column says which format ends up in the file. An ".html" name is kept as HTML, while
// the upper-case ".HTM" is not taken as HTML and gets ".txt" appended. A bare name gets ".txt",
// ".xhtml" gets ".htm" appended and is HTML, and ".htm.txt" stays text.
void TestReportCommands::fileNameRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("html");
    QTest::newRow("report.html") << "report.html"
                                 << "report.html" << true;
    QTest::newRow("report.HTM") << "report.HTM"
                                << "report.HTM.txt" << false;
    QTest::newRow("report") << "report"
                            << "report.txt" << false;
    QTest::newRow("a.xhtml") << "a.xhtml"
                             << "a.xhtml.htm" << true;
    QTest::newRow("notes.htm.txt") << "notes.htm.txt"
                                   << "notes.htm.txt" << false;
}

void TestReportCommands::fileNameRules() {
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, html);
    WindowFixture fx;
    TForm1& form = fx.Form();
    tav::test::ShowFixtureTable(form, 1);

    // WriteReportFile returns 0 on success; other cases show 1 for a declined overwrite or a
    // failed write. An absolute path is passed here, so the current directory plays no part.
    QCOMPARE(form.WriteReportFile(fx.PathOf(name).toStdString()), 0);
    QCOMPARE(tav::test::FilesIn(fx.Dir()), QStringList{written});
    const std::string bytes = ReadBytes(fx.PathOf(written));
    const auto expected = tav::test::FixtureSnapshot(form.GridCells, 1);
    // HTML output is compared with the writer's output for the same snapshot, and text output with
    // the golden report_1.txt.
    QVERIFY(bytes == (html ? tav::reports::WriteHtmlReport(expected)
                           : ReadBytes(tav::test::DataPath("report_1.txt"))));
    // Writing a file leaves the caption and the unsaved-data flag alone.
    QCOMPARE(form.Caption(), QStringLiteral("Tavelin"));
    QVERIFY(form.DataModified);
}

// `existing` is both the file created beforehand and the name the question quotes. A closed box
// (None) counts as Yes. The bare "r" is asked about as "r.txt", so the extension is added before
// the check. "~tmp.html" is overwritten without a question, while "~tmp.htm" is asked about like
// any other name.
void TestReportCommands::overwriteQuestion_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("existing");  // the file the question names
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("No keeps the file") << "r.htm"
                                       << "r.htm" << true << int(Answer::No) << false;
    QTest::newRow("Yes replaces it") << "r.htm"
                                     << "r.htm" << true << int(Answer::Yes) << true;
    QTest::newRow("a closed box replaces it") << "r.htm"
                                              << "r.htm" << true << int(Answer::None) << true;
    QTest::newRow("the final name is asked about") << "r"
                                                   << "r.txt" << true << int(Answer::No) << false;
    QTest::newRow("~tmp.html without asking") << "~tmp.html"
                                              << "~tmp.html" << false << 0 << true;
    QTest::newRow("~tmp.htm like any other") << "~tmp.htm"
                                             << "~tmp.htm" << true << int(Answer::No) << false;
}

// Names are relative, as printing gives them: the current directory is the
// fixture's.
void TestReportCommands::overwriteQuestion() {
    QFETCH(QString, name);
    QFETCH(QString, existing);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(bool, replaced);
    WindowFixture fx;
    TForm1& form = fx.Form();
    tav::test::ShowFixtureTable(form, 1);
    // The file is created with the content "old" so that a replacement shows as a change of
    // content.
    QVERIFY(tav::test::WriteFile(fx.PathOf(existing), "old"));
    if (asked) {
        fx.Platform().QueueAnswer(static_cast<Answer>(answer));
    }

    // The dialog returns a relative name, so the caption on success is that relative final name
    // rather than a full path.
    fx.Platform().QueueSaveFile(name);
    form.SpeedButton3Click();

    if (asked) {
        QCOMPARE(fx.Platform().MessageTexts(),
                 QStringList{"File: '" + existing + "' already exists.Replace?"});
        QCOMPARE(fx.Platform().Messages()[0].kind, MsgKind::Confirmation);
        QCOMPARE(fx.Platform().Messages()[0].buttons, unsigned{tav::kBtnYes | tav::kBtnNo});
    } else {
        QVERIFY(fx.Platform().Messages().empty());
    }
    // Replaced means the content is no longer "old". Only then does the caption name the file and
    // the unsaved flag clear; after No both stay as they were.
    QCOMPARE(ReadBytes(fx.PathOf(existing)) != "old", replaced);
    QCOMPARE(form.Caption(), replaced ? existing : QStringLiteral("Tavelin"));
    QCOMPARE(form.DataModified, !replaced);
}

// With no document language the interface language is taken once the
// overwrite question has passed, and kept.
void TestReportCommands::documentLanguageDefaultsToInterface() {
    // Polish interface (0) and a table in language 0, then the document language is removed so
    // that the default has to come from the interface.
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    TForm1& form = fx.Form();
    tav::test::ShowFixtureTable(form, 0);
    form.DocumentLanguage = -1;
    QVERIFY(tav::test::WriteFile(fx.PathOf("r.htm"), "old"));

    // Declining the overwrite makes WriteReportFile return 1 and leaves DocumentLanguage at -1, so
    // the default is taken only once the question has passed.
    fx.Platform().QueueAnswer(Answer::No);
    QCOMPARE(form.WriteReportFile("r.htm"), 1);
    QCOMPARE(fx.Platform().MessageTexts(),
             QStringList{QString::fromUtf8("Plik: 'r.htm' już istnieje. Zastąpić ten plik?")});
    QCOMPARE(int(form.DocumentLanguage), -1);

    fx.Platform().QueueAnswer(Answer::Yes);
    // After Yes the language becomes 0, the interface's, and the file must equal the golden
    // language 0 report.
    QCOMPARE(form.WriteReportFile("r.htm"), 0);
    QCOMPARE(int(form.DocumentLanguage), 0);
    TAV_COMPARE_BYTES(ReadBytes(fx.PathOf("r.htm")),
                      ReadBytes(tav::test::DataPath("report_0.htm")));
}

// A folder that cannot be written and a disk that fills up: each is
// reported, the old report stays as it was and no stray file is left.
void TestReportCommands::failedWritesKeepTheOldFile() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    tav::test::ShowFixtureTable(form, 1);
    const std::string old = "old report\r\n";

    {
        QTemporaryDir dir;
        tav::test::ScratchFileSystem scratch(dir.path());
        // Root ignores directory permissions. As root the folder becomes a 64 KB tmpfs that is
        // made read-only; otherwise, removing the owner's write bit on the folder is enough. A
        // case that cannot mount is skipped rather than failed.
        const bool root = ::geteuid() == 0;
        if (root && !scratch.Mount("size=64k,mode=0755")) {
            QSKIP("cannot mount a tmpfs here");
        }
        QVERIFY(tav::test::WriteFile(dir.filePath("r.htm"), old));
        QVERIFY(root ? scratch.MakeReadOnly()
                     : QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        // Yes answers the overwrite question for the existing r.htm, and the write then fails when
        // the file is opened, so the last message is FileOpenError.
        fx.Platform().QueueAnswer(Answer::Yes);
        fx.Platform().QueueSaveFile(dir.filePath("r.htm"));
        form.SpeedButton3Click();
        QCOMPARE(fx.Platform().MessageTexts().last(), En(Id::FileOpenError));
        QCOMPARE(fx.Platform().Messages().back().kind, MsgKind::Error);
        QCOMPARE(ReadBytes(dir.filePath("r.htm")), old);
        // Only r.htm remains, so a failed write leaves no stray or temporary file in the folder.
        QCOMPARE(tav::test::FilesIn(dir.path()), QStringList{"r.htm"});
        QVERIFY(form.DataModified);
        QCOMPARE(form.Caption(), QStringLiteral("Tavelin"));
        // The write bit is given back so that QTemporaryDir can remove the folder when the block
        // ends.
        if (!root) {
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    {
        QTemporaryDir dir;
        tav::test::ScratchFileSystem scratch(dir.path());
        // A 64 KB tmpfs holding a 30000-byte old report: the 200-row report runs out of space,
        // which must give WriteError while the old file stays byte for byte and no partial file
        // remains.
        if (!scratch.Mount("size=64k")) {
            QSKIP("cannot mount a tmpfs here");
        }
        const std::string bigOld(30000, 'o');
        QVERIFY(tav::test::WriteFile(dir.filePath("r.htm"), bigOld));
        // A table whose report does not fit beside the old one.
        form.GridCells.SetRowCount(200);
        // Messages from the first block are cleared so that the checks below concern this write
        // alone.
        fx.Platform().ClearMessages();
        fx.Platform().QueueAnswer(Answer::Yes);
        QCOMPARE(form.WriteReportFile(dir.filePath("r.htm").toStdString()), 1);
        QCOMPARE(fx.Platform().MessageTexts().last(), En(Id::WriteError));
        QCOMPARE(fx.Platform().Messages().back().kind, MsgKind::Error);
        QVERIFY(ReadBytes(dir.filePath("r.htm")) == bigOld);
        QCOMPARE(tav::test::FilesIn(dir.path()), QStringList{"r.htm"});
    }
}

// A saved report opened again fills the table, its headings and the header
// fields; saving it again gives the same bytes.
void TestReportCommands::openHtmlReportRoundTrip() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    tav::test::ShowFixtureTable(form, 2);
    const QString first = fx.PathOf("first.htm");
    QCOMPARE(form.WriteReportFile(first.toStdString()), 0);
    // The grid is copied before anything is changed, as the reference for what Open must restore.
    const tav::records::GridData saved = form.GridCells;

    // Another state: more rows, other header fields, manual editing on.
    form.GridCells.SetRowCount(30);
    // Row 20 lies beyond the saved rows. After Open the row count must equal the saved one, so
    // rows the report lacks are dropped.
    form.GridCells.SetCell(3, 20, "stale");
    form.ComboBox1->setEditText(QStringLiteral("other"));
    form.Edit3->setText(QStringLiteral("other"));
    form.DocumentLanguage = -1;
    // Manual editing is switched on here and must be off again after Open, as the checks on
    // TableEditMode and SpeedButton21 show.
    form.TableEditMode = true;
    form.SpeedButton21->setChecked(true);
    // The text view is shown with text, so Open has to switch back to the grid and empty Pulpit.
    // DataModified is false so that no unsaved-data question comes first.
    form.EnterTextView(true);
    form.Pulpit->setPlainText(QStringLiteral("text"));
    form.DataModified = false;

    fx.Platform().QueueOpenFile(first);
    form.SpeedButton2Click();

    QVERIFY(fx.Platform().Messages().empty());
    QCOMPARE(fx.Platform().FileDialogs().back().filter, En(Id::OpenFilter));
    QVERIFY(TForm1::IsShown(form.Grid));
    QVERIFY(!TForm1::IsShown(form.Pulpit));
    QVERIFY(form.Pulpit->toPlainText().isEmpty());
    QVERIFY(TForm1::IsShown(form.ToolBar2));
    QVERIFY(TForm1::IsShown(form.SpeedButton3));
    QVERIFY(form.N23->isEnabled());
    QVERIFY(!form.Kopiuj1->isEnabled());
    QCOMPARE(form.GridCells.RowCount(), saved.RowCount());
    for (int r = 1; r < saved.RowCount(); ++r) {
        for (int c = 0; c < tav::records::kColumnCount; ++c) {
            // Row 0 is skipped because the headings are checked separately. An empty cell in
            // column 0 reads back as "-", and every other cell reads back as saved.
            const std::string expected =
                c == 0 && saved.Cell(c, r).empty() ? "-" : saved.Cell(c, r);
            QCOMPARE(form.GridCells.Cell(c, r), expected);
        }
    }
    // The document language (2) and the heading variant both come from the opened file, not from
    // the state before.
    QCOMPARE(int(form.DocumentLanguage), 2);
    QVERIFY(RowZero(form) == Headings(2));
    const auto header = tav::test::FixtureSnapshot(saved, 2);
    QCOMPARE(form.CompanyName(), header.CompanyName);
    QCOMPARE(form.TypeLineText(), header.TypeLine);
    QCOMPARE(tav::ToCp1250(form.Edit3->text()), header.DownloadTime);
    QCOMPARE(form.PeriodFrom, header.PeriodFrom);
    QCOMPARE(form.PeriodTo, header.PeriodTo);
    QCOMPARE(tav::ToCp1250(form.Edit2->text()), header.PeriodFrom + " " + header.PeriodTo);
    QCOMPARE(form.Caption(), first);
    QVERIFY(!form.DataModified);
    QVERIFY(!form.TableEditMode);
    QVERIFY(!form.SpeedButton21->isChecked());
    QVERIFY(!form.w1->isChecked());

    const QString second = fx.PathOf("second.htm");
    // Writing again after Open gives the same bytes, so import and export agree, including the
    // column 0 cells that came back as "-".
    QCOMPARE(form.WriteReportFile(second.toStdString()), 0);
    TAV_COMPARE_BYTES(ReadBytes(second), ReadBytes(first));
}

void TestReportCommands::openRefusesFilesThatAreNoReport_data() {
    QTest::addColumn<QByteArray>("contents");
    // One file lacks the report marker altogether; the other has the marker with nothing between
    // its parts.
    QTest::newRow("no marker") << QByteArray("<html>\r\n<!lok0001/lok>\r\n</html>\r\n");
    QTest::newRow("empty marker") << QByteArray(
        "<!morvalentfusionreport/morvalentfusionreport> \r\n<!lok1/lok>\r\n");
}

// A file that is no fusion report is refused; the text on screen, the
// table, the caption and the unsaved-data flag stay as they were.
void TestReportCommands::openRefusesFilesThatAreNoReport() {
    QFETCH(QByteArray, contents);
    WindowFixture fx;
    TForm1& form = fx.Form();
    // The table is shown and then covered by the text view. The table is copied to show that a
    // refused Open leaves it untouched too.
    tav::test::ShowFixtureTable(form, 1);
    const tav::records::GridData table = form.GridCells;
    tav::test::ShowText(form, {"keep me"});
    form.DataModified = false;
    form.SetCaption(QStringLiteral("before"));
    const QString path = fx.PathOf("page.html");
    // An .html name makes sure the refusal comes from the contents, not from the name.
    QVERIFY(tav::test::WriteFile(path, contents.toStdString()));

    fx.Platform().QueueOpenFile(path);
    form.SpeedButton2Click();

    QCOMPARE(fx.Platform().MessageTexts(), QStringList{En(Id::NotAReport)});
    QCOMPARE(fx.Platform().Messages()[0].kind, MsgKind::Error);
    QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("keep me"));
    QVERIFY(TForm1::IsShown(form.Pulpit));
    QVERIFY(!TForm1::IsShown(form.Grid));
    QVERIFY(form.GridCells.Row(1) == table.Row(1));
    QCOMPARE(form.GridCells.RowCount(), table.RowCount());
    QCOMPARE(form.Caption(), QStringLiteral("before"));
    QVERIFY(!form.DataModified);
}

void TestReportCommands::openShowsImportProgress_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<bool>("window");
    // Markers 5 and 400 bring up the progress window; 0 and a non-number leave only the status
    // text.
    QTest::newRow("marker 5, 200 rows") << "5" << true;
    QTest::newRow("marker 400, 200 rows") << "400" << true;
    QTest::newRow("marker 0") << "0" << false;
    QTest::newRow("marker not a number") << "x" << false;
}

// The report marker's number only drives the progress display: every row is
// read, with the progress window or, without a number, the status text.
void TestReportCommands::openShowsImportProgress() {
    QFETCH(QString, marker);
    QFETCH(bool, window);
    WindowFixture fx;
    TForm1& form = fx.Form();
    TPostep& postep = *fx.Windows().Postep;
    QCOMPARE(postep.windowTitle(), QStringLiteral("Importowanie danych...."));
    QCOMPARE(postep.size(), QSize(387, 26));

    // The generated 200-row report carries the marker with 200, which is swapped for the case's
    // marker while the rows stay the same.
    const std::string report = Replaced(GeneratedReport(200, 1), "<!morvalentfusionreport200/",
                                        "<!morvalentfusionreport" + marker.toStdString() + "/");
    const QString path = fx.PathOf("many.htm");
    QVERIFY(tav::test::WriteFile(path, report));

    bool windowSeen = false;
    int largestValue = -1;
    QStringList statusTexts;
    // The hook samples the window, bar and status text while the import runs, because the window
    // is hidden again by the time SpeedButton2Click returns.
    fx.Platform().OnProcessMessages([&] {
        windowSeen = windowSeen || postep.isVisible();
        largestValue = std::max(largestValue, postep.ProgressBar->value());
        statusTexts << form.StatusBar->currentMessage();
    });
    fx.Platform().QueueOpenFile(path);
    form.SpeedButton2Click();
    // The hook is removed so that later event processing does not call a lambda that refers to
    // this function's locals.
    fx.Platform().OnProcessMessages({});

    // 201 rows is the headings plus all 200 data rows, whatever the marker says.
    QCOMPARE(form.GridCells.RowCount(), 201);
    QCOMPARE(form.GridCells.Cell(16, 200), std::string("16200"));
    QCOMPARE(windowSeen, window);
    QVERIFY(!postep.isVisible());
    QVERIFY(form.StatusBar->currentMessage().isEmpty());
    if (window) {
        // The numbers fit a percentage of the marker's count. With 400, the 202 counted rows give
        // 202 * 100 / 400 = 50 after truncation; with 5 the count passes the marker and the bar
        // stops at 100.
        const int expected = marker == "5" ? 100 : 50;  // 202 of 400 rows
        QCOMPARE(largestValue, expected);
    } else {
        QVERIFY(!statusTexts.isEmpty());
        QCOMPARE(statusTexts.first(), En(Id::ImportStatus));
    }
}

void TestReportCommands::languageMarkerSetsHeadings_data() {
    QTest::addColumn<QString>("marker");
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("headings");
    // The Polish interface, so that falling back to it shows.
    QTest::newRow("0") << "0" << 0 << 0;
    QTest::newRow("4") << "4" << 4 << 4;
    QTest::newRow("3") << "3" << 3 << 3;
    QTest::newRow("7: the interface language") << "7" << 0 << 0;
    QTest::newRow("260: lowest 8 bits") << "260" << 4 << 4;
    QTest::newRow("a letter: none") << "a" << -1 << 0;
    QTest::newRow("empty: the interface language") << "" << 0 << 0;
}

void TestReportCommands::languageMarkerSetsHeadings() {
    QFETCH(QString, marker);
    QFETCH(int, language);
    QFETCH(int, headings);
    WindowFixture fx(WindowFixture::MakeConfig(0, ""));
    TForm1& form = fx.Form();
    // The language 1 report carries a marker with 1, which is replaced by the case's value. Its 2
    // data rows give 3 rows with the headings.
    const std::string report = Replaced(GeneratedReport(2, 1), "<!jezykdokum1/",
                                        "<!jezykdokum" + marker.toStdString() + "/");
    const QString path = fx.PathOf("r.htm");
    QVERIFY(tav::test::WriteFile(path, report));

    fx.Platform().QueueOpenFile(path);
    form.SpeedButton2Click();

    QCOMPARE(int(form.DocumentLanguage), language);
    QVERIFY(RowZero(form) == Headings(headings));
    QCOMPARE(form.GridCells.RowCount(), 3);
}

void TestReportCommands::openTextFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("notes.txt") << "notes.txt";
    // The upper-case extension is not taken as a report, so even a real generated report opens as
    // text.
    QTest::newRow("report.HTM is text") << "report.HTM";
}

// Any other file goes into the text view; the table, its header fields and
// the document language stay behind the scenes.
void TestReportCommands::openTextFile() {
    QFETCH(QString, name);
    WindowFixture fx;
    TForm1& form = fx.Form();
    // A language 3 table is shown first, to prove that opening a text file leaves the table, its
    // header fields and the language in place.
    tav::test::ShowFixtureTable(form, 3);
    form.DataModified = false;
    const QString path = fx.PathOf(name);
    // The .txt contents are Windows-1250 text with an empty line; report.HTM holds a one-row
    // generated report.
    const std::string bytes =
        name.endsWith(".txt") ? "Wykaz \xB9\xE6\r\n\r\nkoniec\r\n" : GeneratedReport(1, 1);
    QVERIFY(tav::test::WriteFile(path, bytes));

    fx.Platform().QueueOpenFile(path);
    form.SpeedButton2Click();

    QVERIFY(fx.Platform().Messages().empty());
    QVERIFY(TForm1::IsShown(form.Pulpit));
    QVERIFY(!TForm1::IsShown(form.Grid));
    QVERIFY(TForm1::IsShown(form.SpeedButton17));
    QVERIFY(!TForm1::IsShown(form.SpeedButton15));
    QVERIFY(!form.Usuzaz1->isEnabled());
    QCOMPARE(form.Caption(), path);
    QVERIFY(!form.DataModified);
    // Saving the view gives the file back, each line with its blank.
    std::string expected;
    // Each line of the file, as SplitLines cuts it, is expected back followed by a blank and CRLF.
    for (const std::string& line : tav::reports::SplitLines(bytes)) {
        expected += line + " \r\n";
    }
    QVERIFY(tav::reports::WriteTextViewCopy(form.PulpitLines()) == expected);
    QCOMPARE(int(form.DocumentLanguage), 3);
    // 5 rows are the fixture's rows, kept while the text view is shown.
    QCOMPARE(form.GridCells.RowCount(), 5);
    QCOMPARE(form.CompanyName(), tav::test::FixtureSnapshot(form.GridCells, 3).CompanyName);
}

void TestReportCommands::openAsksAboutUnsavedData_data() {
    QTest::addColumn<QString>("shown");  // "table" or "text"
    QTest::addColumn<int>("rows");       // data rows or text lines
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("asked");
    // A table counts as unsaved only with more than one data row, and the text view only with at
    // least one line; an unmodified view is never asked about.
    QTest::newRow("table, 1 row") << "table" << 1 << true << false;
    QTest::newRow("table, 2 rows") << "table" << 2 << true << true;
    QTest::newRow("table, 2 rows, saved") << "table" << 2 << false << false;
    QTest::newRow("text, 1 line") << "text" << 1 << true << true;
    QTest::newRow("text, empty") << "text" << 0 << true << false;
}

// Before opening, changed data on screen is offered for saving through Save
// as; Yes whose Save as is cancelled keeps the data and opens nothing.
void TestReportCommands::openAsksAboutUnsavedData() {
    QFETCH(QString, shown);
    QFETCH(int, rows);
    QFETCH(bool, modified);
    QFETCH(bool, asked);
    WindowFixture fx;
    TForm1& form = fx.Form();
    if (shown == "table") {
        tav::test::ShowFixtureTable(form, 1);
        // One more row than data rows, since row 0 holds the headings.
        form.GridCells.SetRowCount(rows + 1);
    } else {
        tav::test::ShowText(
            form, rows == 0 ? std::vector<std::string>{} : std::vector<std::string>(rows, "line"));
    }
    form.DataModified = modified;
    const QString path = fx.PathOf("in.txt");
    QVERIFY(tav::test::WriteFile(path, "opened\r\n"));

    if (asked) {
        // Yes runs Save as; its dialog is cancelled.
        fx.Platform().QueueAnswer(Answer::Yes);
        fx.Platform().QueueSaveCancel();
    }
    fx.Platform().QueueOpenFile(path);
    form.SpeedButton2Click();

    if (asked) {
        // The question has only Yes and No. Its wording differs from the clear-screen question
        // ("to a file" rather than "to the file").
        QCOMPARE(fx.Platform().MessageTexts(), QStringList{"Save data to a file?"});
        QCOMPARE(fx.Platform().Messages()[0].kind, MsgKind::Confirmation);
        QCOMPARE(fx.Platform().Messages()[0].buttons, unsigned{tav::kBtnYes | tav::kBtnNo});
        // The open dialog comes first, so the file is chosen before the question. Yes then opens
        // the save dialog, whose cancel stops the whole Open.
        QCOMPARE(fx.Platform().FileDialogs().size(), std::size_t{2});  // open, then save
    } else {
        QVERIFY(fx.Platform().Messages().empty());
    }
    QCOMPARE(fx.Platform().UnusedAnswers(), 0);
    if (asked) {
        // After the cancelled Save as nothing was opened: the caption, the unsaved flag and the
        // shown view are as before.
        QVERIFY(form.Caption() != path);
        QVERIFY(form.DataModified);
        QCOMPARE(TForm1::IsShown(form.Grid), shown == "table");
        QVERIFY(form.Pulpit->toPlainText() != QStringLiteral("opened"));
    } else {
        QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("opened"));
        QCOMPARE(form.Caption(), path);
    }
}

// A file that cannot be read is reported and nothing on screen changes.
void TestReportCommands::openUnreadableFileChangesNothing() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    tav::test::ShowText(form, {"keep me"});
    form.DataModified = false;
    // The file is never created, so reading it fails. The one error message must name the path,
    // and the caption stays the fixture's initial one, since ShowText does not set it.
    const QString path = fx.PathOf("missing.htm");

    fx.Platform().QueueOpenFile(path);
    form.SpeedButton2Click();

    QCOMPARE(fx.Platform().Messages().size(), std::size_t{1});
    QCOMPARE(fx.Platform().Messages()[0].kind, MsgKind::Error);
    QVERIFY(fx.Platform().MessageTexts()[0].contains(path));
    QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("keep me"));
    QVERIFY(TForm1::IsShown(form.Pulpit));
    QCOMPARE(form.Caption(), QStringLiteral("Tavelin"));
}

QTEST_MAIN(TestReportCommands)
#include "test_report_commands.moc"
