/*
 * Chooses the connection class by kind, then checks an existing database for the program's tables
 * and adds missing indexes before handing the connection to the caller.
 */
#include "data/OpenConnection.h"

#include "core/AppSettings.h"
#include "data/DbError.h"
#include "data/PasswordChange.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"

namespace tessaly {

std::unique_ptr<Connection> openConnection(const QString& kind, const QString& folder, bool create,
                                           const Schema::Progress& progress) {
    std::unique_ptr<Connection> connection;
    if (kind == QLatin1String("SQL")) {
        connection = PgConnection::open(
            PgConnection::conninfoFromLinkFile(folder + QStringLiteral("dorn.udl")));
    } else if (kind == QLatin1String("MDB")) {
        const QString file = folder + QStringLiteral("vemra.udl");
        if (!create) {
            // Must come before the open below, which works only when the stored password and the
            // file's agree.
            PasswordChange::settlePending(file);
        }
        connection = create ? SqlCipherConnection::create(file, AppSettings::dbPassword())
                            : SqlCipherConnection::open(file, AppSettings::dbPassword());
    } else {
        throw DbError(QStringLiteral("未知的数据库类型：") + kind);
    }
    // For "SQL", create changes nothing about how the server is opened; it only skips this check
    // and the index building.
    if (!create) {
        // Checked before anything writes, so another file is left exactly as it was.
        if (!Schema::isProgramDatabase(*connection)) {
            throw DbError(
                kind == QLatin1String("SQL")
                    ? QStringLiteral("服务器上的数据库不是本程序的数据库。")
                    : QStringLiteral("数据库文件 vemra.udl 不是本程序的数据库，文件没有改动。"),
                QStringLiteral("没有数据表 main 和 dwb"));
        }
        // Only a DbError is swallowed here. Another exception, such as one thrown by progress,
        // leaves the function, and the connection is destroyed with it instead of being returned.
        try {
            Transaction tx(*connection);
            Schema::ensureIndexes(*connection, progress);
            tx.commit();
        } catch (const DbError&) {
            // A database that may not be changed still opens; lookups are only slower.
        }
    }
    return connection;
}

}  // namespace tessaly
