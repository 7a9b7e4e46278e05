/*
 * Runs SQL on an encrypted SQLite file and turns the engine's error codes into DbError. A
 * connection comes from openWith, which sets the key, the lock timeout and the gram function
 * before a first read proves the password. Statements are compiled and bound in compile, then
 * stepped by exec, query or a prepared statement. Backup and restore copy whole pages between two
 * connections that share one key. The path and password are kept for opening those further
 * connections, so the password must change together with the handle or the file's key.
 */
#include "data/SqlCipherConnection.h"

#include "core/PrivateFiles.h"
#include "data/DbError.h"
#include "data/Grams.h"

#include <sqlcipher/sqlite3.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace tessaly {

namespace {

// How long the engine itself keeps retrying a locked file before a call returns SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;
// Each attempt waits kBusyTimeoutMs for the locks of other connections.
constexpr int kReplaceAttempts = 2;
// Pages are decrypted each time they are read from the file: the cache must hold the register.
constexpr const char* kCacheSize = "PRAGMA cache_size=-65536";

// Finalizes the statement on every way out of exec and query, a throw from fail() included. The
// error text is already taken from the connection by then.
struct StatementGuard {
    sqlite3_stmt* stmt;
    ~StatementGuard() { sqlite3_finalize(stmt); }
};

QString engineMessage(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Needs only a compiled statement, not a row, so a select that finds nothing still has its column
// names.
QStringList columnsOf(sqlite3_stmt* stmt) {
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
    }
    return columns;
}

// Copies the current row into rs, which must have been built from this statement's columns. The
// engine's text and blob pointers last only until the next step, so the bytes have to be stored
// here. An empty blob comes as a null pointer with length 0, which addBytes accepts.
void readRow(sqlite3_stmt* stmt, ResultSet& rs) {
    const int n = rs.columnCount();
    for (int i = 0; i < n; ++i) {
        switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                rs.addNull();
                break;
            case SQLITE_INTEGER:
                rs.addInteger(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                rs.addReal(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_BLOB:
                rs.addBlob(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                           sqlite3_column_bytes(stmt, i));
                break;
            default:
                rs.addText(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                           sqlite3_column_bytes(stmt, i));
        }
    }
    rs.endRow();
}

// Has to run before anything reads the file. Setting a key does not test it: a wrong password
// shows only when the first page is decrypted.
void applyKey(sqlite3* db, const QString& password) {
    const QByteArray key = password.toUtf8();
    sqlite3_key(db, key.constData(), int(key.size()));
}

// The first page number the engine's findings name ("Page 7: ...", "On tree page 7 ...").
int pageNamedIn(const QStringList& findings) {
    static const QRegularExpression page(QStringLiteral(R"(\bpage (\d+))"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& f : findings) {
        const QRegularExpressionMatch m = page.match(f);
        if (m.hasMatch()) {
            return m.captured(1).toInt();
        }
    }
    // SQLite numbers pages from 1, so 0 can stand for no page named, and failDamaged then leaves
    // the position out.
    return 0;
}

// tessaly_grams(value): the gram index's text of a value; the triggers on main call it.
void gramsFunction(sqlite3_context* context, int, sqlite3_value** args) {
    if (sqlite3_value_type(args[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The text is fetched before its byte count, so that the count belongs to the UTF-8 form even
    // when the value was a number.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[0]));
    const QByteArray grams = grams::indexText(text, sqlite3_value_bytes(args[0]));
    // SQLITE_TRANSIENT makes the engine take its own copy, as grams is destroyed on return.
    sqlite3_result_text(context, grams.constData(), int(grams.size()), SQLITE_TRANSIENT);
}

// Owns the compiled statement but only borrows the connection's handle. Copying is deleted because
// two copies would finalize the same statement.
class SqlCipherStatement : public PreparedStatement {
public:
    SqlCipherStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~SqlCipherStatement() override { sqlite3_finalize(m_stmt); }
    SqlCipherStatement(const SqlCipherStatement&) = delete;
    SqlCipherStatement& operator=(const SqlCipherStatement&) = delete;

    void bindText(int index, QByteArrayView utf8) override {
        Connection::refuseNulBytes(utf8);
        // Callers count parameters from 0, the engine from 1. The engine copies the text, so the
        // view need not outlive this call.
        check(sqlite3_bind_text(m_stmt, index + 1, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT),
              QStringLiteral("数据库参数错误"));
    }
    void bindNull(int index) override {
        check(sqlite3_bind_null(m_stmt, index + 1), QStringLiteral("数据库参数错误"));
    }
    int exec() override {
        const int rc = sqlite3_step(m_stmt);
        // Reset and cleared before the result is checked, so the statement can be used again even
        // after a failure. Clearing also means that a parameter left unbound in the next round is
        // null instead of keeping the previous round's value.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        // One step is enough for a statement that changes rows; a row it may return is accepted
        // and dropped.
        check(rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc,
              QStringLiteral("执行数据库语句失败"));
        return sqlite3_changes(m_db);
    }
    qint64 insert() override {
        exec();
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    void check(int rc, const QString& what) const {
        if (rc != SQLITE_OK) {
            throw DbError(what, engineMessage(m_db));
        }
    }
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

}  // namespace

// Runs before a file is opened or made, so create() with an empty password leaves no empty file
// behind.
void SqlCipherConnection::requireKey(const QString& password) {
    if (password.isEmpty()) {
        throw DbError(
            QStringLiteral("数据库密码为空：不能打开、建立或备份没有加密的数据库文件。"
                           "请在设置中给出数据库密码。"));
    }
}

SqlCipherConnection::SqlCipherConnection(sqlite3* db, QString path, QString password)
    : m_db(db), m_path(std::move(path)), m_password(std::move(password)) {}

// close_v2 lets the handle linger until statements still prepared on it are finalized, where a
// plain close would refuse.
SqlCipherConnection::~SqlCipherConnection() {
    sqlite3_close_v2(m_db);
}

std::unique_ptr<SqlCipherConnection> SqlCipherConnection::openWith(const QString& path,
                                                                   const QString& password,
                                                                   int flags) {
    requireKey(password);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFileInfo(path).absoluteFilePath().toUtf8().constData(), &db,
                                   flags, nullptr);
    const QString name = QFileInfo(path).fileName();
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed
        // too; it is null when the engine could not allocate one.
        const QString msg = db ? engineMessage(db) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DbError(
            QStringLiteral("无法打开数据库文件 %1（没有读写权限或文件被占用）。").arg(name), msg);
    }
    applyKey(db, password);
    // From here cn owns db, so a throw below closes it. The timeout comes before the first read,
    // which may already meet another connection's lock.
    std::unique_ptr<SqlCipherConnection> cn(new SqlCipherConnection(db, path, password));
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Functions belong to a connection, not to the file. Without this registration the triggers on
    // main would fail as soon as a person is inserted or changed.
    sqlite3_create_function_v2(db, "tessaly_grams", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               gramsFunction, nullptr, nullptr, nullptr);
    // Reading the schema checks the password and the file at once.
    try {
        cn->query(QStringLiteral("select count(*) from sqlite_master"));
    } catch (const DbError& e) {
        const int code = sqlite3_errcode(db);
        // A wrong key decrypts the first page to noise, which looks the same as a damaged file, so
        // the message has to name both causes.
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
            throw DbError(QStringLiteral("数据库密码不对，或数据库文件 %1 已损坏。").arg(name),
                          e.engineMessage());
        }
        throw DbError(QStringLiteral("无法读取数据库文件 %1。").arg(name), e.engineMessage());
    }
    // A negative cache_size counts KiB, so -65536 allows 64 MiB. The setting lasts only as long as
    // the connection, hence it is repeated at each open.
    cn->exec(QString::fromLatin1(kCacheSize));
    return cn;
}

std::unique_ptr<SqlCipherConnection> SqlCipherConnection::open(const QString& path,
                                                               const QString& password) {
    if (!QFileInfo(path).isFile()) {
        throw DbError(QStringLiteral("找不到数据库文件 %1。").arg(QFileInfo(path).fileName()));
    }
    // Without the create flag a missing file is never made by accident. NOMUTEX leaves out the
    // engine's own locking of the connection, so two threads must not use it at the same time.
    return openWith(path, password, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

std::unique_ptr<SqlCipherConnection> SqlCipherConnection::create(const QString& path,
                                                                 const QString& password) {
    if (QFileInfo::exists(path)) {
        throw DbError(QStringLiteral("数据库文件已存在，不能覆盖：") + path);
    }
    requireKey(password);
    // Made owner-only before the engine writes to it; its journals take the same mode.
    QFile file(path);
    // NewOnly also fails if the file has appeared since the check above, so an existing database
    // is not overwritten.
    if (!privatefiles::open(file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw DbError(QStringLiteral("无法建立数据库文件：") + path, file.errorString());
    }
    // The file is now zero bytes long, which the engine takes for a new, empty database.
    file.close();
    return openWith(path, password,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

void SqlCipherConnection::fail(const QString& what) const {
    throw DbError(what, engineMessage(m_db));
}

// Returns a statement with its parameters bound, owned by the caller. Only the first statement in
// sql is compiled; text after it is ignored. When preparing fails stmt stays null, so there is
// nothing to finalize.
sqlite3_stmt* SqlCipherConnection::compile(const QString& sql, const Params& params) {
    refuseNul(params);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK) {
        fail(QStringLiteral("数据库语句错误"));
    }
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, i + 1);
        } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong ||
                   v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::Bool) {
            rc = sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(stmt, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray b = v.toByteArray();
            rc = sqlite3_bind_blob(stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        } else {
            // Whatever has no case above is bound as its text form, dates for example.
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, i + 1, s.constData(), int(s.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            fail(QStringLiteral("数据库参数错误"));
        }
    }
    return stmt;
}

int SqlCipherConnection::exec(const QString& sql, const Params& params) {
    StatementGuard g{compile(sql, params)};
    int rc;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("保存数据失败"));
    }
    // The count is that of the latest insert, update or delete. After other statements, such as
    // create table, it still shows the earlier one, so it means something only for those three.
    return sqlite3_changes(m_db);
}

// Reads all rows before returning, so no statement stays open afterwards. An error midway throws
// and the rows read so far are lost with rs.
ResultSet SqlCipherConnection::query(const QString& sql, const Params& params) {
    StatementGuard g{compile(sql, params)};
    ResultSet rs(columnsOf(g.stmt));
    int rc;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
        readRow(g.stmt, rs);
    }
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("读取数据失败"));
    }
    return rs;
}

// The last parameter is ignored: an integer primary key is SQLite's rowid itself, so the engine's
// last rowid is the new key.
qint64 SqlCipherConnection::insert(const QString& sql, const Params& params, const QString&) {
    exec(sql, params);
    return sqlite3_last_insert_rowid(m_db);
}

std::unique_ptr<PreparedStatement> SqlCipherConnection::prepare(const QString& sql) {
    return std::make_unique<SqlCipherStatement>(m_db, compile(sql, {}));
}

std::unique_ptr<PreparedStatement> SqlCipherConnection::prepareInsert(const QString& sql,
                                                                      const QString&) {
    return prepare(sql);
}

// Takes the write lock at once, so waiting for other connections happens here. A deferred
// transaction that has read and then wants to write can be refused in the middle of its work.
void SqlCipherConnection::begin() {
    exec(QStringLiteral("begin immediate"));
}

void SqlCipherConnection::commit() {
    exec(QStringLiteral("commit"));
}

void SqlCipherConnection::rollback() {
    exec(QStringLiteral("rollback"));
}

// Virtual tables are listed with type table as well, so main_grams is found; views are not.
bool SqlCipherConnection::tableExists(const QString& table) {
    const ResultSet rs = query(
        QStringLiteral("select 1 from sqlite_master where type='table' and lower(name)=lower(?)"),
        {table});
    return rs.rowCount() > 0;
}

void SqlCipherConnection::backupTo(const QString& target) {
    // A read transaction held over the whole copy keeps other copies' commits waiting until it
    // is done. Without it each commit between two copy steps starts the copy over, and a copy
    // of the program that keeps writing would never let the backup finish.
    exec(QStringLiteral("begin deferred"));
    try {
        // A deferred begin takes no lock by itself. This first read starts the read transaction
        // that the copy relies on.
        query(QStringLiteral("select count(*) from sqlite_master"));
        copyPagesTo(target);
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error which stopped the
        // copy.
        try {
            exec(QStringLiteral("rollback"));
        } catch (...) {
        }
        throw;
    }
    // Ends the read transaction before the check of the copy, so other connections need not wait
    // for that as well.
    exec(QStringLiteral("commit"));
    privatefiles::restrict(target);
    // The copy counts only if it opens with the database password and is whole.
    std::unique_ptr<SqlCipherConnection> copy;
    try {
        copy = open(target, m_password);
    } catch (const AppError& e) {
        throw AppError(QStringLiteral("备份文件不能用数据库密码打开。\n") + e.message());
    }
    const QStringList findings = copy->integrityCheck();
    // A sound file gives exactly one row, ok; anything else is a list of findings, cut to 500
    // characters for the message.
    if (findings != QStringList{QStringLiteral("ok")}) {
        throw AppError(QStringLiteral("备份文件没有通过完整性检查：\n") +
                       findings.join('\n').left(500));
    }
}

void SqlCipherConnection::copyPagesTo(const QString& path) {
    const QString target = QFileInfo(path).absoluteFilePath();
    // Makes a new target private before the engine writes people's data into it. An existing file
    // is used as it is and its content replaced.
    if (!QFileInfo::exists(target)) {
        QFile file(target);
        if (!privatefiles::open(file, QIODevice::WriteOnly | QIODevice::NewOnly)) {
            throw DbError(QStringLiteral("无法创建备份文件"), file.errorString());
        }
    }
    sqlite3* dest = nullptr;
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK) {
        const QString msg = dest ? engineMessage(dest) : QString();
        sqlite3_close_v2(dest);
        throw DbError(QStringLiteral("无法创建备份文件"), msg);
    }
    // The destination gets the same key as the source, so the copy opens with the database
    // password.
    applyKey(dest, m_password);
    sqlite3_backup* backup = sqlite3_backup_init(dest, "main", m_db, "main");
    int rc = SQLITE_ERROR;
    if (backup) {
        // -1 asks for all remaining pages in one call, so success is normally SQLITE_DONE at the
        // first pass. While a lock is in the way it pauses 20 ms and tries again; other codes end
        // the loop.
        while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_OK || rc == SQLITE_BUSY ||
               rc == SQLITE_LOCKED) {
            if (rc != SQLITE_OK) {
                sqlite3_sleep(20);
            }
        }
        sqlite3_backup_finish(backup);
    }
    // Finishing the backup leaves its error in dest, so the message must be read after that and
    // before the handle is closed.
    const QString msg = engineMessage(dest);
    sqlite3_close_v2(dest);
    if (rc == SQLITE_DONE) {
        return;
    }
    // The engine reports a page of the source it cannot read as an error of the copy: ask the
    // source itself before blaming the destination. A page that failed to decrypt leaves this
    // connection failing every read, so a fresh one looks.
    QStringList findings;
    try {
        findings = open(m_path, m_password)->integrityCheck();
    } catch (const DbError& e) {
        findings << e.engineMessage();
    }
    if (findings != QStringList{QStringLiteral("ok")}) {
        failDamaged(findings);
    }
    throw DbError(QStringLiteral("备份数据库失败"), msg);
}

