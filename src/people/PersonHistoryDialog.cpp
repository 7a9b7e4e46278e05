/*
 * Shows the log entries of one person in a read-only table, one line per entry. The constructor
 * builds the empty table, then fill reads the history once and puts captions in place of the
 * stored field and action names. The connection is not kept, so an open window does not follow
 * later changes. showFor builds the window and runs it.
 */
#include "people/PersonHistoryDialog.h"

#include "data/PeopleColumns.h"
#include "data/PersonLog.h"
#include "ui/Dialogs.h"
#include "ui/Named.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// An empty name marks an entry about the whole record. The register columns are searched first,
// then the two status fields, without regard to case; a name found nowhere is returned as it
// stands, so its entry still shows.
QString fieldCaption(const QString& field) {
    if (field.isEmpty()) {
        return QStringLiteral("（整条记录）");
    }
    for (const PeopleColumn& c : kPeopleColumns) {
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0) {
            return QString::fromUtf8(c.caption);
        }
    }
    if (field.compare(QLatin1String(kStatusField), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("状态");
    }
    if (field.compare(QLatin1String(kStatusDateField), Qt::CaseInsensitive) == 0) {
        return QStringLiteral("状态日期");
    }
    return field;
}

// Unlike field names, actions must match in case too. An unknown action is shown as stored.
QString actionCaption(const QString& action) {
    if (action == QLatin1String(PersonLog::kInsert)) {
        return QStringLiteral("新增");
    }
    if (action == QLatin1String(PersonLog::kUpdate)) {
        return QStringLiteral("修改");
    }
    if (action == QLatin1String(PersonLog::kDelete)) {
        return QStringLiteral("删除");
    }
    if (action == QLatin1String(PersonLog::kImport)) {
        return QStringLiteral("导入");
    }
    return action;
}

}  // namespace

PersonHistoryDialog::PersonHistoryDialog(Connection& cn, qint64 person, const QString& name,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PersonHistoryDialog"));
    setWindowTitle(QStringLiteral("历史记录 - ") + name);
    resize(720, 360);
    auto* column = new QVBoxLayout(this);
    GridHistory = named(new QTableWidget(0, 6, this), QStringLiteral("GridHistory"));
    GridHistory->setAccessibleName(QStringLiteral("历史记录"));
    GridHistory->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("工作站"),
                                            QStringLiteral("项目"), QStringLiteral("原值"),
                                            QStringLiteral("新值"), QStringLiteral("操作")});
    GridHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridHistory->verticalHeader()->hide();
    GridHistory->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(GridHistory);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("BtnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
    // Comes after the table is set up, since fill writes straight into GridHistory.
    fill(cn, person);
}

void PersonHistoryDialog::fill(Connection& cn, qint64 person) {
    const ResultSet rs = PersonLog::history(cn, person);
    // The rows must exist first, because setItem places items only within the current size.
    GridHistory->setRowCount(rs.rowCount());
    for (int r = 0; r < rs.rowCount(); ++r) {
        // Result columns are read by position and must keep the order of the headings: time,
        // workstation, field, old value, new value, action.
        const QStringList cells{rs.text(r, 0), rs.text(r, 1), fieldCaption(rs.text(r, 2)),
                                rs.text(r, 3), rs.text(r, 4), actionCaption(rs.text(r, 5))};
        for (int c = 0; c < cells.size(); ++c) {
            GridHistory->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    }
    GridHistory->resizeColumnsToContents();
}

void PersonHistoryDialog::showFor(Connection& cn, qint64 person, const QString& name,
                                  QWidget* parent) {
    // The window lives on the stack and is destroyed on return, so it must not be used after the
    // modal run.
    PersonHistoryDialog window(cn, person, name, parent);
    Dialogs::exec(&window);
}

}  // namespace tessaly
