/*
 * Translates the dataset's row signals into the paired begin and end calls that Qt's views
 * require. The views are told m_rowCount, which changes only inside such a pair. A signal sent
 * before a change opens the pair and raises m_changing, and the one sent after it closes the pair;
 * a change that does not fit the rows known so far leads to a full reset. Cell values are read
 * from the dataset on demand, edits go to it through setData, and markerChanged has the row
 * indicator repainted.
 */
#include "people/DatasetModel.h"

#include "data/Dataset.h"
#include "ui/SharedRoutines.h"

#include <exception>

namespace tessaly {

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(Dataset* dataset) {
    // Setting the same dataset again must not connect its signals twice, or each inserted row
    // would be counted twice.
    if (m_dataset == dataset) {
        return;
    }
    if (m_dataset) {
        disconnect(m_dataset, nullptr, this, nullptr);
    }
    m_dataset = dataset;
    if (dataset) {
        connect(dataset, &Dataset::opened, this, &DatasetModel::reset);
        connect(dataset, &Dataset::closed, this, &DatasetModel::reset);
        // Guarded pointers are already null when destroyed is emitted, so this reset finds no
        // dataset and reports zero rows.
        connect(dataset, &Dataset::destroyed, this, &DatasetModel::reset);
        connect(dataset, &Dataset::rowsFetched, this, &DatasetModel::onRowsFetched);
        connect(dataset, &Dataset::readFailed, this, &DatasetModel::onReadFailed);
        connect(dataset, &Dataset::rowAboutToBeInserted, this,
                &DatasetModel::onRowAboutToBeInserted);
        connect(dataset, &Dataset::rowInserted, this, &DatasetModel::onRowInserted);
        connect(dataset, &Dataset::rowAboutToBeRemoved, this, &DatasetModel::onRowAboutToBeRemoved);
        connect(dataset, &Dataset::rowRemoved, this, &DatasetModel::onRowRemoved);
        connect(dataset, &Dataset::rowChanged, this, &DatasetModel::onRowChanged);
        connect(dataset, &Dataset::currentChanged, this, &DatasetModel::onCurrentChanged);
        connect(dataset, &Dataset::stateChanged, this, &DatasetModel::onStateChanged);
    }
    // The dataset may have been opened before it was set here, in which case no opened signal will
    // follow.
    reset();
}

void DatasetModel::setColumns(const QList<GridColumn>& columns) {
    beginResetModel();
    m_columns = columns;
    // Resolved inside the reset, so the views never combine new columns with old field positions.
    resolveFields();
    endResetModel();
}

void DatasetModel::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
}

void DatasetModel::reset() {
    // Raised before the views hear of the reset, because they drop their current cell during it.
    // It is a count and not a flag: a reset in the middle of an insertion must leave it above zero
    // when it returns.
    ++m_changing;
    beginResetModel();
    resolveFields();
    m_rowCount = m_dataset && m_dataset->isActive() ? m_dataset->recordCount() : 0;
    m_markedRow = m_dataset && m_dataset->isActive() ? m_dataset->recNo() : -1;
    endResetModel();
    --m_changing;
}

void DatasetModel::resolveFields() {
    // Everything starts at -1, so with a closed dataset the columns keep their titles while their
    // cells are blank and not editable.
    m_fields.assign(m_columns.size(), -1);
    if (!m_dataset || !m_dataset->isActive()) {
        return;
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        m_fields[c] = m_dataset->fieldIndex(m_columns[c].field);
    }
}

int DatasetModel::fieldIndex(int col) const {
    return col >= 0 && col < int(m_fields.size()) ? m_fields[col] : -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rowCount;
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const int field = fieldIndex(index.column());
    if (!m_dataset || field < 0) {
        return {};
    }
    const QVariant v = m_dataset->valueAt(index.row(), field);
    // Editors get plain text whatever the field's type, and a null value becomes empty text;
    // setData compares and writes text in the same way.
    return role == Qt::EditRole ? QVariant(v.toString()) : v;
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || m_readOnly || !m_dataset) {
        return false;
    }
    const int field = fieldIndex(index.column());
    if (field < 0) {
        return false;
    }
    // An editor closed without a change commits its text too: a null cell must stay null and
    // the record unmodified.
    if (value.toString() == m_dataset->valueAt(index.row(), field).toString()) {
        return true;
    }
    m_dataset->setValueAt(index.row(), field, value.toString());
    return true;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (orientation == Qt::Horizontal) {
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns[section].title)
                                                          : QVariant();
    }
    // The row indicator: the current row, and how its record is pending.
    if (!m_dataset || section != m_dataset->recNo()) {
        // An empty string, since the base class would put row numbers here.
        return QString();
    }
    switch (m_dataset->state()) {
        case Dataset::State::Insert:
            return QStringLiteral("*");
        case Dataset::State::Edit:
            return QStringLiteral("I");
        default:
            return QStringLiteral("▶");
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_readOnly && m_dataset && !m_dataset->isReadOnly() && fieldIndex(index.column()) >= 0) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && m_dataset && m_dataset->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent) {
    // Rows arriving inside an open begin and end pair would nest a second pair in it, which Qt
    // does not allow.
    if (!canFetchMore(parent) || m_changing > 0) {
        return;  // asked again once the row set is consistent
    }
    // Nothing is inserted here: the rows are announced through onRowsFetched, a failure through
    // onReadFailed.
    m_dataset->requestRows();
}

