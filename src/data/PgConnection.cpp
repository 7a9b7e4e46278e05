/*
 * Runs the program's SQL on a PostgreSQL server through libpq, and its backups through the pg_dump
 * and pg_restore tools. Statements arrive with ? marks, which numberPlaceholders() turns into $1,
 * $2 and so on, and BoundParams passes the values as text. run() blocks until the answer is there,
 * while execWaiting() sends the statement, calls back during the wait and cancels if the callback
 * throws. Prepared statements live on the server under a name and share the connection's handle.
 * The tools go through runTool(), which takes connection parameters from dumpConnection() and
 * masks error text with withoutSecrets(). Failures surface as DbError.
 */
#include "data/PgConnection.h"

#include "core/TextCodec.h"
#include "data/DbError.h"

#include <libpq-fe.h>
#include <poll.h>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <vector>

namespace tessaly {

namespace {

// The password a connection string carries, also when libpq cannot parse the string.
QStringList passwordsIn(const QString& conninfo) {
    // Collects the password in each form a message might quote: as libpq decodes it, and as it is
    // written in the string. The two patterns also work on a string libpq rejects. Duplicates do
    // no harm, since the list only drives replacements.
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
            // Strips the surrounding quotes, so password='a b' yields a b.
            value = value.mid(1, value.size() - 2);
        }
        found << value;
    }
    for (auto it = uri.globalMatch(conninfo); it.hasNext();) {
        found << it.next().captured(1);
    }
    // An empty entry must go: QString::replace() with an empty search text would insert the
    // asterisks between all characters of the message.
    found.removeAll(QString());
    return found;
}

// A message from libpq or pg_dump, without the connection string or its password should it
// quote them.
QString withoutSecrets(QString text, const QString& conninfo) {
    // The whole string is replaced before the single passwords; once a password inside it was
    // masked, it would no longer match.
    text.replace(conninfo, QStringLiteral("（连接参数）"));
    for (const QString& password : passwordsIn(conninfo)) {
        text.replace(password, QStringLiteral("******"));
    }
    return text.trimmed();
}

// The connection for pg_dump without anything on its command line that another local user
// could read in the process list: every parameter libpq has an environment variable for goes
// into pg_dump's environment; the few others, none of them secret, form a short conninfo.
struct DumpConnection {
    // Starts from the program's own environment, so PG variables already set there stay in force
    // unless the connection string gives its own value.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString conninfo;
};

QString quotedConninfoValue(QString value) {
    // Backslashes are doubled first. The other way round, the backslash just put before a quote
    // would be doubled too. For example a'b\c becomes 'a\'b\\c'.
    value.replace('\\', QLatin1String("\\\\")).replace('\'', QLatin1String("\\'"));
    return '\'' + value + '\'';
}

DumpConnection dumpConnection(const QString& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.toUtf8().constData(), &error);
    if (!options) {
        // The text is copied before PQfreemem() releases it.
        const QString said = error ? QString::fromUtf8(error).trimmed() : QString();
        PQfreemem(error);
        throw DbError(QStringLiteral("dorn.udl 中的连接参数无法识别，服务器数据库无法备份。\n") +
                      withoutSecrets(said, conninfo));
    }
    DumpConnection dump;
    QStringList rest;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        // Options without a value are left out, so they do not override what the environment
        // already says.
        if (!o->val || !*o->val) {
            continue;
        }
        const QString value = QString::fromUtf8(o->val);
        if (o->envvar) {
            dump.environment.insert(QString::fromLatin1(o->envvar), value);
        } else if (qstrcmp(o->keyword, "sslpassword") == 0) {
            // The options are a plain C list with no owner object, so they are freed by hand
            // before the throw.
            PQconninfoFree(options);
            throw DbError(
                QStringLiteral("dorn.udl 中含有客户端证书密钥的密码（sslpassword），"
                               "它不能安全地交给备份程序 pg_dump。\n"
                               "请改用没有密码的客户端密钥，或在 PostgreSQL 服务器上备份。"));
        } else {
            rest << QString::fromLatin1(o->keyword) + '=' + quotedConninfoValue(value);
        }
    }
    PQconninfoFree(options);
    dump.conninfo = rest.join(' ');
    return dump;
}

