#include "data/PagedSelect.h"

#include <QElapsedTimer>
#include <algorithm>
#include <limits>

namespace tessaly {

PagedSelect::PagedSelect(Connection& cn, QString sql, Params params, const QString& table,
                         const QString& key, qint64 learnedSpan)
    : m_cn(cn), m_params(std::move(params)), m_key(key), m_learnedSpan(learnedSpan) {
    // One row of bounds; each subquery is answered from the key's index.
    const ResultSet bounds =
        m_cn.query(QStringLiteral("select (select min(%1) from %2), (select max(%1) from %2)")
                       .arg(key, table));
    if (!bounds.isNull(0, 0)) {
        const qint64 first = bounds.value(0, 0).toLongLong();
        m_after = first == std::numeric_limits<qint64>::min() ? first : first - 1;
        m_last = bounds.value(0, 1).toLongLong();
    }
    m_first = m_after;
    m_sql = QStringLiteral("select * from (%1) paged where %2 > ? and %2 <= ? order by %2 limit ?")
                .arg(sql, key);
}

int PagedSelect::permille() const {
    if (m_atEnd || m_last <= m_first) {
        return m_atEnd ? 1000 : 0;
    }
    // In floating point: the keys may span the whole integer range.
    const long double done = static_cast<long double>(m_after) - m_first;
    return std::clamp(int(done * 1000 / (static_cast<long double>(m_last) - m_first)), 0, 999);
}

void PagedSelect::fetch(ResultSet& rows, int maxRows, int budgetMs) {
    QElapsedTimer spent;
    spent.start();
    int wanted = std::max(1, maxRows);
    do {
        // A table without rows still reads one empty range, for the statement's columns.
        qint64 gap = 0;
        const bool far = __builtin_sub_overflow(m_last, m_after, &gap) || gap > m_span;
        const qint64 upTo = far ? m_after + m_span : m_last;
        Params params = m_params;
        params << m_after << upTo << wanted;
        QElapsedTimer took;
        took.start();
        const ResultSet range = m_cn.query(m_sql, params);
        const qint64 ns = took.nsecsElapsed();
        if (rows.columnCount() == 0) {
            rows = ResultSet(range.columns());
        }
        for (int r = 0; r < range.rowCount(); ++r) {
            rows.appendRowFrom(range, r);
        }
        wanted -= range.rowCount();
        if (wanted <= 0 && range.rowCount() > 0) {
            // Stopped inside the range: the next read starts after the last row read.
            m_after = range.value(range.rowCount() - 1, range.columnIndex(m_key)).toLongLong();
        } else {
            m_after = upTo;
        }
        m_atEnd = m_after >= m_last;
        qint64 next = ns;
        if (m_learnedSpan > m_span * 2 && wanted > 0) {
            next = kRangeNs;  // what the learned size was found to take
            m_span = m_learnedSpan;
        } else if (ns < kRangeNs / 2 && wanted > 0) {
            m_span = std::min(m_span * 2, std::numeric_limits<qint64>::max() / 4);
            next = ns * 2;
        } else if (ns > kRangeNs * 2) {
            m_span = std::max<qint64>(m_span / 2, 64);
            next = ns / 2;
        }
        m_learnedSpan = 0;
        // Another range only if it should still end within the budget.
        if (budgetMs >= 0 && spent.nsecsElapsed() + next > qint64(budgetMs) * 1'000'000) {
            break;
        }
    } while (!m_atEnd && wanted > 0);
}

}  // namespace tessaly
