/*
 * Changes the database password from a console, with the same PasswordChange and DataBackup steps
 * as the settings window. Three lines are read in a fixed order, old, new and repeated, from a
 * terminal or from redirected input. The result is the exit code: 0 after a change, 1 for a server
 * database or an error.
 */
#include "app/PasswordCommand.h"

#include "admin/DataBackup.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "data/OpenConnection.h"
#include "data/PasswordChange.h"

#include <termios.h>
#include <unistd.h>
#include <QDir>
#include <cstdio>
#include <string>

namespace tessaly {

namespace {

void say(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputs("\n", stream);
    std::fflush(stream);
}

// One line of standard input without its line end. On a terminal the prompt goes to the
// terminal's error stream and the typing is not echoed.
QString readSecretLine(const QString& prompt) {
    const bool terminal = isatty(STDIN_FILENO) == 1;
    termios saved{};
    // Echo is touched only if the present settings could be read, as they are needed to restore it
    // afterwards.
    const bool quiet = terminal && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
    if (quiet) {
        termios hidden = saved;
        hidden.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also drops input typed but not yet read, so keys pressed before the prompt do
        // not end up in the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    }
    std::string line;
    // c is an int so that EOF stays distinct from a character. At the end of input the text so far
    // is returned, possibly empty.
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        line.push_back(char(c));
    }
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    if (terminal) {
        std::fputs("\n", stderr);
    }
    // Redirected input may have CR LF line ends; the loop stops at LF, so the CR would otherwise
    // become part of the password.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

}  // namespace

int changePasswordFromConsole() {
    try {
        const std::unique_ptr<Connection> cn =
            openConnection(AppSettings::dbKind(), AppPath, false);
        if (!cn->encryptedFile()) {
            say(stderr, PasswordChange::serverMessage());
            return 1;
        }
        const QString oldPassword = readSecretLine(QStringLiteral("原密码："));
        const QString newPassword = readSecretLine(QStringLiteral("新密码："));
        const QString repeated = readSecretLine(QStringLiteral("再次输入新密码："));
        PasswordChange change(*cn, [&cn] { return DataBackup(*cn).make(); });
        const QString backup = change.run(oldPassword, newPassword, repeated);
        say(stdout,
            QStringLiteral("数据库密码已修改。修改前的数据已备份到 %1（这个备份仍用原密码打开）。")
                .arg(QDir::toNativeSeparators(backup)));
        return 0;
    } catch (const std::exception& e) {
        say(stderr, QStringLiteral("修改数据库密码失败：") + QString::fromUtf8(e.what()));
        return 1;
    }
}

}  // namespace tessaly
