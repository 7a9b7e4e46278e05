#pragma once

#include "data/Connection.h"
#include "data/Schema.h"

#include <QString>
#include <memory>

namespace tessaly {

// The connection of a database kind in an application folder (ending in "/"): "MDB" the
// encrypted file folder + "vemra.udl" (made new when create is set), "SQL" the server that
// folder + "dorn.udl" names. An existing database without the program's tables is refused
// before anything is written to it; a password change that an interruption left undecided is
// settled first; an existing database gains the indexes it lacks (progress hears of a long
// build). Throws DbError, also for an unknown kind.
std::unique_ptr<Connection> openConnection(const QString& kind, const QString& folder, bool create,
                                           const Schema::Progress& progress = {});

}  // namespace tessaly
