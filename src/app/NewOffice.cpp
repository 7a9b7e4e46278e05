/*
 * Sets up the data of a new office in AppPath, or refuses when a database or inittree.ini is
 * already there. create() makes the folders, then the password setting, the database, the pictures
 * and last the ini file. An exception after the folder step removes the database and the ini file
 * and is passed on, so another attempt gets past the check at the start.
 */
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
#include <QImage>
#include <QPainter>

namespace tessaly {

namespace {

// mkpath also succeeds for a folder that already exists, so leftovers of an earlier attempt are no
// error.
void makeFolder(const QDir& dir, const QString& name) {
    if (!dir.mkpath(name)) {
        throw AppError(
            QStringLiteral("无法创建文件夹：%1").arg(QDir::toNativeSeparators(dir.filePath(name))));
    }
}

// The community map until the office saves its own: the clerk can place the residential areas
// on it from the first start.
QImage emptyMap() {
    QImage img(1600, 1100, QImage::Format_RGB32);
    img.fill(QColor(0xf4, 0xf1, 0xea));
    QPainter p(&img);
    p.setPen(QPen(QColor(0xdd, 0xd6, 0xc8), 1));
    // Lines run every 100 pixels from 0, the far edges excluded: 16 upright ones at 0 to 1500 and
    // 11 level ones at 0 to 1000.
    for (int x = 0; x < img.width(); x += 100) {
        p.drawLine(x, 0, x, img.height());
    }
    for (int y = 0; y < img.height(); y += 100) {
        p.drawLine(0, y, img.width(), y);
    }
    QFont font = p.font();
    font.setPixelSize(40);
    p.setFont(font);
    p.setPen(QColor(0x8a, 0x7f, 0x6c));
    p.drawText(img.rect(), Qt::AlignCenter,
               QStringLiteral("社区图\n请将本社区的地图保存为 image/main.jpg"));
    return img;
}

// A picture already at the path is kept, whatever it shows, and counts as success.
void savePicture(const QImage& image, const QString& path, const char* format) {
    if (!QFileInfo::exists(path) && !image.save(path, format)) {
        throw AppError(QStringLiteral("无法写入图片文件：%1").arg(QDir::toNativeSeparators(path)));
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
            // The connection goes out of scope with this block, before the pictures and the ini
            // file are written.
            auto cn = SqlCipherConnection::create(database, password);
            Schema::createTables(*cn);
        }
        savePicture(DemoPictures::markerBitmap(), dir.filePath(QStringLiteral("123.bmp")), "BMP");
        savePicture(emptyMap(), dir.filePath(QStringLiteral("image/main.jpg")), "JPG");
        // Written last: a folder with inittree.ini counts as an office's data.
        const ConfigIni ini(config);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c1"), places.city);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c2"), places.district);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c3"), places.town);
        ini.writeString(QStringLiteral("area"), QStringLiteral("c4"), places.community);
    } catch (...) {
        // Both files were absent at the check above, so this removes no earlier data. Folders and
        // pictures stay; makeFolder and savePicture accept them next time.
        QFile::remove(config);
        QFile::remove(database);
        throw;
    }
}

}  // namespace tessaly
