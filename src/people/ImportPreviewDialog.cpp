/*
 * Lets the user correct which sheet column feeds each field before an import. The constructor
 * builds one list per field, preset from the header match, then a table of the first rows, then
 * the warning line and the start button. A change in a list redraws that field's table column and
 * works out the warnings and the button state again. The lists themselves hold the mapping:
 * sourceColumns reads it back from them in field order. Fields, lists and table columns share one
 * index.
 */
#include "people/ImportPreviewDialog.h"

#include "core/Text.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int kBoxesPerLine = 4;

}  // namespace

// The order of building matters: refreshColumn needs the lists and the table, and refreshState
// also needs the warning label and the start button. Those three pointers hold no usable value
// until they are assigned here.
ImportPreviewDialog::ImportPreviewDialog(const QString& source, const QStringList& fields,
                                         const QStringList& captions,
                                         const HeaderMatcher::Result& match,
                                         const QList<SheetRow>& rows, const QList<int>& required,
                                         QWidget* parent)
    : QDialog(parent),
      m_fields(fields),
      m_required(required),
      m_rows(rows),
      m_headers(match.headers),
      m_ignored(match.ignored) {
    setObjectName(QStringLiteral("dlgImportPreview"));
    setWindowTitle(QStringLiteral("导入预览"));
    resize(960, 640);
    auto* layout = new QVBoxLayout(this);

    auto* sourceLabel = new QLabel(
        QStringLiteral("%1\n表头在第%2行，数据从下一行开始。").arg(source).arg(match.headerRow),
        this);
    sourceLabel->setObjectName(QStringLiteral("labImportSource"));
    sourceLabel->setWordWrap(true);
    layout->addWidget(sourceLabel);

    // Data rows can be wider than the heading row, so the longest of them all decides how many
    // columns there are to offer.
    int columnCount = int(match.headers.size());
    for (const SheetRow& row : rows) {
        columnCount = qMax(columnCount, int(row.cells.size()));
    }
    // A stray cell far to the right would fill every list with thousands of empty columns.
    int lastMatched = -1;
    for (const int c : match.columns) {
        lastMatched = qMax(lastMatched, c);
    }
    // With 5000 columns and the last match at index 1500 the lists offer 1501 columns; without a
    // match they stop at 1024. A matched column has to be in the list or it could not be
    // preselected.
    columnCount = qMax(qMin(columnCount, kMaxColumns), lastMatched + 1);

    auto* group = new QGroupBox(QStringLiteral("栏目与表格列的对应（可修改）"), this);
    group->setObjectName(QStringLiteral("grpImportMapping"));
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < fields.size(); ++i) {
        const QString caption = i < captions.size() ? captions[i] : fields[i];
        auto* label = new QLabel(caption + QStringLiteral("："), group);
        label->setObjectName(QStringLiteral("labMap_") + fields[i]);
        auto* box = new QComboBox(group);
        box->setObjectName(QStringLiteral("cmbMap_") + fields[i]);
        box->setAccessibleName(caption + QStringLiteral("的来源列"));
        // Each entry carries its source column as data, -1 for none. Column c therefore stands at
        // position c + 1, and readers must go by the data, not the position.
        box->addItem(QStringLiteral("（不导入）"), -1);
        for (int c = 0; c < columnCount; ++c) {
            const QString header = c < match.headers.size() ? match.headers[c] : QString();
            box->addItem(
                header.isEmpty()
                    ? QStringLiteral("%1列").arg(SheetRow::columnName(c))
                    : QStringLiteral("%1列：%2").arg(SheetRow::columnName(c), header.simplified()),
                c);
        }
        const int mapped = i < match.columns.size() ? match.columns[i] : -1;
        // findData gives -1 for a column that is not offered; the field then falls back to the
        // first entry and is not imported.
        box->setCurrentIndex(qMax(0, box->findData(mapped)));
        label->setBuddy(box);
        grid->addWidget(label, i / kBoxesPerLine, (i % kBoxesPerLine) * 2);
        grid->addWidget(box, i / kBoxesPerLine, (i % kBoxesPerLine) * 2 + 1);
        m_boxes << box;
        // Connected only after the preset above, since the handler uses the table, the label and
        // the button, which are created further down.
        connect(box, &QComboBox::currentIndexChanged, this, [this, i]() {
            refreshColumn(i);
            refreshState();
        });
    }
    layout->addWidget(group);

    auto* tableLabel = new QLabel(QStringLiteral("前%1行数据按上面的对应导入后的样子：")
                                      .arg(qMin<qsizetype>(rows.size(), kPreviewRows)),
                                  this);
    tableLabel->setObjectName(QStringLiteral("labImportRows"));
    layout->addWidget(tableLabel);
    m_table =
        new QTableWidget(int(qMin<qsizetype>(rows.size(), kPreviewRows)), int(fields.size()), this);
    m_table->setObjectName(QStringLiteral("gridImportPreview"));
    m_table->setAccessibleName(QStringLiteral("导入预览"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    QStringList titles;
    for (int i = 0; i < fields.size(); ++i) {
        titles << (i < captions.size() ? captions[i] : fields[i]);
    }
    m_table->setHorizontalHeaderLabels(titles);
    QStringList rowTitles;
    for (int r = 0; r < m_table->rowCount(); ++r) {
        // The row titles are the numbers from the sheet, so a line of the preview can be found
        // again there.
        rowTitles << QString::number(rows[r].number);
    }
    m_table->setVerticalHeaderLabels(rowTitles);
    tableLabel->setBuddy(m_table);
    layout->addWidget(m_table, 1);
    for (int i = 0; i < fields.size(); ++i) {
        refreshColumn(i);
    }
    // Widths are measured once the cells are filled; the cap of 240 below keeps one long value
    // from pushing the other columns out of view.
    m_table->resizeColumnsToContents();
    for (int i = 0; i < fields.size(); ++i) {
        m_table->setColumnWidth(i, qMin(m_table->columnWidth(i), 240));
    }

    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("labImportWarning"));
    m_warning->setStyleSheet(QStringLiteral("color: #b00020"));
    m_warning->setWordWrap(true);
    layout->addWidget(m_warning);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("btnsImportPreview"));
    m_start = buttons->addButton(QStringLiteral("导入"), QDialogButtonBox::AcceptRole);
    m_start->setObjectName(QStringLiteral("btnImportStart"));
    m_start->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnImportCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // No list has signalled a change yet, so the first warning and the button state are set by
    // hand.
    refreshState();
}

