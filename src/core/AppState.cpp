#include "core/AppState.h"

#include "core/PrivateFiles.h"

#include <QDir>

namespace tessaly {

QString AppPath;
bool DbConnected = false;
QString DbKind;
QString SqlText;

void setupAppPath(const QString& folder) {
    QString path = QDir(folder).absolutePath();
    if (!path.endsWith('/')) {
        path += '/';
    }
    AppPath = path;
    // A folder that cannot be made is not reported; start-up goes on.
    for (const char* sub : {"back", "temp", "report"}) {
        privatefiles::makeFolder(path + QString::fromLatin1(sub));
    }
}

}  // namespace tessaly
