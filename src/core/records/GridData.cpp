/*
 * Keeps the record table as a vector of fixed 17-cell rows and reports every real change to an
 * optional observer, which is not owned here. SetRowCount, SetCell and DeleteRows call the
 * observer only when something changed. Reset reuses SetRowCount and then clears row 1. Cell and
 * SetCell check both coordinates, so access outside the table reads an empty string or does
 * nothing.
 */
#include "core/records/GridData.h"

#include <algorithm>

namespace tav::records {
namespace {
// Cell returns a reference, so a cell outside the table needs a lasting empty string rather than a
// temporary.
const std::string kEmpty;
}

GridData::GridData() : rows_(2) {}

void GridData::SetRowCount(int count) {
    // Clamping keeps the heading row and one data row: SetRowCount(0) gives 2.
    count = std::max(count, 2);
    const int old = RowCount();
    if (count == old) {
        return;
    }
    rows_.resize(static_cast<std::size_t>(count));
    if (observer_ != nullptr) {
        observer_->RowCountChanged(old, count);
    }
}

void GridData::Reset() {
    SetRowCount(2);
    // SetRowCount(2) has dropped rows 2 and up, but row 1 keeps its old texts until this loop
    // clears them. Row 0, the headings, is left as it is.
    GridRow& row = rows_[1];
    bool changed = false;
    for (int col = 0; col < kColumnCount; ++col) {
        if (!row[static_cast<std::size_t>(col)].empty()) {
            row[static_cast<std::size_t>(col)].clear();
            changed = true;
        }
    }
    // A shrink was already reported by SetRowCount, so one Reset may send both RowCountChanged and
    // Refreshed.
    if (changed && observer_ != nullptr) {
        observer_->Refreshed();
    }
}

const std::string& GridData::Cell(int col, int row) const {
    if (col < 0 || col >= kColumnCount || row < 0 || row >= RowCount()) {
        return kEmpty;
    }
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
}

void GridData::SetCell(int col, int row, std::string text) {
    if (col < 0 || col >= kColumnCount || row < 0 || row >= RowCount()) {
        return;
    }
    std::string& cell = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)];
    // An equal text writes nothing and sends no CellChanged.
    if (cell == text) {
        return;
    }
    cell = std::move(text);
    if (observer_ != nullptr) {
        observer_->CellChanged(col, row);
    }
}

void GridData::DeleteRows(int top, int bottom) {
    const int count = RowCount();
    // Row 0 cannot be deleted, and an inverted range or a top past the end is ignored.
    if (top < 1 || bottom < top || top >= count) {
        return;
    }
    // A selection reaching past the last row deletes only the rows that
    // exist; otherwise rows above `top` would be cut off by the shrink.
    bottom = std::min(bottom, count - 1);
    const int n = bottom - top + 1;
    // With count 6, top 2 and bottom 3 (n = 2), row 2 takes row 4 and row 3 takes row 5, then rows
    // 4 and 5 are emptied and the resize leaves 4 rows.
    for (int row = top; row < count; ++row) {
        const int from = row + n;
        if (from < count) {
            rows_[static_cast<std::size_t>(row)] = std::move(rows_[static_cast<std::size_t>(from)]);
        } else {
            rows_[static_cast<std::size_t>(row)] = GridRow{};
        }
    }
    const int old = count;
    rows_.resize(static_cast<std::size_t>(std::max(count - n, 2)));
    if (observer_ != nullptr) {
        // Refreshed always goes first; RowCountChanged follows only on a real shrink, which never
        // happens when the table already had 2 rows.
        observer_->Refreshed();
        if (RowCount() != old) {
            observer_->RowCountChanged(old, RowCount());
        }
    }
}

void DropOpenRow(GridData& grid) {
    const int last = grid.RowCount() - 1;
    // Fewer than 3 rows leaves nothing to drop above the two-row minimum.
    if (last < 2) {
        return;
    }
    for (const std::string& cell : grid.Row(last)) {
        if (!cell.empty()) {
            return;
        }
    }
    // Only a fully empty last row is dropped, and only one.
    grid.SetRowCount(last);
}

}  // namespace tav::records
