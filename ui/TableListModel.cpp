/*
 * Presents a db::DataSet as a two-column Qt table model, Name and CheckSelect, reading each cell
 * straight from the dataset by row and field index. The dataset calls back through the observer
 * installed in the constructor. DataSetChanged then resets the model when the row count changed,
 * or marks every cell changed otherwise. It also tracks the dataset's current record as the
 * vertical header's marker and emits CurrentRowChanged. SetEnabled(false) silences these callbacks
 * so a caller can walk the dataset, and SetEnabled(true) resets the model and re-announces the
 * current row.
 */
#include "ui/TableListModel.h"

#include <cstdio>
#include <exception>

#include <QPointer>

TableListModel::TableListModel(db::DataSet& dataSet, QObject* parent)
    : QAbstractTableModel(parent),
      dataSet_(&dataSet),
      columns_{{{"Name", QString(), Qt::AlignLeft | Qt::AlignVCenter},
                {"CheckSelect", QString(), Qt::AlignCenter}}} {
    // The dataset may outlive the model (the window's members are destroyed
    // after its child objects are announced): the guard keeps the call safe.
    QPointer<TableListModel> guard(this);
    dataSet_->SetObserver([guard] {
        if (guard) guard->DataSetChanged();
    });
    // An inactive or empty dataset starts the model with 0 rows and current row -1.
    rows_ = DataSetRows();
    currentRow_ = rows_ > 0 ? dataSet_->RecNo() : -1;
}

void TableListModel::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled_) {
        // The reset is unconditional because rows_ may be stale after changes made while disabled.
        beginResetModel();
        rows_ = DataSetRows();
        endResetModel();
        // DataSetChanged only ever computes -1 or a row index, so -2 always differs and forces the
        // announcement. Failing the previous >= 0 test, it also refreshes no old header.
        currentRow_ = -2;   // announce the current row whatever it is
        DataSetChanged();
    }
}

std::string TableListModel::FieldName(int column) const {
    // An out-of-range column gives an empty name, which never matches "CheckSelect", so the
    // callers' checks fail quietly.
    if (column < 0 || column >= static_cast<int>(columns_.size())) return {};
    return columns_[column].field;
}

void TableListModel::SetTitle(int column, const QString& title) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    columns_[column].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TableListModel::SetAlignment(int column, Qt::Alignment alignment) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return;
    columns_[column].alignment = alignment;
    // Alignment is served from the model, so views are told every cell of that column changed.
    // With no rows nothing is emitted.
    if (rows_ > 0) emit dataChanged(index(0, column), index(rows_ - 1, column));
}

int TableListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int TableListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant TableListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= static_cast<int>(columns_.size())) return {};
    // Alignment is answered before the row check, for any row.
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[index.column()].alignment);
    if (role != Qt::DisplayRole) return {};
    // Disabled, the grid may still repaint: it reads what is there, if it is there.
    if (index.row() >= DataSetRows()) return {};
    int column = DataSetColumn(index.column());
    if (column < 0) return {};
    const db::Variant& value = dataSet_->ValueAt(index.row(), column);
    // Null or non-text values show as an empty string rather than no value.
    if (value.isNull() || value.kind() != db::Variant::Kind::Text) return QString();
    return QString::fromStdString(value.asText());
}

QVariant TableListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= static_cast<int>(columns_.size())) return {};
        if (role == Qt::DisplayRole) return columns_[section].title;
        if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    // The indicator column marks the current row.
    if (role == Qt::DisplayRole) return section == currentRow_ ? QString(QChar(0x25B6)) : QString();
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags TableListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Cells are never editable. Ticks change through the dataset, and the observer brings them
    // back here.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TableListModel::DataSetChanged() {
    if (!enabled_) return;
    int rows = DataSetRows();
    // A changed count needs a reset because views cache the row count. An equal count only needs a
    // repaint of every cell.
    bool reset = rows != rows_;
    if (reset) {
        // A reset drops the grid's current row: it is announced again below.
        beginResetModel();
        rows_ = rows;
        endResetModel();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
    int current = -1;
    if (rows_ > 0) {
        current = dataSet_->RecNo();
        // A record number past the last row is clamped: with 17 rows, RecNo 17 becomes 16.
        if (current >= rows_) current = rows_ - 1;
    }
    if (reset || current != currentRow_) {
        int previous = currentRow_;
        currentRow_ = current;
        // The old marker is cleared only while its row still exists. After shrinking from 17 rows
        // to 10, a previous row of 15 is skipped.
        if (previous >= 0 && previous < rows_) emit headerDataChanged(Qt::Vertical, previous, previous);
        if (current >= 0) emit headerDataChanged(Qt::Vertical, current, current);
        emit CurrentRowChanged(current);
    }
}

int TableListModel::DataSetRows() const {
    try {
        // An inactive dataset counts as 0 rows. A failing count is logged and also gives 0, which
        // DataSetChanged treats as an empty list.
        return dataSet_->Active() ? dataSet_->RecordCount() : 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "table list: cannot count the rows of the list: %s\n", e.what());
        return 0;
    }
}

int TableListModel::DataSetColumn(int column) const {
    // The field is looked up by name on each call. A missing field gives -1, and data then returns
    // nothing. The column index itself must already be in range.
    const db::Field* field = dataSet_->FindField(columns_[column].field);
    return field != nullptr ? field->Index() : -1;
}
