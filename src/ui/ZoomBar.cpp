/*
 * Routes slider input and setPosition through apply, which tells both apart from repeats by
 * comparing with m_position.
 */
#include "ui/ZoomBar.h"

#include <QSignalBlocker>
#include <algorithm>

namespace tessaly {

ZoomBar::ZoomBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setRange(20, 100);
    setPageStep(10);
    setSingleStep(1);
    setTickPosition(QSlider::NoTicks);
    setValue(100);
    // Connected last, because setRange lifts the value from 0 to 20 and would otherwise run apply
    // during construction.
    connect(this, &QSlider::valueChanged, this, &ZoomBar::onUserValue);
}

void ZoomBar::setPosition(int value) {
    if (value == m_position) {
        return;
    }
    apply(std::clamp(value, minimum(), maximum()));
}

void ZoomBar::onUserValue(int value) {
    if (value != m_position) {
        apply(value);
    }
}

void ZoomBar::apply(int clamped) {
    Q_EMIT changing();
    m_position = clamped;
    {
        const QSignalBlocker block(this);
        setValue(clamped);
    }
    if (m_changeAttached) {
        Q_EMIT changed();
    }
}

}  // namespace tessaly
