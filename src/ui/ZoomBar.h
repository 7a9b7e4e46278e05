#pragma once

#include <QSlider>

namespace tessaly {

// A zoom bar from 20 to 100 percent. Setting the position it holds does nothing; any other
// request is clamped, "changing" fires while the bar still holds the old position, the bar
// takes the value, then "changed" fires (also when clamping gives back the old value). The
// user's drags, clicks and keys go the same way. The tag keeps what the handlers put there.
class ZoomBar : public QSlider {
    Q_OBJECT
public:
    explicit ZoomBar(QWidget* parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int value);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // Detaching the change handler leaves "changing" firing, as the plan fit needs.
    void setChangeAttached(bool attached) { m_changeAttached = attached; }

Q_SIGNALS:
    void changing();
    void changed();

private:
    void onUserValue(int value);
    void apply(int clamped);

    int m_position = 100;
    int m_tag = 100;
    bool m_changeAttached = true;
};

}  // namespace tessaly
