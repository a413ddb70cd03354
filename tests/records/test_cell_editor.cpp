// Typing into the record table in manual editing: the first change typed
// into a cell editor counts at once, and every command that reads, saves,
// prints or replaces the table takes the text of an open editor first. A
// heading click selects no column, leaving editing selects whole rows again,
// and the site-ID dialog takes the whole ID of the row.
#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include "TableRig.h"
#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "desktop/dialogs/Form10.h"
#include "desktop/platform/QtText.h"
#include "desktop/table/GridModel.h"

using tav::test::Cell;
using tav::test::FillRows;
using tav::test::WhenShown;
using tav::test::WindowFixture;

namespace {

enum class Command { SaveAs, Print, Preview, ClearScreen, Close, Open, DeleteRows, ReplaceSiteId };

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The table shown with four rows, manual editing on, the window on screen.
struct EditingRig {
    EditingRig() : fx(WindowFixture::MakeConfig(0, "")), form(fx.Form()) {
        FillRows(form.GridCells, 4);
        form.EnterTableView(false);
        form.DataModified = false;
        fx.Show();
        form.w1Click();
    }

    // Opens the editor on (col, data row) and types `text` over its content
    // (its Latin-1 part as keys, the rest as typed-in text, as an input
    // method hands it over); the editor stays open.
    QLineEdit* TypeInto(int col, int row, const QString& text) {
        const QModelIndex index = form.GridModel->index(tav::GridModel::ModelRow(row), col);
        // In manual editing the editor opens on the current cell.
        form.Grid->setCurrentIndex(index);
        auto* editor = qobject_cast<QLineEdit*>(form.Grid->indexWidget(index));
        if (editor == nullptr) {
            return nullptr;
        }
        editor->selectAll();
        qsizetype keys = 0;
        while (keys < text.size() && text.at(keys).unicode() < 0x80) {
            ++keys;
        }
        QTest::keyClicks(editor, text.left(keys));
        editor->insert(text.mid(keys));
        return editor;
    }

    WindowFixture fx;
    TForm1& form;
};

}  // namespace

Q_DECLARE_METATYPE(Command)

class TestCellEditor : public QObject {
    Q_OBJECT

  private slots:
    // The first key typed into an open editor offers saving and marks the
    // data changed, before the editor has handed anything to the table.
    void firstKeystrokeIsAChange() {
        EditingRig rig;
        TForm1& form = rig.form;
        QVERIFY(!TForm1::IsShown(form.SpeedButton3));
        QLineEdit* editor = rig.TypeInto(4, 2, QStringLiteral("9"));
        QVERIFY(editor != nullptr);
        QVERIFY(form.DataModified);
        QVERIFY(TForm1::IsShown(form.SpeedButton3));
        QVERIFY(form.N23->isEnabled());
        QCOMPARE(Cell(form, 4, 2), QStringLiteral("4.2"));  // not yet in the table
        QVERIFY(rig.fx.Platform().Messages().empty());
    }