// A statement prepared on the server, with one value slot and one pointer per parameter. Both
// vectors get their size at construction and keep it, so a pointer stays good until its slot is
// bound again. The destructor sends a command over the connection, so a statement must be
// destroyed before its PgConnection.
class PgStatement : public PreparedStatement {
public:
    PgStatement(PGconn* conn, QByteArray name, int params)
        : m_conn(conn),
          m_name(std::move(name)),
          m_values(size_t(params)),
          m_pointers(size_t(params), nullptr) {}
    ~PgStatement() override {
        // In a failed transaction the server refuses this; the name then lasts the session.
        PQclear(PQexec(m_conn, ("deallocate " + m_name).constData()));
    }
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    void bindText(int index, QByteArrayView utf8) override {
        // Text parameters reach libpq as zero-terminated strings, so a NUL byte inside would cut
        // the value short without an error.
        Connection::refuseNulBytes(utf8);
        QByteArray& value = slot(index);
        value = utf8.toByteArray();
        m_pointers[size_t(index)] = value.constData();
    }
    void bindNull(int index) override {
        slot(index).clear();
        m_pointers[size_t(index)] = nullptr;
    }
    int exec() override { return int(run(false)); }
    qint64 insert() override { return run(true); }

private:
    // The rows changed, or with key the first column of the first row returned.
    qint64 run(bool key) {
        PGresult* res = PQexecPrepared(m_conn, m_name.constData(), int(m_pointers.size()),
                                       m_pointers.data(), nullptr, nullptr, 0);
        // Forgets the bindings whether or not the call succeeded: a parameter not bound again
        // before the next run goes out as NULL instead of repeating its last value.
        std::fill(m_pointers.begin(), m_pointers.end(), nullptr);
        const auto status = PQresultStatus(res);
        const qint64 result =
            key ? (PQntuples(res) > 0 ? QByteArray(PQgetvalue(res, 0, 0)).toLongLong() : 0)
                : QByteArray(PQcmdTuples(res)).toLongLong();
        PQclear(res);
        // The status was read before PQclear(). The message belongs to the connection and not to
        // the result, so it can still be fetched here.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw DbError(QStringLiteral("执行数据库语句失败"),
                          QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
        }
        return result;
    }
    // The one place where a parameter index is checked, for bindText() and bindNull() alike.
    QByteArray& slot(int index) {
        if (index < 0 || size_t(index) >= m_values.size()) {
            throw DbError(QStringLiteral("数据库参数错误"));
        }
        return m_values[size_t(index)];
    }
    PGconn* m_conn;
    QByteArray m_name;
    std::vector<QByteArray> m_values;
    std::vector<const char*> m_pointers;
};

}  // namespace

struct PgConnection::Result {
    PGresult* res;
    ~Result() { PQclear(res); }
};

std::unique_ptr<PgConnection> PgConnection::open(const QString& conninfo) {
    // A server that accepts and never answers would hold start-up forever. Entries before the
    // expanded connection string yield to its own connect_timeout; PGCONNECT_TIMEOUT stays in
    // force where it is set.
    const QByteArray timeout = QByteArray::number(kDefaultConnectTimeoutSeconds);
    const QByteArray text = conninfo.toUtf8();
    std::vector<const char*> keywords;
    std::vector<const char*> values;
    if (!qEnvironmentVariableIsSet("PGCONNECT_TIMEOUT")) {
        keywords.push_back("connect_timeout");
        values.push_back(timeout.constData());
    }
    keywords.push_back("dbname");
    values.push_back(text.constData());
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 makes libpq expand dbname as a full connection string. With "host=a
    // connect_timeout=5" the 5 therefore replaces the default pushed before it.
    PGconn* conn = PQconnectdbParams(keywords.data(), values.data(), 1);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // The message is copied first, because PQfinish() frees the connection that holds it.
        const QString msg = conn ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
        PQfinish(conn);
        throw DbError(QStringLiteral("无法连接数据库服务器（服务器没有应答，或拒绝了连接）。"),
                      withoutSecrets(msg, conninfo));
    }
    PQsetClientEncoding(conn, "UTF8");
    // From here the object owns the connection, so it is closed even if the next statement throws.
    std::unique_ptr<PgConnection> cn(new PgConnection(conn, conninfo));
    cn->exec(QStringLiteral("set client_min_messages to warning"));
    return cn;
}

