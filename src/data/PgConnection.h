#pragma once

#include "data/Connection.h"

struct pg_conn;
struct pg_result;

namespace tessaly {

// The server database: PostgreSQL through libpq. Passwords belong in libpq's password file;
// no message of ours ever carries the connection string.
class PgConnection : public Connection {
public:
    // Waits for the server at most this long unless the connection string says otherwise.
    static constexpr int kDefaultConnectTimeoutSeconds = 10;

    static std::unique_ptr<PgConnection> open(const QString& conninfo);
    // The content of dorn.udl: a libpq connection string, a URI, or a bare service name.
    static QString conninfoFromLinkFile(const QString& path);
    ~PgConnection() override;

    Dialect dialect() const override { return Dialect::PostgreSQL; }
    int exec(const QString& sql, const Params& params = {}) override;
    // Sends the statement and, while the server works on it, calls waiting every 30 ms.
    int execWaiting(const QString& sql, const Params& params, const Waiting& waiting) override;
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
    // A pg_dump archive (custom format) of this database.
    void backupTo(const QString& path) override;

    // pg_dump of the database conninfo names into target; its messages never carry the
    // connection string or a password.
    static void dump(const QString& conninfo, const QString& target);
    // pg_restore of a pg_dump archive into the database conninfo names, in one transaction:
    // the archive's tables replace the database's, or nothing changes. The connection travels
    // as for dump.
    static void restore(const QString& conninfo, const QString& archive);
    // The people in a pg_dump archive of this program's database (it holds main and dwb);
    // throws DbError for any other file.
    static qint64 archivePeople(const QString& archive);

    // "?" placeholders become $1, $2 … outside quoted literals and identifiers.
    // count, when given, receives their number.
    static QString numberPlaceholders(const QString& sql, int* count = nullptr);

private:
    PgConnection(pg_conn* conn, QString conninfo) : m_conn(conn), m_conninfo(std::move(conninfo)) {}
    struct Result;
    Result run(const QString& sql, const Params& params, const QString& what);
    // Throws the failure of a statement's result as DbError(what, the server's message).
    void check(const Result& r, const QString& what);
    void waitWhileBusy(const Waiting& waiting);
    // The result of the statement sent, once every result of it is read.
    pg_result* takeResult();
    // Asks the server to stop the statement sent and reads its results.
    void cancelRunning();

    pg_conn* m_conn;
    QString m_conninfo;
    int m_statements = 0;  // names the prepared statements
};

}  // namespace tessaly
