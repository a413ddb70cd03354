// A site's report in every format the program writes: the HTML and text
// reports and CSV byte for byte as the program's own writers make them, the
// spreadsheet through the spreadsheet writer, the PDF through the page
// renderer from the HTML report's bytes (as print and PDF export do).
#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <algorithm>
#include <ctime>
#include <mutex>

#include "cli/Export.h"
#include "core/platform/Cp1250.h"
#include "core/reports/HtmlReport.h"
#include "core/reports/TextReport.h"
#include "core/reports/XlsxReport.h"
#include "pages/ReportPages.h"
#include "portal/PortalInternal.h"

namespace tav::portal {
namespace {

// Strips bytes up to and including the space from both ends, so padding and line ends around a
// type line do not make it count as a separate welder.
std::string TrimControls(const std::string& text) {
    std::size_t first = 0;
    while (first < text.size() && static_cast<unsigned char>(text[first]) <= ' ') {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') {
        --last;
    }
    return text.substr(first, last - first);
}

// Keeps ASCII letters, digits, '-' and '_' of the site's UTF-8 form and turns every other byte
// into '_', so a two-byte letter becomes "__". For example, "Kraków 2" gives "site-Krak__w_2". The
// result, prefix included, is cut to 60 bytes.
std::string FileStem(const std::string& site) {
    std::string stem = "site-";
    for (const char c : cp1250::ToUtf8(site)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        stem += plain ? c : '_';
    }
    return stem.substr(0, 60);
}

// The local time as "YYYY.MM.DD HH:MM", used as the report's download time.
std::string Now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y.%m.%d %H:%M", &local);
    return text;
}

}  // namespace

std::optional<ReportFile> SiteReportOf(Db& db, const std::string& site, const std::string& format,
                                       std::uint8_t language, const std::string& company) {
    // An unknown format gives nothing before the archive is read at all.
    static const std::vector<std::string> kFormats = {"pdf", "htm", "txt", "csv", "xlsx"};
    if (std::find(kFormats.begin(), kFormats.end(), format) == kFormats.end()) {
        return std::nullopt;
    }
    ArchiveReader reader(db);
    archive::FusionFilter filter;
    filter.site = site;
    const std::vector<archive::FusionHit> hits = reader.SearchFusions(filter);

    records::GridData grid;
    // Row 0 is left for the headings, and each hit fills one row, with its site in column 0 and
    // its data cells after it. At least two rows are made, so a site without fusions still gets
    // one empty data row.
    grid.SetRowCount(std::max<int>(2, static_cast<int>(hits.size()) + 1));
    std::vector<std::string> welders;
    for (std::size_t i = 0; i < hits.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        grid.SetCell(0, row, hits[i].record.siteId);
        for (int c = 0; c < records::kDataColumnCount; ++c) {
            grid.SetCell(c + 1, row, hits[i].record.cells[static_cast<std::size_t>(c)]);
        }
        // Type lines are collected trimmed and distinct, in the order first seen, then joined with
        // ", " into the report's type line.
        const std::string welder = TrimControls(hits[i].typeLine);
        if (std::find(welders.begin(), welders.end(), welder) == welders.end()) {
            welders.push_back(welder);
        }
    }
    reports::ReportSnapshot snapshot{grid};
    snapshot.CompanyName = cp1250::FromUtf8(company);
    for (const std::string& welder : welders) {
        snapshot.TypeLine += (snapshot.TypeLine.empty() ? "" : ", ") + welder;
    }
    snapshot.DownloadTime = Now();
    // Any language other than 1 is written as language 0.
    snapshot.Language = language == 1 ? 1 : 0;

    ReportFile file;
    const std::string stem = FileStem(site);
    if (format == "htm") {
        file = {"text/html; charset=windows-1250",
                stem + ".htm",
                reports::WriteHtmlReport(snapshot),
                {}};
    } else if (format == "txt") {
        file = {"text/plain; charset=windows-1250",
                stem + ".txt",
                reports::WriteTextReport(snapshot),
                {}};
    } else if (format == "csv") {
        file = {"text/csv; charset=utf-8", stem + ".csv", cli::WriteCsvReport(snapshot), {}};
    } else if (format == "xlsx") {
        file = {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                stem + ".xlsx",
                reports::WriteXlsxReport(snapshot),
                {}};
    } else {
        // Every format not handled above is "pdf", since the check at the top left only these
        // five. The PDF is rendered from the HTML report's bytes.
        const std::string html = reports::WriteHtmlReport(snapshot);
        // Fonts and painting are shared by the whole program: one PDF at a
        // time.
        static std::mutex painting;
        // The lock is held from parsing until the PDF bytes exist, so two requests never paint at
        // once.
        const std::lock_guard lock(painting);
        std::optional<reports::PrintedReport> printed =
            reports::PrintedReportFromBytes(html, true, snapshot.Language == 1 ? 1 : 0);
        // A report that cannot be parsed gives nothing, while an empty PDF throws, so the caller
        // can tell the two failures apart.
        if (!printed) {
            return std::nullopt;
        }
        reports::PdfInfo info;
        info.title = reports::PdfTitleOf(*printed, QString::fromStdString(stem));
        info.author = QString::fromStdString(company);
        info.creator = QString::fromUtf8(text::Get(text::Id::PdfCreator).en.data());
        const QByteArray pdf = reports::ReportPdf(
            *printed, reports::DefaultReportPageLayout(QPageSize(QPageSize::A4), true), info);
        if (pdf.isEmpty()) {
            throw std::runtime_error("the PDF could not be made");
        }
        file = {"application/pdf",
                stem + ".pdf",
                std::string(pdf.constData(), static_cast<std::size_t>(pdf.size())),
                {}};
    }
    // The UTF-8 name keeps the site's letters as they are, replacing only control bytes and
    // slashes, and takes the extension from the ASCII file name. For example, "Kraków" gives
    // "site-Kraków.pdf".
    std::string name = "site-";
    for (const char c : cp1250::ToUtf8(site)) {
        name += (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\') ? '_' : c;
    }
    file.utf8Name = name + file.fileName.substr(file.fileName.rfind('.'));
    return file;
}

}  // namespace tav::portal
