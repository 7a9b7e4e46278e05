#include "data/Connection.h"

#include "core/Errors.h"

namespace tessaly {

void Connection::backupTo(const QString&) {
    throw AppError(QStringLiteral("这种数据库不能在这里备份。"));
}

}  // namespace tessaly
