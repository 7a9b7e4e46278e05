/*
 * Keeps the view's current row and the dataset's current record in step in both directions. A move
 * in the view reaches onCurrentRowChanged, which moves the dataset; a move of the dataset reaches
 * followDataset, which moves the view while m_following keeps the first handler quiet. Keys that
 * append, delete or cancel act on the dataset, and the model's notifications bring the result back
 * to the view. The height of the title row is derived from the column widths, so it is worked out
 * again when they change.
 */
#include "people/DataGrid.h"

#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "people/GridEditorDelegate.h"
#include "ui/SharedRoutines.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>

namespace tessaly {

namespace {

constexpr int kMinimumDefaultWidth = 64;
constexpr int kTitlePadding = 6;

}  // namespace

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this)) {
    setModel(m_model);
    setItemDelegate(new GridEditorDelegate(*m_model, this));
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setGridStyle(Qt::SolidLine);
    setStyleSheet(QStringLiteral("QTableView { gridline-color: gray; }"));
    setWordWrap(false);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionsClickable(false);
    titles->setSortIndicatorShown(false);
    titles->setHighlightSections(false);
    titles->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    titles->setTextElideMode(Qt::ElideNone);
    titles->setMinimumSectionSize(8);
    // A narrower column wraps its title onto more lines, so each change of a section's width
    // measures the titles again.
    connect(titles, &QHeaderView::sectionResized, this, &DataGrid::fitTitleHeight);

    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(fontMetrics().height() + 6);
    indicator->setMinimumSectionSize(8);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setSectionsClickable(false);
    indicator->setHighlightSections(false);
    // A fixed width, so the columns do not shift when the marker changes between ▶, * and I.
    indicator->setFixedWidth(
        std::max(16, indicator->fontMetrics().horizontalAdvance(QStringLiteral("▶")) + 8));

    // setModel creates the selection model, so this connection has to come after it; another
    // setModel call would bring a new selection model without the connection.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &DataGrid::onCurrentRowChanged);
}

void DataGrid::setDataset(Dataset* dataset) {
    if (Dataset* old = m_model->dataset()) {
        disconnect(old, nullptr, this, nullptr);
    }
    // The model connects to the dataset before the grid does. Qt calls slots in the order of
    // connection, so on a signal both listen to, such as opened, the model has its new rows before
    // the grid acts.
    m_model->setDataset(dataset);
    if (dataset) {
        connect(dataset, &Dataset::currentChanged, this, &DataGrid::followDataset);
        connect(dataset, &Dataset::opened, this, &DataGrid::explainReadOnly);
        // A dataset that is already open sends no signal for its present record, so the view is
        // moved to it here. With a closed one the model has no rows and the call changes nothing.
        followDataset(dataset->recNo());
    }
}

void DataGrid::explainReadOnly() {
    // Said once: the grid then simply shows the rows.
    const QString reason = isReadOnly() || m_explained ? QString() : dataset()->readOnlyReason();
    if (!reason.isEmpty()) {
        // Set before the message is shown, so that another opening during the message does not
        // show it twice.
        m_explained = true;
        PlainMessage(reason);
    }
}

void DataGrid::setColumns(const QList<GridColumn>& columns) {
    m_model->setColumns(columns);
    applyWidths();
}

void DataGrid::setReadOnly(bool readOnly) {
    // The model's flag makes the cells refuse editing and is what isReadOnly reports; the triggers
    // below stop keys and double clicks from trying to open an editor at all.
    m_model->setReadOnly(readOnly);
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
}

void DataGrid::setFittedWidths(bool fitted) {
    m_fitted = fitted;
    applyWidths();
}

void DataGrid::setTitlesVisible(bool visible) {
    horizontalHeader()->setVisible(visible);
}

int DataGrid::defaultColumnWidth(int col) const {
    const QString title = m_model->columns().value(col).title;
    const int titleWidth = horizontalHeader()->fontMetrics().horizontalAdvance(title);
    // A title 40 pixels wide gives 40 + 12 = 52, which is raised to 64; one of 100 pixels gives
    // 112.
    return std::max(kMinimumDefaultWidth, titleWidth + 2 * kTitlePadding);
}

int DataGrid::textFieldWidth(int chars) const {
    constexpr int kMaxChars = 20;
    // With digits 7 pixels wide, a field of 200 characters counts as 20 and gets 20 * 7 + 4 = 144
    // pixels; a length of 0 counts as 1 and gets 11.
    const int digits = std::clamp(chars, 1, kMaxChars);
    return digits * fontMetrics().horizontalAdvance(QLatin1Char('0')) + 4;
}

void DataGrid::applyWidths() {
    QHeaderView* titles = horizontalHeader();
    if (m_fitted) {
        titles->setSectionResizeMode(QHeaderView::Stretch);
    } else {
        // Stretched sections cannot be sized by hand, so the mode is switched back before the
        // widths are set.
        titles->setSectionResizeMode(QHeaderView::Interactive);
        const auto& cols = m_model->columns();
        for (int c = 0; c < cols.size(); ++c) {
            titles->resizeSection(c, cols[c].width > 0 ? cols[c].width : defaultColumnWidth(c));
        }
    }
    // Sections that keep their width send no sectionResized, yet their titles may be new, so the
    // height is fitted here in any case.
    fitTitleHeight();
}

