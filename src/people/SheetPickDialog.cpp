/*
 * A list of sheet names whose answer is a row number: the names keep the order in which they were
 * passed in, so the chosen row serves directly as an index into the caller's own list. The first
 * row is current from the start, and a double click accepts just as the OK button does.
 */
#include "people/SheetPickDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

SheetPickDialog::SheetPickDialog(const QStringList& sheets, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgImportSheet"));
    setWindowTitle(QStringLiteral("选择工作表"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("工作簿中有多个工作表，请选择要导入的一个："), this);
    label->setObjectName(QStringLiteral("labImportSheet"));
    layout->addWidget(label);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("lstImportSheets"));
    m_list->setAccessibleName(QStringLiteral("工作表"));
    m_list->addItems(sheets);
    // With an empty sheets list there is no row to select, and the current row stays -1.
    m_list->setCurrentRow(0);
    label->setBuddy(m_list);
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("btnsImportSheet"));
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnSheetOk"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnSheetCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

// Zero-based, or -1 when no row is current; check for that before indexing.
int SheetPickDialog::selectedSheet() const {
    return m_list->currentRow();
}

}  // namespace tessaly
