/*
 * Lists the people whose identity numbers failed a check, under a summary line and above buttons
 * to export or close. The findings are handed over at construction and kept in m_findings. The
 * table on screen and the exported one both get their values through cellOf(), so their columns
 * stay in step, and the export reads the findings, not the widget.
 */
#include "people/IdentityCheckWindow.h"

#include "people/GridExporter.h"
#include "ui/Named.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// The order must match the column numbers in cellOf() and the mask positions in exportTable().
const QStringList kHeaders{QStringLiteral("单位或组楼号"), QStringLiteral("房号"),
                           QStringLiteral("姓名"),         QStringLiteral("性别"),
                           QStringLiteral("身份证号"),     QStringLiteral("问题")};

QString cellOf(const IdentityCheckWindow::Finding& f, int col) {
    switch (col) {
        case 0:
            return f.building;
        case 1:
            return f.room;
        case 2:
            return f.name;
        case 3:
            return f.sex;
        case 4:
            return f.number;
        // Column 5, the problem, is handled here, as is any index outside 0 to 4.
        default:
            return f.problem;
    }
}

}  // namespace

IdentityCheckWindow::IdentityCheckWindow(QList<Finding> findings, int checked, QWidget* parent)
    : QDialog(parent), m_findings(std::move(findings)) {
    // The parameter has been moved from by now, so the code below reads m_findings.
    setObjectName(QStringLiteral("dlgIdentityCheck"));
    setWindowTitle(QStringLiteral("身份证号检查"));
    resize(760, 460);
    auto* layout = new QVBoxLayout(this);
    // With 120 people checked and 3 findings, the line reads 共检查120人，其中3人的身份证号未通过校验。
    auto* summary = named(new QLabel(QStringLiteral("共检查%1人，其中%2人的身份证号未通过校验。")
                                         .arg(checked)
                                         .arg(m_findings.size()),
                                     this),
                          QStringLiteral("labIdentitySummary"));
    layout->addWidget(summary);

    auto* table = named(new QTableWidget(int(m_findings.size()), int(kHeaders.size()), this),
                        QStringLiteral("gridIdentityCheck"));
    table->setAccessibleName(QStringLiteral("未通过校验的人员"));
    table->setHorizontalHeaderLabels(kHeaders);
    // An edit would change only the widget and never reach the export, so cells cannot be edited.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    for (int r = 0; r < m_findings.size(); ++r) {
        for (int c = 0; c < kHeaders.size(); ++c) {
            // The table takes ownership of each item.
            table->setItem(r, c, new QTableWidgetItem(cellOf(m_findings[r], c)));
        }
    }
    // Widths are measured from the contents, so this follows the filling; the last column then
    // takes the width left over.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table, 1);

    auto* buttons = named(new QDialogButtonBox(this), QStringLiteral("btnsIdentityCheck"));
    // A button with the action role does not close the dialog, so the list stays open after an
    // export.
    auto* exportButton = buttons->addButton(QStringLiteral("导出"), QDialogButtonBox::ActionRole);
    exportButton->setObjectName(QStringLiteral("btnIdentityExport"));
    exportButton->setEnabled(!m_findings.isEmpty());
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnIdentityClose"));
    connect(exportButton, &QPushButton::clicked, this, &IdentityCheckWindow::btnExportClick);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

ExportTable IdentityCheckWindow::exportTable() const {
    ExportTable table;
    table.headers = kHeaders;
    // The fifth entry lines up with column 4, the identity number, and must move with it if the
    // columns are reordered.
    table.masks = {Masking::Kind::None, Masking::Kind::None, Masking::Kind::None,
                   Masking::Kind::None, Masking::Kind::IdentityNumber};
    table.rowCount = int(m_findings.size());
    // The function captures the window and reads its findings when called, so the table must not
    // outlive the window.
    table.cell = [this](int row, int col) { return cellOf(m_findings[row], col); };
    return table;
}

void IdentityCheckWindow::btnExportClick() {
    ExportGrid(this, exportTable(), QStringLiteral("身份证号检查"));
}

}  // namespace tessaly