void DataGrid::fitTitleHeight() {
    // The title row grows until every title fits its column on as many lines as it needs.
    QHeaderView* titles = horizontalHeader();
    const QFontMetrics fm = titles->fontMetrics();
    int height = fm.height();
    const auto& cols = m_model->columns();
    for (int c = 0; c < cols.size(); ++c) {
        // A column of 64 pixels leaves 58 for its title. The lower bound of 1 keeps the rectangle
        // valid when a section is narrower than the padding.
        const int width = std::max(1, titles->sectionSize(c) - kTitlePadding);
        const QRect r = fm.boundingRect(QRect(0, 0, width, 10000),
                                        Qt::AlignCenter | Qt::TextWordWrap, cols[c].title);
        height = std::max(height, r.height());
    }
    titles->setFixedHeight(height + kTitlePadding);
}

void DataGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    if (m_fitted) {
        fitTitleHeight();
    }
}

void DataGrid::onCurrentRowChanged(const QModelIndex& current, const QModelIndex&) {
    Dataset* ds = dataset();
    // Moves the view makes by itself while rows come and go are followed, not acted upon.
    if (m_following || !ds || !ds->isActive() || !current.isValid() || m_model->isChanging()) {
        return;
    }
    // A false result means the dataset refused the move, for example because the pending record
    // could not be posted; the error has then been shown already.
    if (current.row() != ds->recNo() && !reportErrors([&] { ds->setRecNo(current.row()); })) {
        // The view finishes its own move after this signal: go back to the pending row once
        // it has, so the highlight shows the record that stays pending.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (dataset() && dataset()->isActive()) {
                    followDataset(dataset()->recNo());
                }
            },
            Qt::QueuedConnection);
    }
    // The dataset may end on another row than the one asked for, for instance when leaving an
    // untouched new record removes its row and shifts those below it.
    if (ds->isActive() && ds->recNo() != currentIndex().row()) {
        followDataset(ds->recNo());
    }
}

void DataGrid::followDataset(int row) {
    if (m_following || m_model->isChanging()) {
        return;
    }
    // setCurrentIndex emits currentRowChanged before it returns; without this flag
    // onCurrentRowChanged would take the move for the user's and send it back to the dataset.
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // The user's column is kept. Without a current cell the column is -1, and the first one is
        // taken.
        const int col = std::max(0, currentIndex().column());
        const QModelIndex target = m_model->index(row, col);
        if (currentIndex() != target) {
            setCurrentIndex(target);
        } else if (!selectionModel()->isSelected(target)) {
            // The right cell can be current without being selected, so the highlight is restored
            // separately.
            selectionModel()->select(target, QItemSelectionModel::ClearAndSelect);
        }
        scrollTo(target);
    }
    m_following = false;
}

void DataGrid::commitData(QWidget* editor) {
    reportErrors([&] { QTableView::commitData(editor); });
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    Dataset* ds = dataset();
    // The last row read is not the last row: Down reads on instead of appending, and waits
    // on the last row while the next one is still being looked for.
    if (ds && ds->canFetchMore() && event->key() == Qt::Key_Down &&
        currentIndex().row() == m_model->rowCount() - 1) {
        // With 100 rows read and the cursor on row 99, a fetch that brings the count to 200 at
        // once lets the key go on as an ordinary move. If the count is still 100 the key is
        // swallowed, as the code below would append a record.
        m_model->fetchMore({});
        if (currentIndex().row() == m_model->rowCount() - 1) {
            return;
        }
    }
    const bool editable = !isReadOnly() && ds && !ds->isReadOnly() && state() != EditingState;
    if (editable) {
        const bool ctrl = event->modifiers() & Qt::ControlModifier;
        const bool lastRow = currentIndex().row() == m_model->rowCount() - 1;
        // A new record nobody has typed into yet: Down on it must not append another empty one.
        const bool freshInsert = ds->state() == Dataset::State::Insert && !ds->isModified();
        if (event->key() == Qt::Key_Insert && !ctrl) {
            reportErrors([ds] { ds->append(); });
            return;
        }
        if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
            (lastRow || m_model->rowCount() == 0) && !freshInsert) {
            reportErrors([ds] { ds->append(); });
            return;
        }
        if (event->key() == Qt::Key_Delete && ctrl) {
            if (AskConfirm(QStringLiteral("删除记录吗？"), QStringLiteral("确认"))) {
                reportErrors([ds] { ds->remove(); });
            }
            // The key is used up even when the question is answered with no, so the base view
            // never sees it.
            return;
        }
        // Escape is taken only while a record is pending; otherwise it goes to the base view.
        if (event->key() == Qt::Key_Escape && ds->isEditing()) {
            ds->cancel();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

ExportTable DataGrid::exportTable() const {
    ExportTable table;
    std::vector<int> fields;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        table.headers << m_model->columns().at(c).title;
        table.masks << peopleFieldMask(m_model->columns().at(c).field);
        // Field positions are looked up once, for the result open now. A column whose field is
        // absent gets -1 and exports as empty text.
        fields.push_back(m_model->fieldIndex(c));
    }
    // The cell function holds a guarded pointer and its own copy of the positions, so it does not
    // depend on the grid and yields empty text once the dataset is destroyed.
    QPointer<Dataset> ds = dataset();
    table.rowCount = ds && ds->isActive() ? ds->recordCount() : 0;
    table.cell = [ds, fields](int row, int col) {
        if (!ds || col < 0 || col >= int(fields.size()) || fields[col] < 0) {
            return QString();
        }
        return ds->valueAt(row, fields[col]).toString();
    };
    return table;
}

}  // namespace tessaly
