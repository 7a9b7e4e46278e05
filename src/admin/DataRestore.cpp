/*
 * Lists the backups and puts a chosen one in place of the open database. restore() asks the
 * connection for its encrypted file: without one, restoreServer() handles the archive, otherwise
 * the backup is prepared as a part beside the live file. On both paths keepCurrent() saves the
 * present data before the replacement begins, and m_replaced is set once the new content is in.
 * openChecked() is the test a backup file must pass, for counting its people as well as for
 * restoring it.
 */
#include "admin/DataRestore.h"

#include "admin/DataBackup.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/StaleParts.h"
#include "data/Connection.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>

namespace tessaly {

namespace {

// Promises that the database is unchanged, so it belongs only on failures raised before m_replaced
// is set.
const QString kFailed = QStringLiteral("数据恢复失败，当前数据库没有改动。\n");

QString liveDatabase() {
    return AppPath + QStringLiteral("vemra.udl");
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Byte for byte; the target is already open and owner-only.
void copyBytes(const QString& from, QFile& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        throw AppError(
            QStringLiteral("无法读取文件 %1：%2").arg(shown(from), source.errorString()));
    }
    // Pieces of 1 MiB keep memory use flat whatever the file size: a file of 2.5 MiB takes three
    // reads.
    constexpr qint64 kChunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(kChunk);
        // An empty read can mean the end of the file as well as a failure; the error state tells
        // them apart.
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            throw AppError(
                QStringLiteral("无法读取文件 %1：%2").arg(shown(from), source.errorString()));
        }
        if (to.write(chunk) != chunk.size()) {
            throw AppError(
                QStringLiteral("无法写入文件 %1：%2").arg(shown(to.fileName()), to.errorString()));
        }
    }
    // QFile may still hold the last bytes in its buffer. Flushing here makes a full disk show up
    // as an error instead of passing unnoticed.
    if (!to.flush()) {
        throw AppError(
            QStringLiteral("无法写入文件 %1：%2").arg(shown(to.fileName()), to.errorString()));
    }
}

// Opens with the password, is whole and is this program's database; throws AppError.
std::unique_ptr<SqlCipherConnection> openChecked(const QString& path, const QString& password) {
    std::unique_ptr<SqlCipherConnection> cn = SqlCipherConnection::open(path, password);
    const QStringList findings = cn->integrityCheck();
    // A sound database yields the single finding "ok". Anything else is refused, with at most 500
    // characters of the findings in the message.
    if (findings != QStringList{QStringLiteral("ok")}) {
        throw AppError(QStringLiteral("备份文件没有通过完整性检查：\n") +
                       findings.join('\n').left(500));
    }
    if (!Schema::isProgramDatabase(*cn)) {
        throw AppError(QStringLiteral("备份文件中没有本程序的数据表（main 和 dwb）。"));
    }
    return cn;
}

}  // namespace

qint64 DataRestore::peopleIn(const QString& path, const QString& password) {
    return openChecked(path, password)
        ->query(QStringLiteral("select count(*) from main"))
        .value(0, 0)
        .toLongLong();
}

QList<DataRestore::Backup> DataRestore::list() const {
    // A connection without an encrypted file is the server, whose backups are archives and are
    // counted differently.
    const bool server = m_cn.encryptedFile() == nullptr;
    QList<Backup> backups;
    const QFileInfoList files =
        QDir(AppPath + QStringLiteral("back")).entryInfoList(QDir::Files, QDir::Name);
    const QString password = AppSettings::dbPassword();
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name.endsWith(QLatin1String(".part")) || name.endsWith(QLatin1String("-journal"))) {
            continue;
        }
        // The first 15 characters hold the minute, so "2011.11.28_0905_恢复前.Ab12Cd" is dated 09:05
        // as well. A name that does not parse falls back to the file's modification time.
        Backup b{file.absoluteFilePath(), name,
                 QDateTime::fromString(name.left(15), QStringLiteral("yyyy.MM.dd_HHmm")), -1};
        if (!b.taken.isValid()) {
            b.taken = file.lastModified();
        }
        try {
            b.people = server ? PgConnection::archivePeople(b.path) : peopleIn(b.path, password);
        } catch (const AppError&) {
            // Another password, a damaged file or no database at all: the clerk is asked.
        }
        backups << b;
    }
    // Stable, so that backups of the same minute keep the name order in which they were read.
    std::stable_sort(backups.begin(), backups.end(),
                     [](const Backup& a, const Backup& b) { return a.taken > b.taken; });
    return backups;
}

