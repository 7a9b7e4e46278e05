#pragma once

#include "io/ExportTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QPrinter;

namespace tessaly {

// A table laid out on printed pages: the title and header lines at the top of every page, the
// column titles repeated under them, "第 n 页，共 N 页" at the foot, and column widths that fill
// the page's width, wide columns narrowed first (their text wraps inside the cells). Columns
// that cannot share one page's width go on the following pages, the first repeatedColumns on
// each of them, so the pages of one stretch of rows lie side by side.
class TablePrinter {
public:
    TablePrinter(ExportTable table, QString title, QStringList headerLines,
                 int repeatedColumns = 0);

    // How far laying out and painting are, 0 to 1000, told every few rows and after each page;
    // false stops.
    using Progress = std::function<bool(int permille)>;

    // Paints every page on printer; returns the number of pages, or 0 when progress stopped
    // it (the print run is then aborted: nothing reaches the printer). Throws AppError when the
    // printer cannot be started (a file that cannot be written, for one).
    int paint(QPrinter& printer, const Progress& progress = {}) const;

    // The widths for columns of the given natural widths within width: stretched to fill it
    // when they fit, else each given its least width and what is left shared out so that the
    // columns wanting little get all they want and the others an equal share of the rest
    // (their text wraps). The least widths must fit width together.
    static QList<double> fitWidths(const QList<double>& natural, const QList<double>& least,
                                   double width);

private:
    struct Layout;
    // Empty when progress stopped it.
    std::optional<Layout> layOut(QPrinter& printer, const Progress& progress) const;

    ExportTable m_table;
    QString m_title;
    QStringList m_headerLines;
    int m_repeated;
};

}  // namespace tessaly
