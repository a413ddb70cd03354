// The main window as a desktop program: shortcuts that run only what can be
// used, Qt's own texts in the interface language, the fitted and remembered
// column widths, the remembered window geometry, the recent files, reports
// dropped on the window, the caption with the file name, the file dialogs'
// start folder, the editing-mode sign and the keyboard in the dialogs.
//
// Every test keeps the user's settings in its fake platform's temporary
// folder; WindowFixture::Restart() is the next run on the same settings.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>
#include <optional>

#include "desktop/dialogs/AboutBox.h"
#include "desktop/dialogs/FindReplaceDialog.h"
#include "desktop/dialogs/Form10.h"
#include "desktop/dialogs/Form2.h"
#include "desktop/dialogs/HelpForms.h"
#include "desktop/table/GridModel.h"
#include "gui/WindowFixture.h"

using tav::test::WindowFixture;

namespace {

// The starting states of the main window. EmptyAfterText is the empty view reached from the text
// view; it shows that items the text view enabled do not stay enabled.
enum class View { Empty, EmptyAfterText, Text, Table };

// "alpha" appears twice, so find-next has a match to select. The text is 22 characters long: 16
// for "alpha beta alpha", one for the newline and five for "gamma".
const QString kText = QStringLiteral("alpha beta alpha\ngamma");

// Three records of five characters in every column.
void FillTable(TForm1& form, int records = 3) {
    form.GridCells.SetRowCount(records + 1);
    for (int row = 1; row <= records; ++row) {
        for (int col = 0; col < 17; ++col) {
            form.GridCells.SetCell(col, row, "12345");
        }
    }
}

// Puts the form into the given view and then clears DataModified, so no unsaved-data question
// comes between a test and its command.
void Enter(TForm1& form, View view) {
    switch (view) {
        case View::Empty:
            form.EnterEmptyView();
            break;
        case View::EmptyAfterText:
            form.EnterTextView(true);
            form.EnterEmptyView();
            break;
        case View::Text:
            form.EnterTextView(true);
            form.Pulpit->setPlainText(kText);
            // The focus is set so that the key sequence, sent to the focused widget, reaches the
            // text view.
            form.Pulpit->setFocus();
            break;
        case View::Table:
            FillTable(form);
            form.EnterTableView(true);
            form.Grid->setFocus();
            // Row 1 is selected so that Delete in the table has something to ask about.
            form.Grid->selectRow(1);
            break;
    }
    form.DataModified = false;
}

// Shortcuts need an active window, so this waits for activation and fails the test if it never
// comes.
void ShowActive(WindowFixture& fx) {
    fx.Show();
    fx.Form().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&fx.Form()));
}

// Closes the next modal window once it is up and tells its objectName.
void CloseNextModal(QString& seen) {
    // A zero-time single shot runs on a later pass of the event loop, which is the modal window's
    // own loop once it has started. seen is captured by reference, so the caller's variable must
    // outlive the shot. If no modal window is up, nothing is recorded.
    QTimer::singleShot(0, [&seen] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = modal->objectName();
            modal->close();
        }
    });
}

// Returns an empty string when the file cannot be opened, and the absolute path otherwise. The
// byte count written is not checked.
QString WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

// Removes every '&', so a button text such as "&Yes" compares as "Yes".
QString NoMnemonic(QString text) {
    return text.remove(QLatin1Char('&'));
}

}  // namespace

class TestDesktop : public QObject {
    Q_OBJECT

  private slots:
    void shortcutRunsItsCommandOnlyWhenAvailable_data();
    void shortcutRunsItsCommandOnlyWhenAvailable();
    void itemsOfADisabledMenuRunNothing();
    void menusShowTheShortcuts();

    void qtTextsFollowTheInterfaceLanguage_data();
    void qtTextsFollowTheInterfaceLanguage();

    void columnsFitHeadingAndContent();
    void columnWidthsAndGeometryAreRemembered();
    void editingModeIsVisible();

    void captionNamesTheFileAndPrintingStillFindsIt();
    void recentFilesKeepTheLastEight();
    void missingRecentFileIsSaidAndRemoved();
    void droppedReportOpensAsOpenDoes();
    void dialogsStartInDocumentsThenTheLastFolder();

    void escapeClosesEveryDialog_data();
    void escapeClosesEveryDialog();
    void findDialogTabOrderAndEnter();
};

// ------------------------------------------------------------ shortcuts

