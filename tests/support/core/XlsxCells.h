// A spreadsheet file as an independent reader (Python's openpyxl) sees it:
// the sheet names, and per sheet its rows as [type, value] pairs ("number",
// "date", "time", "text" or "empty"), the frozen cell and the autofilter.
#pragma once

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace tav::test {

inline QJsonObject ReadXlsxWithPython(const QString& path) {
    static const char* kScript = R"py(
import datetime, json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
def value(v):
    if isinstance(v, datetime.datetime):
        return ["date", v.strftime("%Y-%m-%d")]
    if isinstance(v, datetime.time):
        return ["time", v.strftime("%H:%M")]
    if isinstance(v, (int, float)):
        return ["number", v]
    if v is None:
        return ["empty", ""]
    return ["text", v]
out = {"sheets": book.sheetnames}
for index, sheet in enumerate(book.worksheets):
    out["sheet%d" % index] = {
        "rows": [[value(c.value) for c in row] for row in sheet.iter_rows()],
        "freeze": sheet.freeze_panes or "",
        "filter": sheet.auto_filter.ref or "",
    }
print(json.dumps(out))
)py";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), kScript, path});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

}  // namespace tav::test