// Uses the first line that is not blank and does not start with #, ; or [, and ignores the rest of
// the file. The result is a connection string for open().
QString PgConnection::conninfoFromLinkFile(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DbError(QStringLiteral("数据连接文件 %1 不存在或无法读取。").arg(name),
                      file.errorString());
    }
    QString text;
    for (const QString& line : textcodec::decodeText(file.readAll()).split('\n')) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith('#') && !t.startsWith(';') && !t.startsWith('[')) {
            text = t;
            break;
        }
    }
    if (text.isEmpty()) {
        throw DbError(QStringLiteral("数据连接文件 %1 是空的。").arg(name));
    }
    // A line with neither = nor :// is taken as the name of a libpq service: office becomes
    // service=office. It is returned without the syntax check below.
    if (!text.contains('=') && !text.contains(QStringLiteral("://"))) {
        return QStringLiteral("service=") + text;
    }
    // libpq's own complaint may quote the password: only that the text is wrong is said.
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text.toUtf8().constData(), &error);
    PQfreemem(error);
    if (!options) {
        throw DbError(QStringLiteral("数据连接文件 %1 的内容无法识别。").arg(name));
    }
    PQconninfoFree(options);
    return text;
}

PgConnection::~PgConnection() {
    PQfinish(m_conn);
}

// Numbers each ? outside quotes: "a=? and b='?'" becomes "a=$1 and b='?'" with a count of 1. A
// doubled quote inside a literal closes and reopens it, so the text passes through unchanged.
// Either quote character ends only at its own kind.
QString PgConnection::numberPlaceholders(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    QChar quote;
    for (QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            }
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    if (count) {
        *count = n;
    }
    return out;
}

namespace {

// Parameter values as libpq takes them: text, or a null pointer for NULL.
class BoundParams {
public:
    // The pointers refer to bytes held in m_values, so the object has to live until libpq has
    // taken the parameters.
    explicit BoundParams(const Params& params) {
        m_values.reserve(params.size());
        for (const QVariant& v : params) {
            if (!v.isValid() || v.isNull()) {
                m_values.emplace_back();
                m_pointers.push_back(nullptr);
            } else {
                // Booleans are sent as 1 or 0, because toString() would give true or false, which
                // an integer column refuses.
                m_values.push_back(v.typeId() == QMetaType::Bool
                                       ? QByteArray(v.toBool() ? "1" : "0")
                                       : v.toString().toUtf8());
                m_pointers.push_back(m_values.back().constData());
            }
        }
    }
    int count() const { return int(m_pointers.size()); }
    const char* const* pointers() const { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_values;
    std::vector<const char*> m_pointers;
};

// How long a long statement waits on the server's answer between two calls of its waiting.
constexpr int kWaitingMs = 30;

}  // namespace

void PgConnection::check(const Result& r, const QString& what) {
    // A null result, as libpq gives when the connection is lost or memory runs out, has the status
    // of a fatal error and so throws as well.
    const auto status = PQresultStatus(r.res);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        QString detail = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // The server's own words may be English; the one cause a clerk can meet is said plainly.
        const char* state = PQresultErrorField(r.res, PG_DIAG_SQLSTATE);
        if (state && qstrcmp(state, "22001") == 0) {
            detail = QStringLiteral("内容超过了字段允许的长度") + QLatin1Char('\n') + detail;
        }
        throw DbError(what, detail);
    }
}

