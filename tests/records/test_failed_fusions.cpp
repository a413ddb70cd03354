// Fusions not accepted in plain sight: what counts as accepted, not accepted
// or an error; the rows of the table marked by colour and by a mark in the
// vertical header that a screen reader reads out, the cells themselves left
// as they are; and the totals in the status bar, in both languages, after
// every edit and deletion.
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QtTest>

#include <string>
#include <vector>

#include "LineSamples.h"
#include "TableRig.h"
#include "core/records/Evaluation.h"
#include "desktop/table/GridModel.h"

using tav::records::Evaluation;
using tav::test::Cell;
using tav::test::WindowFixture;

Q_DECLARE_METATYPE(Evaluation)

namespace {

// Six fusions (codes +, -, 1, +, 3, 2) and an empty row at the end, as a
// download leaves its open row.
const std::vector<std::string> kCodes = {"+", " -", "1 ", "+", "3", "2", ""};

void FillFusions(TForm1& form) {
    tav::test::FillRows(form.GridCells, static_cast<int>(kCodes.size()));
    for (std::size_t i = 0; i < kCodes.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        if (kCodes[i].empty()) {
            for (int col = 0; col < tav::records::kColumnCount; ++col) {
                form.GridCells.SetCell(col, row, "");
            }
        } else {
            form.GridCells.SetCell(tav::records::kEvaluationColumn, row, kCodes[i]);
        }
    }
}

QVariant Header(TForm1& form, int dataRow, int role) {
    return form.GridModel->headerData(tav::GridModel::ModelRow(dataRow), Qt::Vertical, role);
}

QVariant Data(TForm1& form, int col, int dataRow, int role) {
    return form.GridModel->data(form.GridModel->index(tav::GridModel::ModelRow(dataRow), col),
                                role);
}

const QString kMark = QString(QChar(0x2717)) + QLatin1Char(' ');

}  // namespace

class TestFailedFusions : public QObject {
    Q_OBJECT

