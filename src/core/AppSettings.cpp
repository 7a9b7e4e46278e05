/*
 * Looks up and stores settings through ConfigIni, in tessaly.ini of the application folder and in
 * password files of the user's configuration. Values are not cached: a getter reads its file
 * again, so it sees what a setter has just written. AppPath must be set first, because the
 * settings path and the password file names are derived from it. A password change stores the
 * pending password first, then the own one, and clears the pending one last.
 */
#include "core/AppSettings.h"

#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/Errors.h"
#include "core/PrivateFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tessaly {

namespace {

const QString kDatabase = QStringLiteral("database");
const QString kPassword = QStringLiteral("password");
constexpr int kMaxPasswordLength = 200;
const QString kOutput = QStringLiteral("output");
const QString kMask = QStringLiteral("mask");

}  // namespace

QString AppSettings::settingsFile() {
    return AppPath + QStringLiteral("tessaly.ini");
}

QString AppSettings::userSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/tessaly.ini");
}

QString AppSettings::read(const char* env, const QString& section, const QString& key,
                          const QString& fallback) {
    // A null env means that the value has no override. A variable that is set but empty still
    // counts and gives an empty text, not the fallback.
    if (env && qEnvironmentVariableIsSet(env)) {
        return qEnvironmentVariable(env);
    }
    return ConfigIni(settingsFile()).readString(section, key, fallback);
}

QString AppSettings::dbKind() {
    // Blanks and case do not matter: " sql " from the file or the environment gives "SQL".
    return read("TESSALY_DB_KIND", kDatabase, QStringLiteral("kind"), QStringLiteral("MDB"))
        .trimmed()
        .toUpper();
}

void AppSettings::storeDbKind(const QString& kind) {
    ConfigIni(settingsFile()).writeString(kDatabase, QStringLiteral("kind"), kind);
}

QString AppSettings::shippedPassword() {
    return QStringLiteral("Kq7#pL2!vR9$mT4%wX6&");
}

bool AppSettings::passwordFromEnvironment() {
    return qEnvironmentVariableIsSet("TESSALY_DB_PASSWORD");
}

QString AppSettings::dbPassword() {
    if (passwordFromEnvironment()) {
        return qEnvironmentVariable("TESSALY_DB_PASSWORD");
    }
    const ConfigIni own(ownPasswordFile());
    // Asks for the key, not for a non-empty value, so an own password stored as empty still wins
    // over tessaly.ini.
    if (own.hasKey(kDatabase, kPassword)) {
        return own.readString(kDatabase, kPassword);
    }
    return read(nullptr, kDatabase, kPassword, shippedPassword());
}

QString AppSettings::ownPasswordFile() {
    // One file per application folder: an office may keep more than one.
    const QString folder = QDir(AppPath).canonicalPath();
    // canonicalPath() resolves links, so two routes to one folder share one file; it is empty for
    // a folder that does not exist, and then AppPath itself is hashed. The name takes the first 16
    // hex digits, 64 bits of the hash. With another derivation, passwords already stored would no
    // longer be found.
    const QByteArray id = QCryptographicHash::hash((folder.isEmpty() ? AppPath : folder).toUtf8(),
                                                   QCryptographicHash::Sha256)
                              .toHex()
                              .left(16);
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/database-") + QString::fromLatin1(id) + QStringLiteral(".ini");
}

QString AppSettings::pendingPasswordFile() {
    // Cuts off the four characters of ".ini", so "database-<id>.ini" becomes
    // "database-<id>.pending.ini" in the same folder.
    return ownPasswordFile().chopped(4) + QStringLiteral(".pending.ini");
}