void SqlCipherConnection::waitForWriters() {
    // Getting the write lock proves that no other connection is in the middle of a write. The
    // engine is called directly because a busy file needs its own message, chosen by the error
    // code.
    if (sqlite3_exec(m_db, "begin immediate", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int rc = sqlite3_errcode(m_db);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            failBusy(kBusyTimeoutMs, rc);
        }
        fail(QStringLiteral("读取数据失败"));
    }
    // Nothing was written; a commit would wait for readers as well.
    exec(QStringLiteral("rollback"));
}

// The caller passes the total wait, which is shown in whole seconds. The text comes from the code,
// as later calls on the connection may have replaced its last message.
void SqlCipherConnection::failBusy(int waitedMs, int code) const {
    throw DbError(QStringLiteral("数据库正被其他工作站使用，等了 %1 秒仍然没有空闲。"
                                 "请稍后再试，或先关闭其他工作站上的程序。")
                      .arg(waitedMs / 1000),
                  QString::fromUtf8(sqlite3_errstr(code)));
}

void SqlCipherConnection::replaceContentFrom(const QString& path) {
    // Opened with this connection's key and cipher settings, the file has its page size and
    // reserve: the engine then copies the pages as they are.
    const std::unique_ptr<SqlCipherConnection> source = open(path, m_password);
    sqlite3_backup* backup = sqlite3_backup_init(m_db, "main", source->m_db, "main");
    if (!backup) {
        fail(QStringLiteral("无法把备份写入数据库"));
    }
    // Starting as busy lets the first attempt run. Success or another error ends the loop, so at
    // most two attempts of 5000 ms pass, and failBusy reports 10 seconds.
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt < kReplaceAttempts && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
         ++attempt) {
        rc = sqlite3_backup_step(backup, -1);
    }
    // Rolls the write back unless every page went in.
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        failBusy(kReplaceAttempts * kBusyTimeoutMs, rc);
    }
    if (rc != SQLITE_DONE) {
        fail(QStringLiteral("无法把备份写入数据库"));
    }
}

