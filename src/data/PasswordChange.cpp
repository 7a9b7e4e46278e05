/*
 * Moves an encrypted database file from one password to another, with a way back or forward at
 * each step. run() validates, backs up, notes the new password as pending, re-keys, reopens,
 * checks and stores; a failure between the re-key and the store goes to putOldKeyBack(), which
 * always ends in a throw. The pending note kept by AppSettings links an interrupted run to
 * settlePending(), which at the next start finds out which password opens the file. Hence the
 * order: note before re-key, store after the check, note dropped last.
 */
#include "data/PasswordChange.h"

#include "core/AppSettings.h"
#include "core/ErrorLog.h"
#include "data/DbError.h"
#include "data/SqlCipherConnection.h"

#include <QFileInfo>
#include <QStringList>

namespace tessaly {

namespace {

const QString kStillOld = QStringLiteral("\n数据库仍使用原密码。");

}  // namespace

PasswordChange::PasswordChange(Connection& cn, Backup backup)
    : m_cn(cn), m_backup(std::move(backup)) {}

QString PasswordChange::serverMessage() {
    return QStringLiteral(
        "服务器数据库的密码是数据库服务器上用户的密码，请在服务器上修改"
        "（由服务器管理员修改 dorn.udl 所用用户的密码）。本程序没有修改任何内容。");
}

// The first check that fails supplies the message, so the order matters: without an encrypted file
// there is no key for hasKey() to compare, and the old password is tested before anything is said
// about the new one.
QString PasswordChange::problem(const QString& oldPassword, const QString& newPassword,
                                const QString& repeated) const {
    const SqlCipherConnection* file = m_cn.encryptedFile();
    if (!file) {
        return serverMessage();
    }
    if (AppSettings::passwordFromEnvironment()) {
        return QStringLiteral("数据库密码由环境变量 TESSALY_DB_PASSWORD 给定，不能在程序中修改。");
    }
    if (!file->hasKey(oldPassword)) {
        return QStringLiteral("原密码不正确。");
    }
    if (newPassword.isEmpty()) {
        return QStringLiteral("新密码不能为空。");
    }
    if (newPassword != repeated) {
        return QStringLiteral("两次输入的新密码不一致，请重新输入。");
    }
    if (newPassword == oldPassword) {
        return QStringLiteral("新密码与原密码相同。");
    }
    if (const QString why = AppSettings::passwordProblem(newPassword); !why.isEmpty()) {
        return QStringLiteral("新") + why;
    }
    return {};
}

void PasswordChange::before(Step step) const {
    if (m_beforeStep) {
        m_beforeStep(step);
    }
}

QString PasswordChange::run(const QString& oldPassword, const QString& newPassword,
                            const QString& repeated) {
    if (const QString why = problem(oldPassword, newPassword, repeated); !why.isEmpty()) {
        throw AppError(why);
    }
    // problem() has already refused a connection whose encryptedFile() is null, so the pointer can
    // be dereferenced here.
    SqlCipherConnection& file = *m_cn.encryptedFile();

    before(Step::Backup);
    // Outside any try block: a backup that fails ends the run with no note written and the key
    // unchanged.
    const QString backup = m_backup();

    try {
        before(Step::NotePending);
        // Must precede the re-key. Otherwise a stop just after it would leave a file whose
        // password is recorded nowhere.
        AppSettings::storePendingPassword(newPassword);
    } catch (const AppError& e) {
        AppSettings::clearPendingPassword();
        throw AppError(QStringLiteral("无法记下新密码：") + e.message() + kStillOld);
    }

    try {
        before(Step::Rekey);
        file.rekey(newPassword);
        before(Step::Reopen);
        file.reopen(newPassword);
        const QStringList findings = file.integrityCheck();
        // Passes just the single entry "ok"; an empty list counts as a failure too.
        if (findings != QStringList{QStringLiteral("ok")}) {
            throw AppError(QStringLiteral("用新密码打开的数据库没有通过完整性检查：\n") +
                           findings.mid(0, 3).join(u'\n'));
        }
        before(Step::Store);
        AppSettings::storeOwnPassword(newPassword);
    } catch (const AppError& e) {
        // Does not return, so the lines below run only with the new password stored.
        putOldKeyBack(oldPassword, newPassword, e.message());
    }

    try {
        before(Step::DropNote);
        AppSettings::clearPendingPassword();
    } catch (const AppError&) {
        // The note now names the stored password: the next start drops it.
    }
    return backup;
}

void PasswordChange::putOldKeyBack(const QString& oldPassword, const QString& newPassword,
                                   const QString& why) {
    SqlCipherConnection& file = *m_cn.encryptedFile();
    try {
        // Asks the file itself, since after a failed re-key the open handle may not tell which key
        // the file has.
        if (SqlCipherConnection::opensWith(file.path(), oldPassword)) {
            // The re-key never reached the file (or was rolled back): a clean handle.
            file.reopen(oldPassword);
        } else {
            // The handle has to hold the file's present key before it can re-key back to the old
            // one.
            if (!file.hasKey(newPassword)) {
                file.reopen(newPassword);
            }
            file.rekey(oldPassword);
            file.reopen(oldPassword);
        }
    } catch (const AppError& e) {
        // The file keeps the new key and the note stays: the next start adopts the new one.
        if (!file.hasKey(newPassword)) {
            // A second failure is swallowed so that the message below still reports the first.
            try {
                file.reopen(newPassword);
            } catch (const AppError&) {
            }
        }
        throw AppError(why +
                       QStringLiteral("\n数据库文件现在使用新密码，没能改回原密码。"
                                      "请记住新密码：下次启动时程序会用它打开数据库。\n") +
                       e.message());
    }
    AppSettings::clearPendingPassword();
    throw AppError(why + kStillOld);
}

void PasswordChange::settlePending(const QString& databaseFile) {
    if (!AppSettings::hasPendingPassword() || !QFileInfo(databaseFile).isFile()) {
        return;
    }
    // Opening with the stored password first also rolls back a re-key cut off half-way.
    if (SqlCipherConnection::opensWith(databaseFile, AppSettings::dbPassword())) {
        AppSettings::clearPendingPassword();
        return;
    }
    const QString pending = AppSettings::pendingPassword();
    if (pending.isEmpty() || !SqlCipherConnection::opensWith(databaseFile, pending)) {
        return;  // neither: the connection reports the wrong password or the damaged file
    }
    try {
        // Stored before the note is cleared: if storing fails, the note survives and the next
        // start tries again.
        AppSettings::storeOwnPassword(pending);
    } catch (const AppError& e) {
        throw DbError(QStringLiteral("上次修改数据库密码没有做完：数据库已使用新密码，"
                                     "但无法保存新密码。"),
                      e.message());
    }
    AppSettings::clearPendingPassword();
    ErrorLog::append(
        QStringLiteral("上次修改数据库密码没有做完：数据库已使用新密码，"
                       "新密码现已保存。"));
}

}  // namespace tessaly