void TestDesktop::shortcutRunsItsCommandOnlyWhenAvailable_data() {
    QTest::addColumn<int>("view");
    QTest::addColumn<bool>("busy");  // a welder command is running
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("runs");

    // The view is stored as an int and cast back in the test function, so the enum class needs no
    // metatype registration for a QTest column.
    const auto row = [](const char* name, View view, bool busy, QKeySequence keys,
                        const char* command, bool runs) {
        QTest::newRow(name) << static_cast<int>(view) << busy << keys << QString(command) << runs;
    };
    const QKeySequence ctrlO(Qt::CTRL | Qt::Key_O), ctrlS(Qt::CTRL | Qt::Key_S),
        ctrlP(Qt::CTRL | Qt::Key_P), ctrlF(Qt::CTRL | Qt::Key_F), ctrlH(Qt::CTRL | Qt::Key_H),
        f3(Qt::Key_F3), ctrlE(Qt::CTRL | Qt::Key_E), del(Qt::Key_Delete), f1(Qt::Key_F1),
        ctrlQ(Qt::CTRL | Qt::Key_Q), ctrlA(Qt::CTRL | Qt::Key_A), ctrlC(Qt::CTRL | Qt::Key_C),
        ctrlV(Qt::CTRL | Qt::Key_V);

    // Each command has a row where it runs and, mostly, a row where the view or a running welder
    // command must stop it.
    row("Ctrl+O opens", View::Empty, false, ctrlO, "open", true);
    row("Ctrl+O not during a welder command", View::Empty, true, ctrlO, "open", false);
    row("Ctrl+S saves the text", View::Text, false, ctrlS, "save", true);
    row("Ctrl+S not with nothing shown", View::Empty, false, ctrlS, "save", false);
    row("Ctrl+P prints the text", View::Text, false, ctrlP, "print", true);
    row("Ctrl+P not with nothing shown", View::Empty, false, ctrlP, "print", false);
    row("Ctrl+F finds in the text", View::Text, false, ctrlF, "find", true);
    row("Ctrl+F not in the table", View::Table, false, ctrlF, "find", false);
    row("Ctrl+F not once the text is cleared", View::EmptyAfterText, false, ctrlF, "find", false);
    row("Ctrl+H replaces in the text", View::Text, false, ctrlH, "replace", true);
    row("Ctrl+H not with nothing shown", View::Empty, false, ctrlH, "replace", false);
    row("F3 finds the next match", View::Text, false, f3, "findNext", true);
    row("F3 not in the table", View::Table, false, f3, "findNext", false);
    row("Ctrl+E toggles table editing", View::Table, false, ctrlE, "editing", true);
    row("Ctrl+E not with nothing shown", View::Empty, false, ctrlE, "editing", false);
    row("Delete asks to delete the rows", View::Table, false, del, "delete", true);
    // With the focus in the company box's line edit, Delete edits that text instead. The question
    // must not appear, and the test checks the text lost its first letter.
    row("Delete in the company box deletes text", View::Table, false, del, "deleteInBox", false);
    row("F1 shows the help", View::Empty, false, f1, "help", true);
    row("F1 not during a welder command", View::Empty, true, f1, "help", false);
    row("Ctrl+Q closes through the check", View::Empty, false, ctrlQ, "exit", true);
    row("Ctrl+Q not during a welder command", View::Empty, true, ctrlQ, "exit", false);
    row("Ctrl+A selects the whole text", View::Text, false, ctrlA, "selectAll", true);
    row("Ctrl+A leaves the hidden text", View::Table, false, ctrlA, "selectAll", false);
    row("Ctrl+C copies from the text", View::Text, false, ctrlC, "copy", true);
    row("Ctrl+C leaves the hidden text", View::Table, false, ctrlC, "copy", false);
    row("Ctrl+V pastes into the text", View::Text, false, ctrlV, "paste", true);
    row("Ctrl+V leaves the hidden text", View::Table, false, ctrlV, "paste", false);
}

