#pragma once

#include "data/DatabaseCopy.h"

namespace tessaly {

// An office's data moved between its two kinds of database: from the file vemra.udl to the
// server dorn.udl names, when it grows to several workstations, and back into a new file for a
// laptop. Neither direction overwrites people or links.
class OfficeCopy {
public:
    // Copies the open file database into the server of folder + "dorn.udl".
    static QList<DatabaseCopy::Table> toServer(Connection& file, const QString& folder,
                                               const DatabaseCopy::Progress& progress = {});
    // Copies the server of folder + "dorn.udl" into folder + "vemra.udl", encrypted with the
    // database password. An existing vemra.udl is replaced only when it holds neither people
    // nor links, and only once the copy is complete.
    static QList<DatabaseCopy::Table> fromServer(const QString& folder,
                                                 const DatabaseCopy::Progress& progress = {});
    // The summary the clerk reads: "dwb 12 行，main 2000 行，…".
    static QString summary(const QList<DatabaseCopy::Table>& tables);
};

}  // namespace tessaly
