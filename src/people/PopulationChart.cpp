/*
 * Draws counts from a table either as a two-sided pyramid or as grouped horizontal bars. setTable
 * and setCaption store what to show and ask for a repaint. The drawing sits in paint, which the
 * widget and image share, so a picture follows the same layout at its own size. paint takes the
 * caption and then the legend off the top of the area and hands the rest to the method for the
 * chosen kind. m_series holds column indices of m_table, and a position in it also picks the
 * fallback colour, which keeps legend and bars in step.
 */
#include "people/PopulationChart.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace tessaly {

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 6;

// The program's palette: blue for men and the living, red for women, orange and grey for the
// moved out and the deceased, green for anything further.
QColor seriesColour(const QString& name, int index) {
    if (name == u"男") {
        return QColor(0x2c, 0x6f, 0xbb);
    }
    if (name == u"女") {
        return QColor(0xd0, 0x4a, 0x4a);
    }
    if (name == u"迁出") {
        return QColor(0xe6, 0x8a, 0x00);
    }
    if (name == u"死亡") {
        return QColor(0x80, 0x80, 0x80);
    }
    static const QColor others[] = {QColor(0x2c, 0x6f, 0xbb), QColor(0x3a, 0x9a, 0x4a),
                                    QColor(0x8a, 0x5a, 0xb0)};
    // Other names take their colour from their position in the series: index 4 gives 4 % 3 = 1,
    // the green. The index must not be negative.
    return others[index % 3];
}

}  // namespace

PopulationChart::PopulationChart(QWidget* parent) : QWidget(parent) {
    // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PopulationChart::setTable(const CountTable& table, Kind kind, int rows, QList<int> series) {
    m_table = table;
    m_kind = kind;
    // Only the first rows are drawn. Clamping keeps row indices inside rowLabels: 12 asked of 9
    // gives 9, a negative number gives 0. The series are not clamped and must be valid columns.
    m_rows = std::clamp(rows, 0, int(table.rowLabels.size()));
    m_series = std::move(series);
    update();
}

void PopulationChart::setCaption(const QString& caption) {
    m_caption = caption;
    update();
}

QImage PopulationChart::image(const QSize& size) const {
    QImage out(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it needs the fill before anything is painted.
    out.fill(Qt::white);
    QPainter p(&out);
    p.setFont(font());
    paint(p, out.rect());
    return out;
}

void PopulationChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    paint(p, rect());
}

void PopulationChart::paint(QPainter& p, const QRect& area) const {
    p.setRenderHint(QPainter::Antialiasing, false);
    QRect inner = area.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    if (!m_caption.isEmpty()) {
        QFont bold = p.font();
        bold.setBold(true);
        // The bold font must not outlast the caption, because the legend and the bars measure
        // their text with the painter's font.
        p.save();
        p.setFont(bold);
        p.setPen(Qt::black);
        const int height = QFontMetrics(bold).height();
        p.drawText(QRect(inner.left(), inner.top(), inner.width(), height), Qt::AlignHCenter,
                   m_caption);
        p.restore();
        inner.setTop(inner.top() + height + kGap);
    }
    // Returning here also guards the methods below, which divide by the number of rows and, for
    // bars, by the number of series.
    if (m_rows == 0 || m_series.isEmpty()) {
        p.setPen(Qt::darkGray);
        p.drawText(inner, Qt::AlignCenter, QStringLiteral("没有可统计的人员"));
        return;
    }
    const QRect body = paintLegend(p, inner);
    if (m_kind == Kind::Pyramid) {
        paintPyramid(p, body);
    } else {
        paintBars(p, body);
    }
}

QRect PopulationChart::paintLegend(QPainter& p, const QRect& area) const {
    const QFontMetrics fm(p.font());
    const int box = fm.height() - 4;
    int x = area.left();
    for (int i = 0; i < m_series.size(); ++i) {
        const QString name = m_table.columns[m_series[i]];
        p.fillRect(QRect(x, area.top() + 2, box, box), seriesColour(name, i));
        x += box + 4;
        p.setPen(Qt::black);
        p.drawText(QPoint(x, area.top() + fm.ascent()), name);
        x += fm.horizontalAdvance(name) + 16;
    }
    // Hands back what is left below the legend line, for the chart body.
    return area.adjusted(0, fm.height() + kGap, 0, 0);
}

