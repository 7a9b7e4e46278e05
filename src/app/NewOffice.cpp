#include "app/NewOffice.h"

#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/Errors.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "demo/DemoPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tessaly {

namespace {

void makeFolder(const QDir& dir, const QString& name) {
    if (!dir.mkpath(name)) {
        throw AppError(
            QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(dir.filePath(name))));
    }
}

}  // namespace

void NewOffice::create(const Places& places, const QString& password) {
    const QDir dir(AppPath);
    const QString database = dir.filePath(QStringLiteral("vemra.udl"));
    const QString config = dir.filePath(QStringLiteral("inittree.ini"));
    if (QFileInfo::exists(database) || QFileInfo::exists(config)) {
        throw AppError(QStringLiteral("文件夹中已有社区数据，不会覆盖：%1")
                           .arg(QDir::toNativeSeparators(AppPath)));
    }
    for (const QString& name :
         {QStringLiteral("image"), QStringLiteral("back"), QStringLiteral("temp"),
          QStringLiteral("report"), QStringLiteral("导出")}) {
        makeFolder(dir, name);
    }
    try {
        AppSettings::storeOwnPassword(password);
        {
            auto cn = SqlCipherConnection::create(database, password);
            Schema::createTables(*cn);
        }
        const QString marker = dir.filePath(QStringLiteral("123.bmp"));
        if (!QFileInfo::exists(marker) && !DemoPictures::markerBitmap().save(marker, "BMP")) {
            throw AppError(
                QStringLiteral("无法写入图片文件：%1").arg(QDir::toNativeSeparators(marker)));
        }
        // Written last: a folder with inittree.ini counts as an office's data.
        const ConfigIni ini(config);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c1"), places.city);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c2"), places.district);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c3"), places.town);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c4"), places.community);
    } catch (...) {
        QFile::remove(config);
        QFile::remove(database);
        throw;
    }
}

}  // namespace tessaly