// The exception pointer keeps the error alive until the queued call runs, where it is thrown again
// inside reportErrors to be shown like other errors. If the model is destroyed first, Qt drops the
// call.
void DatasetModel::onReadFailed(std::exception_ptr failure) {
    // Views ask for rows from their layout and scrolling; a message box there would run their
    // events inside their own update.
    QMetaObject::invokeMethod(
        this, [failure] { reportErrors([failure] { std::rethrow_exception(failure); }); },
        Qt::QueuedConnection);
}

void DatasetModel::onRowsFetched(int first, int count) {
    // New rows must continue exactly where the views' count ends. With 100 rows known, 50 rows
    // from row 100 become an insertion of rows 100 to 149; a block starting at 120 would leave a
    // gap and causes a reset.
    if (m_inserting || m_removing || first != m_rowCount) {
        reset();
        return;
    }
    ++m_changing;
    beginInsertRows({}, first, first + count - 1);
    m_rowCount += count;
    endInsertRows();
    --m_changing;
}

void DatasetModel::onRowAboutToBeInserted(int row) {
    // A row equal to the count is valid and means appending at the end. When no pair is opened
    // here, onRowInserted finds m_inserting false and resets instead.
    if (m_inserting || m_removing || row < 0 || row > m_rowCount) {
        return;
    }
    ++m_changing;
    m_inserting = true;
    beginInsertRows({}, row, row);
}

void DatasetModel::onRowInserted(int row) {
    if (!m_inserting) {
        reset();
        return;
    }
    ++m_rowCount;
    // The marked row moves along with its record: marked row 5 becomes 6 after an insertion at row
    // 3, so that markerChanged later repaints the right header.
    if (m_markedRow >= row) {
        ++m_markedRow;
    }
    m_inserting = false;
    endInsertRows();
    // Lowered only after endInsertRows, during which the views may move their current cell;
    // DataGrid ignores such moves while isChanging holds.
    --m_changing;
}

void DatasetModel::onRowAboutToBeRemoved(int row) {
    // Unlike an insertion, a removal needs an existing row, so a row equal to the count is
    // refused.
    if (m_inserting || m_removing || row < 0 || row >= m_rowCount) {
        return;
    }
    ++m_changing;
    m_removing = true;
    beginRemoveRows({}, row, row);
}

void DatasetModel::onRowRemoved(int row) {
    if (!m_removing) {
        reset();
        return;
    }
    --m_rowCount;
    // If the marked row itself goes, there is no old header left to repaint. A mark below it moves
    // up, from 5 to 4 when row 3 is removed.
    if (m_markedRow == row) {
        m_markedRow = -1;
    } else if (m_markedRow > row) {
        --m_markedRow;
    }
    m_removing = false;
    endRemoveRows();
    --m_changing;
}

void DatasetModel::onRowChanged(int row) {
    // Without columns the last index would have column -1 and be invalid.
    if (row >= 0 && row < m_rowCount && !m_columns.isEmpty()) {
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1),
                           {Qt::DisplayRole, Qt::EditRole});
    }
    markerChanged(row);
}

void DatasetModel::onCurrentChanged(int row) {
    markerChanged(row);
}

void DatasetModel::onStateChanged() {
    if (m_dataset) {
        markerChanged(m_dataset->recNo());
    }
}

void DatasetModel::markerChanged(int row) {
    if (m_changing > 0) {
        return;  // told again once the row set is consistent
    }
    const int old = m_markedRow;
    m_markedRow = row;
    if (old >= 0 && old < m_rowCount && old != row) {
        Q_EMIT headerDataChanged(Qt::Vertical, old, old);
    }
    if (row >= 0 && row < m_rowCount) {
        Q_EMIT headerDataChanged(Qt::Vertical, row, row);
    }
}

}  // namespace tessaly
