/*
 * Writes a copy of the open database into the back folder. make() refuses a database without the
 * program's tables, has the connection fill a temporary file in that same folder and then renames
 * it over the dated name. Until the rename, a failure leaves earlier backups alone and the
 * temporary file removes itself. The button handler turns an AppError into a message, while other
 * callers of make() receive the exception.
 */
#include "admin/DataBackup.h"

#include "core/AppState.h"
#include "core/Errors.h"
#include "core/PrivateFiles.h"
#include "core/RenameOver.h"
#include "core/StaleParts.h"
#include "data/Connection.h"
#include "data/Schema.h"
#include "ui/Dialogs.h"
#include "ui/SharedRoutines.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryFile>

namespace tessaly {

namespace {

// A backup may run a while on a large database; the clerk sees that it is busy.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace

QString DataBackup::fileName(const QDateTime& at) {
    // DataRestore::list reads these 15 characters back as the time of the backup, so both formats
    // must change together.
    return at.toString(QStringLiteral("yyyy.MM.dd_HHmm"));
}

void DataBackup::removeStaleParts() {
    staleparts::remove(AppPath + QStringLiteral("back"),
                       {QStringLiteral("*.part"), QStringLiteral("*.part-journal")});
}

QString DataBackup::make() {
    if (!Schema::isProgramDatabase(m_cn)) {
        throw AppError(QStringLiteral("数据库中没有本程序的数据表（main 和 dwb），不能作为备份。"));
    }
    const QString folder = AppPath + QStringLiteral("back/");
    if (!privatefiles::makeFolder(folder)) {
        throw AppError(QStringLiteral("无法建立备份文件夹：") + QDir::toNativeSeparators(folder));
    }
    removeStaleParts();
    const QString name = fileName(Dialogs::now());
    const QString target = folder + name;

    QTemporaryFile pending(folder + name + QStringLiteral(".XXXXXX.part"));
    if (!pending.open()) {
        throw AppError(QStringLiteral("无法在备份文件夹中写入文件：%1\n%2")
                           .arg(QDir::toNativeSeparators(folder), pending.errorString()));
    }
    // Closed so that the connection can write to it by name; the object still removes the file if
    // something below throws.
    pending.close();

    {
        BusyCursor busy;
        m_cn.backupTo(pending.fileName());
    }
    // Replaces an earlier backup of the same minute in one step.
    renameOver(pending.fileName(), target, QStringLiteral("备份文件"));
    // Only after the rename has succeeded, since an earlier throw would otherwise leave the part
    // behind.
    pending.setAutoRemove(false);
    return target;
}

void DataBackup::btn_backupClick() {
    QString written;
    try {
        written = make();
    } catch (const AppError& e) {
        Dialogs::error(QStringLiteral("数据备份失败，没有生成备份文件。\n") + e.message());
        return;
    }
    ShowInfo(QStringLiteral("文件备份成功") + QDir::toNativeSeparators(written));
}

}  // namespace tessaly
