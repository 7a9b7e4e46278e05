#pragma once

#include "BenchTiming.h"

#include <time.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

// When a window has reached the screen, that is painted, flushed and drawn by the X server: in
// the programs the start-up benchmark starts (with the time since exec, the starter passing its
// clock in TESSALY_BENCH_EXEC_NS) and after a change in a window already shown.
namespace tessaly::bench {

inline qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Milliseconds since the starter exec'd this process.
inline double msSinceExec() {
    return double(monotonicNs() - qEnvironmentVariable("TESSALY_BENCH_EXEC_NS").toLongLong()) / 1e6;
}

// Watches every widget's events (install it on the application) and calls done once, after
// the first paint of a window that `which` accepts has been flushed: the call comes from the
// event loop after that paint, and a one-pixel grab first waits until the X server has drawn
// what it was sent.
class FirstPaint : public QObject {
public:
    FirstPaint(std::function<bool(QWidget*)> which, std::function<void(QWidget*)> done)
        : m_which(std::move(which)), m_done(std::move(done)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType()) {
            return false;
        }
        QWidget* window = static_cast<QWidget*>(watched)->window();
        if (!m_which(window)) {
            return false;
        }
        m_seen = true;
        QTimer::singleShot(0, this, [this, window] {
            window->screen()->grabWindow(0, 0, 0, 1, 1);
            m_done(window);
        });
        return false;
    }

private:
    std::function<bool(QWidget*)> m_which;
    std::function<void(QWidget*)> m_done;
    bool m_seen = false;
};

// Runs change and returns the milliseconds until target or a widget inside it has painted after
// it, that paint has been flushed and the X server has drawn it; -1 when nothing of target has
// painted within 10 s after change returned.
inline double msUntilDrawn(QWidget* target, const std::function<void()>& change) {
    struct PaintSeen : QObject {
        QWidget* target = nullptr;
        bool seen = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                seen = seen || widget == target || target->isAncestorOf(widget);
            }
            return false;
        }
    } spy;
    spy.target = target;
    qApp->installEventFilter(&spy);
    QElapsedTimer t;
    t.start();
    change();
    QElapsedTimer waited;
    waited.start();
    while (!spy.seen && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    qApp->removeEventFilter(&spy);
    if (!spy.seen) {
        return -1;
    }
    // The flush follows the paint in the same turn of the loop; the grab is a round trip.
    QApplication::processEvents();
    target->screen()->grabWindow(0, 0, 0, 1, 1);
    return ms(t);
}

// Lets the window settle (timers, deferred loading) before its memory is read.
inline void settle(int ms) {
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(ms);
    while (wait.isActive()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

}  // namespace tessaly::bench