PgConnection::Result PgConnection::run(const QString& sql, const Params& params,
                                       const QString& what) {
    refuseNul(params);
    const BoundParams bound(params);
    // No parameter types are given, so the server infers them from the statement; where it cannot,
    // the SQL needs a cast such as ?::text[]. The last 0 asks for results as text, which query()
    // relies on when it parses integers.
    Result r{PQexecParams(m_conn, numberPlaceholders(sql).toUtf8().constData(), bound.count(),
                          nullptr, bound.pointers(), nullptr, nullptr, 0)};
    check(r, what);
    return r;
}

// Same outcome as exec(), but the callback runs while the server works. The callback must not use
// this connection, which is taken until the result has been read. If it throws, the statement is
// cancelled and the exception passed on.
int PgConnection::execWaiting(const QString& sql, const Params& params, const Waiting& waiting) {
    if (!waiting) {
        return exec(sql, params);
    }
    const QString what = QStringLiteral("保存数据失败");
    refuseNul(params);
    const BoundParams bound(params);
    if (!PQsendQueryParams(m_conn, numberPlaceholders(sql).toUtf8().constData(), bound.count(),
                           nullptr, bound.pointers(), nullptr, nullptr, 0)) {
        throw DbError(what, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    }
    try {
        waitWhileBusy(waiting);
    } catch (...) {
        // The connection must be free again for the caller's rollback.
        cancelRunning();
        throw;
    }
    Result r{takeResult()};
    check(r, what);
    return QByteArray(PQcmdTuples(r.res)).toInt();
}

void PgConnection::waitWhileBusy(const Waiting& waiting) {
    QElapsedTimer sinceWaiting;
    sinceWaiting.start();
    while (PQisBusy(m_conn)) {
        pollfd socket{PQsocket(m_conn), POLLIN, 0};
        if (socket.fd < 0) {
            return;  // takeResult() reports the lost connection
        }
        const int ready = ::poll(&socket, 1, kWaitingMs);
        // An interrupted poll just goes round again. On a real failure the loop ends quietly, and
        // takeResult() then gets the error from libpq.
        if ((ready < 0 && errno != EINTR) || (ready > 0 && !PQconsumeInput(m_conn))) {
            return;
        }
        // Measured by the clock and not by poll timeouts, so the callback keeps coming when data
        // arrives in many small parts, and comes no more often than every 30 ms.
        if (sinceWaiting.elapsed() >= kWaitingMs) {
            waiting();
            sinceWaiting.restart();
        }
    }
}

PGresult* PgConnection::takeResult() {
    // Read up to the end of the statement's results, so the connection takes the next one; the
    // first failure is the one to report.
    PGresult* kept = nullptr;
    // PQgetResult() returns null once the statement is finished. Until then libpq accepts no new
    // command, so stopping at the first result would block the connection. The caller has to clear
    // the result returned, which may be null.
    while (PGresult* res = PQgetResult(m_conn)) {
        const bool keptFailed = kept && PQresultStatus(kept) != PGRES_COMMAND_OK &&
                                PQresultStatus(kept) != PGRES_TUPLES_OK;
        if (keptFailed) {
            PQclear(res);
        } else {
            PQclear(kept);
            kept = res;
        }
    }
    return kept;
}

void PgConnection::cancelRunning() {
    if (PGcancel* cancel = PQgetCancel(m_conn)) {
        char error[256];
        // Only asks the server to stop; the statement may still complete. Reading its results to
        // the end below waits for the outcome either way and discards it.
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
    PQclear(takeResult());
}

int PgConnection::exec(const QString& sql, const Params& params) {
    Result r = run(sql, params, QStringLiteral("保存数据失败"));
    return QByteArray(PQcmdTuples(r.res)).toInt();
}

ResultSet PgConnection::query(const QString& sql, const Params& params) {
    Result r = run(sql, params, QStringLiteral("读取数据失败"));
    const int cols = PQnfields(r.res);
    QStringList names;
    for (int c = 0; c < cols; ++c) {
        names << QString::fromUtf8(PQfname(r.res, c));
    }
    ResultSet rs(names);
    const int rows = PQntuples(r.res);
    rs.reserve(rows);
    std::vector<bool> integer(cols);
    for (int c = 0; c < cols; ++c) {
        const Oid type = PQftype(r.res, c);
        // Columns of other types stay text, so a boolean arrives as "t" or "f", which
        // tableExists() counts on. A count(*) is int8 and becomes an integer.
        integer[c] = type == 20 || type == 21 || type == 23;  // int8, int2, int4
    }
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(r.res, row, c)) {
                rs.addNull();
            } else if (integer[c]) {
                rs.addInteger(QByteArray(PQgetvalue(r.res, row, c)).toLongLong());
            } else {
                rs.addText(PQgetvalue(r.res, row, c), PQgetlength(r.res, row, c));
            }
        }
        rs.endRow();
    }
    return rs;
}

