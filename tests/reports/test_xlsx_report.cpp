// The spreadsheet report read back by an independent reader (Python's
// openpyxl): the header fields, the headings of the document's language,
// numbers as numbers, dates as dates, the frozen heading row, the
// autofilter, the failed fusions' fill and written mark, the totals sheet;
// and the file is written safely (never half-made at its place).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "core/platform/Cp1250.h"
#include "core/records/ColumnModel.h"
#include "core/records/GridData.h"
#include "core/reports/ReportFile.h"
#include "core/reports/XlsxReport.h"

using namespace tav;

namespace {

// What openpyxl sees in the file, as JSON.
QJsonObject ReadWithOpenpyxl(const QString& path) {
    static const char* kScript = R"py(
import datetime, json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
def value(cell):
    v = cell.value
    if isinstance(v, datetime.datetime):
        return {"type": "date", "value": v.strftime("%Y-%m-%d %H:%M")}
    if isinstance(v, datetime.time):
        return {"type": "time", "value": v.strftime("%H:%M")}
    if isinstance(v, (int, float)):
        return {"type": "number", "value": v}
    if v is None:
        return {"type": "empty", "value": ""}
    return {"type": "text", "value": v}
out = {"sheets": book.sheetnames}
for index, sheet in enumerate(book.worksheets):
    rows = []
    for row in sheet.iter_rows():
        rows.append([dict(value(c), fill=(c.fill.fgColor.rgb if c.fill.fill_type == "solid" else ""),
                          format=c.number_format) for c in row])
    out["sheet%d" % index] = {
        "rows": rows,
        "freeze": sheet.freeze_panes or "",
        "filter": sheet.auto_filter.ref or "",
        "widths": {k: v.width for k, v in sheet.column_dimensions.items()},
    }
print(json.dumps(out))
)py";
    QProcess python;
    // Debian's Python, where python3-openpyxl is installed.
    python.start("/usr/bin/python3", {"-c", kScript, path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

records::GridData Grid() {
    records::GridData grid;
    const std::vector<std::vector<std::string>> rows = {
        {"ŁÓDŹ ul. Główna", "2009.03.15", "07:42", "1", "12", "A", "ZKP", "M 90", "39.5", "39.4",
         "120", "120", "10", "10", "21", "1.25", "+"},
        {"ŁÓDŹ ul. Główna", "2009.03.15", "08:05", "1", "13", "M", "ZKP", "T 90", "39.5", "39.6",
         "95", "93", "8", "8", "-3", "0,84", "-"},
        {"1024", "20.03.2009", "09:00", "2", "14", "A", "FRI", "M 110", "39.5", "??", "100", "100",
         "9", "9", "21", "1.10", " 2"},
    };
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            grid.SetCell(static_cast<int>(c), static_cast<int>(r) + 1,
                         cp1250::FromUtf8(rows[r][c]));
        }
    }
    return grid;
}

QJsonObject Cell(const QJsonObject& sheet, int row, int column) {
    return sheet["rows"].toArray()[row].toArray()[column].toObject();
}

}  // namespace

class XlsxReportTest : public QObject {
    Q_OBJECT

