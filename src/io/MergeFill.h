#pragma once

#include "io/SheetRow.h"

#include <QList>
#include <QString>

namespace tessaly {

// Cells merged down several rows (one building for the people of several rows) show their value
// on every row they cover, while the file holds it in the first row only: the rows get it back.
// Merges across columns only are left alone, so that a value never lands in another field.
class MergeFill {
public:
    struct Range {
        qint64 firstRow;  // 1-based sheet rows
        qint64 lastRow;
        int column;  // the range's first column
    };

    explicit MergeFill(QList<Range> ranges);

    // Rows must come in ascending order of their numbers.
    void apply(SheetRow& row);
    bool isEmpty() const { return m_ranges.isEmpty(); }

private:
    struct Active {
        int column;
        qint64 firstRow;
        qint64 lastRow;
        QString value;
    };
    QList<Range> m_ranges;
    qsizetype m_next = 0;
    QList<Active> m_active;
};

}  // namespace tessaly
