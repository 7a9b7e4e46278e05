/*
 * Presents the outcome of an import as a one-line summary above a read-only text and can write the
 * report to a file. The constructor takes the report over, and both the display and saveReport
 * read that one object, which nothing here changes. Saving leaves the window open; closing is a
 * button of its own.
 */
#include "people/ImportReportDialog.h"

#include "core/AppState.h"
#include "core/Errors.h"
#include "ui/Dialogs.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

ImportReportDialog::ImportReportDialog(ImportReport report, QWidget* parent)
    : QDialog(parent), m_report(std::move(report)) {
    setObjectName(QStringLiteral("dlgImportReport"));
    setWindowTitle(QStringLiteral("导入报告"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    // Reads m_report because the parameter has already been moved from.
    QString line = QStringLiteral("成功导入%1行，跳过%2行")
                       .arg(m_report.imported)
                       .arg(m_report.skippedCount());
    if (m_report.flaggedCount() > 0) {
        line += QStringLiteral("，%1行身份证号未通过校验").arg(m_report.flaggedCount());
    }
    auto* summary =
        new QLabel(line + QStringLiteral("。%1。").arg(ImportReport::trimmingNote()), this);
    summary->setObjectName(QStringLiteral("labImportSummary"));
    layout->addWidget(summary);
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("txtImportReport"));
    text->setAccessibleName(QStringLiteral("导入报告"));
    text->setReadOnly(true);
    text->setPlainText(m_report.text());
    layout->addWidget(text, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("btnsImportReport"));
    // A button with ActionRole does not close the dialog, so the report can be saved and then read
    // on.
    auto* save = buttons->addButton(QStringLiteral("保存报告"), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("btnSaveReport"));
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnCloseReport"));
    close->setDefault(true);
    connect(save, &QPushButton::clicked, this, &ImportReportDialog::saveReport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void ImportReportDialog::saveReport() {
    // The time goes down to the second, so reports saved one after the other are proposed under
    // different names.
    const QString proposed = QStringLiteral("导入报告%1.txt")
                                 .arg(Dialogs::now().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    int index = 1;
    QString path = Dialogs::saveFileName(this, AppPath + QStringLiteral("report"), proposed,
                                         QStringLiteral("文本文件*.txt|*.txt"), &index);
    // An empty path ends the method with no file and no message.
    if (path.isEmpty()) {
        return;
    }
    // A name without an extension gets one: "a" becomes "a.txt", while "a.log" stays as it is.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".txt");
    }
    // The success message below is reached only if save did not throw; exceptions other than
    // AppError pass on to the caller.
    try {
        m_report.save(path);
    } catch (const AppError& e) {
        Dialogs::error(e.message());
        return;
    }
    Dialogs::info(QStringLiteral("报告已保存。"));
}

}  // namespace tessaly
