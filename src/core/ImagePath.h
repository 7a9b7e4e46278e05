#pragma once

#include <QString>

namespace tessaly {

// The picture file of an area or building: AppPath + "image/" + name + suffix. Names that
// would leave image/ (separators, "..", drive prefixes, NUL and control characters) have no
// picture: the result is empty, so nothing outside image/ is ever read or renamed.
QString imagePath(const QString& name, const QString& suffix = QStringLiteral(".jpg"));
bool isSafePictureName(const QString& name);

}  // namespace tessaly
