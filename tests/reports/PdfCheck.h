// Reading a PDF back the way a person would: its pages and information with
// pdfinfo, its text with pdftotext -layout, its fonts with pdffonts, and a
// page as a picture with pdftoppm. Also builds report files of any size.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>

#include "core/RunTool.h"
#include "core/platform/Cp1250.h"
#include "core/records/GridData.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportSnapshot.h"

namespace tav::test {

// A field of pdfinfo's output ("Pages", "Title", "Author", "Creator",
// "Page size").
inline QString PdfInfoField(const QString& pdf, const QString& field) {
    const QRegularExpression re(QStringLiteral("^%1:\\s+([^\\n]*)$").arg(field),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline int PdfPages(const QString& pdf) {
    const QString pages = PdfInfoField(pdf, QStringLiteral("Pages"));
    return pages.isEmpty() ? -1 : pages.toInt();
}

// The text of every page (pdftotext -layout splits pages with form feeds).
inline QStringList PdfPageTexts(const QString& pdf) {
    QStringList pages =
        RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

inline QStringList Words(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// Page 1 as a grey picture at `dpi`.
inline QImage PdfPageImage(const QString& pdf, const QString& prefix, int dpi) {
    RunTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
             QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_Grayscale8);
}

// A table of `rows` records whose every cell is a word of its own ("r7c3":
// row 7, column 3), in sites of `perSite` rows ("S0", "S1", ...).
inline void FillNumberedTable(records::GridData& grid, int rows, int perSite) {
    grid.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r) {
        grid.SetCell(0, r, "S" + std::to_string((r - 1) / perSite));
        for (int c = 1; c < records::kColumnCount; ++c) {
            grid.SetCell(c, r, "r" + std::to_string(r) + "c" + std::to_string(c));
        }
    }
}

inline reports::ReportSnapshot SnapshotOf(const records::GridData& grid, int language) {
    return reports::ReportSnapshot{
        .Rows = grid,
        .CompanyName = cp1250::FromUtf8("Zakład Łódź Żółć"),
        .TypeLine = "ZT-400 v1.3",
        .DownloadTime = "Data wydruku: 2024.03.05 14:22",
        .PeriodFrom = "Wydruk od: 2024.03.01",
        .PeriodTo = "Wydruk do: 2024.03.05",
        .Language = language,
    };
}

inline bool WriteBytes(const QString& path, const std::string& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
               static_cast<qint64>(bytes.size());
}

}  // namespace tav::test
