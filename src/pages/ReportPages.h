// The printed pages of a report file: one renderer for the print dialog, the
// print preview, the PDF export of the window and the command-line tool.
//
// The pages are built from the report file's bytes through the same reader
// as Open (an HTML fusion report through ImportHtmlReport, any other file as
// lines of text), never from a table on screen, so a printed report and the
// saved file cannot disagree.
//
//   std::optional<PrintedReport> report = ReadPrintedReport(path, language, &status);
//   ReportLayout layout(*report, pdfWriter);   // lays out for the device's page
//   PaintReport(layout, pdfWriter, {});        // all pages, one copy
//
// A table report: the title, company, welder type, download time and period
// at the top of page 1; the 16 columns scaled to the page width in a font of
// 9 points, smaller down to 7 points when the columns need it, cells wrapped
// (never clipped) when even 7 points is too wide; the heading row (headings
// wrapped at blanks) at the top of the table on every page; each site's
// heading band kept with its first rows and repeated, marked as continued,
// at the top of a page its rows go on to; rows never split across pages;
// fusions not accepted (evaluation "-" or an error code) on a light red
// ground with a mark before their code ("✗ -"); the legend as a block below
// the last row, the table's totals under it. A text file: its lines in a
// fixed-pitch font sized so that the widest line (at least 80 characters)
// fits the width; longer lines wrap. Every page ends in a foot with the
// document's date and "Page n of N" / "Strona n z N".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include "core/records/GridData.h"

class QPagedPaintDevice;
class QPainter;
class QTextDocument;

namespace tav::reports {

// What a printed report shows, read from a report file.
struct PrintedReport {
    enum class Kind { Table, Text };
    Kind kind = Kind::Table;
    // Table: the document's heading texts and values (plain text).
    QString title;
    QString companyLine;  // label and company name; empty without a name
    QString company;      // the company name alone (the PDF's author)
    QString typeLine;
    QString downloadTime;
    QString periodFrom;
    QString periodTo;
    QString siteLabel;  // before each site ID in its band
    // The 16 column headings; '\n' is a line break the document asks for.
    std::array<QString, records::kDataColumnCount> headings;
    struct Row {
        QString site;
        std::array<QString, records::kDataColumnCount> cells;
        // A fusion not accepted: marked on the page.
        bool failed = false;
    };
    std::vector<Row> rows;
    // The legend lines as the document marks them up (<b>, <br/>).
    QString legendHtml;
    // The table's totals in the document's language, printed below the
    // legend; the words after a site's heading on a page its rows go on to.
    QString totals;
    QString siteContinued;
    // Text: the file's lines.
    QStringList lines;
    // The foot of every page: the document's date and the page label's
    // language (Polish "Strona n z N", otherwise "Page n of N").
    QString date;
    bool polishLabels = false;
};

enum class ReadStatus { Ok, CannotRead, NotAReport };

// The report in `bytes` (Windows-1250): an HTML fusion report when `html`,
// otherwise lines of text. A missing or out-of-range language marker counts
// as `interfaceLanguage` (0 Polish, 1 English), as Open does. Nothing when an
// HTML file is no fusion report.
std::optional<PrintedReport> PrintedReportFromBytes(std::string_view bytes, bool html,
                                                    std::uint8_t interfaceLanguage);

// Reads the report file `path` (HTML when its extension contains "htm", as
// Open decides). The foot's date is the report's download time, or the
// file's modification time when the report has none.
std::optional<PrintedReport> ReadPrintedReport(const QString& path, std::uint8_t interfaceLanguage,
                                               ReadStatus* status = nullptr);

// The page a report is printed on when the user has chosen nothing:
// `landscape` (the table) or portrait, margins of 10 mm.
QPageLayout DefaultReportPageLayout(const QPageSize& paper, bool landscape);

// The pages of one report laid out for one page size and resolution.
class ReportLayout {
  public:
    // Lays out `report` for the paint area and resolution of `device`.
    ReportLayout(const PrintedReport& report, QPagedPaintDevice& device);
    ~ReportLayout();
    ReportLayout(const ReportLayout&) = delete;
    ReportLayout& operator=(const ReportLayout&) = delete;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    // The body font's size in points (table reports).
    qreal BodyPointSize() const { return bodyPt_; }
    // Paints page `index` (0-based) with `painter` open on the device.
    void PaintPage(QPainter& painter, int index) const;

