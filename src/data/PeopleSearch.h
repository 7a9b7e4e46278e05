#pragma once

#include "data/Connection.h"

namespace tessaly {

// "column like pattern" on main, answered through the column's gram index where it has one;
// the like itself always decides, so the rows are those of the plain scan.
struct PeopleSearch {
    QString condition;
    Params params;

    // The column comes from the fixed column list of main, never from input.
    static PeopleSearch like(Connection& cn, const QString& column, const QString& pattern);
};

}  // namespace tessaly
