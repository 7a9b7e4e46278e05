/*
 * Picks the folder the program works in. current() gathers the facts from the environment, the
 * disk and the user's settings; choose() only ranks what it is given, so the order can be tried
 * with made-up candidates. A folder passed to remember() comes back as a candidate on a later
 * start.
 */
#include "core/AppFolder.h"

#include "core/AppSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace tessaly {

namespace {

const QString kRememberedKey = QStringLiteral("folder/home");

}  // namespace

bool AppFolder::holdsData(const QString& folder) {
    // An empty path would make QDir look in the current working directory.
    if (folder.isEmpty()) {
        return false;
    }
    const QDir dir(folder);
    return QFileInfo::exists(dir.filePath(QStringLiteral("vemra.udl"))) ||
           QFileInfo::exists(dir.filePath(QStringLiteral("inittree.ini")));
}

QString AppFolder::choose(const Candidates& c) {
    if (!c.home.isEmpty()) {
        return c.home;
    }
    if (!c.environment.isEmpty()) {
        return c.environment;
    }
    // Both must hold: a folder with data that is read-only is passed over for the remembered one.
    if (c.executableHoldsData && c.executableWritable) {
        return c.executableFolder;
    }
    if (!c.remembered.isEmpty() && c.rememberedHoldsData) {
        return c.remembered;
    }
    return c.dataLocation;
}

AppFolder::Candidates AppFolder::current(const QString& homeOption) {
    Candidates c;
    c.home = homeOption;
    c.environment = qEnvironmentVariable("TESSALY_HOME");
    c.executableFolder = QCoreApplication::applicationDirPath();
    c.executableHoldsData = holdsData(c.executableFolder);
    c.executableWritable = QFileInfo(c.executableFolder).isWritable();
    c.remembered = remembered();
    c.rememberedHoldsData = holdsData(c.remembered);
    c.dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return c;
}

QString AppFolder::remembered() {
    return QSettings(AppSettings::userSettingsFile(), QSettings::IniFormat)
        .value(kRememberedKey)
        .toString();
}

void AppFolder::remember(const QString& folder) {
    QSettings settings(AppSettings::userSettingsFile(), QSettings::IniFormat);
    // Stored as an absolute path, since a relative one would depend on the next start's working
    // directory.
    settings.setValue(kRememberedKey, QDir(folder).absolutePath());
}

}  // namespace tessaly
