#pragma once

#include <QList>
#include <QStringList>

namespace tessaly {

// One row of a worksheet as text, the way a reader hands it on.
struct SheetRow {
    // 1-based, as the spreadsheet program shows it (for CSV: the record number).
    qint64 number = 0;
    QStringList cells;
    // Columns whose value the file holds as a floating-point number too large to keep every
    // digit (an 18-digit identity number typed as a number): the text is not the real value.
    QList<int> lostPrecision;
    // How far the reader has got through the sheet, 0 to 1000.
    int permille = 0;

    QString cell(int column) const {
        return column >= 0 && column < cells.size() ? cells[column] : QString();
    }
    bool isLost(int column) const { return lostPrecision.contains(column); }

    // "A", "B", ... "Z", "AA" for the 0-based column: the names spreadsheet programs show.
    static QString columnName(int column) {
        QString name;
        for (int n = column + 1; n > 0; n = (n - 1) / 26) {
            name.prepend(QChar(u'A' + (n - 1) % 26));
        }
        return name;
    }
};

}  // namespace tessaly
