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
    if (d == Dialect::SQLite) {
        const QString match = grams::matchQuery(pattern);
        if (match.isEmpty()) {
            return {plain, {pattern}};
        }
        return {QStringLiteral("id in (select docid from main_grams where %1 match ?) and ")
                        .arg(column) +
                    plain,
                {match, pattern}};
    }
    const QStringList pieces = grams::required(pattern, grams::Case::Exact);
    if (pieces.isEmpty()) {
        return {plain, {pattern}};
    }
    return {QStringLiteral("tessaly_grams(%1) @> ?::text[] and ").arg(column) + plain,
            {grams::arrayLiteral(pieces), pattern}};
}

}  // namespace tessaly
