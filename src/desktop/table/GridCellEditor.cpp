/*
 * A table delegate that signals user edits in its line editors and frames the focused current
 * cell, plus two helpers on a QTableView: one commits and closes whatever cell editor is open, the
 * other widens the selection to whole rows. The delegate's signal comes from the editor's
 * textEdited, which fires for changes the user makes and not for text set by code.
 */
#include "desktop/table/GridCellEditor.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>

#include "desktop/table/GridModel.h"
#include "desktop/table/GridSelection.h"

namespace tav {

QWidget* GridCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        connect(line, &QLineEdit::textEdited, this, [this] { emit EditorTextTyped(); });
    }
    return editor;
}

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyledItemDelegate::paint(painter, option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    if (view == nullptr || !view->hasFocus() || view->currentIndex() != index) {
        return;
    }
    painter->save();
    // On a selected cell the frame takes the highlighted text colour, so it stands out against the
    // highlight.
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    QPen pen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Inset by one pixel so the two-pixel pen stays inside the cell and is not cut off by its
    // neighbours.
    painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

void CommitOpenCellEditor(QTableView& grid) {
    QAbstractItemDelegate* delegate = grid.itemDelegate();
    if (delegate == nullptr) {
        return;
    }
    // An editor opens on the current cell; one kept by the keyboard focus
    // elsewhere in the table is taken too (a closed editor is hidden at once
    // and only deleted later: it is no editor any more).
    QWidget* editor = grid.indexWidget(grid.currentIndex());
    if (editor == nullptr) {
        QWidget* focus = grid.viewport()->focusWidget();
        if (focus != nullptr && focus != grid.viewport() && !focus->isHidden() &&
            grid.viewport()->isAncestorOf(focus)) {
            editor = focus;
        }
    }
    if (editor == nullptr) {
        return;
    }
    // Commit comes before close, so the typed text reaches the model before the editor goes.
    emit delegate->commitData(editor);
    emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void SelectWholeRows(QTableView& grid) {
    QItemSelectionModel* selection = grid.selectionModel();
    const QAbstractItemModel* model = grid.model();
    if (selection == nullptr || model == nullptr || model->rowCount() == 0) {
        return;
    }
    int top = 0;
    int bottom = 0;
    if (selection->hasSelection()) {
        const GridSelectionRect rect = CurrentGridSelection(grid);
        // Only the first and last rows of the selection rectangle are used; every row between them
        // is selected too.
        top = GridModel::ModelRow(rect.top);
        bottom = GridModel::ModelRow(rect.bottom);
    } else if (selection->currentIndex().isValid()) {
        top = bottom = selection->currentIndex().row();
    } else {
        return;
    }
    // With ClearAndSelect and Rows, the new range replaces the old selection and spans every
    // column.
    const int lastColumn = model->columnCount() - 1;
    selection->select(QItemSelection(model->index(top, 0), model->index(bottom, lastColumn)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace tav