QString DataRestore::keepCurrent(bool plainCopy) {
    if (!plainCopy) {
        try {
            return DataBackup(m_cn).make();
        } catch (const AppError& e) {
            // Rethrown as its own type, which lets the caller tell this failure from the others
            // and offer the plain copy.
            throw BackupFailed(e.message());
        }
    }
    const QString folder = AppPath + QStringLiteral("back/");
    // Without the .part ending, so list() shows the file and removeStaleParts() leaves it alone.
    QTemporaryFile copy(folder + DataBackup::fileName(Dialogs::now()) +
                        QStringLiteral("_恢复前.XXXXXX"));
    if (!copy.open()) {
        throw AppError(kFailed + QStringLiteral("无法在备份文件夹中写入文件：%1\n%2")
                                     .arg(shown(folder), copy.errorString()));
    }
    try {
        copyBytes(liveDatabase(), copy);
    } catch (const AppError& e) {
        throw AppError(kFailed + e.message());
    }
    // Kept only once it is complete; after an earlier throw the destructor deletes it.
    copy.setAutoRemove(false);
    return copy.fileName();
}

QString DataRestore::restoreServer(const QString& archive) {
    try {
        // The count is not used: the call is made because it throws when the archive cannot be
        // read as one of this program.
        PgConnection::archivePeople(archive);
    } catch (const AppError& e) {
        throw AppError(kFailed + e.message());
    }
    step(Step::Checked);
    QString kept;
    try {
        kept = keepCurrent(false);
    } catch (const BackupFailed& e) {
        // A server cannot be copied byte for byte instead.
        throw AppError(kFailed + QStringLiteral("现在的服务器数据库无法备份：\n") + e.message());
    }
    step(Step::BackedUp);
    try {
        PgConnection::restore(
            PgConnection::conninfoFromLinkFile(AppPath + QStringLiteral("dorn.udl")), archive);
    } catch (const AppError& e) {
        throw AppError(kFailed + e.message());
    }
    // Set before the step is announced, so replaced() tells the truth even if the callback throws.
    m_replaced = true;
    step(Step::Replaced);
    return kept;
}

QString DataRestore::restore(const QString& backup, const QString& filePassword,
                             bool plainCopyOfCurrent) {
    if (!m_cn.encryptedFile()) {
        return restoreServer(backup);
    }
    const QString password = AppSettings::dbPassword();
    const QString live = liveDatabase();
    staleparts::removeDatabaseParts(AppPath);
    // Beside the database, where the next restore finds what a killed one left.
    QTemporaryFile part(live + QStringLiteral(".XXXXXX.part"));
    // Declared after the part, so it is destroyed first and the file is closed before it is
    // deleted.
    std::unique_ptr<SqlCipherConnection> copy;
    try {
        if (!part.open()) {
            throw AppError(QStringLiteral("无法在应用程序文件夹中写入文件：%1\n%2")
                               .arg(shown(AppPath), part.errorString()));
        }
        // From here on the work is done on the copy; re-keying never alters the backup itself.
        copyBytes(backup, part);
        part.close();
        step(Step::Copied);
        const QString own = filePassword.isEmpty() ? password : filePassword;
        copy = openChecked(part.fileName(), own);
        step(Step::Checked);
        // Re-keys the copy, closes it and opens it again with the current password, which proves
        // that the new key works before the live database is touched.
        if (own != password) {
            copy->rekey(password);
            copy.reset();
            copy = openChecked(part.fileName(), password);
        }
        copy.reset();
        step(Step::Rekeyed);
    } catch (const AppError& e) {
        // The connection is closed before its journal is removed. The part deletes itself, but the
        // journal beside it would stay.
        copy.reset();
        QFile::remove(part.fileName() + QStringLiteral("-journal"));
        throw AppError(kFailed + e.message());
    }
    SqlCipherConnection& file = *m_cn.encryptedFile();
    // What other running copies are writing now belongs in the backup of the database as it is.
    try {
        file.waitForWriters();
    } catch (const AppError& e) {
        throw AppError(kFailed + e.message());
    }
    // Outside any try block on purpose: BackupFailed is an AppError, and a handler like those
    // around it would turn it into a plain one, hiding from the caller that a plain copy can be
    // tried.
    const QString kept = keepCurrent(plainCopyOfCurrent);
    step(Step::BackedUp);
    try {
        file.replaceContentFrom(part.fileName());
    } catch (const AppError& e) {
        throw AppError(kFailed + e.message());
    }
    m_replaced = true;
    step(Step::Replaced);
    return kept;
}

}  // namespace tessaly
