// The record table as a Qt model over GridData: row 0 of the data is the
// horizontal header, data rows 1..RowCount-1 are model rows 0..RowCount-2.
// Cells are Windows-1250 bytes in the data and QString on screen. The model
// follows every change of the data through GridObserver, so a view stays
// current however the data is changed, and stays cheap with thousands of
// rows (a change of one cell repaints one cell).
#pragma once

#include <QAbstractTableModel>

#include <vector>

#include "core/records/GridData.h"

namespace tav {

class GridModel final : public QAbstractTableModel, public records::GridObserver {
    Q_OBJECT

  public:
    explicit GridModel(records::GridData& data, QObject* parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the edited text back (Windows-1250) and emits CellEdited.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Manual table editing: data cells can be edited only while it is on.
    void SetEditable(bool editable) { editable_ = editable; }
    bool Editable() const { return editable_; }

    // The data row of a model row and back.
    static int DataRow(int modelRow) { return modelRow + 1; }
    static int ModelRow(int dataRow) { return dataRow - 1; }

    records::GridData& Data() { return data_; }

    // Marks the data rows whose entry is true as new fusions (index = data
    // row): the row's number in the vertical header gets a star, and the
    // header's tooltip and accessible description say `mark`. Any change of
    // the row count (a new download, deleted rows) clears the marks.
    void SetNewRows(std::vector<bool> rows, const QString& mark);
    bool IsNewRow(int dataRow) const {
        return dataRow >= 0 && static_cast<std::size_t>(dataRow) < newRows_.size() &&
               newRows_[static_cast<std::size_t>(dataRow)];
    }

  signals:
    // A cell was changed through a view's editor (data row, heading = 0).
    void CellEdited(int col, int row);
    // Rows are marked as new fusions (true) or no longer (false).
    void NewRowsMarked(bool marked);

  private:
    void RowCountChanged(int oldCount, int newCount) override;
    void CellChanged(int col, int row) override;
    void Refreshed() override;

    records::GridData& data_;
    // The row count the views know; follows the data through begin/end calls.
    int rows_ = 0;
    bool editable_ = false;
    std::vector<bool> newRows_;
    QString newMark_;
};

}  // namespace tav