void TestDesktop::shortcutRunsItsCommandOnlyWhenAvailable() {
    QFETCH(int, view);
    QFETCH(bool, busy);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, command);
    QFETCH(bool, runs);

    WindowFixture fx;
    TForm1& form = fx.Form();
    auto& platform = fx.Platform();
    ShowActive(fx);
    Enter(form, static_cast<View>(view));
    // The find text is set in advance, so Ctrl+F and F3 have "alpha" to look for.
    form.FindDialog1->SetFindText(QStringLiteral("alpha"));
    // The clipboard is filled in advance, so Ctrl+V has something to paste.
    QApplication::clipboard()->setText(QStringLiteral("pasted"));

    // What the command needs answered, when it runs.
    if (command == "open") {
        platform.QueueOpenCancel();
    } else if (command == "save") {
        platform.QueueSaveCancel();
    } else if (command == "print") {
        platform.QueuePrintDialog(false);
    } else if (command == "delete") {
        platform.QueueAnswer(tav::Answer::No);
    } else if (command == "copy") {
        QTextCursor cursor(form.Pulpit->document());
        // "alpha " fills positions 0 to 5, so an anchor at 6 and a position at 10 cover exactly
        // the four letters of "beta".
        cursor.setPosition(6);
        cursor.setPosition(10, QTextCursor::KeepAnchor);
        form.Pulpit->setTextCursor(cursor);  // "beta"
    } else if (command == "deleteInBox") {
        // The company box holds "Firma" with its cursor at 0. A Delete there removes the "F",
        // which leaves the "irma" checked below.
        form.ComboBox1->setEditText(QStringLiteral("Firma"));
        form.ComboBox1->lineEdit()->setFocus();
        form.ComboBox1->lineEdit()->setCursorPosition(0);
    }
    QString modal;
    // The timer is armed only when the help window is expected to open. The check below accepts
    // either a closed modal named HelpFormEnglish or an English help window left visible.
    if (command == "help" && runs) {
        CloseNextModal(modal);
    }

    // The key goes to the focused widget, or to the form when nothing has focus.
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : &form;
    {
        // LongCommand is constructed only for busy rows and destroyed at the closing brace. The
        // busy state therefore lasts exactly as long as the key press.
        std::optional<TForm1::LongCommand> running;
        if (busy) {
            running.emplace(form);
        }
        QTest::keySequence(target, keys);
    }
    // processEvents lets work queued by the shortcut finish before its effects are read.
    QCoreApplication::processEvents();

    bool ran = false;
    if (command == "open" || command == "save") {
        // Open and save both show a file dialog, and the dialog's save flag tells which one ran.
        ran = platform.FileDialogs().size() == 1 &&
              platform.FileDialogs()[0].save == (command == "save");
    } else if (command == "print") {
        ran = platform.PrintDialogs() == 1;
    } else if (command == "find") {
        ran = form.FindDialog1->isVisible();
    } else if (command == "replace") {
        ran = form.ReplaceDialog1->isVisible();
    } else if (command == "findNext") {
        // F3 with "alpha" as the find text leaves "alpha" selected in the text view.
        ran = form.Pulpit->textCursor().selectedText() == QStringLiteral("alpha");
    } else if (command == "editing") {
        ran = form.TableEditMode;
    } else if (command == "delete" || command == "deleteInBox") {
        // The delete question is matched by its opening words only.
        ran = !platform.MessageTexts().isEmpty() &&
              platform.MessageTexts().front().startsWith(
                  QStringLiteral("Do you want to remove selected items?"));
        if (command == "deleteInBox") {
            QCOMPARE(form.ComboBox1->currentText(), QStringLiteral("irma"));
        }
    } else if (command == "help") {
        ran = modal == QStringLiteral("HelpFormEnglish") ||
              (!busy && form.Others().HelpFormEnglish->isVisible());
    } else if (command == "exit") {
        ran = !form.isVisible();
    } else if (command == "selectAll") {
        // Select-all must cover all 22 characters. selectedText turns the newline into a paragraph
        // separator, which still counts as one character.
        ran = form.Pulpit->textCursor().selectedText().size() == kText.size();
    } else if (command == "copy") {
        ran = QApplication::clipboard()->text() == QStringLiteral("beta");
    } else if (command == "paste") {
        ran = form.Pulpit->toPlainText().contains(QStringLiteral("pasted"));
    } else {
        // A row that names a command with no check fails here, instead of passing by default.
        QFAIL("unknown command");
    }
    QCOMPARE(ran, runs);
    // Whatever the row, the fake platform must report nothing unanswered when the test ends.
    QCOMPARE(platform.Unanswered(), 0);
}

