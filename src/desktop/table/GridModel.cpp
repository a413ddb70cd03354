/*
 * A Qt table model over records::GridData in which data row 0 holds the column headings and data
 * rows from 1 are the model's rows. The model registers as the data's observer: row count and cell
 * changes arrive through RowCountChanged and CellChanged, which emit the Qt insert, remove and
 * change signals and keep a cached evaluation per data row with running totals. Failed rows are
 * coloured, the vertical header shows each row's evaluation code with marks for failed and new
 * rows, and edits are written back as Windows-1250 bytes.
 */
#include "desktop/table/GridModel.h"

#include <QFont>
#include <QStringList>

#include <algorithm>
#include <string_view>
#include <utility>

#include "core/texts/Texts.h"
#include "desktop/platform/QtText.h"
#include "desktop/platform/QtTexts.h"

namespace tav {

using records::Evaluation;

namespace {

QString TrimmedCode(const std::string& cell) {
    return FromCp1250(cell).trimmed();
}

}  // namespace

GridModel::GridModel(records::GridData& data, QObject* parent)
    : QAbstractTableModel(parent), data_(data), rows_(data.RowCount() - 1) {
    data_.SetObserver(this);
    ReevaluateAll();
}

const QString& GridModel::NewMark() {
    // Built once on the first call; the mark is a symbol followed by a space, which the header
    // shows before the code.
    static const QString kMark = QString(QChar(0x2605)) + QLatin1Char(' ');
    return kMark;
}

const QString& GridModel::FailedMark() {
    static const QString kMark = QString(QChar(0x2717)) + QLatin1Char(' ');
    return kMark;
}

QColor GridModel::FailedRowColor() {
    return {0xFF, 0xD0, 0xD0};
}

QColor GridModel::FailedTextColor() {
    return {0x9C, 0x00, 0x06};
}

void GridModel::SetLanguage(std::uint8_t language) {
    // An unchanged language emits nothing; otherwise only the texts built by FailedMeaning, which
    // read the language, are announced as changed.
    if (language == language_) {
        return;
    }
    language_ = language;
    // Only the read-out texts change.
    if (rows_ > 0) {
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
        emit dataChanged(index(0, records::kEvaluationColumn),
                         index(rows_ - 1, records::kEvaluationColumn),
                         {Qt::AccessibleTextRole, Qt::ToolTipRole});
    }
}

Evaluation GridModel::RowEvaluation(int dataRow) const {
    // Rows outside the cache, including the headings row 0, give None.
    if (dataRow < 1 || dataRow >= static_cast<int>(evaluations_.size())) {
        return Evaluation::None;
    }
    return evaluations_[static_cast<std::size_t>(dataRow)];
}

QString GridModel::FailedMeaning(Evaluation evaluation, int dataRow) const {
    const text::Id id = evaluation == Evaluation::NotAccepted ? text::Id::FusionNotAccepted
                                                              : text::Id::FusionWithError;
    const QString code = TrimmedCode(data_.Cell(records::kEvaluationColumn, dataRow));
    // The result is the language's text followed by the row's trimmed evaluation code in
    // parentheses.
    return text::Q(id, language_) + QStringLiteral(" (") + code + QLatin1Char(')');
}

GridModel::~GridModel() {
    // The observer is cleared only if it is still this model, so an observer set since then is not
    // dropped.
    if (data_.Observer() == this) {
        data_.SetObserver(nullptr);
    }
}

int GridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : records::kColumnCount;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const int row = DataRow(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            // Cells are stored as Windows-1250 bytes and decoded on each request.
            return FromCp1250(data_.Cell(index.column(), row));
        case Qt::BackgroundRole:
            // A failed row gets this background on every column; the text colour below applies
            // only to its evaluation column.
            if (records::IsFailed(RowEvaluation(row))) {
                return FailedRowColor();
            }
            return {};
        case Qt::ForegroundRole:
            if (index.column() == records::kEvaluationColumn &&
                records::IsFailed(RowEvaluation(row))) {
                return FailedTextColor();
            }
            return {};
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole: {
            const Evaluation evaluation = RowEvaluation(row);
            if (index.column() == records::kEvaluationColumn && records::IsFailed(evaluation)) {
                return FailedMeaning(evaluation, row);
            }
            return {};
        }
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        // A heading's tooltip is its full text, for a column narrower than it.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
            return FromCp1250(data_.Cell(section, 0));
        }
        return {};
    }
    // The vertical header: every fusion's evaluation code, a failed one
    // marked, in view however far the table is scrolled sideways; a fusion
    // the archive did not hold before the download has the new mark first.
    const int row = DataRow(section);
    const Evaluation evaluation = RowEvaluation(row);
    const bool failed = records::IsFailed(evaluation);
    const bool isNew = IsNewRow(row);
    switch (role) {
        case Qt::DisplayRole: {
            // Example: a new, failed row shows the new mark, the failed mark and the code;
            // trimming drops the trailing space when a new row has no evaluation or its code is
            // blank.
            QString shown = isNew ? NewMark() : QString();
            if (evaluation != Evaluation::None) {
                shown += (failed ? FailedMark() : QString()) +
                         TrimmedCode(data_.Cell(records::kEvaluationColumn, row));
            }
            return shown.trimmed();
        }
        case Qt::AccessibleTextRole:
            if (failed) {
                return FailedMeaning(evaluation, row);
            }
            return {};
        case Qt::AccessibleDescriptionRole:
            if (isNew) {
                // The description uses the mark text given to SetNewRows, not the header's symbol.
                return newMark_;
            }
            return {};
        case Qt::ToolTipRole: {
            QStringList said;
            if (isNew) {
                said << newMark_;
            }
            if (failed) {
                said << FailedMeaning(evaluation, row);
            }
            if (said.isEmpty()) {
                return {};
            }
            return said.join(QStringLiteral("; "));
        }
        case Qt::FontRole:
            if (isNew) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::BackgroundRole:
            if (failed) {
                return FailedRowColor();
            }
            return {};
        case Qt::ForegroundRole:
            if (failed) {
                return FailedTextColor();
            }
            return {};
        default:
            return {};
    }
}

