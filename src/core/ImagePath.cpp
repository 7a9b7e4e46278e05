/*
 * Joins a picture path from parts that were each tested first; it does not look whether the file
 * exists.
 */
#include "core/ImagePath.h"

#include "core/AppState.h"

namespace tessaly {

bool isSafePictureName(const QString& name) {
    if (name.contains('/') || name.contains('\\') || name.contains(QStringLiteral(".."))) {
        return false;
    }
    if (name.size() >= 2 && name.at(1) == ':') {
        return false;
    }
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    // An empty string passes too, so an empty suffix gives a path with no extension.
    return true;
}

QString imagePath(const QString& name, const QString& suffix) {
    if (!isSafePictureName(name) || !isSafePictureName(suffix)) {
        return {};
    }
    return AppPath + QStringLiteral("image/") + name + suffix;
}

}  // namespace tessaly
