#pragma once

#include <QString>
#include <QStringList>

namespace tessaly::staleparts {

// A part younger than this may still be written by another running copy of the program.
constexpr int kAgeSeconds = 60;

// Removes the files of folder matching the patterns that were last modified more than
// kAgeSeconds ago: what a killed or failed write under a temporary name left.
void remove(const QString& folder, const QStringList& patterns);

// The copies beside vemra.udl in folder that a killed restore or copy from the server left
// (vemra.udl.*.part and their journals).
void removeDatabaseParts(const QString& folder);

}  // namespace tessaly::staleparts
