/*
 * Syncs the source, renames it onto the target, then syncs the target's folder, turning a failure
 * of the first two steps into an AppError with the system's reason.
 */
#include "core/RenameOver.h"

#include "core/Errors.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace tessaly {

namespace {

// Best effort for the folder (some file systems refuse it); the file's own sync must succeed.
bool syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

void renameOver(const QString& from, const QString& to, const QString& what) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // Always throws, so no step after a failed one is reached.
    const auto fail = [&](int error) {
        throw AppError(QStringLiteral("无法把%1存为 %2\n%3")
                           .arg(what, QDir::toNativeSeparators(to),
                                QString::fromLocal8Bit(std::strerror(error))));
    };
    if (!syncPath(source, O_RDONLY)) {
        fail(errno);
    }
    // rename() replaces an existing target atomically, but only within one file system, so the
    // source must lie on the target's.
    if (::rename(source.constData(), target.constData()) != 0) {
        fail(errno);
    }
    // The result is ignored because the new file is already in place; throwing now would report a
    // failure that left the target changed.
    syncPath(QFile::encodeName(QFileInfo(to).absolutePath()), O_RDONLY | O_DIRECTORY);
}

}  // namespace tessaly
