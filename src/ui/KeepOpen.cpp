/*
 * Swallows two events of the watched window, a close request and an Esc key press, and lets the
 * rest through.
 */
#include "ui/KeepOpen.h"

#include <QKeyEvent>
#include <QWidget>

namespace tessaly {

KeepOpen::KeepOpen(QWidget* window, QObject* parent) : QObject(parent) {
    window->installEventFilter(this);
}

bool KeepOpen::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Close) {
        // A close event starts out accepted, so swallowing it without this would still hide the
        // window.
        event->ignore();
        return true;
    }
    return event->type() == QEvent::KeyPress &&
           static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

}  // namespace tessaly
