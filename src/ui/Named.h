#pragma once

#include <QString>

namespace tessaly {

// Sets a control's objectName to its form name, so tests and accessibility tools find it.
template <typename T>
T* named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}

}  // namespace tessaly