QList<int> ImportPreviewDialog::sourceColumns() const {
    QList<int> columns;
    for (const QComboBox* box : m_boxes) {
        columns << box->currentData().toInt();
    }
    return columns;
}

// The name must match exactly, case included; an unknown field gives null.
QComboBox* ImportPreviewDialog::mappingBox(const QString& field) const {
    const qsizetype i = m_fields.indexOf(field);
    return i >= 0 ? m_boxes[i] : nullptr;
}

void ImportPreviewDialog::refreshColumn(int field) {
    const int source = m_boxes[field]->currentData().toInt();
    for (int r = 0; r < m_table->rowCount(); ++r) {
        const QString text = source >= 0 ? TrimBlanks(m_rows[r].cell(source)) : QString();
        // The table deletes the item it had in this place, so the red colour and the tip of an
        // earlier mapping disappear with it.
        auto* item = new QTableWidgetItem(text);
        if (source >= 0 && m_rows[r].isLost(source)) {
            item->setForeground(QColor(0xb0, 0x00, 0x20));
            item->setToolTip(QStringLiteral("表格中存为数字，末几位已丢失，这一行不会导入"));
        }
        m_table->setItem(r, field, item);
    }
}

void ImportPreviewDialog::refreshState() {
    const QList<int> columns = sourceColumns();
    bool any = false;
    // With nothing required this holds from the start; otherwise one mapped field out of
    // m_required is enough.
    bool required = m_required.isEmpty();
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i] >= 0) {
            any = true;
            required = required || m_required.contains(i);
        }
    }
    QStringList doubled;
    for (int i = 0; i < columns.size(); ++i) {
        // indexOf finds the first field with this column, so only a later one is listed: for 2, 5,
        // 2 the third field reports column 2. It leads to a warning but does not disable the
        // import.
        if (columns[i] >= 0 && columns.indexOf(columns[i]) != i) {
            doubled << SheetRow::columnName(columns[i]);
        }
    }
    QStringList warnings;
    if (!any || !required) {
        QStringList names;
        // The entries are positions in m_fields and so also table columns, whose headings supply
        // the captions.
        for (int k : std::as_const(m_required)) {
            names << QStringLiteral("“%1”").arg(m_table->horizontalHeaderItem(k)->text());
        }
        warnings
            << (names.isEmpty()
                    ? QStringLiteral("请至少选择一列。")
                    : QStringLiteral("请至少为%1选择一列。").arg(names.join(QStringLiteral("或"))));
    } else if (!doubled.isEmpty()) {
        warnings << QStringLiteral("注意：%1列同时导入到了几个栏目。")
                        .arg(doubled.join(QStringLiteral("、")));
    }
    const QString identity = identityWarning(columns);
    if (!identity.isEmpty()) {
        warnings << identity;
    }
    m_warning->setText(warnings.join(u'\n'));
    m_start->setEnabled(any && required);
}

QString ImportPreviewDialog::identityWarning(const QList<int>& columns) const {
    const qsizetype identity = m_fields.indexOf(QStringLiteral("sfzh1"));
    // Nothing to warn about when the field is not in the list or already has a column.
    if (identity < 0 || columns[identity] >= 0) {
        return {};
    }
    QStringList open;
    for (int c = 0; c < m_headers.size(); ++c) {
        // A column is open only if it has a heading, is not among the ignored ones and is taken by
        // no list.
        if (!HeaderMatcher::withoutBlanks(m_headers[c]).isEmpty() && !m_ignored.contains(c) &&
            !columns.contains(c)) {
            open << QStringLiteral("%1列“%2”")
                        .arg(SheetRow::columnName(c), m_headers[c].simplified());
        }
    }
    if (open.isEmpty()) {
        return {};
    }
    constexpr int kNamed = 5;
    // With eight open columns the first five are named, and the fifth gets the suffix for "and
    // others".
    if (open.size() > kNamed) {
        open.resize(kNamed);
        open.last() += QStringLiteral("等");
    }
    const QString caption = m_table->horizontalHeaderItem(int(identity))->text();
    // One arg call with both texts fills each %1 at once and leaves a percent sign inside a
    // heading as it is.
    return QStringLiteral(
               "没有找到“%1”列：%1不会导入，也不会检查重复。表格中还有未对应的列"
               "（%2），如其中有%1，请在上面为“%1”选择它。")
        .arg(caption, open.join(QStringLiteral("、")));
}

}  // namespace tessaly
