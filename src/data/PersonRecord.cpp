/*
 * Tests the two required fields of a person record and names the first blank one, the building
 * before the name.
 */
#include "data/PersonRecord.h"

#include "core/Text.h"

namespace tessaly::personrecord {

bool isBlank(const QString& text) {
    return TrimBlanks(text).isEmpty();
}

QString missingField(const QString& building, const QString& name) {
    if (isBlank(building)) {
        return QString::fromUtf8(kBuildingMissing);
    }
    if (isBlank(name)) {
        return QString::fromUtf8(kNameMissing);
    }
    return {};
}

}  // namespace tessaly::personrecord
