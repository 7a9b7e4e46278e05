#include "TestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QMouseEvent>

namespace tessaly::test {

void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

void pressMoveRelease(QWidget* marker, Qt::MouseButton button, QPoint offset,
                      Qt::KeyboardModifiers modifiers) {
    const QPoint grip(4, 4);
    sendMouse(marker, QEvent::MouseButtonPress, grip, button, button, modifiers);
    if (!offset.isNull()) {
        // The pointer moves; the marker follows, so the grip stays under it afterwards.
        sendMouse(marker, QEvent::MouseMove, grip + offset, Qt::NoButton, button, modifiers);
    }
    sendMouse(marker, QEvent::MouseButtonRelease, grip, button, Qt::NoButton, modifiers);
}

}  // namespace tessaly::test
