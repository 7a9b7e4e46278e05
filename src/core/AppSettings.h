#pragma once

#include <QString>

namespace tessaly {

// Settings that are not in inittree.ini: the file "tessaly.ini" in the application folder,
// each value overridable by an environment variable. Secrets are never logged or shown.
class AppSettings {
public:
    // "MDB" (the encrypted file vemra.udl) or "SQL" (the server named by dorn.udl).
    static QString dbKind();         // TESSALY_DB_KIND, [database] kind
    static QString dbPassword();     // TESSALY_DB_PASSWORD, [database] password
    static QString makerName();      // [maker] name
    static QString makerAddress();   // [maker] address, the web address
    static QString makerContacts();  // [maker] contacts, service telephone numbers
    static QString settingsFile();

private:
    static QString read(const char* env, const QString& key, const QString& fallback);
};

}  // namespace tessaly