void GridModel::SetNewRows(std::vector<bool> rows, const QString& mark) {
    newRows_ = std::move(rows);
    newRowCount_ = static_cast<int>(std::count(newRows_.begin(), newRows_.end(), true));
    newMark_ = mark;
    if (rows_ > 0) {
        // Every header row is announced, since the marks of any rows may differ from before.
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    emit NewRowsChanged();
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (editable_) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !editable_) {
        return false;
    }
    const int row = DataRow(index.row());
    // The edited text is encoded to Windows-1250; characters the code page lacks are stored as
    // '?'.
    const std::string text = ToCp1250(value.toString());
    // The data is only written when the bytes differ, but CellEdited is sent and true returned
    // either way.
    if (data_.Cell(index.column(), row) != text) {
        data_.SetCell(index.column(), row, text);
    }
    emit CellEdited(index.column(), row);
    return true;
}

void GridModel::RowCountChanged(int /*oldCount*/, int newCount) {
    // target is the model's row count: the data's row count less the headings row.
    const int target = newCount - 1;
    // Any change of row count drops the new-row marks.
    if (!newRows_.empty()) {
        newRows_.clear();
        newRowCount_ = 0;
        if (rows_ > 0) {
            emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
        }
        emit NewRowsChanged();
    }
    // Example: growing from 10 to 13 model rows inserts rows 10 to 12, and shrinking from 10 to 5
    // removes rows 5 to 9; rows_ changes between each begin and end call.
    if (target > rows_) {
        beginInsertRows(QModelIndex(), rows_, target - 1);
        rows_ = target;
        endInsertRows();
    } else if (target < rows_) {
        beginRemoveRows(QModelIndex(), target, rows_ - 1);
        rows_ = target;
        endRemoveRows();
    }
    // The evaluations follow the data's rows: rows gone leave the totals,
    // new rows come in as they are (empty as a rule).
    const records::EvaluationTotals before = totals_;
    // The cache has one entry per data row, headings included, so its size follows the data's row
    // count.
    const auto count = static_cast<std::size_t>(data_.RowCount());
    while (evaluations_.size() > count) {
        totals_.Add(evaluations_.back(), -1);
        evaluations_.pop_back();
    }
    while (evaluations_.size() < count) {
        const int row = static_cast<int>(evaluations_.size());
        // Entry 0, the headings row, is always None; other new rows are evaluated and added to the
        // totals.
        const Evaluation e = row == 0 ? Evaluation::None : records::EvaluationOfRow(data_.Row(row));
        evaluations_.push_back(e);
        totals_.Add(e);
    }
    if (!(totals_ == before)) {
        emit TotalsChanged();
    }
}

