#include "data/Connection.h"

#include "core/Errors.h"
#include "data/DbError.h"

namespace tessaly {

namespace {

// A cursor over rows already read in full.
class BufferedCursor : public RowCursor {
public:
    explicit BufferedCursor(ResultSet rows) : m_rows(std::move(rows)) {}
    QStringList columns() const override { return m_rows.columns(); }
    bool fetch(ResultSet& rows, int maxRows) override {
        const int end = std::min(m_rows.rowCount(), m_next + std::max(0, maxRows));
        for (; m_next < end; ++m_next) {
            rows.appendRowFrom(m_rows, m_next);
        }
        return m_next < m_rows.rowCount();
    }

private:
    ResultSet m_rows;
    int m_next = 0;
};

}  // namespace

std::unique_ptr<RowCursor> Connection::openCursor(const QString& sql, const Params& params) {
    return std::make_unique<BufferedCursor>(query(sql, params));
}

void Connection::backupTo(const QString&) {
    throw AppError(QStringLiteral("这种数据库不能在这里备份。"));
}

void Connection::refuseNul(const Params& params) {
    for (const QVariant& v : params) {
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0))) {
            throw DbError(QStringLiteral(
                "内容中含有空字符（U+0000），数据库不能保存或查找它。请删去这个字符后再试。"));
        }
    }
}

}  // namespace tessaly