  private:
    struct Item {
        enum class Type { Header, Headings, Band, ContinuedBand, Row, Legend, Line };
        Type type;
        int index;  // row, band's first row, or line
        qreal y;
        qreal height;
    };
    struct Page {
        std::vector<Item> items;
    };
    // A table report's layout, phase by phase (TableLayout.cpp).
    struct TableMeasures;
    struct ColumnBounds;
    struct PageFill;
    void LayOutTable();
    TableMeasures MeasureTable() const;
    // Sets the body and heading sizes and whether cells wrap.
    ColumnBounds ChooseBodySize(const TableMeasures& measures);
    void SetColumnWidths(const ColumnBounds& bounds);
    void WrapHeadings();
    void MeasureRowHeights(const TableMeasures& measures);
    qreal HeaderBlockHeight() const;
    // Lays out legend_; returns its height with the gap above it.
    qreal LayOutLegend();
    // Page 1's header block, then every site's band and rows; `bottom` is
    // where the foot begins.
    void PlaceRows(PageFill& fill, qreal headerHeight, qreal bottom);
    void PlaceLegend(PageFill& fill, qreal legendHeight, qreal bottom);
    // A text report's layout (PageLayout.cpp).
    void LayOutText();
    // The foot's line and the gap above it.
    qreal FootHeight() const;
    void PaintFoot(QPainter& painter, int index) const;
    qreal Pt(qreal points) const { return points * dpi_ / 72.0; }

    const PrintedReport& report_;
    QPagedPaintDevice& device_;
    qreal dpi_ = 72;
    qreal width_ = 0;
    qreal height_ = 0;
    qreal bodyPt_ = 9;
    qreal headingPt_ = 8;
    bool wrapCells_ = false;
    std::array<qreal, records::kDataColumnCount> columnX_{};
    std::array<qreal, records::kDataColumnCount> columnWidth_{};
    qreal headingHeight_ = 0;
    std::vector<qreal> rowHeights_;
    std::vector<std::pair<qsizetype, qsizetype>> wrappedLines_;  // text: (line, offset)
    int charsPerLine_ = 80;
    QTextDocument* legend_ = nullptr;
    std::vector<Page> pages_;
};

// Which pages, how many copies.
struct PrintRange {
    int fromPage = 0;  // 1-based; 0: from the first
    int toPage = 0;    // 1-based; 0: to the last
    int copies = 1;    // copies the device does not make itself
};

// Paints `layout` on `device` (a QPrinter or QPdfWriter) from its first page
// on; returns the number of pages painted, or -1 when the device fails.
int PaintReport(const ReportLayout& layout, QPagedPaintDevice& device, const PrintRange& range);

// The PDF's document information.
struct PdfInfo {
    QString title;
    QString author;
    QString creator;
};

// The report as a PDF in memory, on `pageLayout`: vector text, fonts
// embedded, the document information set. Empty when painting fails.
// `pages`, when given, receives the page count.
QByteArray ReportPdf(const PrintedReport& report, const QPageLayout& pageLayout,
                     const PdfInfo& info, int* pages = nullptr);

// Adds the author (and repeats title and creator) to the document
// information of a PDF as an appended update section; returns the PDF
// unchanged when its trailer cannot be read.
QByteArray WithPdfInfo(const QByteArray& pdf, const PdfInfo& info);

// The PDF title a report carries: its title and company, or for text its
// first non-empty line.
QString PdfTitleOf(const PrintedReport& report, const QString& fileName);

}  // namespace tav::reports
