#pragma once

#include "data/PopulationStats.h"

#include <QImage>
#include <QWidget>

namespace tessaly {

// A chart of one count table, painted: the age pyramid (men to the left, women to the right,
// the youngest at the bottom) or horizontal bars, one group per row and one bar per series.
// The numbers are in the table shown beside it, which is what a screen reader reads.
class PopulationChart : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Pyramid, Bars };

    explicit PopulationChart(QWidget* parent = nullptr);

    // rows: how many leading rows of table are drawn; series: the columns drawn, in order.
    void setTable(const CountTable& table, Kind kind, int rows, QList<int> series);

    // A line above the chart saying what it counts, so a saved picture says it too.
    void setCaption(const QString& caption);

    // The chart as a picture of the given size, on white.
    QImage image(const QSize& size) const;

    QSize sizeHint() const override { return {640, 380}; }
    QSize minimumSizeHint() const override { return {320, 200}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paint(QPainter& p, const QRect& area) const;
    void paintPyramid(QPainter& p, const QRect& area) const;
    void paintBars(QPainter& p, const QRect& area) const;
    // The legend across the top; returns the space left below it.
    QRect paintLegend(QPainter& p, const QRect& area) const;

    QString m_caption;
    CountTable m_table;
    Kind m_kind = Kind::Bars;
    int m_rows = 0;
    QList<int> m_series;
};

}  // namespace tessaly
