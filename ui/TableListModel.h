// The link between the table list cdsTable and its grid dgdTable: the two
// columns Name and CheckSelect, their titles and alignments, and the current
// row. Like a data source it can be disabled; the grid then stops following
// the dataset until it is enabled again.
#pragma once

#include <array>
#include <string>

#include <QAbstractTableModel>

#include "db/access/DataSet.h"

class TableListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableListModel(db::DataSet& dataSet, QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    // Enabling again shows the dataset as it is now and its current row.
    void SetEnabled(bool enabled);

    db::DataSet& DataSet() const { return *dataSet_; }
    // The field shown in a grid column; "" outside the two columns.
    std::string FieldName(int column) const;
    void SetTitle(int column, const QString& title);
    void SetAlignment(int column, Qt::Alignment alignment);
    // The row the grid marks as current; -1 when the list is closed or empty.
    int CurrentRow() const { return currentRow_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's current row moved (or the list was rebuilt).
    void CurrentRowChanged(int row);

private:
    struct Column {
        std::string field;
        QString title;
        Qt::Alignment alignment;
    };

    void DataSetChanged();
    int DataSetRows() const;
    int DataSetColumn(int column) const;   // position of the column's field; -1 when absent

    db::DataSet* dataSet_;
    std::array<Column, 2> columns_;
    bool enabled_ = true;
    int rows_ = 0;          // rows the grid was last told about
    int currentRow_ = -1;
};