qint64 PgConnection::insert(const QString& sql, const Params& params, const QString& keyColumn) {
    // PostgreSQL hands back the new key through a returning clause, so sql must not carry one
    // already. If no row was inserted, the result is 0.
    Result r = run(sql + QStringLiteral(" returning ") + keyColumn, params,
                   QStringLiteral("保存数据失败"));
    return PQntuples(r.res) > 0 ? QByteArray(PQgetvalue(r.res, 0, 0)).toLongLong() : 0;
}

std::unique_ptr<PreparedStatement> PgConnection::prepare(const QString& sql) {
    int params = 0;
    const QByteArray text = numberPlaceholders(sql, &params).toUtf8();
    // The counter only goes up, so no name is used twice on a connection, even when an earlier
    // statement could not be deallocated.
    const QByteArray name = "tessaly_" + QByteArray::number(++m_statements);
    Result r{PQprepare(m_conn, name.constData(), text.constData(), params, nullptr)};
    if (PQresultStatus(r.res) != PGRES_COMMAND_OK) {
        throw DbError(QStringLiteral("数据库语句错误"),
                      QString::fromUtf8(PQerrorMessage(m_conn)).trimmed());
    }
    return std::make_unique<PgStatement>(m_conn, name, params);
}

std::unique_ptr<PreparedStatement> PgConnection::prepareInsert(const QString& sql,
                                                               const QString& keyColumn) {
    return prepare(sql + QStringLiteral(" returning ") + keyColumn);
}

void PgConnection::begin() {
    exec(QStringLiteral("begin"));
}

void PgConnection::commit() {
    exec(QStringLiteral("commit"));
}

void PgConnection::rollback() {
    exec(QStringLiteral("rollback"));
}

bool PgConnection::tableExists(const QString& table) {
    const ResultSet rs =
        query(QStringLiteral("select to_regclass(?) is not null"), {table.toLower()});
    return rs.rowCount() > 0 && rs.text(0, 0) == QLatin1String("t");
}

void PgConnection::backupTo(const QString& path) {
    // pg_dump opens a connection of its own, so changes not yet committed on this one are not in
    // the backup.
    dump(m_conninfo, path);
}

namespace {

// What a client tool says when it is missing, fails to start or fails.
struct ToolTexts {
    QString missing;
    QString failed;
};

// Runs pg_dump or pg_restore and returns what it wrote to its output. The connection, when
// there is one, goes through the environment (dumpConnection); a password prompt never comes.
QByteArray runTool(const QString& tool, QStringList arguments, const QString& conninfo,
                   const ToolTexts& texts) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        throw DbError(texts.missing);
    }
    QProcess process;
    process.setProgram(program);
    // Without a password the tool then fails at once instead of waiting for input nobody can give.
    arguments.prepend(QStringLiteral("--no-password"));
    if (!conninfo.isEmpty()) {
        const DumpConnection connection = dumpConnection(conninfo);
        process.setProcessEnvironment(connection.environment);
        if (!connection.conninfo.isEmpty()) {
            arguments << QStringLiteral("--dbname=") + connection.conninfo;
        } else if (tool == QLatin1String("pg_restore")) {
            // Without --dbname pg_restore prints a script instead; an empty one takes the
            // database from the environment.
            arguments << QStringLiteral("--dbname=");
        }
    }
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        throw DbError(QStringLiteral("无法启动 %1：").arg(tool) + process.errorString());
    }
    QByteArray output;
    while (!process.waitForFinished(100)) {
        output += process.readAllStandardOutput();
        // waitForFinished() also returns false for a process that has already ended, so without
        // this check the loop might never stop.
        if (process.state() == QProcess::NotRunning) {
            break;
        }
    }
    output += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString raw = QString::fromLocal8Bit(process.readAllStandardError());
        // With an empty conninfo, withoutSecrets() would insert its placeholder between all
        // characters, so the text is masked only when there was a connection.
        const QString said = conninfo.isEmpty() ? raw.trimmed() : withoutSecrets(raw, conninfo);
        throw DbError(texts.failed + '\n' +
                      (said.isEmpty() ? process.errorString() : said.left(800)));
    }
    return output;
}

