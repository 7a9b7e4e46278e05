#include "data/Connection.h"

#include "core/Errors.h"
#include "data/DbError.h"

namespace tessaly {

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
