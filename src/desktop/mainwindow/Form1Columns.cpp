// The table's column widths: fitted to the headings and cells after a
// download or an open, and the widths the user drags kept as the user's.
#include <algorithm>
#include <vector>

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include "desktop/mainwindow/DesktopFilters.h"
#include "desktop/mainwindow/Form1.h"
#include "desktop/platform/QtText.h"

namespace {

constexpr int kMinColumnWidth = 60;
// Up to this many data rows every row is measured; beyond it the first
// half of them and an even spread over the rest.
constexpr int kMeasuredRows = 400;

}  // namespace

namespace tav::shell {

bool HeaderDragWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            dragging_ = true;
            break;
        case QEvent::MouseButtonRelease:
            dragging_ = false;
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tav::shell

void TForm1::FitGridColumns() {
    QHeaderView* header = Grid->horizontalHeader();
    const QFontMetrics headingMetrics(header->font());
    const QFontMetrics cellMetrics(Grid->font());
    const int headingPadding =
        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    const int cellPadding =
        2 * (Grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Grid) + 1) + 8;

    // The data rows measured: all of a small table; of a large one the
    // first rows and an even spread over the rest, so thousands of records
    // cost no more than a few hundred.
    const int dataRows = GridCells.RowCount() - 1;
    std::vector<int> rows;
    if (dataRows <= kMeasuredRows) {
        for (int r = 1; r <= dataRows; ++r) {
            rows.push_back(r);
        }
    } else {
        const int head = kMeasuredRows / 2;
        for (int r = 1; r <= head; ++r) {
            rows.push_back(r);
        }
        const int rest = dataRows - head;
        for (int i = 0; i < kMeasuredRows - head; ++i) {
            rows.push_back(
                head + 1 +
                static_cast<int>(static_cast<long long>(i) * rest / (kMeasuredRows - head)));
        }
        rows.push_back(dataRows);
    }

    for (int column = 0; column < tav::records::kColumnCount; ++column) {
        const int own = userColumnWidths_[static_cast<std::size_t>(column)];
        if (own > 0) {
            header->resizeSection(column, own);
            continue;
        }
        int need = headingMetrics.horizontalAdvance(tav::FromCp1250(GridCells.Cell(column, 0))) +
                   headingPadding;
        for (int r : rows) {
            const std::string& cell = GridCells.Cell(column, r);
            if (!cell.empty()) {
                need = std::max(need,
                                cellMetrics.horizontalAdvance(tav::FromCp1250(cell)) + cellPadding);
            }
        }
        header->resizeSection(column, std::clamp(need, kMinColumnWidth, kMaxFittedColumnWidth));
    }
}