void TestDesktop::itemsOfADisabledMenuRunNothing() {
    // Not connected: the Tools menu is closed, and so is each of its items,
    // whether reached by a shortcut, the accessibility interface (which
    // triggers the item) or a stray signal.
    WindowFixture fx;
    TForm1& form = fx.Form();
    // Narzdzia1 itself must be disabled before its items are tried.
    QVERIFY(!TForm1::IsMenuEnabled(form.Narzdzia1));
    for (QAction* item : {form.N11, form.N21, form.N31, form.Zmienazwlokalizacji1,
                          form.Pobierzcazawartopamiciwpostacitekstowej1}) {
        QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        // trigger() on a disabled QAction does nothing, but emitting triggered directly bypasses
        // that. The form's own handlers must therefore refuse as well.
        item->trigger();
        emit item->triggered(false);
    }
    // No message was shown and Form2 did not open.
    QVERIFY(fx.Platform().Messages().empty());
    QVERIFY(!form.Others().Form2->isVisible());

    // The Edit menu of the empty view closes over items the text view had
    // enabled; they come back with the menu.
    form.EnterTextView(true);
    form.Pulpit->setPlainText(kText);
    form.EnterEmptyView();
    QVERIFY(!form.Znajd1->isEnabled());
    // triggered is emitted directly on the disabled item again, and the find dialog must stay
    // closed.
    emit form.Znajd1->triggered(false);
    QVERIFY(!form.FindDialog1->isVisible());
    form.EnterTextView(true);
    QVERIFY(form.Znajd1->isEnabled());
    QVERIFY(form.Znajdznastepny1->isEnabled());

    // The table's context menu acts only while the table is shown.
    form.EnterTextView(true);
    // In the text view, w1 must not turn on table editing or show any message.
    emit form.w1->triggered(false);
    QVERIFY(!form.TableEditMode);
    QVERIFY(fx.Platform().Messages().empty());
}

void TestDesktop::menusShowTheShortcuts() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    const struct {
        QAction* action;
        const char* keys;
    } expected[] = {
        {form.N13, "Ctrl+O"},
        {form.N23, "Ctrl+S"},
        {form.N32, "Ctrl+P"},
        {form.N51, "Ctrl+Q"},
        {form.Kopiuj1, "Ctrl+C"},
        {form.Wklej1, "Ctrl+V"},
        {form.Znajd1, "Ctrl+F"},
        {form.Zastp1, "Ctrl+H"},
        {form.Znajdznastepny1, "F3"},
        {form.Trybrcznejedycjitabeli1, "Ctrl+E"},
        {form.Usuzaz1, "Del"},
        {form.N12, "F1"},
        {form.Zaznaczwszystko1, "Ctrl+A"},
        {form.Kopiuj2, "Ctrl+C"},
        {form.w1, "Ctrl+E"},
        {form.Usuzaznaczonezgrzewy1, "Del"},
        // The welder's commands and the archive, on Ctrl+Shift.
        {form.Poczsizezgrzewark1, "Ctrl+Shift+C"},
        {form.N31, "Ctrl+Shift+T"},
        {form.N21, "Ctrl+Shift+P"},
        {form.N11, "Ctrl+Shift+X"},
        {form.Pobierznowe1, "Ctrl+Shift+N"},
        {fx.Control<QAction>("Archiwum1"), "Ctrl+Shift+A"},
    };
    for (const auto& e : expected) {
        // PortableText gives names that do not depend on the platform, such as "Ctrl+Shift+C" and
        // "Del".
        QCOMPARE(e.action->shortcut().toString(QKeySequence::PortableText),
                 QString::fromLatin1(e.keys));
    }
    // No key of the menu bar's items runs two commands.
    QMap<QString, QString> owner;
    // collect is a std::function so the lambda can call itself on submenus. A submenu's actions
    // are walked before the item's own key is read.
    std::function<void(const QList<QAction*>&)> collect = [&](const QList<QAction*>& items) {
        for (QAction* item : items) {
            if (item->menu() != nullptr) {
                collect(item->menu()->actions());
            }
            const QString keys = item->shortcut().toString(QKeySequence::PortableText);
            if (keys.isEmpty()) {
                continue;
            }
            // A failure names the key, the item that took it first and the item that tried to take
            // it again.
            QVERIFY2(!owner.contains(keys),
                     qPrintable(keys + QStringLiteral(": ") + owner.value(keys) +
                                QStringLiteral(", ") + item->objectName()));
            owner.insert(keys, item->objectName());
        }
    };
    collect(form.MainMenu1->actions());
    // The list above has pairs of items sharing Ctrl+C, Ctrl+E and Del. For this check to pass,
    // the menu bar can reach at most one item of each pair, and it holds exactly 18 distinct keys.
    QCOMPARE(owner.size(), 18);
}

// ------------------------------------------------------------ Qt's texts