  private slots:
    void evaluationOfCodes_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<Evaluation>("evaluation");
        QTest::newRow("+") << "+" << Evaluation::Accepted;
        QTest::newRow("blank +") << " + " << Evaluation::Accepted;
        QTest::newRow("-") << "-" << Evaluation::NotAccepted;
        QTest::newRow("blank -") << "- " << Evaluation::NotAccepted;
        QTest::newRow("1") << "1" << Evaluation::Error;
        QTest::newRow("2") << " 2" << Evaluation::Error;
        QTest::newRow("3") << "3" << Evaluation::Error;
        QTest::newRow("unknown code") << "X" << Evaluation::Error;
        QTest::newRow("empty code") << "" << Evaluation::Error;
        QTest::newRow("+-") << "+-" << Evaluation::Error;
    }
    void evaluationOfCodes() {
        QFETCH(QString, code);
        QFETCH(Evaluation, evaluation);
        QCOMPARE(tav::records::EvaluationOfCode(code.toStdString()), evaluation);
        // A row with nothing but blanks in its data columns is no fusion,
        // whatever its site ID; a row with any data is.
        tav::records::GridRow row{};
        row[0] = "0001";
        row[3] = "  ";
        QCOMPARE(tav::records::EvaluationOfRow(row), Evaluation::None);
        row[tav::records::kEvaluationColumn] = code.toStdString();
        row[1] = "2009.03.15";
        QCOMPARE(tav::records::EvaluationOfRow(row), evaluation);
    }

    // Each failed row is painted light red and marked in the vertical
    // header ("✗ -"), where every fusion's code stays in view; the header
    // and the evaluation cell read out what the mark means, in the
    // interface language. The cells hold what they held.
    void rowsMarkedWithoutColourAlone_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("notAccepted");
        QTest::addColumn<QString>("withError");
        QTest::newRow("English") << 1 << "Fusion not accepted"
                                 << "Fusion with an error";
        QTest::newRow("Polish") << 0 << "Zgrzew niezaakceptowany"
                                << "Zgrzew z błędem";
    }
    void rowsMarkedWithoutColourAlone() {
        QFETCH(int, language);
        QFETCH(QString, notAccepted);
        QFETCH(QString, withError);
        WindowFixture fx(WindowFixture::MakeConfig(static_cast<std::uint8_t>(language), ""));
        TForm1& form = fx.Form();
        FillFusions(form);
        form.EnterTableView(true);
        QVERIFY(!form.Grid->verticalHeader()->isHidden());

        const QString header[] = {"+", kMark + "-", kMark + "1", "+", kMark + "3", kMark + "2", ""};
        const QString meaning[] = {"", notAccepted + " (-)", withError + " (1)",
                                   "", withError + " (3)",   withError + " (2)",
                                   ""};
        for (int i = 0; i < 7; ++i) {
            const int row = i + 1;
            const bool failed = !meaning[i].isEmpty();
            QCOMPARE(Header(form, row, Qt::DisplayRole).toString(), header[i]);
            QCOMPARE(Header(form, row, Qt::AccessibleTextRole).toString(), meaning[i]);
            QCOMPARE(
                Data(form, tav::records::kEvaluationColumn, row, Qt::AccessibleTextRole).toString(),
                meaning[i]);
            for (int col : {0, 5, tav::records::kEvaluationColumn}) {
                const QVariant ground = Data(form, col, row, Qt::BackgroundRole);
                QCOMPARE(ground.isValid(), failed);
                if (failed) {
                    QCOMPARE(ground.value<QColor>(), tav::GridModel::FailedRowColor());
                }
                // What the other columns read out is the cell itself.
                if (col != tav::records::kEvaluationColumn) {
                    QVERIFY(!Data(form, col, row, Qt::AccessibleTextRole).isValid());
                }
            }
            // The cell shows and keeps the welder's code.
            QCOMPARE(Data(form, tav::records::kEvaluationColumn, row, Qt::DisplayRole).toString(),
                     QString::fromStdString(kCodes[static_cast<std::size_t>(i)]));
        }

        // A language switch reads the marks out in the other language.
        form.InterfaceLanguage = static_cast<std::uint8_t>(1 - language);
        form.ApplyInterfaceLanguage();
        const QString other = language == 1 ? QStringLiteral("Zgrzew niezaakceptowany (-)")
                                            : QStringLiteral("Fusion not accepted (-)");
        QCOMPARE(Header(form, 2, Qt::AccessibleTextRole).toString(), other);

        // An edit that accepts the fusion takes its mark away at once.
        form.w1Click();
        QVERIFY(form.GridModel->setData(
            form.GridModel->index(tav::GridModel::ModelRow(2), tav::records::kEvaluationColumn),
            QStringLiteral("+")));
        QCOMPARE(Header(form, 2, Qt::DisplayRole).toString(), QStringLiteral("+"));
        QVERIFY(!Data(form, 0, 2, Qt::BackgroundRole).isValid());
    }

    // The status bar's totals: shown with the table, in the interface
    // language, up to date after downloads' lines, edits and deletions.
    void totalsFollowEveryChange_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("English") << 1
                                 << QStringList{
                                        "6 fusions: 2 accepted, 1 not accepted, 3 with errors",
                                        "6 fusions: 3 accepted, 0 not accepted, 3 with errors",
                                        "3 fusions: 2 accepted, 0 not accepted, 1 with errors",
                                        "1 fusion: 1 accepted, 0 not accepted, 0 with errors",
                                        "0 fusions: 0 accepted, 0 not accepted, 0 with errors"};
        QTest::newRow("Polish")
            << 0
            << QStringList{"Zgrzewy: 6 (zaakceptowane: 2, niezaakceptowane: 1, z błędem: 3)",
                           "Zgrzewy: 6 (zaakceptowane: 3, niezaakceptowane: 0, z błędem: 3)",
                           "Zgrzewy: 3 (zaakceptowane: 2, niezaakceptowane: 0, z błędem: 1)",
                           "Zgrzewy: 1 (zaakceptowane: 1, niezaakceptowane: 0, z błędem: 0)",
                           "Zgrzewy: 0 (zaakceptowane: 0, niezaakceptowane: 0, z błędem: 0)"};
    }
    void totalsFollowEveryChange() {
        QFETCH(int, language);
        QFETCH(QStringList, expected);
        WindowFixture fx(WindowFixture::MakeConfig(static_cast<std::uint8_t>(language), ""));
        TForm1& form = fx.Form();
        QVERIFY(form.StatusTotals->isHidden());
        FillFusions(form);
        form.EnterTableView(true);
        QVERIFY(!form.StatusTotals->isHidden());
        QCOMPARE(form.StatusTotals->text(), expected[0]);

        // Row 2 accepted by hand.
        form.w1Click();
        QVERIFY(form.GridModel->setData(
            form.GridModel->index(tav::GridModel::ModelRow(2), tav::records::kEvaluationColumn),
            QStringLiteral("+")));
        QCOMPARE(form.StatusTotals->text(), expected[1]);

        // Rows 3..5 deleted (confirmed).
        form.Grid->selectionModel()->select(
            QItemSelection(form.GridModel->index(tav::GridModel::ModelRow(3), 0),
                           form.GridModel->index(tav::GridModel::ModelRow(5), 16)),
            QItemSelectionModel::ClearAndSelect);
        fx.Platform().QueueAnswer(tav::Answer::Yes);
        form.Usuzaznaczonezgrzewy1Click();
        QCOMPARE(form.StatusTotals->text(), expected[2]);

        // The table emptied down to one fusion, then to none.
        form.GridCells.SetRowCount(2);
        QCOMPARE(form.StatusTotals->text(), expected[3]);
        form.GridCells.Reset();
        QCOMPARE(form.StatusTotals->text(), expected[4]);

        // Lines of a download count as they arrive.
        form.ResetTableReception(true);
        form.ParseRecordLine(tav::test::View(tav::test::RecordWith({})));
        form.ParseRecordLine(tav::test::View(tav::test::RecordWith({{78, '3'}})));
        QCOMPARE(form.GridModel->Totals().fusions, 2);
        QCOMPARE(form.GridModel->Totals().errors, 1);
        QCOMPARE(form.StatusTotals->text(), form.TotalsText());

        // No table, no totals.
        form.EnterEmptyView();
        QVERIFY(form.StatusTotals->isHidden());
    }
};

QTEST_MAIN(TestFailedFusions)
#include "test_failed_fusions.moc"
