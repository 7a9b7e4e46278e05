#pragma once

#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

// Figures of several runs and the rows of the summary table that bench/run-all.sh collects:
// each benchmark prints its rows as "TABLE<tab>path<tab>kind<tab>people<tab>program<tab>floor
// <tab>ratio<tab>goal" among its other lines.
namespace tessaly::bench {

struct Figure {
    double median = 0;
    double low = 0;
    double high = 0;
};

inline Figure figureOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// The figure of several runs of once, which returns its own time.
inline Figure measured(int runs, const std::function<double()>& once) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(once());
    }
    return figureOf(times);
}

// "326 ms [310–340]", the median with the lowest and highest run.
inline QString shown(const Figure& f, const char* unit, int decimals = 0) {
    return QStringLiteral("%1 %2 [%3–%4]")
        .arg(f.median, 0, 'f', decimals)
        .arg(QString::fromLatin1(unit))
        .arg(f.low, 0, 'f', decimals)
        .arg(f.high, 0, 'f', decimals);
}

inline void tableRow(const QString& path, const QString& kind, int people, const QString& program,
                     const QString& floor, double ratio, const QString& goal) {
    // No ratio without a floor (a floor that failed reads as 0).
    const QString ratioText = ratio > 0 && ratio < 1e9
                                  ? QStringLiteral("%1×").arg(ratio, 0, 'f', ratio < 10 ? 2 : 0)
                                  : QString();
    std::printf("TABLE\t%s\t%s\t%d\t%s\t%s\t%s\t%s\n", qPrintable(path), qPrintable(kind), people,
                qPrintable(program), qPrintable(floor), qPrintable(ratioText), qPrintable(goal));
    std::fflush(stdout);
}

}  // namespace tessaly::bench