  private slots:
    void readBack_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("mark");
        QTest::newRow("Polish") << 0 << "Raport"
                                << "✗ niezaakceptowany";
        QTest::newRow("English") << 1 << "Report"
                                 << "✗ not accepted";
        QTest::newRow("Czech") << 2 << "Report"
                               << "✗ not accepted";
    }
    void readBack() {
        QFETCH(int, language);
        QFETCH(QString, sheet);
        QFETCH(QString, mark);
        const records::GridData grid = Grid();
        reports::ReportSnapshot report{grid};
        report.CompanyName = cp1250::FromUtf8("Zakład Wodociągów");
        report.TypeLine = "ZT-400 v2.1";
        report.DownloadTime = "2009.03.21 10:00";
        report.PeriodFrom = "2009.03.01";
        report.PeriodTo = "2009.03.31";
        report.Language = language;
        QTemporaryDir dir;
        const QString path = dir.filePath("r.xlsx");
        QCOMPARE(int(reports::SaveXlsxReport(report, path.toStdString())),
                 int(reports::kSaveWritten));
        const QJsonObject book = ReadWithOpenpyxl(path);
        QVERIFY(!book.isEmpty());
        QCOMPARE(book["sheets"].toArray()[0].toString(), sheet);
        QCOMPARE(book["sheets"].toArray().size(), 2);
        const QJsonObject s = book["sheet0"].toObject();

        // Header fields above the table.
        QCOMPARE(Cell(s, 0, 1)["value"].toString(), QString("Zakład Wodociągów"));
        QCOMPARE(Cell(s, 1, 1)["value"].toString(), QString("ZT-400 v2.1"));
        QCOMPARE(Cell(s, 4, 1)["value"].toString(), QString("2009.03.31"));

        // The headings of the document's language in row 7, frozen, filtered.
        const auto& headings = records::ColumnHeadings()[static_cast<std::size_t>(language)];
        for (int c = 0; c < records::kColumnCount; ++c) {
            QCOMPARE(Cell(s, 6, c)["value"].toString(),
                     QString::fromStdString(cp1250::ToUtf8(headings[static_cast<std::size_t>(c)])));
        }
        QCOMPARE(s["freeze"].toString(), QString("A8"));
        QCOMPARE(s["filter"].toString(), QString("A7:R10"));

        // Types: site and operator text, date a date, time a time, the
        // measured values numbers (a decimal comma too), an unreadable value
        // kept as text.
        QCOMPARE(Cell(s, 7, 0)["value"].toString(), QString("ŁÓDŹ ul. Główna"));
        QCOMPARE(Cell(s, 7, 1)["type"].toString(), QString("date"));
        QCOMPARE(Cell(s, 7, 1)["value"].toString(), QString("2009-03-15 00:00"));
        QCOMPARE(Cell(s, 9, 1)["value"].toString(), QString("2009-03-20 00:00"));
        QCOMPARE(Cell(s, 7, 2)["type"].toString(), QString("time"));
        QCOMPARE(Cell(s, 7, 3)["type"].toString(), QString("text"));
        for (int c = 8; c <= 15; ++c) {
            QCOMPARE(Cell(s, 7, c)["type"].toString(), QString("number"));
        }
        QCOMPARE(Cell(s, 7, 8)["value"].toDouble(), 39.5);
        QCOMPARE(Cell(s, 8, 14)["value"].toDouble(), -3.0);
        QCOMPARE(Cell(s, 8, 15)["value"].toDouble(), 0.84);
        QCOMPARE(Cell(s, 9, 9)["type"].toString(), QString("text"));
        QCOMPARE(Cell(s, 9, 9)["value"].toString(), QString("??"));
        QCOMPARE(Cell(s, 7, 16)["value"].toString(), QString("+"));

        // Failed rows: filled in every cell and marked in words.
        QCOMPARE(Cell(s, 7, 0)["fill"].toString(), QString());
        QCOMPARE(Cell(s, 7, 17)["type"].toString(), QString("empty"));
        for (int c = 0; c <= 17; ++c) {
            QVERIFY(!Cell(s, 8, c)["fill"].toString().isEmpty());
            QVERIFY(!Cell(s, 9, c)["fill"].toString().isEmpty());
        }
        QCOMPARE(Cell(s, 8, 17)["value"].toString(), mark);
        QVERIFY(Cell(s, 9, 17)["value"].toString().endsWith(" 2"));

        // Wide enough: the site column fits its longest site ID.
        QVERIFY(s["widths"].toObject()["A"].toDouble() >= 15);

        // Totals per site and per operator.
        const QJsonObject t = book["sheet1"].toObject();
        QCOMPARE(Cell(t, 2, 0)["value"].toString(), QString("1024"));
        QCOMPARE(Cell(t, 2, 1)["value"].toDouble(), 1.0);
        QCOMPARE(Cell(t, 2, 4)["value"].toDouble(), 1.0);
        QCOMPARE(Cell(t, 3, 0)["value"].toString(), QString("ŁÓDŹ ul. Główna"));
        QCOMPARE(Cell(t, 3, 1)["value"].toDouble(), 2.0);
        QCOMPARE(Cell(t, 3, 2)["value"].toDouble(), 1.0);
        QCOMPARE(Cell(t, 3, 3)["value"].toDouble(), 1.0);
        QCOMPARE(Cell(t, 4, 1)["value"].toDouble(), 3.0);  // the sum line
        QCOMPARE(Cell(t, 8, 0)["value"].toString(), QString("1"));
        QCOMPARE(Cell(t, 8, 1)["value"].toDouble(), 2.0);
    }

    // An empty table: headings and a filter over the heading row alone.
    void emptyTable() {
        const records::GridData grid;
        reports::ReportSnapshot report{grid};
        QTemporaryDir dir;
        const QString path = dir.filePath("e.xlsx");
        QCOMPARE(int(reports::SaveXlsxReport(report, path.toStdString())),
                 int(reports::kSaveWritten));
        const QJsonObject s = ReadWithOpenpyxl(path)["sheet0"].toObject();
        QCOMPARE(s["rows"].toArray().size(), 7);
        QCOMPARE(s["filter"].toString(), QString("A7:R7"));
    }

    // A folder that takes no file: nothing is left behind, the old file
    // stays as it was, and no temporary file remains.
    void writtenSafely() {
        const records::GridData grid = Grid();
        reports::ReportSnapshot report{grid};
        QTemporaryDir dir;
        QCOMPARE(int(reports::SaveXlsxReport(report, dir.filePath("missing/r.xlsx").toStdString())),
                 int(reports::kSaveOpenError));
        const QString path = dir.filePath("r.xlsx");
        QVERIFY(reports::SaveFileSafely(path.toStdString(), "old") == reports::kSaveWritten);
        QCOMPARE(int(reports::SaveXlsxReport(report, path.toStdString())),
                 int(reports::kSaveWritten));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"r.xlsx"});
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(2), QByteArray("PK"));
    }
};

QTEST_GUILESS_MAIN(XlsxReportTest)
#include "test_xlsx_report.moc"
