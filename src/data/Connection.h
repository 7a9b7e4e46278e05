#pragma once

#include "data/ResultSet.h"

#include <QString>
#include <QVariantList>
#include <memory>

namespace tessaly {

class SqlCipherConnection;

enum class Dialect { SQLite, PostgreSQL };
using Params = QVariantList;

// One database connection. Statements use "?" placeholders; values always travel as bound
// parameters. Every failure throws DbError carrying the database's message.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs a statement that returns no rows; the result is the number of rows changed.
    virtual int exec(const QString& sql, const Params& params = {}) = 0;
    virtual ResultSet query(const QString& sql, const Params& params = {}) = 0;
    // Runs an insert and returns the key of the new row (its column keyColumn).
    virtual qint64 insert(const QString& sql, const Params& params,
                          const QString& keyColumn = QStringLiteral("id")) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool tableExists(const QString& table) = 0;
    // A complete, checked copy of the database into the file path. Throws AppError with a
    // Chinese reason; the default is a kind that cannot be backed up here.
    virtual void backupTo(const QString& path);
    // The encrypted file behind this connection, or nullptr for a server.
    virtual SqlCipherConnection* encryptedFile() { return nullptr; }

protected:
    // Both backends refuse a text value holding U+0000: the server would cut it there, and
    // the file database would store what its own text functions then cut.
    static void refuseNul(const Params& params);
};

// Rolls back unless commit() was called; keeps multi-statement changes all-or-nothing.
class Transaction {
public:
    explicit Transaction(Connection& cn) : m_cn(cn) { m_cn.begin(); }
    ~Transaction() {
        if (!m_done) {
            try {
                m_cn.rollback();
            } catch (...) {
            }
        }
    }
    void commit() {
        m_cn.commit();
        m_done = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& m_cn;
    bool m_done = false;
};

}  // namespace tessaly