const QString kInstallClient = QStringLiteral("请先在本机安装 PostgreSQL 客户端程序。");

}  // namespace

void PgConnection::dump(const QString& conninfo, const QString& target) {
    // The custom format is an archive pg_restore can read, as restore() and archivePeople() need.
    runTool(QStringLiteral("pg_dump"),
            {QStringLiteral("--format=custom"), QStringLiteral("--file=") + target}, conninfo,
            {QStringLiteral("没有找到 PostgreSQL 的备份程序 pg_dump，服务器数据库无法备份。\n") +
                 kInstallClient,
             QStringLiteral("pg_dump 没有完成服务器数据库的备份。")});
}

void PgConnection::restore(const QString& conninfo, const QString& archive) {
    // The old tables are dropped and the new ones loaded in one transaction that ends at the first
    // error. The failure message, which says the database is unchanged, depends on that.
    runTool(QStringLiteral("pg_restore"),
            {QStringLiteral("--clean"), QStringLiteral("--if-exists"),
             QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
             QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"), archive},
            conninfo,
            {QStringLiteral("没有找到 PostgreSQL 的恢复程序 pg_restore，服务器数据库无法恢复。\n") +
                 kInstallClient,
             QStringLiteral("pg_restore 没有完成服务器数据库的恢复，服务器数据库没有改动。")});
}

// Checks that a file is a backup of this program's database and counts the people in it, reading
// the archive alone without any server connection. It throws if the tool cannot read the file or a
// table is missing.
qint64 PgConnection::archivePeople(const QString& archive) {
    const ToolTexts texts{
        QStringLiteral("没有找到 PostgreSQL 的恢复程序 pg_restore，无法读取备份文件。\n") +
            kInstallClient,
        QStringLiteral("这个文件不是服务器数据库的备份（pg_dump 文件）。")};
    const QString list = QString::fromUtf8(
        runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), archive}, {}, texts));
    for (const char* table : {"main", "dwb"}) {
        // Matches a list entry such as "215; 1259 16385 TABLE public main owner". The "TABLE DATA"
        // entries do not match, because the table name must come right after one word for the
        // schema.
        const QRegularExpression entry(
            QStringLiteral(R"(^\d+; \d+ \d+ TABLE \S+ %1 )").arg(QLatin1String(table)),
            QRegularExpression::MultilineOption);
        if (!entry.match(list).hasMatch()) {
            throw DbError(QStringLiteral("备份文件中没有本程序的数据表（main 和 dwb）。"));
        }
    }
    // The rows of main as the archive holds them: the lines between COPY and its end mark.
    const QByteArray data = runTool(QStringLiteral("pg_restore"),
                                    {QStringLiteral("--data-only"), QStringLiteral("--table=main"),
                                     QStringLiteral("--file=-"), archive},
                                    {}, texts);
    qint64 people = 0;
    bool inCopy = false;
    for (const QByteArray& line : data.split('\n')) {
        if (!inCopy) {
            // COPY writes a line break within a value as an escape, so one line is one person. A
            // COPY line, three rows and the end mark give 3.
            inCopy = line.startsWith("COPY ");
        } else if (line == "\\.") {
            inCopy = false;
        } else {
            ++people;
        }
    }
    return people;
}

}  // namespace tessaly
