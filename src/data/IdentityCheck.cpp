/*
 * Passes the identity number and sex of people in a result to IdentityNumber::warning and keeps
 * those that draw a message; step() feeds find() one page at a time from the paged reader, while
 * find() also works alone on a result already read.
 */
#include "data/IdentityCheck.h"

#include "core/IdentityNumber.h"
#include "data/ResultSet.h"

namespace tessaly {

QList<IdentityCheck::Finding> IdentityCheck::find(const ResultSet& people, const QDate& today) {
    const int building = people.columnIndex(QStringLiteral("dwhzlh1"));
    const int room = people.columnIndex(QStringLiteral("fh1"));
    const int name = people.columnIndex(QStringLiteral("xm1"));
    const int sex = people.columnIndex(QStringLiteral("xb1"));
    const int number = people.columnIndex(QStringLiteral("sfzh1"));
    QList<Finding> out;
    if (number < 0) {
        return out;
    }
    // Only the number column is required. Another column the result lacks has a negative index and
    // gives an empty text here, both in the finding and as the sex passed to the check.
    auto text = [&people](int row, int col) { return col < 0 ? QString() : people.text(row, col); };
    for (int r = 0; r < people.rowCount(); ++r) {
        const QString problem = IdentityNumber::warning(text(r, number), text(r, sex), today);
        if (!problem.isEmpty()) {
            out.append({text(r, building), text(r, room), text(r, name), text(r, sex),
                        text(r, number), problem});
        }
    }
    return out;
}

IdentityCheck::IdentityCheck(Connection& cn, const QString& sql, const Params& params,
                             const QString& table, const QString& key, const QDate& today)
    : m_reader(cn, sql, params, table, key), m_today(today) {}

void IdentityCheck::step(int budgetMs) {
    ResultSet rows;
    m_reader.fetch(rows, kStepRows, budgetMs);
    m_findings += find(rows, m_today);
    // Counts rows read, including those without a number.
    m_checked += rows.rowCount();
}

}  // namespace tessaly
