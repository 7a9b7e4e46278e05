/*
 * Decides whether a name may be given to an area or a building and answers with the text to show
 * the user, or with an empty string when the name is free. Both checks first compare the picture
 * files the name would lead to with those of the front page; buildings are then looked up in the
 * database as well.
 */
#include "map/LinkNameRules.h"

#include "core/ConfigIni.h"
#include "data/Connection.h"
#include "data/Statements.h"

namespace tessaly {

namespace {

const QString kPlan = QStringLiteral(".jpg");
const QString kPhoto = QStringLiteral("sj.jpg");

}  // namespace

// The list is built anew on each call, so it follows the settings. An unset bmp key adds nothing,
// while an unset avi key still reserves main.avi.
QStringList LinkNameRules::frontPageFiles() const {
    const QString section = QStringLiteral("mainbmp");
    QStringList files{QStringLiteral("main.jpg")};
    for (const QString& file :
         {m_ini.readString(section, QStringLiteral("bmp")),
          m_ini.readString(section, QStringLiteral("avi"), QStringLiteral("main.avi"))}) {
        if (!file.isEmpty()) {
            files << file;
        }
    }
    return files;
}

QString LinkNameRules::reservedRefusal(const QString& name, const QStringList& suffixes) const {
    // The file system of an office PC does not tell MAIN.jpg from main.jpg.
    const QStringList files = frontPageFiles();
    for (const QString& suffix : suffixes) {
        // The name MAIN with .jpg gives MAIN.jpg, which equals main.jpg here and is refused.
        const QString picture = name + suffix;
        for (const QString& file : files) {
            if (picture.compare(file, Qt::CaseInsensitive) == 0) {
                return QStringLiteral(
                           "名称“%1”不能使用：它的图片“%2”是首页使用的文件。\n"
                           "请换一个名称。")
                    .arg(name, file);
            }
        }
    }
    return {};
}

QString LinkNameRules::areaRefusal(const QString& name) const {
    return reservedRefusal(name, {kPlan, kPhoto});
}

// Only the plain .jpg name is tested, as a building has no sj.jpg picture. The cheap file check
// comes before the query.
QString LinkNameRules::buildingRefusal(const QString& name, int id, const QString& area) const {
    const QString reserved = reservedRefusal(name, {kPlan});
    if (!reserved.isEmpty()) {
        return reserved;
    }
    if (m_cn.query(sql::selectOtherBuildingNamed, {name, id}).rowCount() > 0) {
        const QString prefix = area.isEmpty() ? QStringLiteral("春晖苑") : area;
        return QStringLiteral(
                   "楼栋“%1”已经存在（可能在其他小区），楼栋名称不能重复。\n"
                   "请在名称前加上小区名称，例如“%2%1”。")
            .arg(name, prefix);
    }
    return {};
}

}  // namespace tessaly
