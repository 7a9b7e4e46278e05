#pragma once

#include "data/ResultSet.h"

#include <QByteArrayView>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace tessaly {

class SqlCipherConnection;

enum class Dialect { SQLite, PostgreSQL };
using Params = QVariantList;

// A statement prepared once and run many times, as an import runs its insert. Texts are bound
// as UTF-8 bytes, copied when bound; unbound parameters are NULL. Used on its connection only,
// and not after it.
class PreparedStatement {
public:
    virtual ~PreparedStatement() = default;
    // index counts from 0.
    virtual void bindText(int index, QByteArrayView utf8) = 0;
    virtual void bindNull(int index) = 0;
    // Runs it with the values bound since the last run, then unbinds them all; the result is
    // the number of rows changed.
    virtual int exec() = 0;
    // The same for a statement from prepareInsert; the result is the new row's key.
    virtual qint64 insert() = 0;
};

// One database connection. Statements use "?" placeholders; values always travel as bound
// parameters. Every failure throws DbError carrying the database's message.
class Connection {
public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs a statement that returns no rows; the result is the number of rows changed.
    virtual int exec(const QString& sql, const Params& params = {}) = 0;
    // Called about every 30 ms while a long statement runs, so that a window can paint.
    using Waiting = std::function<void()>;
    // exec() of a statement that may run for many seconds (an index build), calling waiting
    // meanwhile. Nothing else may use the connection until it returns; a failure throws as
    // exec() throws, and an exception from waiting cancels the statement and goes on. The
    // default is exec(): the file database runs no statement that long.
    virtual int execWaiting(const QString& sql, const Params& params, const Waiting& waiting);
    virtual ResultSet query(const QString& sql, const Params& params = {}) = 0;
    // Runs an insert and returns the key of the new row (its column keyColumn).
    virtual qint64 insert(const QString& sql, const Params& params,
                          const QString& keyColumn = QStringLiteral("id")) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual bool tableExists(const QString& table) = 0;
    // A statement that returns no rows, for running many times; the default runs it through
    // exec() each time.
    virtual std::unique_ptr<PreparedStatement> prepare(const QString& sql);
    // An insert for running many times, whose insert() returns the key (column keyColumn).
    virtual std::unique_ptr<PreparedStatement> prepareInsert(
        const QString& sql, const QString& keyColumn = QStringLiteral("id"));
    // A complete, checked copy of the database into the file path. Throws AppError with a
    // Chinese reason; the default is a kind that cannot be backed up here.
    virtual void backupTo(const QString& path);
    // The encrypted file behind this connection, or nullptr for a server.
    virtual SqlCipherConnection* encryptedFile() { return nullptr; }

    // Both backends refuse a text value holding U+0000: the server would cut it there, and
    // the file database would store what its own text functions then cut.
    static void refuseNulBytes(QByteArrayView utf8);

protected:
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