void TestDesktop::qtTextsFollowTheInterfaceLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("buttons");  // Yes, No, Cancel
    QTest::addColumn<QString>("monday");
    QTest::newRow("Polish") << 0 << QStringList{"Tak", "Nie", "Anuluj"}
                            << QString::fromUtf8("poniedziałek");
    QTest::newRow("English") << 1 << QStringList{"Yes", "No", "Cancel"} << QStringLiteral("Monday");
}

void TestDesktop::qtTextsFollowTheInterfaceLanguage() {
    QFETCH(int, language);
    QFETCH(QStringList, buttons);
    QFETCH(QString, monday);
    // The translations are looked for where QLibraryInfo says Qt keeps them. A missing file fails
    // the test with the reason.
    const QString translations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QVERIFY2(QFile::exists(translations + QStringLiteral("/qtbase_pl.qm")),
             "Qt's Polish translations are missing (scripts/setup installs them)");

    // Started in the other language, then switched: the switch swaps them.
    WindowFixture fx(WindowFixture::MakeConfig(language == 0 ? 1 : 0, "Firma"));
    TForm1& form = fx.Form();
    if (language == 0) {
        form.Polski1Click();
    } else {
        form.Angielski1Click();
    }

    // The message box is created after the switch, so its buttons take their texts from the
    // translations in use now.
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(NoMnemonic(box.button(QMessageBox::Yes)->text()), buttons.at(0));
    QCOMPARE(NoMnemonic(box.button(QMessageBox::No)->text()), buttons.at(1));
    QCOMPARE(NoMnemonic(box.button(QMessageBox::Cancel)->text()), buttons.at(2));

    // The date-range dialog's calendars name the days in that language too.
    auto* calendar = form.Others().Form2->findChild<QCalendarWidget*>(QStringLiteral("CCalendar1"));
    QVERIFY(calendar != nullptr);
    // In QLocale's numbering, day 1 is Monday.
    QCOMPARE(calendar->locale().dayName(1), monday);
}

// ------------------------------------------------------------ the table

void TestDesktop::columnsFitHeadingAndContent() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    QHeaderView* header = form.Grid->horizontalHeader();
    // A full memory: the sample of rows reaches the last one.
    FillTable(form, 9999);
    form.GridCells.SetCell(6, 3, std::string(20, 'W'));      // wider than 60
    form.GridCells.SetCell(0, 9999, std::string(200, 'W'));  // wider than the cap
    form.EnterTableView(true);
    // The table is fitted after it is shown, with 9999 records, so the sample of rows must reach
    // row 9999.
    form.FitGridColumns();

    const QFontMetrics headings(header->font());
    for (int col = 0; col < 17; ++col) {
        const QString heading = QString::fromLatin1(form.GridCells.Cell(col, 0).c_str());
        // No column is narrower than 60 pixels.
        QVERIFY2(header->sectionSize(col) >= 60, qPrintable(heading));
        // A column is either wider than its heading text or held at the cap, which only a very
        // long heading or cell reaches.
        QVERIFY2(header->sectionSize(col) > headings.horizontalAdvance(heading) ||
                     header->sectionSize(col) == TForm1::kMaxFittedColumnWidth,
                 qPrintable(heading));
        // The full heading is the tooltip of a column too narrow for it.
        QCOMPARE(form.GridModel->headerData(col, Qt::Horizontal, Qt::ToolTipRole).toString(),
                 heading);
    }
    // Column 0 holds the 200-character cell in the last row. It reaches the cap exactly only if
    // the fitting sample includes that row.
    QCOMPARE(header->sectionSize(0), TForm1::kMaxFittedColumnWidth);
    // Column 6 must be wider than its 20-character cell, so the content counts and not only the
    // heading.
    QVERIFY(header->sectionSize(6) >
            QFontMetrics(form.Grid->font()).horizontalAdvance(QString(20, QLatin1Char('W'))));
}

