#include "ui/Icons.h"

// The pictures are compiled into the static library; nothing else references them, so they are
// registered by hand before the first use.
static void registerPictures() {
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace tessaly {

QIcon Icons::program() {
    return tool("tessaly");
}

QIcon Icons::tool(const char* name) {
    registerPictures();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(name)));
}

}  // namespace tessaly
