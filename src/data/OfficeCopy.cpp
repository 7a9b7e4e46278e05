/*
 * Both directions hand two open connections to DatabaseCopy, source first, and return its row
 * counts by table, which summary() joins into one line. toServer writes straight into the server,
 * while fromServer first makes sure that an existing file opens and holds no office data, then
 * fills a separate file and renames it to the live name. Failures leave as exceptions.
 */
#include "data/OfficeCopy.h"

#include "core/AppSettings.h"
#include "core/Errors.h"
#include "core/RenameOver.h"
#include "core/StaleParts.h"
#include "data/OpenConnection.h"
#include "data/PgConnection.h"
#include "data/SqlCipherConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace tessaly {

QList<DatabaseCopy::Table> OfficeCopy::toServer(Connection& file, const QString& folder,
                                                const DatabaseCopy::Progress& progress) {
    const auto server =
        PgConnection::open(PgConnection::conninfoFromLinkFile(folder + QStringLiteral("dorn.udl")));
    return DatabaseCopy(file, *server).run(progress);
}

QList<DatabaseCopy::Table> OfficeCopy::fromServer(const QString& folder,
                                                  const DatabaseCopy::Progress& progress) {
    const QString live = folder + QStringLiteral("vemra.udl");
    const QString password = AppSettings::dbPassword();
    if (QFileInfo::exists(live)) {
        std::unique_ptr<SqlCipherConnection> existing;
        try {
            // A file that cannot be opened cannot be shown to be empty, so it is kept and the copy
            // is refused.
            existing = SqlCipherConnection::open(live, password);
        } catch (const AppError& e) {
            throw AppError(QStringLiteral("已有的数据库文件 %1 打不开，复制不会覆盖它。\n%2")
                               .arg(QDir::toNativeSeparators(live), e.message()));
        }
        if (DatabaseCopy::holdsOfficeData(*existing)) {
            throw AppError(QStringLiteral("数据库文件 %1 中已经有人员或小区、楼栋信息，"
                                          "复制不会覆盖它。")
                               .arg(QDir::toNativeSeparators(live)));
        }
    }
    // Opened before the folder's files are touched: an unreachable server or a foreign database
    // ends the copy before a part file exists.
    const auto server = openConnection(QStringLiteral("SQL"), folder, false);
    staleparts::removeDatabaseParts(folder);
    // Written under a name of its own and renamed when complete: a failed or killed copy never
    // leaves a half-filled vemra.udl.
    const QString part =
        live + QStringLiteral(".%1.part")
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    try {
        QList<DatabaseCopy::Table> tables;
        {
            // The inner block destroys the file connection before the rename below, which needs
            // the finished file closed.
            const auto file = SqlCipherConnection::create(part, password);
            tables = DatabaseCopy(*server, *file).run(progress);
        }
        renameOver(part, live, QStringLiteral("数据库文件"));
        return tables;
    } catch (...) {
        QFile::remove(part);
        // SQLite names its rollback journal after the database file, so a failed copy can leave
        // one beside the part.
        QFile::remove(part + QStringLiteral("-journal"));
        throw;
    }
}

QString OfficeCopy::summary(const QList<DatabaseCopy::Table>& tables) {
    QStringList parts;
    for (const DatabaseCopy::Table& t : tables) {
        parts << QStringLiteral("%1 %2 行").arg(t.name).arg(t.rows);
    }
    return parts.join(QStringLiteral("，"));
}

}  // namespace tessaly
