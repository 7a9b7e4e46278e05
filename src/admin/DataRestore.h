#pragma once

#include "core/Errors.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace tessaly {

class Connection;

// Puts a backup from back/ in the place of the database. On the server: the pg_dump archive is
// checked to be one of this program's database, the server's database is backed up, and
// pg_restore replaces its tables in one transaction.
//
// The file database: the chosen file is copied beside vemra.udl and checked there (it opens
// with the key, passes the integrity check, holds main and dwb); a backup made under an
// earlier password is re-keyed to the current one; the database as it is now is backed up; and
// only then the copy's pages go into the open database in one write transaction. vemra.udl
// stays the same file, so other running copies of the program read the restored data at their
// next statement and their writes land in it; a kill at any moment leaves either the old or
// the restored database, never neither.
class DataRestore {
public:
    // The moments after which a test may stop the restore.
    enum class Step { Copied, Checked, Rekeyed, BackedUp, Replaced };

    struct Backup {
        QString path;
        QString name;
        QDateTime taken;
        qint64 people = -1;  // -1: does not open with the database password
    };

    // The database could not be backed up first (most often because it is damaged): the
    // caller may ask the clerk and try again with a plain copy of the file instead.
    class BackupFailed : public AppError {
    public:
        using AppError::AppError;
    };

    explicit DataRestore(Connection& cn) : m_cn(cn) {}

    // The files in back/, newest first, with the number of people in each (-1 where a file
    // does not open with the database password, or is no archive of the server).
    QList<Backup> list() const;
    // The people of a backup file opened with this password; throws AppError.
    static qint64 peopleIn(const QString& path, const QString& password);

    // Restores the database from the backup file, whose password is filePassword (empty: the
    // database password). Returns the file that keeps the database as it was. When the backup
    // of the current database fails, throws BackupFailed with the reason unless
    // plainCopyOfCurrent is set, in which case the current file is copied into back/ byte for
    // byte. Every other failure before the database is replaced throws AppError starting
    // "数据恢复失败"; the database is then as it was.
    QString restore(const QString& backup, const QString& filePassword = {},
                    bool plainCopyOfCurrent = false);

    // Whether the database's content was replaced, also when a later step failed.
    bool replaced() const { return m_replaced; }

    // Called after each step.
    std::function<void(Step)> afterStep;

private:
    QString keepCurrent(bool plainCopy);
    QString restoreServer(const QString& archive);
    void step(Step s) const {
        if (afterStep) {
            afterStep(s);
        }
    }

    Connection& m_cn;
    bool m_replaced = false;
};

}  // namespace tessaly