void TestDesktop::columnWidthsAndGeometryAreRemembered() {
    WindowFixture fx;
    {
        TForm1& form = fx.Form();
        ShowActive(fx);
        QVERIFY(form.isMaximized());  // the first run
        FillTable(form);
        form.EnterTableView(true);
        form.FitGridColumns();
        QHeaderView* header = form.Grid->horizontalHeader();
        // qWait(0) lets pending layout run, so the section positions read next are real.
        QTest::qWait(0);
        const int before = header->sectionSize(2);
        // The user drags the right edge of column 2 by 50 pixels.
        const int edge = header->sectionViewportPosition(2) + before - 1;
        const int y = header->height() / 2;
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 25, y));
        QTest::mouseMove(header->viewport(), QPoint(edge + 50, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 50, y));
        QCOMPARE(header->sectionSize(2), before + 50);
        // Only dragged columns are recorded. Column 3 was not touched, so it stays 0.
        QCOMPARE(form.UserColumnWidths()[2], before + 50);
        QCOMPARE(form.UserColumnWidths()[3], 0);

        // showNormal comes before setGeometry, so the size given here is the normal geometry that
        // is remembered.
        form.showNormal();
        form.setGeometry(120, 90, 1000, 600);
        QTest::qWait(0);
        // The window goes to the empty view before N51, the Ctrl+Q item, closes it.
        form.EnterEmptyView();
        form.N51->trigger();
        QVERIFY(!form.isVisible());
    }

    // The next run: the window where it was, the dragged column as wide.
    fx.Restart();
    TForm1& form = fx.Form();
    fx.Show();
    QVERIFY(!form.isMaximized());
    QCOMPARE(form.size(), QSize(1000, 600));
    // The dragged width came back from the settings and is above the fitted minimum.
    const int dragged = form.UserColumnWidths()[2];
    QVERIFY(dragged > 60);
    FillTable(form);
    form.EnterTableView(true);
    form.FitGridColumns();
    // Fitting keeps the remembered width for the dragged column and fits the others as usual.
    QCOMPARE(form.Grid->horizontalHeader()->sectionSize(2), dragged);
    QVERIFY(form.Grid->horizontalHeader()->sectionSize(3) >= 60);
}

void TestDesktop::editingModeIsVisible() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    FillTable(form);
    form.EnterTableView(true);
    // The editing button is checkable, so it shows the mode by its checked state. The label starts
    // hidden.
    QVERIFY(form.SpeedButton21->isCheckable());
    QVERIFY(form.EditModeLabel->isHidden());

    // w1Click toggles the mode: the first call turns it on and the second, below, turns it off.
    form.w1Click();
    QVERIFY(form.SpeedButton21->isChecked());
    QVERIFY(!form.EditModeLabel->isHidden());
    QCOMPARE(form.EditModeLabel->text(), QStringLiteral("Editing"));
    // While the mode is on, the label's text follows a language switch.
    form.Polski1Click();
    QCOMPARE(form.EditModeLabel->text(), QStringLiteral("Edycja"));

    form.w1Click();
    QVERIFY(!form.SpeedButton21->isChecked());
    QVERIFY(form.EditModeLabel->isHidden());
}

// ------------------------------------------------------------ files

void TestDesktop::captionNamesTheFileAndPrintingStillFindsIt() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Tavelin"));
    QCOMPARE(form.Caption(), QStringLiteral("Tavelin"));

    FillTable(form);
    form.EnterTableView(true);
    // The file name contains "[*]", which Qt's window title treats as the modified-state
    // placeholder.
    const QString path = fx.PathOf(QStringLiteral("site [*] report.htm"));
    fx.Platform().QueueSaveFile(path);
    form.SpeedButton3Click();
    // The caption keeps the full path as given.
    QCOMPARE(form.Caption(), path);
    // The title shows the file name with its "[*]" written as "[*][*]", which Qt displays as a
    // literal "[*]", followed by the program name.
    QCOMPARE(form.windowTitle(), QStringLiteral("site [*][*] report.htm - Tavelin"));
    QCOMPARE(form.StatusBar->toolTip(), path);

    // Printing reads the file the caption names, not the title: the report
    // is found and the print dialog comes up without an error first.
    fx.Platform().QueuePrintDialog(false);
    // SpeedButton5 prints. The print dialog must come up without any message first.
    form.SpeedButton5Click();
    QCOMPARE(fx.Platform().PrintDialogs(), 1);
    QVERIFY(fx.Platform().Messages().empty());
    // No ~tmp.html file is left beside the report after printing.
    QVERIFY(!QFile::exists(fx.PathOf(QStringLiteral("~tmp.html"))));

    form.SpeedButton1Click();  // clear screen: the caption is emptied
    QCOMPARE(form.Caption(), QString());
    QCOMPARE(form.windowTitle(), QStringLiteral("Tavelin"));
    QCOMPARE(form.StatusBar->toolTip(), QString());
}

