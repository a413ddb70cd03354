// The save question before a command that replaces the shown data (Open, the
// text and table downloads, connect): Yes whose Save as is cancelled or
// whose write fails abandons the command, so the user's edits are never
// thrown away unsaved.
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

#include "core/SimHarness.h"
#include "desktop/platform/QtText.h"
#include "gui/WindowFixture.h"

using tav::test::SimHarness;
using tav::test::WindowFixture;

namespace {

enum class Command { Open, AllFusionsText, WholeMemoryText, TableDownload, Connect };
enum class SaveEnd { Cancelled, WriteFails };

}  // namespace

// These declarations let QTest::addColumn and QFETCH carry the two local enums.
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(SaveEnd)

class TestSaveQuestion : public QObject {
    Q_OBJECT

  private slots:
    void yesWithoutASaveAbandons_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<SaveEnd>("end");
        const std::pair<const char*, Command> commands[] = {
            {"open", Command::Open},
            {"all fusions as text", Command::AllFusionsText},
            {"whole memory as text", Command::WholeMemoryText},
            {"all records into the table", Command::TableDownload},
            {"connect", Command::Connect},
        };
        // Five commands with two endings each give ten rows.
        for (const auto& [name, command] : commands) {
            QTest::addRow("%s, Save as cancelled", name) << command << SaveEnd::Cancelled;
            QTest::addRow("%s, write fails", name) << command << SaveEnd::WriteFails;
        }
    }
    void yesWithoutASaveAbandons() {
        QFETCH(Command, command);
        QFETCH(SaveEnd, end);
        SimHarness sim;
        WindowFixture fx(WindowFixture::MakeConfig(1, ""));
        TForm1& form = fx.Form();
        tav::test::FakePlatform& platform = fx.Platform();
        form.Port.SetPortName(sim.PortName());
        // The port is opened on the simulator and the form set to Connected, so the welder
        // commands get as far as their question; the checks at the end then show the connection
        // survived.
        form.Port.Open();
        form.EnterConnectionState(TForm1::ConnectionState::Connected);
        // An edited table of three records, shown.
        form.GridCells.SetRowCount(4);
        for (int row = 1; row <= 3; ++row) {
            form.GridCells.SetCell(0, row, "edited " + std::to_string(row));
        }
        form.EnterTableView(true);
        // DataModified is what makes each command ask before it replaces the table.
        form.DataModified = true;
        form.SetCaption(QStringLiteral("edited.htm"));

        const QString other = fx.PathOf(QStringLiteral("other.txt"));
        // Only Open picks a file, so only Open is given a real file to choose.
        if (command == Command::Open) {
            QFile file(other);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("other\r\n");
            file.close();
            platform.QueueOpenFile(other);
        }
        platform.QueueAnswer(tav::Answer::Yes);
        if (end == SaveEnd::Cancelled) {
            platform.QueueSaveCancel();
        } else {
            // The folder in this path does not exist, so the write fails after Save as has an
            // answer.
            platform.QueueSaveFile(fx.PathOf(QStringLiteral("no/such/folder/kopia.htm")));
        }

        switch (command) {
            case Command::Open:
                form.SpeedButton2Click();
                break;
            case Command::AllFusionsText:
                form.SpeedButton7Click();
                break;
            case Command::WholeMemoryText:
                form.Pobierzcazawartopamiciwpostacitekstowej1Click();
                break;
            case Command::TableDownload:
                form.SBPobierzCaloscClick();
                break;
            case Command::Connect:
                form.SpeedButton8Click();
                break;
        }

        // The question, then (for a failed write) the writer's own message.
        QStringList expected{command == Command::Connect || command == Command::AllFusionsText ||
                                     command == Command::WholeMemoryText
                                 ? QStringLiteral("Before connecting to the welder data window "
                                                  "must be closed.Save data to a file?")
                                 : QStringLiteral("Save data to a file?")};
        if (end == SaveEnd::WriteFails) {
            expected << QStringLiteral("Unable to save the file.File open error!");
        }
        QCOMPARE(platform.MessageTexts(), expected);
        // No unused answers means the queued Yes was taken by the question.
        QCOMPARE(platform.UnusedAnswers(), 0);

        // Nothing replaced the table, nothing went to the welder but the
        // record count the table download asks before its question.
        QVERIFY(TForm1::IsShown(form.Grid));
        QVERIFY(!TForm1::IsShown(form.Pulpit));
        // Row count, last cell, flag and caption all stay as set above, so the edits were neither
        // replaced nor marked saved.
        QCOMPARE(form.GridCells.RowCount(), 4);
        QCOMPARE(form.GridCells.Cell(0, 3), std::string("edited 3"));
        QVERIFY(form.DataModified);
        QCOMPARE(form.Caption(), QStringLiteral("edited.htm"));
        QVERIFY(form.Connected);
        QVERIFY(form.Port.IsOpen());
        for (const char* frame : {"TZC", "TZK", "TZA"}) {
            QVERIFY2(!sim.Welder().Received(frame), frame);
        }
    }
};

QTEST_MAIN(TestSaveQuestion)
#include "test_save_question.moc"
