/*
 * Clears old temporary files from one folder, without entering its subfolders; a file that cannot
 * be removed is passed over.
 */
#include "core/StaleParts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace tessaly::staleparts {

void remove(const QString& folder, const QStringList& patterns) {
    const QDateTime before = QDateTime::currentDateTime().addSecs(-kAgeSeconds);
    const QFileInfoList parts =
        QDir(folder).entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& part : parts) {
        if (part.lastModified() < before) {
            QFile::remove(part.absoluteFilePath());
        }
    }
}

void removeDatabaseParts(const QString& folder) {
    // A pattern must match the whole name, so journals need their own and vemra.udl itself is
    // never matched.
    remove(folder,
           {QStringLiteral("vemra.udl.*.part"), QStringLiteral("vemra.udl.*.part-journal")});
}

}  // namespace tessaly::staleparts
