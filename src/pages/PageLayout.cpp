// The frame of a report's layout (the device's page, the foot every page
// ends in) and the layout of a text report: its lines in a fixed-pitch font,
// long lines wrapped. A table report is laid out in TableLayout.cpp.
#include "pages/ReportPages.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QTextDocument>

#include "pages/PageStyle.h"

namespace tav::reports {

using namespace pages;

QPageLayout DefaultReportPageLayout(const QPageSize& paper, bool landscape) {
    return QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

ReportLayout::ReportLayout(const PrintedReport& report, QPagedPaintDevice& device)
    : report_(report), device_(device) {
    dpi_ = std::max(1, device.logicalDpiY());
    width_ = std::max(1, device.width());
    height_ = std::max(1, device.height());
    if (report.kind == PrintedReport::Kind::Table) {
        LayOutTable();
    } else {
        LayOutText();
    }
    if (pages_.empty()) {
        pages_.emplace_back();
    }
}

ReportLayout::~ReportLayout() {
    delete legend_;
}

qreal ReportLayout::FootHeight() const {
    return QFontMetricsF(SansFont(kFootPt), &device_).lineSpacing() + Pt(kFootGapPt);
}

void ReportLayout::LayOutText() {
    // The widest line (at least the report's 80 columns) fits the width, in
    // at most 10 points; below 6 points long lines wrap instead.
    qsizetype widest = kTextColumns;
    for (const QString& line : report_.lines) {
        widest = std::max(widest, line.size());
    }
    const qreal advanceAt10 =
        QFontMetricsF(FixedFont(10), &device_).horizontalAdvance(QLatin1Char('M'));
    bodyPt_ = std::clamp(10 * width_ / (advanceAt10 * static_cast<qreal>(widest)), kSmallestTextPt,
                         kLargestTextPt);
    const QFontMetricsF metrics(FixedFont(bodyPt_), &device_);
    charsPerLine_ =
        std::max(1, static_cast<int>(width_ / metrics.horizontalAdvance(QLatin1Char('M'))));
    const qreal lineHeight = metrics.lineSpacing();
    const qreal footHeight = FootHeight();
    const int perPage = std::max(1, static_cast<int>((height_ - footHeight) / lineHeight));

    for (qsizetype i = 0; i < report_.lines.size(); ++i) {
        const qsizetype length = report_.lines.at(i).size();
        qsizetype offset = 0;
        do {
            wrappedLines_.emplace_back(i, offset);
            offset += charsPerLine_;
        } while (offset < length);
    }
    Page page;
    for (std::size_t k = 0; k < wrappedLines_.size(); ++k) {
        if (static_cast<int>(page.items.size()) == perPage) {
            pages_.push_back(std::move(page));
            page = Page{};
        }
        page.items.push_back({Item::Type::Line, static_cast<int>(k),
                              static_cast<qreal>(page.items.size()) * lineHeight, lineHeight});
    }
    pages_.push_back(std::move(page));
}

}  // namespace tav::reports
