#pragma once

#include "io/ExportTable.h"

#include <QDate>
#include <QString>

class QWidget;

namespace tessaly {

// The print command of the register and the household grid: a preview of the table on A4
// landscape pages, from which the clerk prints it or saves it as PDF, headed by the community,
// what is printed and the day, with the middle of identity numbers and phones hidden when the
// settings ask for it.
class GridPrinter {
public:
    // A result of more rows than this is printed only after the clerk confirms.
    static constexpr int kConfirmRows = 2000;

    // "社区：桃叶社区　楼栋：1号楼　打印日期：2026-12-21", parts left out when empty, and
    // "　身份证号和电话已隐藏中间位" when masked.
    static QString headerLine(const QString& community, const QString& subject, const QDate& day,
                              bool masked);
    // Returns whether it was printed.
    static bool print(QWidget* parent, const QString& title, const QString& community,
                      const QString& subject, const ExportTable& table, int repeatedColumns = 0);
};

}  // namespace tessaly