void TestDesktop::recentFilesKeepTheLastEight() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    // The recent-files menu is disabled while the list is empty.
    QVERIFY(!form.OstatniePliki1->menuAction()->isEnabled());
    QStringList paths;
    // Ten files, r1 to r10, are written and opened in order, so the last eight opened are r3 to
    // r10.
    for (int i = 1; i <= 10; ++i) {
        paths << WriteFile(fx.PathOf(QStringLiteral("r%1.txt").arg(i)), "line\r\n");
        form.OpenReportFile(paths.last());
    }
    form.OpenReportFile(paths.at(4));  // opened again: to the top, once

    // After ten opens, the list from newest to oldest is r10 to r3. Reopening r5 (paths[4]) moves
    // it to the top without a duplicate, which leaves r10, r9, r8, r7, r6, r4 and r3 after it,
    // eight entries in all.
    const QStringList expected{paths[4], paths[9], paths[8], paths[7],
                               paths[6], paths[5], paths[3], paths[2]};
    QCOMPARE(form.RecentFiles(), expected);
    const QList<QAction*> entries = form.OstatniePliki1->actions();
    QCOMPARE(entries.size(), 8);
    // Each entry is labelled with its number and the full path. The '&' makes the digit the
    // entry's mnemonic.
    QCOMPARE(entries[0]->text(), QStringLiteral("&1 ") + paths[4]);
    QVERIFY(form.OstatniePliki1->menuAction()->isEnabled());

    // Saving counts too, and the list outlives the run.
    form.EnterTextView(true);
    const QString saved = fx.PathOf(QStringLiteral("saved.txt"));
    fx.Platform().QueueSaveFile(saved);
    form.SpeedButton3Click();
    QCOMPARE(form.RecentFiles().first(), saved);
    // Restart reads the list back from the saved settings, still newest first and still eight
    // long.
    fx.Restart();
    QCOMPARE(fx.Form().RecentFiles().first(), saved);
    QCOMPARE(fx.Form().RecentFiles().size(), 8);

    // Choosing an entry opens that file.
    fx.Form().OstatniePliki1->actions().at(1)->trigger();
    QCOMPARE(fx.Form().Caption(), paths[4]);
}

void TestDesktop::missingRecentFileIsSaidAndRemoved() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    const QString kept = WriteFile(fx.PathOf(QStringLiteral("kept.txt")), "a\r\n");
    const QString gone = WriteFile(fx.PathOf(QStringLiteral("gone.txt")), "b\r\n");
    form.OpenReportFile(kept);
    form.OpenReportFile(gone);
    QVERIFY(QFile::remove(gone));
    // The screen is cleared before the missing file is chosen, so an empty caption below means
    // nothing was opened.
    form.SpeedButton1Click();

    // Entry 0 is gone.txt because it was opened last. Its file has been deleted by now.
    form.OstatniePliki1->actions().at(0)->trigger();
    QCOMPARE(fx.Platform().MessageTexts(),
             QStringList{QStringLiteral("The file '") + gone +
                         QStringLiteral("' does not exist any more. It has been removed from "
                                        "the recent files.")});
    // Only the file that still exists remains in the list.
    QCOMPARE(form.RecentFiles(), QStringList{kept});
    QCOMPARE(form.Caption(), QString());  // nothing was opened
}

void TestDesktop::droppedReportOpensAsOpenDoes() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    // The report has CRLF line ends, and the text view must show it as "dropped".
    const QString path = WriteFile(fx.PathOf(QStringLiteral("report.txt")), "dropped\r\n");
    const QString other = WriteFile(fx.PathOf(QStringLiteral("picture.png")), "x");
    form.EnterTextView(true);
    form.Pulpit->setPlainText(QStringLiteral("changed"));
    form.DataModified = true;

    // Sends a drag-enter event and, only if it is accepted, a drop event, then lets queued work
    // run. The result is whether the drop was accepted.
    const auto drag = [&](QWidget* on, const QString& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(file)});
        data.setText(file);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(on, &drop);
        QCoreApplication::processEvents();
        return drop.isAccepted();
    };

    // Not a report: refused, nothing happens.
    QVERIFY(!drag(&form, other));
    QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("changed"));

    // On the text view: the unsaved-data question first, then the file.
    fx.Platform().QueueAnswer(tav::Answer::No);
    // The drop goes to the text edit's viewport, where drops on a text view arrive.
    QVERIFY(drag(form.Pulpit->viewport(), path));
    QCOMPARE(fx.Platform().MessageTexts(), QStringList{QStringLiteral("Save data to a file?")});
    QCOMPARE(form.Pulpit->toPlainText(), QStringLiteral("dropped"));
    QCOMPARE(form.Caption(), path);
    QCOMPARE(form.windowTitle(), QStringLiteral("report.txt - Tavelin"));
    QCOMPARE(form.RecentFiles().first(), path);

    // Not while a welder command runs.
    TForm1::LongCommand running(form);
    QVERIFY(!drag(&form, path));
}

