/*
 * Keeps a marker's hint, tooltip and accessible texts equal, and lets handlers that hold only the
 * base picture type read or change hint and tag, falling back to the tooltip and to 0 for a
 * control that is no Marker.
 */
#include "map/Marker.h"

namespace tessaly {

Marker::Marker(QWidget* parent) : PictureBox(parent) {}

void Marker::setHint(const QString& hint) {
    m_hint = hint;
    setToolTip(hint);
    setAccessibleName(hint);
    setAccessibleDescription(hint);
}

QString Marker::hintOf(const PictureBox* marker) {
    if (const auto* m = qobject_cast<const Marker*>(marker)) {
        return m->hint();
    }
    return marker->toolTip();
}

int Marker::tagOf(const PictureBox* marker) {
    if (const auto* m = qobject_cast<const Marker*>(marker)) {
        return m->tag();
    }
    return 0;
}

void Marker::setHintOf(PictureBox* marker, const QString& hint) {
    if (auto* m = qobject_cast<Marker*>(marker)) {
        m->setHint(hint);
    } else {
        marker->setToolTip(hint);
    }
}

}  // namespace tessaly
