#include "data/OpenConnection.h"

#include "core/AppSettings.h"
#include "data/DbError.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"

namespace tessaly {

std::unique_ptr<Connection> openConnection(const QString& kind, const QString& folder,
                                           bool create) {
    std::unique_ptr<Connection> connection;
    if (kind == QLatin1String("SQL")) {
        connection = PgConnection::open(
            PgConnection::conninfoFromLinkFile(folder + QStringLiteral("dorn.udl")));
    } else if (kind == QLatin1String("MDB")) {
        const QString file = folder + QStringLiteral("vemra.udl");
        connection = create ? SqlCipherConnection::create(file, AppSettings::dbPassword())
                            : SqlCipherConnection::open(file, AppSettings::dbPassword());
    } else {
        throw DbError(QStringLiteral("未知的数据库类型：") + kind);
    }
    if (!create) {
        try {
            Schema::ensureIndexes(*connection);
        } catch (const DbError&) {
            // A database that may not be changed still opens; lookups are only slower.
        }
    }
    return connection;
}

}  // namespace tessaly
