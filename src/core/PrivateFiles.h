#pragma once

#include <QFileDevice>
#include <QString>

class QFile;
class QSaveFile;

namespace tessaly {

// Files that hold residents' data or secrets (the database, backups, exports, import reports,
// logs) are for their owner only, whatever the umask: 0600, and 0700 for the folders the
// program makes.
namespace privatefiles {

inline constexpr QFileDevice::Permissions kFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Makes the folder and any missing parents; each folder made here gets kFolderMode, folders
// that already exist keep theirs. True when the folder exists afterwards.
bool makeFolder(const QString& path);
// Opens for writing; a file that is created is created with kFileMode.
bool open(QFile& file, QIODevice::OpenMode mode);
// Opens the temporary file of a save; the committed file then has kFileMode, also when it
// replaces an existing file with a wider mode.
bool open(QSaveFile& file, QIODevice::OpenMode mode);
// Gives an existing file kFileMode.
bool restrict(const QString& path);

}  // namespace privatefiles

}  // namespace tessaly
