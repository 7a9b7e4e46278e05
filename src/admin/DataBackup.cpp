#include "admin/DataBackup.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/Errors.h"
#include "app/SharedRoutines.h"
#include "app/TessalyApplication.h"
#include "data/PgConnection.h"
#include "data/SqlCipherConnection.h"

#include <libpq-fe.h>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

namespace tessaly {

namespace {

// pg_dump may run a while on a large server database; the clerk sees that it is busy.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

std::filesystem::path nativePath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Replaces an existing backup of the same minute in one step.
void moveInPlace(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(nativePath(from), nativePath(to), ec);
    if (ec) {
        throw AppError(
            QStringLiteral("无法把备份文件存为 %1\n%2")
                .arg(QDir::toNativeSeparators(to), QString::fromLocal8Bit(ec.message().c_str())));
    }
}

// The password a connection string carries, also when libpq cannot parse the string.
QStringList passwordsIn(const QString& conninfo) {
    QStringList found;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    PQfreemem(error);
    if (options) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) {
                found << QString::fromUtf8(o->val);
            }
        }
        PQconninfoFree(options);
    }
    static const QRegularExpression keyword(
        QStringLiteral(R"(password\s*=\s*('(?:[^'\\]|\\.)*'|\S+))"));
    static const QRegularExpression uri(QStringLiteral(R"(://[^:/@\s]*:([^@\s]+)@)"));
    for (auto it = keyword.globalMatch(conninfo); it.hasNext();) {
        QString value = it.next().captured(1);
        if (value.startsWith('\'')) {
            value = value.mid(1, value.size() - 2);
        }
        found << value;
    }
    for (auto it = uri.globalMatch(conninfo); it.hasNext();) {
        found << it.next().captured(1);
    }
    found.removeAll(QString());
    return found;
}

// What pg_dump said, without the connection string or its password should it quote them.
QString withoutSecrets(QString text, const QString& conninfo) {
    text.replace(conninfo, QStringLiteral("（连接参数）"));
    for (const QString& password : passwordsIn(conninfo)) {
        text.replace(password, QStringLiteral("******"));
    }
    return text.trimmed();
}

}  // namespace

QString DataBackup::fileName(const QDateTime& at) {
    return at.toString(QStringLiteral("yyyy.MM.dd_HHmm"));
}

QString DataBackup::make() {
    const QString folder = AppPath + QStringLiteral("back/");
    if (!QDir().mkpath(folder)) {
        throw AppError(QStringLiteral("无法建立备份文件夹：") + QDir::toNativeSeparators(folder));
    }
    const QString name = fileName(Dialogs::now());
    const QString target = folder + name;

    QTemporaryFile pending(folder + name + QStringLiteral(".XXXXXX.part"));
    if (!pending.open()) {
        throw AppError(QStringLiteral("无法在备份文件夹中写入文件：%1\n%2")
                           .arg(QDir::toNativeSeparators(folder), pending.errorString()));
    }
    pending.close();

    if (auto* file = dynamic_cast<SqlCipherConnection*>(&m_cn)) {
        snapshotEncrypted(*file, pending.fileName());
    } else if (dynamic_cast<PgConnection*>(&m_cn)) {
        dumpServer(pending.fileName());
    } else {
        throw AppError(QStringLiteral("这种数据库不能在这里备份。"));
    }
    moveInPlace(pending.fileName(), target);
    pending.setAutoRemove(false);
    return target;
}

void DataBackup::snapshotEncrypted(SqlCipherConnection& source, const QString& target) {
    // A read transaction held over the whole copy keeps other copies' commits waiting until it
    // is done. Without it each commit between two copy steps starts the copy over, and a copy
    // of the program that keeps writing would never let the backup finish.
    source.exec(QStringLiteral("begin deferred"));
    try {
        source.query(QStringLiteral("select count(*) from sqlite_master"));
        source.backupTo(target);
    } catch (...) {
        ignoreErrors([&] { source.exec(QStringLiteral("rollback")); });
        throw;
    }
    source.exec(QStringLiteral("commit"));
    // Readable by whoever may read the database itself, as a plain file copy would be.
    QFile::setPermissions(target, QFile::permissions(source.path()));
    // The copy counts only if it opens with the database password and is whole.
    std::unique_ptr<SqlCipherConnection> copy;
    try {
        copy = SqlCipherConnection::open(target, AppSettings::dbPassword());
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("备份文件不能用数据库密码打开。\n") + e.message());
    }
    const ResultSet check = copy->query(QStringLiteral("PRAGMA integrity_check"));
    QStringList findings;
    for (int row = 0; row < check.rowCount(); ++row) {
        findings << check.text(row, 0);
    }
    if (findings != QStringList{QStringLiteral("ok")}) {
        throw AppError(QStringLiteral("备份文件没有通过完整性检查：\n") +
                       findings.join('\n').left(500));
    }
}

void DataBackup::dumpServer(const QString& target) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (program.isEmpty()) {
        throw AppError(
            QStringLiteral("没有找到 PostgreSQL 的备份程序 pg_dump，服务器数据库无法备份。\n"
                           "请先在本机安装 PostgreSQL 客户端程序。"));
    }
    const QString conninfo =
        PgConnection::conninfoFromLinkFile(AppPath + QStringLiteral("dorn.udl"));

    BusyCursor busy;
    QProcess dump;
    dump.setProgram(program);
    // Never a password prompt: the password belongs in libpq's password file.
    dump.setArguments({QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                       QStringLiteral("--file=") + target, QStringLiteral("--dbname=") + conninfo});
    dump.setStandardInputFile(QProcess::nullDevice());
    dump.start();
    if (!dump.waitForStarted(-1)) {
        throw AppError(QStringLiteral("无法启动备份程序 pg_dump：") + dump.errorString());
    }
    dump.waitForFinished(-1);
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        const QString said =
            withoutSecrets(QString::fromLocal8Bit(dump.readAllStandardError()), conninfo);
        throw AppError(QStringLiteral("pg_dump 没有完成服务器数据库的备份。\n") +
                       (said.isEmpty() ? dump.errorString() : said.left(800)));
    }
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
