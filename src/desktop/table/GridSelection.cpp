/*
 * Turns a table view's selection into one block in data rows: the leftmost selected column and the
 * topmost and bottommost selected rows across all ranges. Without ranges it falls back to the
 * current cell, and without a selection model or a valid current cell to the struct's defaults
 * (column 0, data row 1).
 */
#include "desktop/table/GridSelection.h"

#include <algorithm>

#include <QItemSelectionModel>
#include <QTableView>

#include "desktop/table/GridModel.h"

namespace tav {

GridSelectionRect CurrentGridSelection(const QTableView& grid) {
    GridSelectionRect rect;
    const QItemSelectionModel* model = grid.selectionModel();
    if (model == nullptr) {
        return rect;
    }
    // The ranges, not the selected indexes: a whole table of 9999 rows is one
    // range but 170000 indexes.
    const QItemSelection selection = model->selection();
    if (!selection.isEmpty()) {
        // Seeding from the first range lets the min/max fold need no sentinel values. For example,
        // ranges over model rows 2–4 and 7–9 give top 2 and bottom 9, which become data rows 3 and
        // 10.
        int left = selection.front().left();
        int top = selection.front().top();
        int bottom = selection.front().bottom();
        for (const QItemSelectionRange& range : selection) {
            left = std::min(left, range.left());
            top = std::min(top, range.top());
            bottom = std::max(bottom, range.bottom());
        }
        rect.left = left;
        rect.top = GridModel::DataRow(top);
        rect.bottom = GridModel::DataRow(bottom);
        return rect;
    }
    const QModelIndex current = model->currentIndex();
    if (current.isValid()) {
        rect.left = current.column();
        rect.top = rect.bottom = GridModel::DataRow(current.row());
    }
    return rect;
}

}  // namespace tav