void TestDesktop::dialogsStartInDocumentsThenTheLastFolder() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    auto& platform = fx.Platform();
    // The expected start folder is Documents, or the home folder when there is no Documents
    // folder.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QDir(documents).exists()) {
        documents = QDir::homePath();
    }
    platform.QueueOpenCancel();
    form.SpeedButton2Click();
    QCOMPARE(platform.FileDialogs().back().folder, documents);

    // The file is opened from a reports subfolder, so the save dialog that follows must start in
    // that folder and not in Documents.
    QDir(fx.Dir()).mkdir(QStringLiteral("reports"));
    const QString file = WriteFile(fx.PathOf(QStringLiteral("reports/a.txt")), "a\r\n");
    platform.QueueOpenFile(file);
    form.SpeedButton2Click();
    form.EnterTextView(true);
    platform.QueueSaveCancel();
    form.SpeedButton3Click();
    QCOMPARE(platform.FileDialogs().back().folder, QFileInfo(file).absolutePath());

    // The platform reference taken before Restart is still used afterwards, so the test relies on
    // the fixture keeping the same fake platform across runs.
    fx.Restart();
    platform.QueueOpenCancel();
    fx.Form().SpeedButton2Click();
    QCOMPARE(platform.FileDialogs().back().folder, QFileInfo(file).absolutePath());
}

// ------------------------------------------------------------ dialogs

void TestDesktop::escapeClosesEveryDialog_data() {
    // Seven windows, each shown on its own, must close on Escape.
    QTest::addColumn<QString>("dialog");
    for (const char* name : {"Form2", "Form10", "AboutBox", "HelpFormPolski", "HelpFormEnglish",
                             "FindDialog1", "ReplaceDialog1"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TestDesktop::escapeClosesEveryDialog() {
    QFETCH(QString, dialog);
    WindowFixture fx;
    TForm1& form = fx.Form();
    // The table view is entered first, so every dialog is opened from the same state of the main
    // window.
    FillTable(form);
    form.EnterTableView(true);
    const TForm1::Windows& w = form.Others();
    QWidget* window = nullptr;
    if (dialog == "Form2") {
        window = w.Form2;
    } else if (dialog == "Form10") {
        window = w.Form10;
    } else if (dialog == "AboutBox") {
        window = w.AboutBox;
    } else if (dialog == "HelpFormPolski") {
        window = w.HelpFormPolski;
    } else if (dialog == "HelpFormEnglish") {
        window = w.HelpFormEnglish;
    } else if (dialog == "FindDialog1") {
        window = form.FindDialog1;
    } else {
        window = form.ReplaceDialog1;
    }
    QVERIFY(window != nullptr);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Escape goes to the focused widget inside the window, or to the window itself when nothing
    // has focus.
    QWidget* focus = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
}

void TestDesktop::findDialogTabOrderAndEnter() {
    WindowFixture fx;
    TForm1& form = fx.Form();
    ShowActive(fx);
    Enter(form, View::Text);
    // The cursor is put at the start, so Find next finds the first "beta".
    QTextCursor start(form.Pulpit->document());
    form.Pulpit->setTextCursor(start);

    // Zastp1 is the Ctrl+H item, and it opens ReplaceDialog1.
    form.Zastp1->trigger();
    tav::FindReplaceDialog& dialog = *form.ReplaceDialog1;
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QApplication::setActiveWindow(&dialog);
    auto* find = dialog.findChild<QLineEdit*>(QStringLiteral("FindText"));
    find->setFocus();
    // QTRY_COMPARE keeps the event loop running until the focus reaches the find text, or the
    // check times out.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(find));
    QStringList order{QApplication::focusWidget()->objectName()};
    dialog.SetFindText(QStringLiteral("beta"));
    // Seven Tabs pass through eight controls, counting the one where the focus starts.
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, (QStringList{"FindText", "ReplaceText", "WholeWord", "MatchCase", "FindNext",
                                 "Replace", "ReplaceAll", "Cancel"}));

    // Enter in the find text runs the default button, Find next.
    find->setFocus();
    QTest::keyClick(find, Qt::Key_Return);
    QCOMPARE(form.Pulpit->textCursor().selectedText(), QStringLiteral("beta"));
    // Find next leaves the dialog open after it selects the match.
    QVERIFY(dialog.isVisible());
}

QTEST_MAIN(TestDesktop)
#include "test_desktop.moc"
