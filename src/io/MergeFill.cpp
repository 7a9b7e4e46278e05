#include "io/MergeFill.h"

#include <algorithm>

namespace tessaly {

MergeFill::MergeFill(QList<Range> ranges) : m_ranges(std::move(ranges)) {
    m_ranges.removeIf([](const Range& r) { return r.lastRow <= r.firstRow || r.column < 0; });
    std::sort(m_ranges.begin(), m_ranges.end(),
              [](const Range& a, const Range& b) { return a.firstRow < b.firstRow; });
}

void MergeFill::apply(SheetRow& row) {
    while (m_next < m_ranges.size() && m_ranges[m_next].firstRow <= row.number) {
        const Range& r = m_ranges[m_next++];
        if (r.firstRow == row.number && !row.cell(r.column).isEmpty()) {
            m_active.append({r.column, r.firstRow, r.lastRow, row.cell(r.column)});
        }
    }
    for (qsizetype i = m_active.size() - 1; i >= 0; --i) {
        const Active& a = m_active[i];
        if (a.lastRow < row.number) {
            m_active.removeAt(i);
        } else if (a.firstRow < row.number && row.cell(a.column).isEmpty()) {
            if (row.cells.size() <= a.column) {
                row.cells.resize(a.column + 1);
            }
            row.cells[a.column] = a.value;
        }
    }
}

}  // namespace tessaly
