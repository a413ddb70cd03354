// The record table as a Qt model over GridData: row 0 of the data is the
// horizontal header, data rows 1..RowCount-1 are model rows 0..RowCount-2.
// Cells are Windows-1250 bytes in the data and QString on screen. The model
// follows every change of the data through GridObserver, so a view stays
// current however the data is changed, and stays cheap with thousands of
// rows (a change of one cell repaints one cell).
//
// Fusions that are not accepted (evaluation "-", or an error code) stand
// out without relying on colour alone: their rows are painted light red,
// and the vertical header, which never scrolls sideways, shows every
// fusion's evaluation code with a mark before a failed one ("✗ -"); the
// header and the evaluation cell of a failed row read out what the mark
// means (accessibility). The cells' data stay exactly as they are. The
// model keeps the table's totals up to date with every change. After a
// download of the new records, the fusions the archive did not hold before
// have a star before their code in the vertical header ("★ +", "★ ✗ -").
#pragma once

#include <cstdint>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>

#include "core/records/Evaluation.h"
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

    // The language the marks are read out in (0 Polish, 1 English).
    void SetLanguage(std::uint8_t language);

    // The evaluation of a data row (None outside the table), and the
    // totals of the whole table.
    records::Evaluation RowEvaluation(int dataRow) const;
    const records::EvaluationTotals& Totals() const { return totals_; }

    // The mark before a failed fusion's code in the vertical header, and
    // the colours of a failed row.
    static const QString& FailedMark();
    static QColor FailedRowColor();
    static QColor FailedTextColor();

    // The mark before a new fusion's code (and its failed mark) in the
    // vertical header.
    static const QString& NewMark();
    // Marks the data rows whose entry is true as new fusions (index = data
    // row): the vertical header shows NewMark() before the row's code, in
    // bold, and its tooltip and accessible description say `mark`. Any change of
    // the row count (a new download, deleted rows) clears the marks.
    void SetNewRows(std::vector<bool> rows, const QString& mark);
    bool IsNewRow(int dataRow) const {
        return dataRow >= 0 && static_cast<std::size_t>(dataRow) < newRows_.size() &&
               newRows_[static_cast<std::size_t>(dataRow)];
    }
    int NewRowCount() const { return newRowCount_; }

  signals:
    // A cell was changed through a view's editor (data row, heading = 0).
    void CellEdited(int col, int row);
    // The totals changed.
    void TotalsChanged();
    // Rows were marked as new fusions, or their marks cleared.
    void NewRowsChanged();

  private:
    void RowCountChanged(int oldCount, int newCount) override;
    void CellChanged(int col, int row) override;
    void Refreshed() override;

    // Re-evaluates one data row after a change of one of its cells
    // (`codeChanged`: the evaluation code's); the views repaint what
    // changed with it.
    void Reevaluate(int dataRow, bool codeChanged);
    void ReevaluateAll();
    // What a failed row's mark means, in the language.
    QString FailedMeaning(records::Evaluation evaluation, int dataRow) const;

    records::GridData& data_;
    // The row count the views know; follows the data through begin/end calls.
    int rows_ = 0;
    bool editable_ = false;
    std::uint8_t language_ = 0;
    // The evaluation of every data row (index = data row; entry 0 unused),
    // sized to the data's row count.
    std::vector<records::Evaluation> evaluations_;
    records::EvaluationTotals totals_;
    std::vector<bool> newRows_;
    int newRowCount_ = 0;
    QString newMark_;
};

}  // namespace tav
