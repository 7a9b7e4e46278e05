/*
 * Builds the condition and bound values for a like search on main, putting the gram index in front
 * of the like when the index exists, the pattern yields pieces for it and few enough rows match.
 */
#include "data/PeopleSearch.h"

#include "data/Grams.h"
#include "data/Schema.h"
#include "data/Statements.h"

namespace tessaly {

PeopleSearch PeopleSearch::like(Connection& cn, const QString& column, const QString& pattern) {
    const Dialect d = cn.dialect();
    const QString plain = column + sql::like(d);
    if (!Schema::hasGramIndex(cn, column)) {
        return {plain, {pattern}};
    }
    QString narrow;
    QVariant pieces;
    if (d == Dialect::SQLite) {
        narrow =
            QStringLiteral("id in (select docid from main_grams where %1 match ?)").arg(column);
        pieces = grams::matchQuery(pattern);
    } else {
        narrow = QStringLiteral("tessaly_grams(%1) @> ?::text[]").arg(column);
        const QStringList required = grams::required(pattern, grams::Case::Exact);
        pieces = required.isEmpty() ? QString() : grams::arrayLiteral(required);
    }
    // A pattern with nothing for the index to look up falls back to the plain like.
    if (pieces.toString().isEmpty()) {
        return {plain, {pattern}};
    }
    // The index answers how many rows it would name, up to the limit, in a few milliseconds.
    const QString named = d == Dialect::SQLite
                              ? QStringLiteral("main_grams where %1 match ?").arg(column)
                              : QStringLiteral("main where ") + narrow;
    // The inner limit is 4001, so the count stops there: 4001 means too many, while 4000 still
    // uses the index.
    const qint64 count = cn.query(QStringLiteral("select count(*) from (select 1 from ") + named +
                                      QStringLiteral(" limit %1) t").arg(kMostIndexed + 1),
                                  {pieces})
                             .value(0, 0)
                             .toLongLong();
    if (count > kMostIndexed) {
        return {plain, {pattern}};
    }
    // The values stand in the order of their placeholders, pieces first and pattern second.
    return {narrow + QStringLiteral(" and ") + plain, {pieces, pattern}};
}

}  // namespace tessaly