void GridModel::CellChanged(int col, int row) {
    // A change in data row 0 is a heading change.
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const int modelRow = ModelRow(row);
    // Rows outside the model's rows are not announced as cell changes, but are still passed to
    // Reevaluate.
    if (modelRow < rows_) {
        const QModelIndex at = index(modelRow, col);
        emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
    }
    Reevaluate(row, col == records::kEvaluationColumn);
}

void GridModel::Reevaluate(int dataRow, bool codeChanged) {
    // Rows outside the cache, the headings row among them, are ignored.
    if (dataRow < 1 || dataRow >= static_cast<int>(evaluations_.size())) {
        return;
    }
    const Evaluation now = records::EvaluationOfRow(data_.Row(dataRow));
    Evaluation& was = evaluations_[static_cast<std::size_t>(dataRow)];
    const int modelRow = ModelRow(dataRow);
    const bool changed = now != was;
    if (changed) {
        // The totals move the row from its old evaluation to the new one, and the cached value is
        // updated through the reference.
        totals_.Add(was, -1);
        totals_.Add(now);
        was = now;
        if (modelRow < rows_) {
            emit dataChanged(
                index(modelRow, 0), index(modelRow, records::kColumnCount - 1),
                {Qt::BackgroundRole, Qt::ForegroundRole, Qt::AccessibleTextRole, Qt::ToolTipRole});
        }
        emit TotalsChanged();
    }
    // The header shows the code itself: a change of it is repainted too.
    if ((changed || (codeChanged && now != Evaluation::None)) && modelRow < rows_) {
        // A row whose evaluation is None shows no code in the header, so a code change there alone
        // needs no repaint.
        emit headerDataChanged(Qt::Vertical, modelRow, modelRow);
    }
}

void GridModel::ReevaluateAll() {
    // Entry 0 stays None; the totals come from CountEvaluations over the whole data, and nothing
    // is emitted here.
    evaluations_.assign(static_cast<std::size_t>(data_.RowCount()), Evaluation::None);
    totals_ = records::CountEvaluations(data_);
    for (int row = 1; row < data_.RowCount(); ++row) {
        evaluations_[static_cast<std::size_t>(row)] = records::EvaluationOfRow(data_.Row(row));
    }
}

void GridModel::Refreshed() {
    const records::EvaluationTotals before = totals_;
    ReevaluateAll();
    // Everything is announced as changed: the headings, every cell's roles and every header row.
    emit headerDataChanged(Qt::Horizontal, 0, records::kColumnCount - 1);
    if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, records::kColumnCount - 1),
                         {Qt::DisplayRole, Qt::EditRole, Qt::BackgroundRole, Qt::ForegroundRole,
                          Qt::AccessibleTextRole, Qt::ToolTipRole});
        emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    }
    if (!(totals_ == before)) {
        emit TotalsChanged();
    }
}

}  // namespace tav
