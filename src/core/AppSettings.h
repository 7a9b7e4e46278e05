#pragma once

#include <QString>

namespace tessaly {

// Settings that are not in inittree.ini: the file "tessaly.ini" in the application folder,
// each value overridable by an environment variable. Values are the raw text of their line,
// so commas and semicolons belong to the value. Secrets are never logged or shown.
//
// The database password is looked up in this order: TESSALY_DB_PASSWORD; the office's own
// password in the user's configuration (one file per application folder, mode 0600, written
// when the password is changed); [database] password in tessaly.ini, as older folders have it;
// the shipped value.
class AppSettings {
public:
    // "MDB" (the encrypted file vemra.udl) or "SQL" (the server named by dorn.udl).
    static QString dbKind();  // TESSALY_DB_KIND, [database] kind
    // Writes [database] kind; the environment still overrides it. Throws AppError.
    static void storeDbKind(const QString& kind);
    static QString dbPassword();
    static QString makerName();      // [maker] name
    static QString makerAddress();   // [maker] address, the web address
    static QString makerContacts();  // [maker] contacts, service telephone numbers
    // Whether exports and printouts hide the middle of identity numbers and phones
    // ([output] mask, off unless "1").
    static bool maskOutput();
    // Stores it and reads it back. Throws AppError when the file cannot be written.
    static void setMaskOutput(bool on);
    static QString settingsFile();
    // The user's own settings, outside every application folder (the remembered folder).
    static QString userSettingsFile();

    // The value that protects the shipped database file.
    static QString shippedPassword();
    static bool passwordFromEnvironment();
    // The user's file that holds this application folder's own password.
    static QString ownPasswordFile();
    // What keeps a password from being stored and read back as typed (Chinese, for the
    // sentence "…密码最多…"), or an empty text.
    static QString passwordProblem(const QString& password);
    // Stores the own password of this application folder (mode 0600). Throws AppError.
    static void storeOwnPassword(const QString& password);
    // True while the database password is the shipped value.
    static bool usesShippedPassword();

    // A password change in progress: the new password, kept (mode 0600, beside the own
    // password) from just before the database is re-keyed until the own password holds it, so
    // that a start after an interruption can tell which of the two the file opens with.
    static QString pendingPasswordFile();
    static void storePendingPassword(const QString& password);  // throws AppError
    static bool hasPendingPassword();
    static QString pendingPassword();
    static void clearPendingPassword();

private:
    static void storePrivately(const QString& path, const QString& password);
    static QString read(const char* env, const QString& section, const QString& key,
                        const QString& fallback);
};

}  // namespace tessaly
