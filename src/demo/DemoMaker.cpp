/*
 * Builds a demo data folder and fills a database with the same generated community. make() runs
 * its refusals first, then creates the folders, draws the pictures, writes the settings file and
 * ends with the database, which is either an open server connection or a new local file. Both
 * routes go through fillDatabase(), so the tables get the same rows either way. The problems
 * detected here travel to the caller as AppError exceptions.
 */
#include "demo/DemoMaker.h"

#include "core/AppSettings.h"
#include "core/CheckedSaveFile.h"
#include "core/Errors.h"
#include "core/ImagePath.h"
#include "core/PrivateFiles.h"
#include "data/DatabaseCopy.h"
#include "data/PeopleColumns.h"
#include "data/PersonLog.h"
#include "data/PgConnection.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"
#include "demo/DemoCommunity.h"
#include "demo/DemoPictures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStringList>

namespace tessaly {

namespace {

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

void saveImage(const QImage& image, const QString& path, const char* format) {
    QImageWriter writer(path, format);
    // JPEG gets an explicit quality; any other format, such as the marker's bmp, keeps the
    // writer's default.
    if (qstrcmp(format, "jpg") == 0) {
        writer.setQuality(88);
    }
    if (!writer.write(image)) {
        throw AppError(
            QStringLiteral("无法写入图片文件：%1\n%2").arg(shown(path), writer.errorString()));
    }
}

// The check covers name alone, because suffix is a literal chosen by make(). An area called X ends
// up as X.jpg for its plan and Xsj.jpg for its photo.
QString pictureFile(const QString& imageDir, const QString& name, const QString& suffix) {
    // Names come from our own lists; the check keeps a bad list entry from escaping image/.
    if (!isSafePictureName(name)) {
        throw AppError(QStringLiteral("名称不能用作图片文件名：%1").arg(name));
    }
    return imageDir + name + suffix;
}

void writeConfig(const DemoCommunity& c, const QString& path) {
    const DemoCommunity::Places& pl = c.places();
    // The four names go into a single arg() call, which replaces the placeholders in one pass, so
    // a name that itself contains %1 is not expanded again. The bmp entry has to match the file
    // name under which make() saves cityView().
    const QString text = QStringLiteral(
                             "[area]\n"
                             "c1=%1\n"
                             "c2=%2\n"
                             "c3=%3\n"
                             "c4=%4\n"
                             "\n"
                             "[mainbmp]\n"
                             "bmp=city.jpg\n"
                             "avi=main.avi\n"
                             "map=map.example.org\n")
                             .arg(pl.city, pl.district, pl.subDistrict, pl.community);
    CheckedSaveFile::replace(path, QStringLiteral("配置文件"), text.toUtf8());
}

QString insertPersonStatement() {
    QStringList fields;
    // The field list follows kPeopleColumns. Resident::columns() delivers bare values without
    // names, so both must keep the same order.
    for (const PeopleColumn& col : kPeopleColumns) {
        fields << QString::fromLatin1(col.field);
    }
    return sql::insertPerson(fields);
}

void refuseOfficeData(Connection& server) {
    if (DatabaseCopy::holdsOfficeData(server)) {
        throw AppError(
            QStringLiteral("服务器数据库中已经有人员或小区、楼栋信息，演示数据不会覆盖它们。"));
    }
}

// All or nothing, on the file as on a server.
void fillDatabase(Connection& cn, const DemoCommunity& c) {
    Transaction tx(cn);
    // make() has already run refuseOfficeData() on a server, but drawing the pictures takes time
    // and rows may have arrived since; the check is therefore repeated inside the transaction. A
    // database without the program's tables gets them in the other branch.
    if (Schema::isProgramDatabase(cn)) {
        // A server prepared with the program's empty tables.
        refuseOfficeData(cn);
        Schema::ensureAdditions(cn);
        Schema::ensureIndexes(cn);
    } else {
        Schema::createTablesIn(cn);
    }
    for (const DemoCommunity::Area& a : c.areas()) {
        cn.exec(sql::insertArea, {a.name, a.marker.x(), a.marker.y()});
    }
    for (const DemoCommunity::Building& b : c.buildings()) {
        // b.area is an index into c.areas(), while the row carries that area's name. The
        // building's name is passed twice, as the first and the last of seven values, so the order
        // must match the placeholders in sql::insertBuilding.
        cn.exec(sql::insertBuilding, {b.name, b.marker.x(), b.marker.y(), c.areas()[b.area].name,
                                      b.floors, b.roomsPerFloor, b.name});
    }
    const QString insertPerson = insertPersonStatement();
    PersonLog log(cn);
    for (const DemoCommunity::Resident& r : c.residents()) {
        Params values;
        values.reserve(20);
        for (const QString& v : r.columns()) {
            values << v;
        }
        log.imported(cn.insert(insertPerson, values));
    }
    tx.commit();
}

// The database is written under a scratch name and renamed when complete, so a failure never
// leaves a half-filled vemra.udl that would then be refused or, worse, opened.
void writeDatabase(const DemoCommunity& c, const QString& path) {
    const QString scratch = path + QStringLiteral(".part");
    // A scratch file may remain from a run that was cut off. Usually there is none, so the result
    // is ignored.
    QFile::remove(scratch);
    try {
        {
            // The inner block destroys the connection before the rename; Windows does not let an
            // open database file be renamed.
            auto cn = SqlCipherConnection::create(scratch, AppSettings::dbPassword());
            fillDatabase(*cn, c);
        }
        // QFile::rename() does not overwrite. If path has appeared since make() looked for it, the
        // call returns false and the throw reaches the catch below, which deletes the scratch
        // file.
        if (!QFile::rename(scratch, path)) {
            throw AppError(QStringLiteral("无法写入数据库文件：%1").arg(shown(path)));
        }
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
}

}  // namespace

void DemoMaker::make(const QString& folder) const {
    const QDir dir(folder);
    const QString dbPath = dir.filePath(QStringLiteral("vemra.udl"));
    // Kind SQL fills the server dorn.udl names; it is asked first, before any file is written.
    std::unique_ptr<Connection> server;
    if (AppSettings::dbKind() == QLatin1String("SQL")) {
        server = PgConnection::open(
            PgConnection::conninfoFromLinkFile(dir.filePath(QStringLiteral("dorn.udl"))));
        refuseOfficeData(*server);
    } else if (QFileInfo::exists(dbPath)) {
        throw AppError(
            QStringLiteral("文件夹中已有数据库文件，演示数据不会覆盖它：%1").arg(shown(dbPath)));
    } else {
        SqlCipherConnection::requireKey(AppSettings::dbPassword());
    }
    if (!privatefiles::makeFolder(dir.filePath(QStringLiteral("image")))) {
        throw AppError(
            QStringLiteral("无法创建文件夹：%1").arg(shown(dir.filePath(QStringLiteral("image")))));
    }
    // Nothing below writes into these three folders, so unlike image/ their result is not checked.
    for (const char* sub : {"back", "temp", "report"}) {
        privatefiles::makeFolder(dir.filePath(QString::fromLatin1(sub)));
    }
    const QString imageDir = dir.filePath(QStringLiteral("image")) + QLatin1Char('/');

    // One community feeds the pictures, the settings and the database, so the names on the
    // pictures match the rows.
    const DemoCommunity c = DemoCommunity::generate(m_seed);
    const DemoPictures pictures(c, m_seed);
    saveImage(pictures.communityMap(), imageDir + QStringLiteral("main.jpg"), "jpg");
    saveImage(pictures.cityView(), imageDir + QStringLiteral("city.jpg"), "jpg");
    for (int i = 0; i < c.areas().size(); ++i) {
        const QString& name = c.areas()[i].name;
        saveImage(pictures.areaPlan(i), pictureFile(imageDir, name, QStringLiteral(".jpg")), "jpg");
        saveImage(pictures.areaPhoto(i), pictureFile(imageDir, name, QStringLiteral("sj.jpg")),
                  "jpg");
    }
    for (int i = 0; i < c.buildings().size(); ++i) {
        saveImage(pictures.buildingPhoto(i),
                  pictureFile(imageDir, c.buildings()[i].name, QStringLiteral(".jpg")), "jpg");
    }
    saveImage(DemoPictures::markerBitmap(), dir.filePath(QStringLiteral("123.bmp")), "bmp");
    writeConfig(c, dir.filePath(QStringLiteral("inittree.ini")));
    // Last, so that a folder with data is always complete.
    if (server) {
        fillDatabase(*server, c);
    } else {
        writeDatabase(c, dbPath);
    }
}

}  // namespace tessaly
