#pragma once

#include <QString>
#include <functional>

namespace tessaly {

class Connection;

// Changes the password of the encrypted database so that the file opens with the old or the
// new password at every moment, whatever stops the process: a checked, dated backup first
// (still under the old password), then the new password noted as pending, the re-key of the
// whole file in one transaction, the connection reopened with the new key and its integrity
// check, and only then the new password stored as the office's own and the note dropped. A
// failure before the end puts the old key back. A start after an interruption settles which
// of the two the file has (settlePending).
class PasswordChange {
public:
    enum class Step { Backup, NotePending, Rekey, Reopen, Store, DropNote };
    // Makes the dated backup of the database and returns its path; throws AppError.
    using Backup = std::function<QString()>;

    PasswordChange(Connection& cn, Backup backup);

    // The answer for a server database, whose password is not the program's to change.
    static QString serverMessage();
    // What is wrong with the typed passwords, in Chinese, or an empty text.
    QString problem(const QString& oldPassword, const QString& newPassword,
                    const QString& repeated) const;
    // Runs the procedure and returns the path of the backup made first. Throws AppError with
    // the reason; the message says which password the database has then.
    QString run(const QString& oldPassword, const QString& newPassword, const QString& repeated);

    // Runs before each step; an AppError thrown there counts as that step's failure.
    void setBeforeStep(std::function<void(Step)> hook) { m_beforeStep = std::move(hook); }

    // Called before the database file is opened at start-up: when a change was interrupted,
    // keeps whichever of the stored and the pending password opens the file and drops the note.
    static void settlePending(const QString& databaseFile);

private:
    void before(Step step) const;
    [[noreturn]] void putOldKeyBack(const QString& oldPassword, const QString& newPassword,
                                    const QString& why);

    Connection& m_cn;
    Backup m_backup;
    std::function<void(Step)> m_beforeStep;
};

}  // namespace tessaly
