/*
 * A label showing the current time to the second, filled once at construction and again on each
 * one-second timer event.
 */
#include "ui/StatusClock.h"

#include "ui/Dialogs.h"

namespace tessaly {

StatusClock::StatusClock(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName(QStringLiteral("当前时间"));
    refresh();
    startTimer(1000);
}

void StatusClock::timerEvent(QTimerEvent*) {
    refresh();
}

void StatusClock::refresh() {
    setText(Dialogs::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

}  // namespace tessaly
