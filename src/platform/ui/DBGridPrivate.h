// What the grid's source files share: its data link and its model for the view, the row the fields read
// while a cell is shown, and the marker of a cell that cannot be read.
#pragma once

#include "platform/db/DataSetImpl.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DBGrid.h"

#include <QAbstractTableModel>
#include <QLatin1String>

// What a cell shows in place of a value its field cannot read.
inline constexpr QLatin1String kUnreadableCell("####");

// Makes the dataset's fields speak for one of its buffered rows while a cell is read or painted.
class DisplayRecordScope {
public:
    DisplayRecordScope(TDataSet* dataSet, int row) : m_dataSet(dataSet) {
        if (m_dataSet != nullptr && m_dataSet->Active()) {
            m_previous = m_dataSet->impl().DisplayRecord();
            m_dataSet->impl().SetDisplayRecord(row);
        } else {
            m_dataSet = nullptr;
        }
    }
    ~DisplayRecordScope() {
        if (m_dataSet != nullptr) {
            m_dataSet->impl().SetDisplayRecord(m_previous);
        }
    }
    DisplayRecordScope(const DisplayRecordScope&) = delete;
    DisplayRecordScope& operator=(const DisplayRecordScope&) = delete;

private:
    TDataSet* m_dataSet;
    int m_previous = -1;
};

// The grid's data link: the dataset's events reach the grid through it.
class TDBGrid::Link : public TDataLink {
public:
    explicit Link(TDBGrid& grid) : m_grid(grid) {}
    void ActiveChanged() override { m_grid.activeChanged(); }
    void DataSetChanged() override { m_grid.dataSetChanged(); }
    void DataSetScrolled(int /*distance*/) override { m_grid.dataSetScrolled(); }
    void RecordChanged(TField* field) override { m_grid.recordChanged(field); }
    void EditingChanged() override { m_grid.editingChanged(); }
    void UpdateData() override { m_grid.writeEditor(); }

private:
    TDBGrid& m_grid;
};

// The rows and columns as the view sees them.
class TDBGrid::Model : public QAbstractTableModel {
public:
    explicit Model(TDBGrid& grid) : QAbstractTableModel(&grid), m_grid(grid) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid()) {
            return m_grid.CellText(index.row(), index.column());
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section < m_grid.ColumnCount()) {
            return m_grid.Column(section).TitleCaption();
        }
        return {};
    }

    // Takes over the grid's current shape; rows and columns that stay are only repainted.
    void Refresh() {
        const int rows = m_grid.RowCountShown();
        const int columns = m_grid.ColumnCount();
        if (rows != m_rows || columns != m_columns) {
            beginResetModel();
            m_rows = rows;
            m_columns = columns;
            endResetModel();
        } else if (rows > 0 && columns > 0) {
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1));
        }
    }

private:
    TDBGrid& m_grid;
    int m_rows = 0;
    int m_columns = 0;
};
