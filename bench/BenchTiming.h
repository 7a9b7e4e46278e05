#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <functional>
#include <vector>

// Timing helpers shared by the benchmark programs.
namespace tessaly::bench {

inline double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The median of several runs, so one slow run does not decide the figure.
inline double median(int runs, const std::function<void()>& fn) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        times.push_back(ms(t));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The longest stretch between two calls of tick(), from the start to the end: as long as a
// window that paints only at those calls could not paint.
class LongestGap {
public:
    LongestGap() { m_since.start(); }
    void tick() {
        m_longest = std::max(m_longest, ms(m_since));
        m_since.start();
    }
    // The end counts as a last call.
    double end() {
        tick();
        return m_longest;
    }

private:
    QElapsedTimer m_since;
    double m_longest = 0;
};

namespace detail {

// A line of /proc/self/status in kB, or -1 where /proc does not tell.
inline long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

}  // namespace detail

// The resident memory of this process in kB, or -1 where /proc does not tell.
inline long residentKb() {
    return detail::statusKb("VmRSS:");
}

// The most this process has held resident, in kB. Unlike getrusage's figure it starts anew at
// exec, so a child does not inherit its starter's.
inline long peakResidentKb() {
    return detail::statusKb("VmHWM:");
}

}  // namespace tessaly::bench
