/*
 * Prints a table with a heading line, after a question for large results. print() settles the
 * masking and the heading once, before the print dialog opens, and then hands the dialog a
 * callback that paints the same pages as often as it is asked.
 */
#include "people/GridPrinter.h"

#include "core/AppSettings.h"
#include "ui/Dialogs.h"
#include "ui/SharedRoutines.h"
#include "ui/StepProgress.h"
#include "ui/TablePrinter.h"

#include <QStringList>

namespace tessaly {

namespace {

// Whether at least one column has something to mask; without one, the heading must not claim that
// numbers were hidden.
bool hidesSomething(const ExportTable& table) {
    for (const Masking::Kind kind : table.masks) {
        if (kind != Masking::Kind::None) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString GridPrinter::headerLine(const QString& community, const QString& subject, const QDate& day,
                                bool masked) {
    QStringList parts;
    if (!community.isEmpty()) {
        parts << QStringLiteral("社区：") + community;
    }
    if (!subject.isEmpty()) {
        parts << subject;
    }
    parts << QStringLiteral("打印日期：") + day.toString(Qt::ISODate);
    if (masked) {
        parts << QStringLiteral("身份证号和电话已隐藏中间位");
    }
    return parts.join(QStringLiteral("　"));
}

bool GridPrinter::print(QWidget* parent, const QString& title, const QString& community,
                        const QString& subject, const ExportTable& table, int repeatedColumns) {
    // Exactly 2000 rows pass without a question; 2001 ask, and a refusal returns false before
    // anything is laid out.
    if (table.rowCount > kConfirmRows &&
        !AskConfirm(QStringLiteral("共有%1条记录要打印，确定吗？").arg(table.rowCount),
                    QStringLiteral("提醒"))) {
        return false;
    }
    const bool masked = AppSettings::maskOutput() && hidesSomething(table);
    const TablePrinter pages(masked ? table.masked() : table, title,
                             {headerLine(community, subject, Dialogs::now().date(), masked)},
                             repeatedColumns);
    // A large table takes seconds to lay out and paint, again at each change in the preview
    // and for the printing: a window with 取消 shows how far it is each time.
    const bool large = table.rowCount > kConfirmRows;
    // The callback reports success only when paint() returns more than zero. Each run for a large
    // table makes its own progress window, which goes away with that run.
    return Dialogs::print(parent, title, [&](QPrinter& printer) {
        if (!large) {
            return pages.paint(printer) > 0;
        }
        StepProgress progress(parent, QStringLiteral("dlgPrintProgress"), QStringLiteral("打印"));
        return pages.paint(printer, [&progress](int permille) {
            return progress.stepPermille(QStringLiteral("正在准备打印页面……"), permille);
        }) > 0;
    });
}

}  // namespace tessaly
