/*
 * Makes PDF bytes for the command-line tool by passing a report's HTML or text bytes to the
 * program's printed-report parser and PDF renderer. Table data is first rendered as HTML and read
 * back. Existing report files are converted from their lines. Both paths go through PdfOf, which
 * starts an offscreen Qt GUI application for fonts when none exists, fills in a missing date and
 * author, and picks the page from --paper and --portrait. A report the parser rejects gives no
 * PDF, and an empty renderer result throws.
 */
#include "cli/PdfOutput.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>

#include "core/platform/Cp1250.h"
#include "core/reports/ReportFile.h"
#include "pages/ReportPages.h"

namespace tav::cli {
namespace {

constexpr Pair kBadPaper{"format papieru musi być a4 lub letter: ",
                         "the paper must be a4 or letter: "};
constexpr Pair kPdfFailed{"Nie można utworzyć dokumentu PDF.", "The PDF could not be made."};

// Fonts need a GUI application; the tool has none of its own, and needs no
// display for it.
class FontsAvailable {
  public:
    // An application is made only when none exists. It lives only as long as this object, so each
    // PdfOf call made without one creates and destroys it.
    FontsAvailable() {
        if (QCoreApplication::instance() == nullptr) {
            // Qt's own notes (no runtime folder and the like) are not the
            // tool's messages; only its fatal errors go out.
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                if (type == QtCriticalMsg || type == QtFatalMsg) {
                    fprintf(stderr, "%s\n", qPrintable(m));
                }
            });
            app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        }
    }

  private:
    // QGuiApplication keeps references to argc and argv, so they are members that outlive app_,
    // which is declared last and destroyed first. Each array holds its text plus the terminating
    // zero.
    int argc_ = 3;
    char name_[12] = "tavelin-cli";
    char option_[10] = "-platform";
    char platform_[10] = "offscreen";
    char* argv_[4] = {name_, option_, platform_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

QString FromBytes(std::string_view cp1250Bytes) {
    return QString::fromStdString(cp1250::ToUtf8(cp1250Bytes));
}

QPageLayout PageOf(const Options& o, bool table) {
    // Any --paper other than exactly "letter", or none at all, gives A4; CheckPdfOptions has
    // already refused other values.
    const bool letter = o.Value("--paper") == std::optional<std::string>("letter");
    return reports::DefaultReportPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                                            table && !o.Has("--portrait"));
}

// The PDF of the report in `bytes`, or nothing when an HTML report is none.
std::optional<QByteArray> PdfOf(std::string_view bytes, bool html, const QString& name,
                                const QString& fallbackDate, const std::string& company,
                                const Options& o, Reporter& r) {
    // Constructed first, so the application exists while the report is read and rendered.
    const FontsAvailable fonts;
    std::optional<reports::PrintedReport> report =
        reports::PrintedReportFromBytes(bytes, html, r.Lang());
    if (!report) {
        return std::nullopt;
    }
    // A blank or whitespace-only date is replaced by the caller's: the current time for rendered
    // tables, the input file's modification time for conversions.
    if (report->date.trimmed().isEmpty()) {
        report->date = fallbackDate;
    }
    reports::PdfInfo info;
    info.title = reports::PdfTitleOf(*report, name);
    // The report's own company wins; the caller's Windows-1250 company is only the fallback.
    info.author = report->company.isEmpty() ? FromBytes(company) : report->company;
    // The creator is always the English text, whatever the output language.
    info.creator = QString::fromUtf8(text::Get(Id::PdfCreator).en.data());
    const QByteArray pdf = reports::ReportPdf(
        *report, PageOf(o, report->kind == reports::PrintedReport::Kind::Table), info);
    if (pdf.isEmpty()) {
        throw std::runtime_error(r.T(kPdfFailed));
    }
    return pdf;
}

std::string Bytes(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString Now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd HH:mm"));
}

}  // namespace

void CheckPdfOptions(const Options& o) {
    const std::optional<std::string> paper = o.Value("--paper");
    if (paper && *paper != "a4" && *paper != "letter") {
        throw UsageError(Tr(kBadPaper, o.lang) + *paper);
    }
}

std::string RenderTableOutput(const TableData& data, const OutFile& out, const Options& o,
                              Reporter& r) {
    if (out.kind != OutKind::Pdf) {
        return Render(data, out.kind);
    }
    // The PDF is made from the HTML report, through the reader Open uses.
    const std::string html = Render(data, OutKind::Html);
    // The title is built from the output file's name without its last suffix: "out/weld.week.pdf"
    // gives "weld.week".
    const std::optional<QByteArray> pdf =
        PdfOf(html, true, QFileInfo(QString::fromStdString(out.path)).completeBaseName(), Now(),
              data.company, o, r);
    if (!pdf) {
        throw std::runtime_error(r.T(kPdfFailed));
    }
    return Bytes(*pdf);
}

int ConvertToPdf(const std::string& in, const std::vector<std::string>& lines, const OutFile& out,
                 const Options& o, Reporter& r) {
    std::string bytes;
    // Each line gets a '\n', the last one too, which rebuilds the file's text with LF line ends.
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    const QFileInfo input(QString::fromStdString(in));
    const std::optional<QByteArray> pdf = PdfOf(
        bytes, reports::ReportKindOf(in) == reports::ReportKind::Html, input.completeBaseName(),
        input.lastModified().toString(QStringLiteral("yyyy.MM.dd HH:mm")),
        o.company ? cp1250::FromUtf8(*o.company) : CompanyFromSettings(), o, r);
    // Only the parser rejecting the bytes ends here; a renderer failure throws from PdfOf instead.
    if (!pdf) {
        r.Message(r.T(Id::NotAReport));
        return kExitNotAReport;
    }
    return WriteOutput(out, o, Bytes(*pdf), r);
}

}  // namespace tav::cli
