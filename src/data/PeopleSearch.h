#pragma once

#include "data/Connection.h"

namespace tessaly {

// "column like pattern" on main, answered through the column's gram index where it has one
// and the text is rare enough; the like itself always decides, so the rows are those of the plain
// scan.
struct PeopleSearch {
    QString condition;
    Params params;

    // Lists are read in ranges of keys, each range a statement of its own, and each such
    // statement gathers all the index's matches again: beyond this many, the plain like fills a
    // page sooner (a million people, "王": seconds through the index, milliseconds without).
    static constexpr int kMostIndexed = 4000;

    // The column comes from the fixed column list of main, never from input.
    static PeopleSearch like(Connection& cn, const QString& column, const QString& pattern);
};

}  // namespace tessaly
