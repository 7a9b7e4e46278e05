#pragma once

#include <QDateTime>
#include <QString>

namespace tessaly {

class Connection;

// The one-click backup into AppPath + "back/", named after the minute it was taken. The copy
// is written under a temporary name and put in place only when it is complete and checked,
// so a failed attempt never leaves a half file under the dated name or spoils an earlier one.
class DataBackup {
public:
    explicit DataBackup(Connection& cn) : m_cn(cn) {}

    // "2011.11.28_0905": year, month, day, hour (24 h) and minute; no extension.
    static QString fileName(const QDateTime& at);

    // Backs up the open database and returns the path written. A failure throws AppError
    // with a Chinese text giving the reason; no connection string or password is in it.
    QString make();

    // The tool button: the backup, then "文件备份成功" and the path, or what went wrong.
    void btn_backupClick();

    // Removes the parts that killed or failed backups left in back/ (*.part, *.part-journal),
    // leaving those modified within the last minute, which a running backup may still write.
    static void removeStaleParts();

private:
    Connection& m_cn;
};

}  // namespace tessaly
