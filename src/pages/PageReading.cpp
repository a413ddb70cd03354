// Reading a report file into what its printed pages show: an HTML fusion
// report through the same reader as Open, any other file as lines of text.
#include "pages/ReportPages.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "core/platform/Cp1250.h"
#include "core/records/Evaluation.h"
#include "core/reports/HtmlImport.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/ReportFile.h"
#include "core/texts/Texts.h"
#include "pages/PageStyle.h"

namespace tav::reports {
namespace {

using pages::kColumns;

// Report bytes are Windows-1250; they pass through UTF-8 to reach a QString.
QString FromBytes(std::string_view cp1250Bytes) {
    const std::string utf8 = cp1250::ToUtf8(cp1250Bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The plain text of a piece of the document's own markup: "<br/>" a line
// break, other tags dropped, the three entities resolved.
QString PlainText(std::string_view markup) {
    QString text = FromBytes(markup);
    // The regexes are static, so they are compiled once. Breaks are replaced before tags are
    // removed, because kTag would otherwise delete "<br/>" without leaving a newline.
    static const QRegularExpression kBreak(QStringLiteral("<br\\s*/?>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kTag(QStringLiteral("<[^>]*>"));
    text.replace(kBreak, QStringLiteral("\n"));
    text.remove(kTag);
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    // "&amp;" is resolved last so that "&amp;lt;" ends as "&lt;" and not "<".
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

}  // namespace

// A file that is not HTML becomes a text report, one QString per line. HTML goes through
// ImportHtmlReport, and a document it does not recognise as a report gives nullopt.
std::optional<PrintedReport> PrintedReportFromBytes(std::string_view bytes, bool html,
                                                    std::uint8_t interfaceLanguage) {
    PrintedReport report;
    const std::vector<std::string> lines = SplitLines(bytes);
    // This label language holds for text reports; an HTML report replaces it below with its
    // document's variant.
    report.polishLabels = interfaceLanguage == 0;
    if (!html) {
        report.kind = PrintedReport::Kind::Text;
        report.lines.reserve(static_cast<qsizetype>(lines.size()));
        for (const std::string& line : lines) {
            report.lines << FromBytes(line);
        }
        return report;
    }
    TagCursors cursors{};
    const HtmlImportResult imported = ImportHtmlReport(lines, cursors, interfaceLanguage);
    if (!imported.IsReport) {
        return std::nullopt;
    }
    // A document language of -1 means the import could not tell, so the interface language chooses
    // the variant. The variant then selects the fixed texts, the headings and the label language
    // together.
    const int variant = ReportVariant(imported.DocumentLanguage == -1 ? interfaceLanguage
                                                                      : imported.DocumentLanguage);
    report.polishLabels = variant == 0;
    const HtmlFixedTexts fixed = HtmlFixedTextsOf(variant);
    report.title = PlainText(fixed.title).trimmed();
    report.company = FromBytes(imported.CompanyName);
    // companyLine stays empty without a company, so the page header skips it.
    if (!report.company.isEmpty()) {
        report.companyLine = PlainText(fixed.companyLabel) + report.company;
    }
    report.typeLine = FromBytes(imported.TypeLine);
    report.downloadTime = FromBytes(imported.DownloadTime);
    report.periodFrom = FromBytes(imported.PeriodFrom);
    report.periodTo = FromBytes(imported.PeriodTo);
    report.siteLabel = PlainText(fixed.siteLabel);
    const auto& headings = HtmlColumnHeadings()[static_cast<std::size_t>(variant)];
    for (int c = 0; c < kColumns; ++c) {
        report.headings[static_cast<std::size_t>(c)] =
            PlainText(headings[static_cast<std::size_t>(c)]).trimmed();
    }
    report.rows.reserve(imported.Rows.size());
    records::EvaluationTotals totals;
    for (const records::GridRow& row : imported.Rows) {
        PrintedReport::Row printed;
        // Column 0 of an imported row is the site; the printed cells are row[1] to row[kColumns].
        printed.site = FromBytes(row[0]);
        for (int c = 0; c < kColumns; ++c) {
            printed.cells[static_cast<std::size_t>(c)] =
                FromBytes(row[static_cast<std::size_t>(c) + 1]);
        }
        // The failed flag and the totals come from the same evaluation, so the red rows and the
        // totals line agree.
        const records::Evaluation evaluation = records::EvaluationOfRow(row);
        printed.failed = records::IsFailed(evaluation);
        totals.Add(evaluation);
        report.rows.push_back(std::move(printed));
    }
    QString legend;
    for (const std::string_view line : fixed.legend) {
        legend += FromBytes(line);
    }
    report.legendHtml = legend;
    // The totals and the continued site's words in the document's language:
    // Polish for the Polish document, English for every other.
    const std::uint8_t wordsLanguage = report.polishLabels ? 0 : 1;
    const std::string totalsText = records::TotalsText(totals, wordsLanguage);
    report.totals = QString::fromUtf8(totalsText.data(), static_cast<qsizetype>(totalsText.size()));
    const std::string_view continued = text::For(text::Id::SiteContinued, wordsLanguage);
    report.siteContinued =
        QString::fromUtf8(continued.data(), static_cast<qsizetype>(continued.size()));
    // The download time may be empty; ReadPrintedReport then uses the file's modification time
    // instead.
    report.date = report.downloadTime;
    return report;
}

// The status pointer may be null. Each failure sets it, when given, and returns nullopt. Whether a
// file is HTML is decided from its name alone, passed as encodeName's 8-bit form.
std::optional<PrintedReport> ReadPrintedReport(const QString& path, std::uint8_t interfaceLanguage,
                                               ReadStatus* status) {
    const auto fail = [&](ReadStatus why) {
        if (status != nullptr) {
            *status = why;
        }
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(ReadStatus::CannotRead);
    }
    const QByteArray bytes = file.readAll();
    // readAll() gives no error itself, so the device's error is checked after it.
    if (file.error() != QFileDevice::NoError) {
        return fail(ReadStatus::CannotRead);
    }
    const QByteArray name = QFile::encodeName(path);
    const bool html =
        ReportKindOf(std::string_view(name.constData(), static_cast<std::size_t>(name.size()))) ==
        ReportKind::Html;
    std::optional<PrintedReport> report = PrintedReportFromBytes(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), html,
        interfaceLanguage);
    if (!report) {
        return fail(ReadStatus::NotAReport);
    }
    if (report->date.trimmed().isEmpty()) {
        report->date = QFileInfo(path).lastModified().toString(QStringLiteral("yyyy.MM.dd HH:mm"));
    }
    if (status != nullptr) {
        *status = ReadStatus::Ok;
    }
    return report;
}

}  // namespace tav::reports
