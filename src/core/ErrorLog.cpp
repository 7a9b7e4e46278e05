/*
 * Each append opens the log, adds one UTF-8 line and closes it again, so nothing is held between
 * calls.
 */
#include "core/ErrorLog.h"

#include "core/AppState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaly {

QString ErrorLog::path() {
    return AppPath + QStringLiteral("temp/tessaly.log");
}

void ErrorLog::append(const QString& text) {
    const QString file = path();
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile log(file);
    // Asked before open(), which creates the file; a log that already exists keeps the permissions
    // it has.
    const bool fresh = !log.exists();
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        return;
    }
    if (fresh) {
        log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    const QString stamp = QDateTime::currentDateTime().toString(Qt::ISODate);
    log.write((stamp + ' ' + text.trimmed() + '\n').toUtf8());
}

}  // namespace tessaly