void AppSettings::storePrivately(const QString& path, const QString& password) {
    const QString folder = QFileInfo(path).path();
    if (!privatefiles::makeFolder(folder)) {
        throw AppError(QStringLiteral("无法建立用户配置文件夹：") +
                       QDir::toNativeSeparators(folder));
    }
    // Made owner-only before the password goes in; later saves keep the file's mode.
    if (!QFileInfo::exists(path)) {
        // NewOnly makes the open fail if the file has appeared since the check, instead of
        // emptying it. The file is closed, still empty, at the end of this block, before ConfigIni
        // replaces it.
        QFile file(path);
        if (!privatefiles::open(file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw AppError(QStringLiteral("无法写入用户配置文件：%1\n%2")
                               .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
    }
    // Also covers a file that already existed with a wider mode, and must come before the writes,
    // which carry on the mode they find.
    privatefiles::restrict(path);
    const ConfigIni own(path);
    // The file name shows only a hash, so the folder it belongs to is written inside as plain
    // text.
    own.writeString(kDatabase, QStringLiteral("folder"), QDir(AppPath).absolutePath());
    own.writeString(kDatabase, kPassword, password);
    // Reads back through the same parser that later lookups use, so a value changed by trimming,
    // quote removal or cutting is noticed here and not at the next connection.
    if (own.readString(kDatabase, kPassword) != password) {
        throw AppError(QStringLiteral("用户配置文件中的密码没有写对：") +
                       QDir::toNativeSeparators(path));
    }
}

// The settings file gives back the raw text of a line with outer blanks and one pair of
// quotes removed: such a password would not read back as typed.
QString AppSettings::passwordProblem(const QString& password) {
    bool storable = password == password.trimmed() && password.size() <= kMaxPasswordLength;
    // writeString() turns line breaks into blanks, so "a\nb" would come back as "a b"; the other
    // control characters are refused along with them.
    for (QChar c : password) {
        storable = storable && c.category() != QChar::Other_Control;
    }
    // Only a matching pair is stripped on reading: "ab" in double quotes would come back without
    // them, while a single quote character alone survives. The size test also keeps front() and
    // back() off an empty password, which passes this check.
    const bool quoted = password.size() >= 2 &&
                        (password.front() == u'"' || password.front() == u'\'') &&
                        password.back() == password.front();
    if (storable && !quoted) {
        return {};
    }
    return QStringLiteral(
               "密码最多 %1 个字符，首尾不能是空格，不能用引号括起，也不能含有换行等控制字符。")
        .arg(kMaxPasswordLength);
}

void AppSettings::storeOwnPassword(const QString& password) {
    storePrivately(ownPasswordFile(), password);
}

bool AppSettings::usesShippedPassword() {
    // Compares values, not sources: the answer is also true when the environment or a file
    // supplies the same text.
    return dbPassword() == shippedPassword();
}

void AppSettings::storePendingPassword(const QString& password) {
    storePrivately(pendingPasswordFile(), password);
}

bool AppSettings::hasPendingPassword() {
    // False when the file is missing; a pending password that is empty still counts as pending.
    return ConfigIni(pendingPasswordFile()).hasKey(kDatabase, kPassword);
}

QString AppSettings::pendingPassword() {
    return ConfigIni(pendingPasswordFile()).readString(kDatabase, kPassword);
}

void AppSettings::clearPendingPassword() {
    QFile::remove(pendingPasswordFile());
}

QString AppSettings::makerName() {
    return read(nullptr, QStringLiteral("maker"), QStringLiteral("name"),
                QStringLiteral("Orvelo软件"));
}

QString AppSettings::makerAddress() {
    return read(nullptr, QStringLiteral("maker"), QStringLiteral("address"),
                QStringLiteral("https://orvelo.example.com"));
}

QString AppSettings::makerContacts() {
    return read(nullptr, QStringLiteral("maker"), QStringLiteral("contacts"),
                QStringLiteral("服务电话：400-000-0000  0000-00000000"));
}

bool AppSettings::maskOutput() {
    // Only "1" turns masking on; a missing file, a missing key or a text such as "true" leaves it
    // off.
    return read(nullptr, kOutput, kMask, QString()).trimmed() == QLatin1String("1");
}

void AppSettings::setMaskOutput(bool on) {
    const ConfigIni settings(settingsFile());
    settings.writeString(kOutput, kMask, on ? QStringLiteral("1") : QStringLiteral("0"));
    // No environment variable overrides this key, so the comparison tests what the file really
    // holds.
    if (maskOutput() != on) {
        throw AppError(QStringLiteral("设置没有保存：") + QDir::toNativeSeparators(settingsFile()));
    }
}

}  // namespace tessaly