    // Each command run with text typed into an open editor works with that
    // text: it is in the table before the command looks at it.
    void commandsTakeTheOpenEditorFirst_data() {
        QTest::addColumn<Command>("command");
        QTest::newRow("save as") << Command::SaveAs;
        QTest::newRow("print") << Command::Print;
        QTest::newRow("preview") << Command::Preview;
        QTest::newRow("clear screen") << Command::ClearScreen;
        QTest::newRow("close") << Command::Close;
        QTest::newRow("open") << Command::Open;
        QTest::newRow("delete rows") << Command::DeleteRows;
        QTest::newRow("replace site ID") << Command::ReplaceSiteId;
    }
    void commandsTakeTheOpenEditorFirst() {
        QFETCH(Command, command);
        EditingRig rig;
        TForm1& form = rig.form;
        tav::test::FakePlatform& platform = rig.fx.Platform();
        const QString typed = QStringLiteral("Nowy \u0141\u00F3d\u017A");
        const QByteArray typedBytes = QByteArray::fromStdString(tav::ToCp1250(typed));
        const int col = command == Command::ReplaceSiteId ? 0 : 7;
        const int row = 2;
        QVERIFY(rig.TypeInto(col, row, typed) != nullptr);
        const QString report = rig.fx.PathOf(QStringLiteral("raport.htm"));
        const QString tempReport = rig.fx.PathOf(QStringLiteral("~tmp.html"));

        switch (command) {
            case Command::SaveAs:
                platform.QueueSaveFile(report);
                form.SpeedButton3->click();
                QVERIFY(FileBytes(report).contains(typedBytes));
                break;
            case Command::Print:
                // A table in no file yet is printed through "~tmp.html",
                // written before the print dialog comes up.
                form.SetCaption(QString());
                platform.QueuePrintDialog(false);
                form.SpeedButton5->click();
                QVERIFY(FileBytes(tempReport).contains(typedBytes));
                break;
            case Command::Preview:
                platform.QueueShellResult(42);
                form.SpeedButton15->click();
                QVERIFY(FileBytes(tempReport).contains(typedBytes));
                break;
            case Command::ClearScreen:
                platform.QueueAnswer(tav::Answer::Cancel);
                form.SpeedButton1->click();
                QCOMPARE(platform.MessageTexts(), QStringList{"Zapisa\u0107 dane do pliku?"});
                QVERIFY(TForm1::IsShown(form.Grid));
                break;
            case Command::Close:
                platform.QueueAnswer(tav::Answer::Cancel);
                QVERIFY(!form.close());
                QCOMPARE(platform.MessageTexts(), QStringList{"Czy zapisa\u0107 dane do pliku?"});
                break;
            case Command::Open: {
                const QString text = rig.fx.PathOf(QStringLiteral("notatka.txt"));
                QFile file(text);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("notatka\r\n");
                file.close();
                platform.QueueOpenFile(text);
                platform.QueueAnswer(tav::Answer::Yes);
                platform.QueueSaveFile(report);
                form.SpeedButton2->click();
                QVERIFY(FileBytes(report).contains(typedBytes));
                QVERIFY(TForm1::IsShown(form.Pulpit));
                break;
            }
            case Command::DeleteRows:
                // Answered No: nothing deleted, the typed text in its row.
                platform.QueueAnswer(tav::Answer::No);
                form.SpeedButton20->click();
                QCOMPARE(form.GridCells.RowCount(), 5);
                break;
            case Command::ReplaceSiteId: {
                TForm10* dialog = rig.fx.Windows().Form10.get();
                QString prefilled;
                WhenShown(dialog, [&] {
                    prefilled = dialog->Edit1->text();
                    dialog->Edit2->setText(QStringLiteral("Hala"));
                    dialog->Button1->click();
                });
                form.SpeedButton16->click();
                QCOMPARE(prefilled, typed);
                QCOMPARE(Cell(form, 0, 2), QStringLiteral("Hala"));
                return;
            }
        }
        QCOMPARE(Cell(form, col, row), typed);
        QCOMPARE(platform.UnusedAnswers(), 0);
    }

    // In manual editing a click on a column heading selects nothing, so
    // "delete selected rows" still takes only the row of the current cell.
    void headingClickSelectsNoColumn() {
        EditingRig rig;
        TForm1& form = rig.form;
        form.Grid->setCurrentIndex(form.GridModel->index(tav::GridModel::ModelRow(2), 1));
        QHeaderView* header = form.Grid->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(5) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(!form.Grid->selectionModel()->isColumnSelected(5, QModelIndex()));

        rig.fx.Platform().QueueAnswer(tav::Answer::Yes);
        form.SpeedButton20->click();
        QCOMPARE(form.GridCells.RowCount(), 4);
        QCOMPARE(Cell(form, 0, 2), QStringLiteral("S3"));
        QCOMPARE(Cell(form, 0, 1), QStringLiteral("S1"));
    }

    // Leaving manual editing selects the whole rows of the selection again,
    // so the site-ID dialog takes the ID of the row the user was in.
    void leavingEditingSelectsWholeRows() {
        EditingRig rig;
        TForm1& form = rig.form;
        form.Grid->setCurrentIndex(form.GridModel->index(tav::GridModel::ModelRow(3), 5));
        form.w1Click();
        QVERIFY(!form.TableEditMode);
        QVERIFY(
            form.Grid->selectionModel()->isRowSelected(tav::GridModel::ModelRow(3), QModelIndex()));

        TForm10* dialog = rig.fx.Windows().Form10.get();
        QString prefilled;
        WhenShown(dialog, [&] {
            prefilled = dialog->Edit1->text();
            dialog->Button2->click();
        });
        form.SpeedButton16Click();
        QCOMPARE(prefilled, QStringLiteral("S3"));
    }

    // A site ID longer than the 80 characters the box takes from the
    // keyboard is taken whole, so replacing it finds its rows.
    void longSiteIdIsTakenWhole() {
        WindowFixture fx(WindowFixture::MakeConfig(0, ""));
        TForm1& form = fx.Form();
        FillRows(form.GridCells, 3);
        const std::string longId(120, 'L');
        form.GridCells.SetCell(0, 2, longId);
        form.Grid->selectRow(tav::GridModel::ModelRow(2));
        TForm10* dialog = fx.Windows().Form10.get();
        QString prefilled;
        WhenShown(dialog, [&] {
            prefilled = dialog->Edit1->text();
            dialog->Edit2->setText(QStringLiteral("Hala"));
            dialog->Button1->click();
        });
        form.SpeedButton16Click();
        QCOMPARE(prefilled, QString::fromStdString(longId));
        QCOMPARE(Cell(form, 0, 2), QStringLiteral("Hala"));
        QCOMPARE(fx.Platform().MessageTexts(), QStringList{"Zamieniono pozycji: 1"});
    }
};

QTEST_MAIN(TestCellEditor)
#include "test_cell_editor.moc"
