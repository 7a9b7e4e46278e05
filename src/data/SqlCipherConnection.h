#pragma once

#include "data/Connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tessaly {

// The embedded database: one SQLCipher file encrypted with the password setting. One thread
// uses a connection, so it is opened without SQLite's own locking of each call.
class SqlCipherConnection : public Connection {
public:
    // Opens an existing file read-write; a missing file is a failure, never a new empty file.
    // The schema is read once, so a wrong password or a damaged file fails here.
    static std::unique_ptr<SqlCipherConnection> open(const QString& path, const QString& password);
    // Makes a new encrypted file (mode 0600); refuses a file that exists.
    static std::unique_ptr<SqlCipherConnection> create(const QString& path,
                                                       const QString& password);
    // An empty key would make or open a plain, unencrypted file: throws DbError for it.
    static void requireKey(const QString& password);
    ~SqlCipherConnection() override;

    Dialect dialect() const override { return Dialect::SQLite; }
    int exec(const QString& sql, const Params& params = {}) override;
    ResultSet query(const QString& sql, const Params& params = {}) override;
    qint64 insert(const QString& sql, const Params& params,
                  const QString& keyColumn = QStringLiteral("id")) override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool tableExists(const QString& table) override;
    std::unique_ptr<PreparedStatement> prepare(const QString& sql) override;
    std::unique_ptr<PreparedStatement> prepareInsert(
        const QString& sql, const QString& keyColumn = QStringLiteral("id")) override;

    // A consistent snapshot into a new file encrypted with the same password, mode 0600,
    // checked by opening it with the password and an integrity check. When the database itself
    // is damaged the error says so, with the page the engine names.
    void backupTo(const QString& path) override;
    SqlCipherConnection* encryptedFile() override { return this; }
    // Puts the whole content of the database file at path into this one, in one write
    // transaction of the engine's online backup under its own locks and journal: every other
    // connection on the file, in this process or another, reads the new content at its next
    // statement, and a kill leaves the old content or the new. The file must open with this
    // connection's key, so that both have the same key and page settings. While other
    // connections hold their locks it waits a while, then throws DbError and changes nothing.
    void replaceContentFrom(const QString& path);
    // Returns once no other connection is in the middle of a write (waiting a while for it,
    // then throwing DbError), so that a snapshot taken next holds the writes under way.
    void waitForWriters();
    // Re-encrypts the whole file with a new key in one transaction (PRAGMA rekey).
    void rekey(const QString& password);
    // Replaces the engine's handle by a fresh one opened with the password; on failure the
    // old handle stays. No transaction may be open.
    void reopen(const QString& password);
    bool hasKey(const QString& password) const { return password == m_password; }
    // Whether the file opens with the password (and so has the program's key).
    static bool opensWith(const QString& path, const QString& password);
    // The findings of PRAGMA integrity_check: {"ok"} for a sound file.
    QStringList integrityCheck();
    QString path() const { return m_path; }

private:
    SqlCipherConnection(sqlite3* db, QString path, QString password);
    static std::unique_ptr<SqlCipherConnection> openWith(const QString& path,
                                                         const QString& password, int flags);
    // The online backup of the pages alone.
    void copyPagesTo(const QString& path);
    sqlite3_stmt* compile(const QString& sql, const Params& params);
    [[noreturn]] void fail(const QString& what) const;
    [[noreturn]] void failBusy(int waitedMs, int code) const;
    [[noreturn]] void failDamaged(const QStringList& findings) const;

    sqlite3* m_db;
    QString m_path;
    QString m_password;
};

}  // namespace tessaly
