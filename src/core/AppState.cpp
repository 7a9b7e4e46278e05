#include "core/AppState.h"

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
    QDir dir(path);
    // A folder that cannot be made is not reported; start-up goes on.
    for (const char* sub : {"back", "temp", "report"}) {
        dir.mkpath(QString::fromLatin1(sub));
    }
}

}  // namespace tessaly
