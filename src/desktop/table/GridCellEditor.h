// The record table's cell editing: a delegate that reports the first change
// typed into an open cell editor (the table's own key handling never sees
// those keys) and frames the current cell plainly while the table has the
// keyboard focus, and the commit of an open editor before a command reads,
// saves, prints or replaces the table.
#pragma once

#include <QStyledItemDelegate>

class QTableView;

namespace tav {

class GridCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    // The cell as the style paints it; the current cell of a table with the
    // focus gets a frame of two pixels in the text colour, so the keyboard's
    // place is seen on any row colour.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  signals:
    // The user changed the text in an open editor (typing, deleting,
    // pasting); sent for every change.
    void EditorTextTyped() const;
};

// Hands the text of an open cell editor to the table and closes the editor.
// Nothing happens when no editor is open.
void CommitOpenCellEditor(QTableView& grid);

// Turns the selection into whole rows: every row from the first selected
// row to the last, or the current cell's row when nothing is selected.
void SelectWholeRows(QTableView& grid);

}  // namespace tav
