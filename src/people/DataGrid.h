#pragma once

#include "io/ExportTable.h"
#include "people/DatasetModel.h"

#include <QTableView>

namespace tessaly {

// The data grid of the register, the statistics and the people query: a table view on a
// DatasetModel with centred titles wrapped onto more lines where a column is narrow, no
// sorting, grey grid lines and a row indicator. The grid's current row is the dataset's
// current record: leaving a row posts a changed pending record and drops an unchanged one.
// Unless read-only (by choice or because the dataset is), cells are edited in place, Insert (or
// Down on the last row) appends a record, Ctrl+Delete deletes one after a confirmation and Escape
// drops a pending change.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return m_model->dataset(); }
    void setColumns(const QList<GridColumn>& columns);
    const QList<GridColumn>& columns() const { return m_model->columns(); }
    DatasetModel* datasetModel() const { return m_model; }

    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_model->isReadOnly(); }
    // Widths fitted to share the grid's whole width instead of the columns' own widths.
    void setFittedWidths(bool fitted);
    bool fittedWidths() const { return m_fitted; }
    void setTitlesVisible(bool visible);

    // The rows of the dataset read so far with the column titles, as text; ExportGrid reads
    // the others first.
    ExportTable exportTable() const;

    // The default width of a column that sets none: its title's width, at least 64 pixels.
    int defaultColumnWidth(int col) const;
    // The width for a text field of chars characters: that many digits, at most twenty, so
    // that a remarks field of 200 characters does not push every other column out of view.
    int textFieldWidth(int chars) const;

protected:
    // A value the dataset refuses is shown in the standard error box; the editor's signal
    // never sees the exception.
    void commitData(QWidget* editor) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidths();
    void fitTitleHeight();
    void onCurrentRowChanged(const QModelIndex& current, const QModelIndex& previous);
    void followDataset(int row);
    // A table that is only shown (no key to tell equal rows apart) is explained once.
    void explainReadOnly();

    DatasetModel* m_model;
    bool m_fitted = false;
    bool m_following = false;
    bool m_explained = false;
};

}  // namespace tessaly
