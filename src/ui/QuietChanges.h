#pragma once

#include <QWidget>

namespace tessaly {

// Many child widgets made, freed or moved while their parent is hidden cost one repaint when
// it shows again, and hiding is cheaper than suspending updates.
class HiddenWhileChanged {
public:
    explicit HiddenWhileChanged(QWidget* widget) : m_widget(widget), m_was(widget->isVisible()) {
        if (m_was) {
            m_widget->hide();
        }
    }
    ~HiddenWhileChanged() {
        if (m_was) {
            m_widget->show();
        }
    }
    HiddenWhileChanged(const HiddenWhileChanged&) = delete;
    HiddenWhileChanged& operator=(const HiddenWhileChanged&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

// Changes of widgets that cannot be hidden repaint once, when updates come back.
class BatchedUpdates {
public:
    explicit BatchedUpdates(QWidget* widget) : m_widget(widget), m_was(widget->updatesEnabled()) {
        m_widget->setUpdatesEnabled(false);
    }
    ~BatchedUpdates() { m_widget->setUpdatesEnabled(m_was); }
    BatchedUpdates(const BatchedUpdates&) = delete;
    BatchedUpdates& operator=(const BatchedUpdates&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

}  // namespace tessaly
