#pragma once

#include "data/Dataset.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <exception>
#include <vector>

namespace tessaly {

// One shown column of a grid: the dataset field, its title, a width in pixels (0: the
// grid's default width for the column) and the GB18030 bytes its editor takes (0: no limit).
struct GridColumn {
    QString field;
    QString title;
    int width = 0;
    int maxBytes = 0;
};

// A table model over a Dataset and a list of columns. Cells are read from the dataset when
// they are painted, so listing 100,000 rows copies nothing. Editing a cell writes to the
// dataset's current record (moving to that row first, which posts a changed pending record);
// the model follows the dataset's signals and resets only when the dataset opens or closes.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_dataset; }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_columns; }
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // Index of column col's field in the open dataset, -1 when closed or absent.
    int fieldIndex(int col) const;
    // True while rows are being inserted, removed or reset after a dataset signal; the views'
    // own moves of their current row during that time are no user's choice.
    bool isChanging() const { return m_changing > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // A value the dataset refuses throws; the view that edits reports it.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Rows the dataset has not read yet are read as the view reaches them. A failure ends the
    // reading; it is shown once the view is done with its own work.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void reset();
    void resolveFields();
    void onRowsFetched(int first, int count);
    void onReadFailed(std::exception_ptr failure);
    void onRowAboutToBeInserted(int row);
    void onRowInserted(int row);
    void onRowAboutToBeRemoved(int row);
    void onRowRemoved(int row);
    void onRowChanged(int row);
    void onCurrentChanged(int row);
    void onStateChanged();
    void markerChanged(int row);

    QPointer<Dataset> m_dataset;
    QList<GridColumn> m_columns;
    std::vector<int> m_fields;
    int m_rowCount = 0;  // what the views were told, kept apart from the dataset's own count
    int m_markedRow = -1;
    int m_changing = 0;
    bool m_inserting = false;
    bool m_removing = false;
    bool m_readOnly = false;
};

}  // namespace tessaly
