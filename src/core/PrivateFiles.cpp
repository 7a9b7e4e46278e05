#include "core/PrivateFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tessaly::privatefiles {

bool makeFolder(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir()) {
        return true;
    }
    const QString parent = QFileInfo(absolute).path();
    if (parent == absolute || !makeFolder(parent)) {
        return false;
    }
    // mkdir with the mode given cannot be widened by the umask, only narrowed; set it after.
    return QDir().mkdir(absolute, kFolderMode) && QFile::setPermissions(absolute, kFolderMode);
}

bool open(QFile& file, QIODevice::OpenMode mode) {
    return file.open(mode, kFileMode) && file.setPermissions(kFileMode);
}

bool open(QSaveFile& file, QIODevice::OpenMode mode) {
    // While open, the permissions apply to the temporary file, which the commit renames.
    return file.open(mode) && file.setPermissions(kFileMode);
}

bool restrict(const QString& path) {
    return QFile::setPermissions(path, kFileMode);
}

}  // namespace tessaly::privatefiles
