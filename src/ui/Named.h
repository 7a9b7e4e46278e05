#pragma once

#include <QString>

namespace tessaly {

// Gives a control its given name, so tests and accessibility tools find it by that name.
template <typename T>
T* named(T* object, const QString& name) {
    object->setObjectName(name);
    return object;
}

}  // namespace tessaly