void PopulationChart::paintPyramid(QPainter& p, const QRect& area) const {
    const QFontMetrics fm(p.font());
    const int left = m_series.value(0);
    // With a single series both sides show the same column.
    const int right = m_series.value(1, left);
    // Starting at 1 keeps the division by most valid when all counts are zero.
    int most = 1;
    for (int r = 0; r < m_rows; ++r) {
        most = std::max({most, m_table.counts[r][left], m_table.counts[r][right]});
    }
    int labelWidth = 0;
    for (int r = 0; r < m_rows; ++r) {
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(m_table.rowLabels[r]));
    }
    labelWidth += 2 * kGap;
    const int numberWidth = fm.horizontalAdvance(QString::number(most)) + kGap;
    // Each side gets half of what the labels leave, less room for a number: width 600, labels 60
    // and numbers 30 give 270 - 30 = 240. A count of 50 with a maximum of 100 is then 120 pixels
    // long.
    const int half = std::max(1, (area.width() - labelWidth) / 2 - numberWidth);
    const int centre = area.left() + area.width() / 2;
    const double rowHeight = double(area.height()) / m_rows;
    const QColor leftColour = seriesColour(m_table.columns[left], 0);
    const QColor rightColour = seriesColour(m_table.columns[right], 1);
    for (int r = 0; r < m_rows; ++r) {
        // The youngest at the bottom.
        const int top = area.top() + int((m_rows - 1 - r) * rowHeight);
        // Two pixels separate the rows, but a very thin row still keeps one pixel of height.
        const int h = std::max(1, int(rowHeight) - 2);
        const QRect label(centre - labelWidth / 2, top, labelWidth, h);
        p.setPen(Qt::black);
        p.drawText(label, Qt::AlignCenter, m_table.rowLabels[r]);
        const int men = m_table.counts[r][left];
        const int women = m_table.counts[r][right];
        const int menWidth = int(double(men) * half / most);
        const int womenWidth = int(double(women) * half / most);
        // The left bar grows leftwards from the label and ends right beside it, so its start
        // depends on its width.
        const QRect menBar(label.left() - menWidth, top, menWidth, h);
        const QRect womenBar(label.right() + 1, top, womenWidth, h);
        p.fillRect(menBar, leftColour);
        p.fillRect(womenBar, rightColour);
        // Zero gets no number, and neither does a row too low for the text.
        if (men > 0 && h >= fm.height() - 4) {
            p.drawText(QRect(menBar.left() - numberWidth, top, numberWidth - 2, h),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(men));
        }
        if (women > 0 && h >= fm.height() - 4) {
            p.drawText(QRect(womenBar.right() + 3, top, numberWidth, h),
                       Qt::AlignLeft | Qt::AlignVCenter, QString::number(women));
        }
    }
}

void PopulationChart::paintBars(QPainter& p, const QRect& area) const {
    const QFontMetrics fm(p.font());
    // Rows too thin to read are left to the table, with a note saying so.
    const int minRow = fm.height() + 2;
    // With a text height of 16 a row needs 18, so an area of 200 holds 11 of 30 rows. The note
    // then takes 16 pixels, the remaining 184 hold 10, and the note speaks of 20 more. At least
    // one row is kept however low the area is.
    int shown = std::min(m_rows, std::max(1, area.height() / minRow));
    QRect body = area;
    if (shown < m_rows) {
        body.setBottom(area.bottom() - fm.height());
        shown = std::min(m_rows, std::max(1, body.height() / minRow));
        p.setPen(Qt::darkGray);
        p.drawText(QRect(area.left(), body.bottom() + 2, area.width(), fm.height()), Qt::AlignLeft,
                   QStringLiteral("另有%1项见下表").arg(m_rows - shown));
    }
    // Only the rows shown set the scale, so a larger count among those left out does not shorten
    // the bars.
    int most = 1;
    int labelWidth = 0;
    for (int r = 0; r < shown; ++r) {
        for (int c : m_series) {
            most = std::max(most, m_table.counts[r][c]);
        }
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(m_table.rowLabels[r]));
    }
    // Long labels get at most a third of the width and are elided to fit when drawn.
    labelWidth = std::min(labelWidth, body.width() / 3) + kGap;
    const int numberWidth = fm.horizontalAdvance(QString::number(most)) + kGap;
    const int span = std::max(1, body.width() - labelWidth - numberWidth);
    const double rowHeight = double(body.height()) / shown;
    // Bars share the row height less 4 pixels: a row of 18.4 with two series gives 7 each. The
    // upper limit of one and a half text heights keeps a few rows from becoming thick blocks.
    const int barHeight =
        std::clamp(int((rowHeight - 4) / m_series.size()), 1, 3 * fm.height() / 2);
    for (int r = 0; r < shown; ++r) {
        const int top = body.top() + int(r * rowHeight);
        const int groupHeight = barHeight * int(m_series.size());
        // Centres the group in its row: two bars of 7 in a row of 18 start 2 pixels down.
        const int groupTop = top + (int(rowHeight) - groupHeight) / 2;
        p.setPen(Qt::black);
        p.drawText(QRect(body.left(), top, labelWidth - kGap, int(rowHeight)),
                   Qt::AlignRight | Qt::AlignVCenter,
                   fm.elidedText(m_table.rowLabels[r], Qt::ElideRight, labelWidth - kGap));
        for (int i = 0; i < m_series.size(); ++i) {
            const int n = m_table.counts[r][m_series[i]];
            // One pixel of barHeight is left free as a gap between neighbouring bars.
            const QRect bar(body.left() + labelWidth, groupTop + i * barHeight,
                            int(double(n) * span / most), barHeight - 1);
            p.fillRect(bar, seriesColour(m_table.columns[m_series[i]], i));
            if (n > 0 && barHeight >= fm.height() - 4) {
                // numberWidth was taken off the span beforehand, so even the longest bar has room
                // for its number.
                p.drawText(QRect(bar.right() + 4, bar.top(), numberWidth, bar.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, QString::number(n));
            }
        }
    }
    // Drawn last so that the base line stays visible over the left edge of the bars.
    p.setPen(Qt::gray);
    p.drawLine(body.left() + labelWidth, body.top(), body.left() + labelWidth, body.bottom());
}

}  // namespace tessaly