void SqlCipherConnection::failDamaged(const QStringList& findings) const {
    const int page = pageNamedIn(findings);
    const QString where = page > 0 ? QStringLiteral("（损坏位置：第 %1 页）").arg(page) : QString();
    // Only the first three findings go into the engine's part of the message, as a damaged file
    // can have very many.
    throw DbError(QStringLiteral("数据库文件本身已损坏%1，无法备份：%2\n"
                                 "请用最近一次完好的备份（在 back 文件夹中）恢复数据库。")
                      .arg(where, QDir::toNativeSeparators(m_path)),
                  findings.mid(0, 3).join('\n'));
}

// Gives one entry for each row of the check. A file too damaged to be checked throws instead of
// returning findings.
QStringList SqlCipherConnection::integrityCheck() {
    const ResultSet check = query(QStringLiteral("PRAGMA integrity_check"));
    QStringList findings;
    for (int row = 0; row < check.rowCount(); ++row) {
        findings << check.text(row, 0);
    }
    return findings;
}

void SqlCipherConnection::rekey(const QString& password) {
    requireKey(password);
    const QByteArray key = password.toUtf8();
    if (sqlite3_rekey(m_db, key.constData(), int(key.size())) != SQLITE_OK) {
        fail(QStringLiteral("修改数据库密码失败"));
    }
    // Changed only after the engine has rewritten the file with the new key. With the old password
    // kept, later backups and restores could not open their files.
    m_password = password;
}

void SqlCipherConnection::reopen(const QString& password) {
    // The new connection is opened first: if the password fails, this throws and the current
    // handle and password stay in use.
    const std::unique_ptr<SqlCipherConnection> fresh = open(m_path, password);
    // The old handle goes with fresh.
    std::swap(m_db, fresh->m_db);
    std::swap(m_password, fresh->m_password);
}

// The connection is closed again at once. False covers every DbError, so a missing or locked file
// gives the same answer as a wrong password.
bool SqlCipherConnection::opensWith(const QString& path, const QString& password) {
    try {
        open(path, password);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

}  // namespace tessaly
