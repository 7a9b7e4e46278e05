#include "map/Marker.h"

namespace tessaly {

Marker::Marker(QWidget* parent) : PictureBox(parent) {}

void Marker::setHint(const QString& hint) {
    m_hint = hint;
    setToolTip(hint);
    setAccessibleName(hint);
    setAccessibleDescription(hint);
}

}  // namespace tessaly
