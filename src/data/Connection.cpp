/*
 * Supplies what a backend may leave as it is: prepared statements that gather values and pass them
 * to the connection's own exec() or insert(), a plain execWaiting(), a refusal to back up, and the
 * shared tests for U+0000. A backend with real statements or backups overrides these.
 */
#include "data/Connection.h"

#include "core/Errors.h"
#include "data/DbError.h"

namespace tessaly {

namespace {

DbError nulRefused() {
    return DbError(QStringLiteral(
        "内容中含有空字符（U+0000），数据库不能保存或查找它。请删去这个字符后再试。"));
}

// Collects the values and hands them to exec(): for connections without statements of their own.
class ExecStatement : public PreparedStatement {
public:
    // Keeps a reference to the connection, not ownership; the key column matters only to insert().
    ExecStatement(Connection& cn, QString sql, QString key = {})
        : m_cn(cn), m_sql(std::move(sql)), m_key(std::move(key)) {}
    void bindText(int index, QByteArrayView utf8) override {
        slot(index) = QString::fromUtf8(utf8);
    }
    void bindNull(int index) override { slot(index) = QVariant(); }
    int exec() override {
        // Emptied before the run, so no value is carried into the next one even when exec()
        // throws.
        const Params values = std::exchange(m_values, {});
        return m_cn.exec(m_sql, values);
    }
    qint64 insert() override {
        const Params values = std::exchange(m_values, {});
        return m_cn.insert(m_sql, values, m_key);
    }

private:
    // Allows binding in any order: index 2 on an empty list grows it to three, leaving 0 and 1 as
    // invalid variants, which stand for NULL.
    QVariant& slot(int index) {
        if (m_values.size() <= index) {
            m_values.resize(index + 1);
        }
        return m_values[index];
    }
    Connection& m_cn;
    QString m_sql;
    QString m_key;
    Params m_values;
};

}  // namespace

int Connection::execWaiting(const QString& sql, const Params& params, const Waiting&) {
    return exec(sql, params);
}

void Connection::backupTo(const QString&) {
    throw AppError(QStringLiteral("这种数据库不能在这里备份。"));
}

std::unique_ptr<PreparedStatement> Connection::prepare(const QString& sql) {
    return std::make_unique<ExecStatement>(*this, sql);
}

std::unique_ptr<PreparedStatement> Connection::prepareInsert(const QString& sql,
                                                             const QString& keyColumn) {
    return std::make_unique<ExecStatement>(*this, sql, keyColumn);
}

void Connection::refuseNul(const Params& params) {
    for (const QVariant& v : params) {
        // The type is tested first so that numbers and other values are not converted to text.
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0))) {
            throw nulRefused();
        }
    }
}

void Connection::refuseNulBytes(QByteArrayView utf8) {
    // In UTF-8 a zero byte occurs only as U+0000 itself, so searching the bytes is enough.
    if (utf8.contains('\0')) {
        throw nulRefused();
    }
}

}  // namespace tessaly
