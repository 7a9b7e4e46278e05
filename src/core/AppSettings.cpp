#include "core/AppSettings.h"

#include "core/AppState.h"

#include <QSettings>

namespace tessaly {

QString AppSettings::settingsFile() {
    return AppPath + QStringLiteral("tessaly.ini");
}

QString AppSettings::read(const char* env, const QString& key, const QString& fallback) {
    if (env && qEnvironmentVariableIsSet(env)) {
        return qEnvironmentVariable(env);
    }
    QSettings settings(settingsFile(), QSettings::IniFormat);
    return settings.value(key, fallback).toString();
}

QString AppSettings::dbKind() {
    return read("TESSALY_DB_KIND", QStringLiteral("database/kind"), QStringLiteral("MDB"))
        .trimmed()
        .toUpper();
}

QString AppSettings::dbPassword() {
    // The shipped database file is protected with this value unless a setting replaces it.
    return read("TESSALY_DB_PASSWORD", QStringLiteral("database/password"),
                QStringLiteral("Kq7#pL2!vR9$mT4%wX6&"));
}

QString AppSettings::makerName() {
    return read(nullptr, QStringLiteral("maker/name"), QStringLiteral("Orvelo软件"));
}

QString AppSettings::makerAddress() {
    return read(nullptr, QStringLiteral("maker/address"),
                QStringLiteral("https://orvelo.example.com"));
}

QString AppSettings::makerContacts() {
    return read(nullptr, QStringLiteral("maker/contacts"),
                QStringLiteral("服务电话：400-000-0000  0000-00000000"));
}

}  // namespace tessaly
