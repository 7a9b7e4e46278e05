/*
 * Paints the pictures of a demo community with QPainter: the map, a plan and a photo for an area,
 * a photo for a building, the city view and the marker pin. Apart from the pin, each picture seeds
 * its own random generator through seedFor(), so pictures can be drawn in any order without
 * affecting each other. Inside one picture the order matters twice: later shapes cover earlier
 * ones, and an added or removed random draw shifts those that follow. Helpers such as tree() and
 * label() leave their pen and brush or font on the painter, so callers set their own again before
 * drawing on.
 */
#include "demo/DemoPictures.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

using Community = DemoCommunity;

// Both ends are included: bounded() excludes its upper limit, hence the + 1. between(rng, 5, 8)
// gives 5, 6, 7 or 8. lo must not exceed hi.
int between(QRandomGenerator& rng, int lo, int hi) {
    return int(rng.bounded(lo, hi + 1));
}

// Sizes are in pixels, so text keeps its size whatever resolution the paint device reports.
// Requests below 8 are raised to 8, which protects computed sizes such as the badge number in
// buildingPhoto(), where the size shrinks as the floors increase. The second family is used when
// the first is not installed.
QFont cjkFont(int pixelSize, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Serif CJK SC")});
    f.setPixelSize(std::max(8, pixelSize));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// The largest font up to pixelSize in which text fits maxWidth.
QFont fittedFont(const QString& text, int maxWidth, int pixelSize, bool bold) {
    QFont f = cjkFont(pixelSize, bold);
    // Shrinks one pixel at a time and stops at 9 even if the text is still too wide, so a very
    // long name can exceed maxWidth.
    while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(text) > maxWidth) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    return f;
}

// drawText() takes the left end of the baseline, not the centre. With an ascent of 24 and a
// descent of 6 the baseline lies 9 below the centre, and the text then reaches 15 above and 15
// below it.
QPointF labelOrigin(QPointF centre, const QString& text, const QFontMetricsF& fm) {
    return {centre.x() - fm.horizontalAdvance(text) / 2,
            centre.y() + (fm.ascent() - fm.descent()) / 2};
}

// Every pixel label() may paint, halo included.
QRectF labelRect(QPointF centre, const QString& text, const QFont& font, qreal haloWidth) {
    const QFontMetricsF fm(font);
    const qreal r = haloWidth / 2 + 1;  // +1: antialiased edges
    return fm.boundingRect(text).translated(labelOrigin(centre, text, fm)).adjusted(-r, -r, r, r);
}

// Text centred on a point, outlined so that it reads on any background, as map labels are.
// Drawn as glyphs, not as outline paths: FreeType's outlines change slightly with what the
// font cache already holds, so path text made the same picture differ within one process.
void label(QPainter& p, QPointF centre, const QString& text, const QFont& font, QColor fill,
           QColor halo = Qt::white, qreal haloWidth = 4) {
    const QPointF origin = labelOrigin(centre, text, QFontMetricsF(font));
    p.setFont(font);
    if (haloWidth > 0) {
        p.setPen(halo);
        const qreal r = haloWidth / 2;
        // Twelve copies in the halo colour, 30 degrees apart on a circle of radius r, merge into
        // an outline; the default width of 4 shifts them by 2 pixels. The fill is drawn last so
        // that it stays on top. With a width of 0 the ring is skipped and the halo colour has no
        // effect.
        for (int i = 0; i < 12; ++i) {
            const qreal angle = i * M_PI / 6;
            p.drawText(origin + QPointF(r * std::cos(angle), r * std::sin(angle)), text);
        }
    }
    p.setPen(fill);
    p.drawText(origin, text);
}

// Characters stacked downwards, as vertical street names are written on Chinese maps.
void verticalLabel(QPainter& p, QPointF centre, const QString& text, const QFont& font,
                   QColor fill) {
    // The stack is centred on the point. A 16 pixel font gives a step of 18, so three characters
    // sit at -18, 0 and +18 from centre.y(). The text is split by QChar, so each character has to
    // fit in one UTF-16 unit.
    const qreal step = font.pixelSize() + 2;
    qreal y = centre.y() - step * (text.size() - 1) / 2;
    for (QChar c : text) {
        label(p, QPointF(centre.x(), y), QString(c), font, fill, Qt::white, 3);
        y += step;
    }
}

QFont areaNameFont() {
    return cjkFont(30, true);
}
// Used, like areaNameFont(), both for drawing the name in communityMap() and for measuring it in
// areaNameRect(). Changing one side alone would make the reported rectangle disagree with the
// picture.
constexpr qreal kAreaNameHalo = 5;

// Leaves 7 pixels free on each side of the roof: a footprint 120 wide gives the name 106.
// areaPlan() draws with this font and buildingNameRect() measures with it, so both have to keep
// calling it.
QFont buildingNameFont(const Community::Building& b) {
    return fittedFont(b.name, b.footprint.width() - 14, 17, true);
}

// A tree seen from above. The shadow moves to the lower right and the bright centre of the crown
// to the upper left, which matches the light in facade(). It takes exactly one number from rng,
// for the colour.
void tree(QPainter& p, QPointF at, qreal r, QRandomGenerator& rng) {
    static const QColor greens[] = {QColor(0x4f, 0x8f, 0x3e), QColor(0x5c, 0x9c, 0x45),
                                    QColor(0x3f, 0x7d, 0x36), QColor(0x6a, 0xa8, 0x4f)};
    const QColor base = greens[rng.bounded(4)];
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    p.drawEllipse(at + QPointF(r * 0.35, r * 0.35), r, r);
    QRadialGradient g(at - QPointF(r * 0.35, r * 0.35), r * 1.3);
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base.darker(115));
    p.setBrush(g);
    p.drawEllipse(at, r, r);
}

// A tree seen from the side: trunk and a crown of overlapping rounded clumps.
void standingTree(QPainter& p, QPointF base, qreal height, QRandomGenerator& rng) {
    const qreal trunkH = height * 0.35;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x4a, 0x2f));
    p.drawRect(QRectF(base.x() - height * 0.04, base.y() - trunkH, height * 0.08, trunkH));
    const QPointF crown(base.x(), base.y() - trunkH - height * 0.3);
    static const QColor greens[] = {QColor(0x3b, 0x78, 0x2f), QColor(0x4a, 0x8c, 0x39),
                                    QColor(0x5a, 0x9e, 0x43), QColor(0x6f, 0xb0, 0x52)};
    for (int i = 0; i < 7; ++i) {
        const qreal r = height * (0.16 + rng.bounded(0.1));
        const QPointF c = crown + QPointF((rng.bounded(1.0) - 0.5) * height * 0.45,
                                          (rng.bounded(1.0) - 0.5) * height * 0.4);
        QRadialGradient g(c - QPointF(r * 0.4, r * 0.4), r * 1.4);
        // i / 2 runs 0, 0, 1, 1, 2, 2, 3, so the dark clumps are painted first and the lighter
        // ones over them. The min() keeps the index inside the four colours if the loop is made
        // longer.
        const QColor col = greens[std::min(3, i / 2)];
        g.setColorAt(0, col.lighter(125));
        g.setColorAt(1, col.darker(120));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

// The gradient ends at horizon, and Qt's default spread continues the bottom colour below it.
// areaPhoto() and buildingPhoto() paint their lawn over that part.
void skyGradient(QPainter& p, const QRect& r, int horizon, QColor top, QColor bottom) {
    QLinearGradient g(0, r.top(), 0, horizon);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(r, g);
}

void cloud(QPainter& p, QPointF at, qreal size, QRandomGenerator& rng, int alpha = 210) {
    p.setPen(Qt::NoPen);
    const int puffs = between(rng, 5, 8);
    for (int i = 0; i < puffs; ++i) {
        const qreal r = size * (0.25 + rng.bounded(0.25));
        const QPointF c = at + QPointF((rng.bounded(1.0) - 0.5) * size * 1.6,
                                       (rng.bounded(1.0) - 0.5) * size * 0.35);
        // Each puff fades to full transparency at radius r. The ellipse is r high and 1.4 r wide,
        // so its edge lies at or beyond that radius and does not show as a hard line. The default
        // alpha of 210 drops to 140 at 70 percent of the radius.
        QRadialGradient g(c, r);
        g.setColorAt(0, QColor(255, 255, 255, alpha));
        g.setColorAt(0.7, QColor(255, 255, 255, alpha * 2 / 3));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawEllipse(c, r * 1.4, r);
    }
}

// The letter is centred 12 pixels above the circle, so the caller must leave room there:
// areaPlan() uses radius 22 at y 50, which puts the letter at y 16. The red half of the needle
// points north, to the top of the picture.
void compass(QPainter& p, QPointF centre, qreal r) {
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r, r);
    QPolygonF north{centre + QPointF(0, -r * 0.9), centre + QPointF(r * 0.3, 0),
                    centre + QPointF(-r * 0.3, 0)};
    QPolygonF south{centre + QPointF(0, r * 0.9), centre + QPointF(r * 0.3, 0),
                    centre + QPointF(-r * 0.3, 0)};
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    p.drawPolygon(north);
    p.setBrush(Qt::white);
    p.drawPolygon(south);
    label(p, centre + QPointF(0, -r - 12), QStringLiteral("北"), cjkFont(16, true),
          QColor(0x33, 0x33, 0x33));
}

// A new QImage holds undefined pixels, so it is filled before anyone paints on it. The format has
// no alpha channel; translucent brushes blend with what is already there.
QImage canvas(QSize size, QColor fill) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(fill);
    return img;
}

// One facade seen from the front with its right side in shade. Floors and rooms per floor
// decide the window grid; light falls from the upper left.
struct FacadeStyle {
    QColor walls;
    qreal depth;    // width of the visible side face
    bool entrance;  // draw the unit entrance on the ground floor
};

void facade(QPainter& p, const QRectF& front, int floors, int rooms, const FacadeStyle& style,
            QRandomGenerator& rng) {
    // The extra 0.4 of a storey is the parapet. Callers compute the front's height with the same
    // floors + 0.4, so floorH equals the storey height they chose: 6 floors of 44 make a front of
    // 281.6, with a parapet of 17.6.
    const qreal floorH = front.height() / (floors + 0.4);
    const qreal depth = style.depth;
    // The side and the roof are the front's edges shifted by depth to the right and by rise
    // upwards. A depth of 70 gives a rise of 31.5, so the drawing reaches that far outside front
    // and the caller has to leave space for it.
    const qreal rise = depth * 0.45;

    // Side face and roof.
    QPolygonF side{front.topRight(), front.topRight() + QPointF(depth, -rise),
                   front.bottomRight() + QPointF(depth, -rise), front.bottomRight()};
    QLinearGradient sideGrad(side[0], side[2]);
    sideGrad.setColorAt(0, style.walls.darker(135));
    sideGrad.setColorAt(1, style.walls.darker(160));
    p.setPen(Qt::NoPen);
    p.setBrush(sideGrad);
    p.drawPolygon(side);
    QPolygonF roof{front.topLeft(), front.topLeft() + QPointF(depth, -rise),
                   front.topRight() + QPointF(depth, -rise), front.topRight()};
    p.setBrush(style.walls.lighter(108));
    p.drawPolygon(roof);

    QLinearGradient frontGrad(front.topLeft(), front.bottomRight());
    frontGrad.setColorAt(0, style.walls.lighter(112));
    frontGrad.setColorAt(1, style.walls.darker(108));
    p.setBrush(frontGrad);
    p.drawRect(front);
    // Parapet band at the top.
    p.setBrush(style.walls.darker(118));
    p.drawRect(QRectF(front.left(), front.top(), front.width(), floorH * 0.4));

    // Each room gets two windows. rooms must be at least 1, since the usable width is divided by
    // the columns. For a front of 300 with 2 rooms the margin is 18, the four cells are 66 wide
    // and a window is about 38.
    const int columns = rooms * 2;
    const qreal margin = front.width() * 0.06;
    const qreal cellW = (front.width() - 2 * margin) / columns;
    const qreal winW = cellW * 0.58;
    const qreal winH = floorH * 0.52;
    for (int f = 0; f < floors; ++f) {
        // Floors are counted from the bottom, so f == 0 is the ground floor.
        const qreal floorTop = front.bottom() - (f + 1) * floorH;
        // Floor slab line.
        p.setBrush(style.walls.darker(112));
        p.drawRect(QRectF(front.left(), floorTop + floorH - std::max(1.5, floorH * 0.08),
                          front.width(), std::max(1.5, floorH * 0.08)));
        for (int c = 0; c < columns; ++c) {
            const qreal x = front.left() + margin + c * cellW + (cellW - winW) / 2;
            const qreal y = floorTop + floorH * 0.2;
            // With 2 * rooms columns, the two in the middle are rooms - 1 and rooms; for 2 rooms,
            // columns 1 and 2 of 0 to 3. They are skipped before the random draw, so a facade with
            // an entrance uses fewer numbers than one without.
            if (style.entrance && f == 0 && (c == rooms - 1 || c == rooms)) {
                continue;  // the entrance takes the middle of the ground floor
            }
            // Of ten equally likely values, 0 and 1 give a window reflecting the sky, 2 gives
            // curtains and the other seven give dark glass.
            const int look = int(rng.bounded(10));
            QLinearGradient glass(x, y, x + winW, y + winH);
            if (look < 2) {  // reflecting the sky
                glass.setColorAt(0, QColor(0xd6, 0xe8, 0xf5));
                glass.setColorAt(1, QColor(0x7f, 0xa9, 0xcb));
            } else if (look < 3) {  // curtains drawn
                glass.setColorAt(0, QColor(0xe8, 0xd9, 0xb8));
                glass.setColorAt(1, QColor(0xc4, 0xae, 0x86));
            } else {
                glass.setColorAt(0, QColor(0x8d, 0xae, 0xc9));
                glass.setColorAt(1, QColor(0x3d, 0x5f, 0x80));
            }
            p.setBrush(QColor(0xf4, 0xf4, 0xf0));
            // The frame is a larger rectangle painted first; the glass then covers all but 1.5
            // pixels around the edge.
            p.drawRect(QRectF(x - 1.5, y - 1.5, winW + 3, winH + 3));
            p.setBrush(glass);
            p.drawRect(QRectF(x, y, winW, winH));
            if (winW > 8) {  // mullion
                p.setBrush(QColor(0xf4, 0xf4, 0xf0, 200));
                p.drawRect(QRectF(x + winW / 2 - 0.75, y, 1.5, winH));
            }
        }
        // A balcony railing in front of every other window pair.
        if (f > 0 && floorH > 12) {
            for (int r = 0; r < rooms; r += 2) {
                const qreal x = front.left() + margin + r * 2 * cellW + cellW * 0.08;
                const qreal y = floorTop + floorH * 0.55;
                p.setBrush(QColor(255, 255, 255, 150));
                p.drawRect(QRectF(x, y, cellW * 1.84, floorH * 0.28));
                p.setBrush(style.walls.darker(125));
                p.drawRect(QRectF(x, y, cellW * 1.84, std::max(1.0, floorH * 0.05)));
            }
        }
    }
    // Narrow windows on the shaded side.
    for (int f = 0; f < floors; ++f) {
        // Multiplied by the front's height, t is (f + 0.3) storeys. Together with the 0.55 below,
        // the window's top lies 0.85 of a storey above its floor and its bottom 0.4. The corners
        // at 35 and 65 percent of depth are raised by the same share of rise, so the window
        // follows the slant of the side face.
        const qreal t = (f + 0.3) / (floors + 0.4);
        const qreal y = front.bottom() - t * front.height() - floorH * 0.55;
        QPolygonF slit{QPointF(front.right() + depth * 0.35, y - rise * 0.35),
                       QPointF(front.right() + depth * 0.65, y - rise * 0.65),
                       QPointF(front.right() + depth * 0.65, y - rise * 0.65 + floorH * 0.45),
                       QPointF(front.right() + depth * 0.35, y - rise * 0.35 + floorH * 0.45)};
        p.setBrush(QColor(0x35, 0x4c, 0x63));
        p.drawPolygon(slit);
    }
    if (style.entrance) {
        // Drawn last so that it covers the wall and the slab line. The door is 1.5 cells wide and
        // fits the two skipped columns. Its panes span 12 to 45 and 55 to 88 percent of the width,
        // which leaves a dividing bar in the middle, and the canopy sticks out by 20 percent on
        // each side.
        const qreal doorW = cellW * 1.5;
        const qreal doorH = floorH * 0.8;
        const QRectF door(front.center().x() - doorW / 2, front.bottom() - doorH, doorW, doorH);
        p.setBrush(QColor(0x5b, 0x3a, 0x24));
        p.drawRect(door);
        p.setBrush(QColor(0x9c, 0xc2, 0xd9));
        p.drawRect(door.adjusted(doorW * 0.12, doorH * 0.12, -doorW * 0.55, -doorH * 0.1));
        p.drawRect(door.adjusted(doorW * 0.55, doorH * 0.12, -doorW * 0.12, -doorH * 0.1));
        p.setBrush(style.walls.darker(150));
        p.drawRect(QRectF(door.left() - doorW * 0.2, door.top() - floorH * 0.12, doorW * 1.4,
                          floorH * 0.12));
    }
}

}  // namespace

DemoPictures::DemoPictures(const DemoCommunity& community, quint32 seed)
    : m_community(community), m_seed(seed) {}

// Gives each picture its own starting seed. The picture methods use kinds 1 to 5, so a new kind of
// picture needs another number. The products wrap at 32 bits, which is well defined for unsigned
// values. Adding 1 keeps index 0 from dropping out: with m_seed 0, kind 1 and index 0 give
// 0x1bdcb3d2.
quint32 DemoPictures::seedFor(quint32 kind, int index) const {
    return m_seed ^ (kind * 0x9e3779b9u) ^ (quint32(index + 1) * 0x85ebca6bu);
}

// Paints from the ground up: bank and river, landmarks, residential blocks, roads, bridges, road
// names, the title panel and finally the frame. Moving a step changes what covers what; for
// example, the panel hides whatever roads run through its corner.
QImage DemoPictures::communityMap() const {
    const Community& c = m_community;
    QRandomGenerator rng(seedFor(1, 0));
    const QSize size = Community::kMapSize;
    QImage img = canvas(size, QColor(0xef, 0xea, 0xe2));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // River, and the green bank beyond it.
    QPainterPath river;
    QPainterPath bank;
    const int half = Community::kRiverHalfWidth;
    // The outline follows the upper edge to the right and the lower edge back to the left, sampled
    // every 10 pixels. It starts and ends 10 pixels outside the picture so that the outline's
    // short ends are cut off.
    river.moveTo(-10, c.riverCentre(-10) - half);
    for (int x = 0; x <= size.width() + 10; x += 10) {
        river.lineTo(x, c.riverCentre(x) - half);
    }
    for (int x = size.width() + 10; x >= -10; x -= 10) {
        river.lineTo(x, c.riverCentre(x) + half);
    }
    river.closeSubpath();
    bank.moveTo(-10, size.height() + 10);
    for (int x = -10; x <= size.width() + 10; x += 10) {
        bank.lineTo(x, c.riverCentre(x) + half);
    }
    bank.lineTo(size.width() + 10, size.height() + 10);
    bank.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd5, 0xe9, 0xc6));
    p.drawPath(bank);
    p.setPen(QPen(QColor(0x86, 0xb6, 0xd8), 2));
    p.setBrush(QColor(0xaa, 0xd0, 0xe9));
    p.drawPath(river);
    // Forty attempts, each 14 to 54 pixels below the river's lower edge. Spots closer than 6
    // pixels to the bottom of the picture are dropped, so there may be fewer trees.
    for (int i = 0; i < 40; ++i) {
        const qreal x = rng.bounded(double(size.width()));
        const qreal y = c.riverCentre(x) + half + 14 + rng.bounded(40.0);
        if (y < size.height() - 6) {
            tree(p, QPointF(x, y), 5 + rng.bounded(3.0), rng);
        }
    }
    const QFont riverFont = cjkFont(26, true);
    for (int x : {260, 1000}) {
        label(p, QPointF(x, c.riverCentre(x) + 2), c.riverName(), riverFont,
              QColor(0x2f, 0x6f, 0xa8), QColor(0xaa, 0xd0, 0xe9), 0);
    }

    // Landmarks.
    for (const Community::Landmark& l : c.landmarks()) {
        const QRectF r = l.rect;
        QColor fill, edge;
        // The first switch picks the colours, the second draws the symbol. A new LandmarkKind
        // needs a case in both; without one in the first, fill and edge would stay
        // default-constructed, invalid colours.
        switch (l.kind) {
            case Community::LandmarkKind::Park:
                fill = QColor(0xc8, 0xe6, 0xb4), edge = QColor(0x8f, 0xbf, 0x7a);
                break;
            case Community::LandmarkKind::School:
                fill = QColor(0xf2, 0xdc, 0xd6), edge = QColor(0xc9, 0x9c, 0x92);
                break;
            case Community::LandmarkKind::Clinic:
                fill = QColor(0xf5, 0xe1, 0xe1), edge = QColor(0xd0, 0x8a, 0x8a);
                break;
            case Community::LandmarkKind::Market:
                fill = QColor(0xee, 0xe4, 0xcf), edge = QColor(0xbf, 0xa9, 0x7c);
                break;
            case Community::LandmarkKind::Office:
                fill = QColor(0xe4, 0xdc, 0xee), edge = QColor(0x9f, 0x8f, 0xbf);
                break;
            case Community::LandmarkKind::Sports:
                fill = QColor(0xda, 0xe8, 0xf2), edge = QColor(0x8c, 0xae, 0xc8);
                break;
        }
        p.setPen(QPen(edge, 2));
        p.setBrush(fill);
        p.drawRoundedRect(r, 10, 10);
        const QPointF mid = r.center();
        switch (l.kind) {
            case Community::LandmarkKind::Park: {
                p.setPen(QPen(QColor(0x86, 0xb6, 0xd8), 2));
                p.setBrush(QColor(0xaa, 0xd0, 0xe9));
                p.drawEllipse(QRectF(r.left() + r.width() * 0.45, r.top() + r.height() * 0.18,
                                     r.width() * 0.42, r.height() * 0.5));
                p.setPen(QPen(QColor(0xf4, 0xef, 0xe2), 4));
                p.setBrush(Qt::NoBrush);
                QPainterPath walk;
                walk.moveTo(r.left() + 10, r.bottom() - 20);
                walk.cubicTo(r.left() + r.width() * 0.3, r.top() + 20, r.left() + r.width() * 0.6,
                             r.bottom() - 10, r.right() - 10, r.top() + r.height() * 0.8);
                p.drawPath(walk);
                // Tries 28 spots at least 14 pixels inside the park and drops those in a box
                // slightly larger than the pond: 43 to 89 percent of the width against the pond's
                // 45 to 87. The park has to be wider and taller than 28 pixels for the ranges to
                // be positive.
                for (int i = 0; i < 28; ++i) {
                    const QPointF at(r.left() + 14 + rng.bounded(r.width() - 28),
                                     r.top() + 14 + rng.bounded(r.height() - 28));
                    if (!QRectF(r.left() + r.width() * 0.43, r.top() + r.height() * 0.15,
                                r.width() * 0.46, r.height() * 0.56)
                             .contains(at)) {
                        tree(p, at, 6 + rng.bounded(4.0), rng);
                    }
                }
                break;
            }
            case Community::LandmarkKind::School: {
                const QRectF track(mid.x() - r.width() * 0.3, r.top() + 16, r.width() * 0.6,
                                   r.height() * 0.5);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xc8, 0x7c, 0x5c));
                // A corner radius of half the height turns the rectangle into a running track. The
                // lawn is inset by 10 and its radius reduced by 10, which keeps the track equally
                // wide all round.
                p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
                p.setBrush(QColor(0x7c, 0xb8, 0x5a));
                p.drawRoundedRect(track.adjusted(10, 10, -10, -10), track.height() / 2 - 10,
                                  track.height() / 2 - 10);
                break;
            }
            case Community::LandmarkKind::Clinic: {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xd6, 0x3a, 0x3a));
                // The cross is moved 22 pixels above the middle to leave room for the name, which
                // is written near the bottom edge for each kind of landmark.
                const QPointF cc(mid.x(), mid.y() - 22);
                p.drawRect(QRectF(cc.x() - 6, cc.y() - 18, 12, 36));
                p.drawRect(QRectF(cc.x() - 18, cc.y() - 6, 36, 12));
                break;
            }
            case Community::LandmarkKind::Market:
                p.setPen(QPen(QColor(0xbf, 0xa9, 0x7c), 1));
                p.setBrush(QColor(0xe2, 0xc9, 0x96));
                for (int i = 0; i < 4; ++i) {
                    p.drawRect(QRectF(r.left() + 16, r.top() + 16 + i * 18, r.width() - 32, 10));
                }
                break;
            case Community::LandmarkKind::Office: {
                p.setPen(QPen(QColor(0x6b, 0x5a, 0x8f), 2));
                p.drawLine(QPointF(mid.x() - 20, mid.y() - 8), QPointF(mid.x() - 20, mid.y() - 50));
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(0xd6, 0x3a, 0x3a));
                p.drawRect(QRectF(mid.x() - 19, mid.y() - 50, 34, 22));
                break;
            }
            case Community::LandmarkKind::Sports:
                p.setPen(QPen(Qt::white, 2));
                p.setBrush(QColor(0x6f, 0xa4, 0xc9));
                p.drawRect(
                    QRectF(mid.x() - 50, r.top() + 14, 100, std::min(60.0, r.height() * 0.4)));
                break;
        }
        label(p, QPointF(mid.x(), r.bottom() - 26), l.name, cjkFont(18, true),
              QColor(0x4a, 0x4a, 0x4a));
    }

    // Residential blocks: small houses around a clear spot for the marker and the name.
    for (const Community::Area& a : c.areas()) {
        const QRectF block = a.block;
        p.setPen(QPen(QColor(0xc9, 0x9a, 0x5b), 3));
        p.setBrush(QColor::fromRgb(kBlockFill));
        p.drawRoundedRect(block, 14, 14);
        const QFont nameFont = areaNameFont();
        const QPointF namePos = a.nameCentre;
        const qreal nameW = QFontMetricsF(nameFont).horizontalAdvance(a.name);
        // Two zones stay free of houses: the name with 12 pixels on either side, 48 high, and a 60
        // pixel square around the marker. A house that touches either one is left out as a whole.
        const QRectF clear(namePos.x() - nameW / 2 - 12, namePos.y() - 24, nameW + 24, 48);
        const QRectF marker(a.markerCentre.x() - 30, a.markerCentre.y() - 30, 60, 60);
        p.setPen(QPen(QColor(0xc9, 0x9a, 0x5b), 1));
        p.setBrush(QColor(0xea, 0xc7, 0x90));
        // Slab blocks in the old estates, point towers in the new ones.
        const int houseW = a.era == Community::Era::Old      ? 40
                           : a.era == Community::Era::Middle ? 30
                                                             : 18;
        const int houseH = a.era == Community::Era::Old      ? 12
                           : a.era == Community::Era::Middle ? 16
                                                             : 18;
        const int gapX = a.era == Community::Era::New ? 18 : 10;
        const int gapY = a.era == Community::Era::Old ? 14 : 18;
        // The grid starts 14 pixels from the top left and keeps more than 10 free at the bottom
        // right. Old estates repeat every 50 by 26 pixels, middle ones every 40 by 34, new ones
        // every 36 by 36. In an old block 200 wide the houses start at 14, 64 and 114; one at 164
        // would end at 204 and is not drawn.
        for (qreal y = block.top() + 14; y + houseH < block.bottom() - 10; y += houseH + gapY) {
            for (qreal x = block.left() + 14; x + houseW < block.right() - 10; x += houseW + gapX) {
                const QRectF house(x, y, houseW, houseH);
                if (!house.intersects(clear) && !house.intersects(marker)) {
                    p.drawRect(house);
                }
            }
        }
        label(p, namePos, a.name, nameFont, QColor::fromRgb(kAreaNameColour),
              QColor::fromRgb(kBlockFill), kAreaNameHalo);
    }

    // Roads over everything else; casings first so that crossings join cleanly.
    const auto roadRect = [&](const Community::Road& r, int extra) {
        return r.vertical ? QRectF(r.position - r.width / 2.0 - extra, -10, r.width + 2 * extra,
                                   size.height() + 20)
                          : QRectF(-10, r.position - r.width / 2.0 - extra, size.width() + 20,
                                   r.width + 2 * extra);
    };
    p.setPen(Qt::NoPen);
    for (const Community::Road& r : c.roads()) {
        p.setBrush(QColor(0xbc, 0xb4, 0xa8));
        p.drawRect(roadRect(r, 2));
    }
    for (const Community::Road& r : c.roads()) {
        // Roads of 30 pixels or more get the yellow that the legend lists separately; narrower
        // ones are white.
        p.setBrush(r.width >= 30 ? QColor(0xfc, 0xe6, 0x9c) : QColor(0xff, 0xff, 0xff));
        p.drawRect(roadRect(r, 0));
    }
    // Bridges: darker parapets where roads cross the river.
    for (const Community::Road& r : c.roads()) {
        if (!r.vertical) {
            continue;
        }
        // The parapets reach 6 pixels beyond the water at both ends, hence 2 * half + 12. The
        // river's height is taken at the road's centre line and used for both sides, so they stay
        // parallel and equally long.
        const qreal y0 = c.riverCentre(r.position) - half - 6;
        p.setBrush(QColor(0x8a, 0x84, 0x7a));
        p.drawRect(QRectF(r.position - r.width / 2.0 - 4, y0, 4, 2 * half + 12));
        p.drawRect(QRectF(r.position + r.width / 2.0, y0, 4, 2 * half + 12));
    }
    const QFont roadFont = cjkFont(16);
    const QColor roadText(0x55, 0x55, 0x55);
    QList<int> horizontalYs;
    for (const Community::Road& r : c.roads()) {
        if (!r.vertical) {
            horizontalYs << r.position;
        }
    }
    for (const Community::Road& r : c.roads()) {
        if (r.vertical) {
            // A vertical road is named once in each of the three stretches between the horizontal
            // roads, so that names avoid the crossings. Roads at 300 and 620 give label centres at
            // 150, 460 and 780. This relies on the first two horizontal roads being listed from
            // top to bottom; value() returns 0 for a missing one.
            const int spans[] = {0, horizontalYs.value(0), horizontalYs.value(1), 940};
            for (int i = 0; i < 3; ++i) {
                verticalLabel(p, QPointF(r.position, (spans[i] + spans[i + 1]) / 2.0), r.name,
                              roadFont, roadText);
            }
        } else {
            for (int x : {600, 1420}) {
                label(p, QPointF(x, r.position), r.name, roadFont, roadText, Qt::white, 3);
            }
        }
    }

    // Title, legend, compass and scale in the top-left corner.
    const QRectF panel = QRectF(c.titleCell()).adjusted(18, 18, -18, -18);
    p.setPen(QPen(QColor(0xb0, 0xa8, 0x98), 1.5));
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(panel, 8, 8);
    label(p, QPointF(panel.center().x(), panel.top() + 34),
          c.places().community + QStringLiteral("示意图"), cjkFont(30, true),
          QColor(0x33, 0x33, 0x33), Qt::white, 0);
    label(p, QPointF(panel.center().x(), panel.top() + 70),
          c.places().city + c.places().district + c.places().subDistrict, cjkFont(16),
          QColor(0x66, 0x66, 0x66), Qt::white, 0);
    struct Legend {
        QColor fill;
        QColor edge;
        const char* text;
    };
    // These colours repeat the ones used for drawing above, so a change there has to be made here
    // too. The texts are plain char strings read with fromUtf8(), which requires the source to be
    // compiled as UTF-8.
    const Legend legend[] = {
        {QColor::fromRgb(kBlockFill), QColor(0xc9, 0x9a, 0x5b), "居民小区"},
        {QColor(0xfc, 0xe6, 0x9c), QColor(0xbc, 0xb4, 0xa8), "主干道"},
        {QColor(0xff, 0xff, 0xff), QColor(0xbc, 0xb4, 0xa8), "道路"},
        {QColor(0xaa, 0xd0, 0xe9), QColor(0x86, 0xb6, 0xd8), "水系"},
        {QColor(0xc8, 0xe6, 0xb4), QColor(0x8f, 0xbf, 0x7a), "公园绿地"},
        {QColor(0xe4, 0xdc, 0xee), QColor(0x9f, 0x8f, 0xbf), "公共设施"},
    };
    // Rows are 28 pixels apart. The sixth starts 240 below the panel's top and its box ends at
    // 258, so another entry needs a panel with space below that.
    qreal ly = panel.top() + 100;
    for (const Legend& l : legend) {
        p.setPen(QPen(l.edge, 1.5));
        p.setBrush(l.fill);
        p.drawRect(QRectF(panel.left() + 24, ly, 34, 18));
        p.setPen(QColor(0x44, 0x44, 0x44));
        p.setFont(cjkFont(15));
        p.drawText(QRectF(panel.left() + 68, ly - 3, 120, 24), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(l.text));
        ly += 28;
    }
    compass(p, QPointF(panel.right() - 56, panel.top() + 150), 28);
    // The bar is 100 pixels long and labelled 200 metres, so one map pixel stands for 2 metres;
    // the middle tick at 50 pixels is the 100. The text box extends 20 pixels past both ends,
    // which centres the text under the bar.
    const qreal sx = panel.right() - 130;
    const qreal sy = panel.bottom() - 30;
    p.setPen(QPen(QColor(0x44, 0x44, 0x44), 2));
    p.drawLine(QPointF(sx, sy), QPointF(sx + 100, sy));
    p.drawLine(QPointF(sx, sy - 6), QPointF(sx, sy));
    p.drawLine(QPointF(sx + 50, sy - 4), QPointF(sx + 50, sy));
    p.drawLine(QPointF(sx + 100, sy - 6), QPointF(sx + 100, sy));
    p.setFont(cjkFont(13));
    p.drawText(QRectF(sx - 20, sy + 2, 140, 18), Qt::AlignCenter,
               QStringLiteral("0   100   200米"));

    // A 3 pixel pen is centred on its line, so an inset of 1.5 keeps the whole frame inside the
    // picture.
    p.setPen(QPen(QColor(0x88, 0x80, 0x74), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 1.5, size.width() - 3, size.height() - 3));
    return img;
}

// areaIndex must be a valid index into areas(). The fixed coordinates belong together: title strip
// down to 84, wall from (40, 100) to (1160, 800), gate around x 600, street from 806 to 884.
// Moving one means adjusting the lanes, the hedge and the tree limits as well.
QImage DemoPictures::areaPlan(int areaIndex) const {
    const Community::Area& area = m_community.areas()[areaIndex];
    const QList<const Community::Building*> buildings = m_community.buildingsOf(areaIndex);
    QRandomGenerator rng(seedFor(2, areaIndex));
    const QSize size = Community::kPlanSize;
    QImage img = canvas(size, QColor(0xe9, 0xe6, 0xdf));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The street at the gate.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd6, 0xd1, 0xc6));
    p.drawRect(QRectF(0, 806, size.width(), 16));
    p.setBrush(QColor(0x8f, 0x8f, 0x8b));
    p.drawRect(QRectF(0, 822, size.width(), 62));
    p.setPen(QPen(QColor(0xf5, 0xf5, 0xf0), 2, Qt::DashLine));
    p.drawLine(QPointF(0, 853), QPointF(size.width(), 853));
    label(p, QPointF(size.width() * 0.78, 853), area.gateRoad, cjkFont(20, true), Qt::white,
          QColor(0x8f, 0x8f, 0x8b), 6);

    // Grounds inside the wall.
    const QRectF wall(40, 100, 1120, 700);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd4, 0xe8, 0xc2));
    p.drawRect(wall);

    // Lanes: a ring inside the wall and lanes between the rows and columns of buildings.
    const QRect& inner = area.plots;
    const int n = int(buildings.size());
    const int cols = area.plotColumns;
    const int rowCount = area.plotRows;
    const int cellW = area.plotSize().width();
    const int cellH = area.plotSize().height();
    const QColor laneColour(0xee, 0xec, 0xe6);
    p.setPen(QPen(laneColour, 22, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // This rectangle is the centre line of the ring lane, from 68 to 1132 across and 128 to 778
    // down. The lanes below start and end on the same values with flat caps, so they merge into
    // the ring without sticking out beyond it.
    p.drawRoundedRect(QRectF(68, 128, 1064, 650), 18, 18);
    p.setPen(QPen(laneColour, 14, Qt::SolidLine, Qt::FlatCap));
    for (int r = 1; r < rowCount; ++r) {
        const int y = inner.top() + r * cellH;
        p.drawLine(QPointF(68, y), QPointF(1132, y));
    }
    p.setPen(QPen(laneColour, 10, Qt::SolidLine, Qt::FlatCap));
    for (int k = 1; k < cols; ++k) {
        const int x = inner.left() + k * cellW;
        p.drawLine(QPointF(x, 128), QPointF(x, 778));
    }
    p.setPen(QPen(laneColour, 30, Qt::SolidLine, Qt::FlatCap));
    // Links the ring lane to the street through the gap that the wall leaves between x 560 and
    // 640.
    p.drawLine(QPointF(600, 770), QPointF(600, 806));

    // Free cells of the grid hold a garden or a playground.
    QList<QRectF> occupied;
    for (const Community::Building* b : buildings) {
        // Tree crowns below have a radius under 11, so with their centres at least 14 pixels away
        // they do not cover a roof.
        occupied << QRectF(b->footprint).adjusted(-14, -14, 14, 14);
    }
    // Relies on the buildings taking the first n cells, row by row. With 7 buildings on a 3 by 3
    // grid, k = 7 is row 2, column 1 and becomes the garden, and k = 8 is row 2, column 2 and
    // becomes a playground. On a full grid the loop does not run. The cells join occupied so that
    // no random trees land in them.
    for (int k = n; k < rowCount * cols; ++k) {
        const QRectF cell(inner.left() + (k % cols) * cellW + 16,
                          inner.top() + (k / cols) * cellH + 16, cellW - 32, cellH - 32);
        occupied << cell;
        if (k == n) {
            p.setPen(QPen(QColor(0x86, 0xb6, 0xd8), 2));
            p.setBrush(QColor(0xaa, 0xd0, 0xe9));
            p.drawEllipse(cell.adjusted(cell.width() * 0.15, cell.height() * 0.2,
                                        -cell.width() * 0.15, -cell.height() * 0.3));
            label(p, QPointF(cell.center().x(), cell.bottom() - 12), QStringLiteral("中心花园"),
                  cjkFont(15, true), QColor(0x3d, 0x5e, 0x3a));
        } else {
            p.setPen(QPen(QColor(0xc9, 0xa8, 0x6b), 2));
            p.setBrush(QColor(0xef, 0xdc, 0xb0));
            p.drawRoundedRect(cell.adjusted(8, 8, -8, -28), 10, 10);
            p.setBrush(QColor(0xe0, 0x6c, 0x4a));
            for (int i = 0; i < 3; ++i) {
                p.drawEllipse(QPointF(cell.left() + 30 + i * 34, cell.center().y() - 12), 8, 8);
            }
            label(p, QPointF(cell.center().x(), cell.bottom() - 12), QStringLiteral("儿童乐园"),
                  cjkFont(15, true), QColor(0x6b, 0x4a, 0x1f));
        }
    }

    // Trees wherever there is room.
    const auto onLane = [&](const QPointF& at) {
        if (at.x() < 90 || at.x() > 1110 || at.y() < 148 || at.y() > 758) {
            return true;
        }
        for (int r = 1; r < rowCount; ++r) {
            if (std::abs(at.y() - (inner.top() + r * cellH)) < 16) {
                return true;
            }
        }
        for (int k = 1; k < cols; ++k) {
            if (std::abs(at.x() - (inner.left() + k * cellW)) < 14) {
                return true;
            }
        }
        return false;
    };
    // These are 400 attempts, not 400 trees: an area with many buildings ends up with fewer. Trees
    // are not added to occupied, so their crowns may overlap.
    for (int i = 0; i < 400; ++i) {
        const QPointF at(90 + rng.bounded(1020.0), 148 + rng.bounded(610.0));
        bool free = !onLane(at);
        for (const QRectF& o : occupied) {
            if (o.contains(at)) {
                free = false;
                break;
            }
        }
        if (free) {
            tree(p, at, 6 + rng.bounded(5.0), rng);
        }
    }
    // A hedge between the wall and the ring lane.
    for (int x = 52; x <= 1148; x += 15) {
        for (int y : {110, 790}) {
            // The lower row leaves out the trees within 40 pixels of x 600, which is the width of
            // the gate.
            if (y == 110 || std::abs(x - 600) > 40) {
                tree(p, QPointF(x, y), 5, rng);
            }
        }
    }
    for (int y = 124; y <= 778; y += 15) {
        tree(p, QPointF(50, y), 5, rng);
        tree(p, QPointF(1150, y), 5, rng);
    }

    // The wall with the gate.
    p.setPen(QPen(QColor(0xa8, 0x7d, 0x5c), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // An open line that starts and ends at the gate: drawPolyline() does not join the last point
    // to the first, so x 560 to 640 stays free. The posts drawn next cover both ends of the wall.
    QPolygonF wallLine{QPointF(560, 800),  QPointF(40, 800),   QPointF(40, 100),
                       QPointF(1160, 100), QPointF(1160, 800), QPointF(640, 800)};
    p.drawPolyline(wallLine);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8a, 0x5d, 0x3c));
    p.drawRect(QRectF(548, 790, 16, 20));
    p.drawRect(QRectF(636, 790, 16, 20));
    label(p, QPointF(600, 814), QStringLiteral("大门"), cjkFont(13, true), QColor(0x6b, 0x3e, 0x22),
          QColor(0xd6, 0xd1, 0xc6), 3);

    // Footprints: roof seen from above, with the marker spot, the name and the size.
    for (const Community::Building* b : buildings) {
        const QRectF fp = b->footprint;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 55));
        // The shadow is the footprint moved by 7 pixels and has to come before the roof, which
        // covers all but its right and lower strip.
        p.drawRect(fp.translated(7, 7));
        p.setPen(QPen(QColor(0x5b, 0x6b, 0x80), 2));
        p.setBrush(QColor::fromRgb(kRoofFill));
        p.drawRect(fp);
        p.setPen(QPen(QColor(0xa9, 0xb4, 0xc3), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(fp.adjusted(5, 5, -5, -5));
        // Centre, font and the halo of 0 must match buildingNameRect(), which reports where this
        // name lies.
        label(p, b->nameCentre, b->name, buildingNameFont(*b), QColor::fromRgb(kBuildingNameColour),
              QColor::fromRgb(kRoofFill), 0);
        const QString sizeText =
            QStringLiteral("%1层 %2户/层").arg(b->floors).arg(b->roomsPerFloor);
        label(p, b->nameCentre + QPointF(0, 22), sizeText,
              fittedFont(sizeText, int(fp.width()) - 14, 13, false), QColor(0x4a, 0x5a, 0x6e),
              QColor::fromRgb(kRoofFill), 0);
    }

    // Title strip.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf8, 0xf6, 0xf1));
    p.drawRect(QRectF(0, 0, size.width(), 84));
    p.setPen(QPen(QColor(0xc8, 0xc0, 0xb0), 1));
    p.drawLine(QPointF(0, 84), QPointF(size.width(), 84));
    p.setPen(QColor(0x33, 0x33, 0x33));
    p.setFont(cjkFont(32, true));
    p.drawText(QRectF(40, 8, 800, 48), Qt::AlignLeft | Qt::AlignVCenter,
               area.name + QStringLiteral("平面示意图"));
    p.setPen(QColor(0x77, 0x77, 0x77));
    p.setFont(cjkFont(15));
    // The two strings fill %1 and %2 in one call; the later arg() calls each take the lowest
    // placeholder left, so the year goes to %3 and the number of buildings to %4.
    p.drawText(QRectF(42, 52, 900, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1 · 大门临%2 · 建成于%3年 · 共%4栋")
                   .arg(m_community.places().community, area.gateRoad)
                   .arg(area.builtYear)
                   .arg(n));
    compass(p, QPointF(size.width() - 60, 50), 22);
    return img;
}

// Painted from back to front: sky, distant town, lawn, the far row of buildings, the near row,
// then pavement, road and street trees. areaIndex must be a valid index into areas().
QImage DemoPictures::areaPhoto(int areaIndex) const {
    const Community::Area& area = m_community.areas()[areaIndex];
    const QList<const Community::Building*> buildings = m_community.buildingsOf(areaIndex);
    QRandomGenerator rng(seedFor(3, areaIndex));
    const QSize size = Community::kAreaPhotoSize;
    QImage img = canvas(size, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const int horizon = 560;
    skyGradient(p, img.rect(), horizon, QColor(0x4f, 0x8f, 0xd0), QColor(0xdc, 0xec, 0xf8));
    QRadialGradient sun(QPointF(size.width() * 0.85, 90), 220);
    sun.setColorAt(0, QColor(255, 250, 230, 200));
    sun.setColorAt(1, QColor(255, 250, 230, 0));
    // Filling the whole picture is harmless because the gradient is fully transparent from 220
    // pixels outwards.
    p.fillRect(img.rect(), sun);
    for (int i = 0; i < 5; ++i) {
        cloud(p, QPointF(rng.bounded(double(size.width())), 60 + rng.bounded(200.0)),
              60 + rng.bounded(70.0), rng);
    }

    // Distant town.
    p.setPen(Qt::NoPen);
    // The step and the width are drawn separately, so the blocks may overlap or leave gaps of up
    // to 54 pixels. They reach 10 pixels below the horizon, and the lawn painted next covers that,
    // so there is no seam.
    for (int x = -20; x < size.width(); x += between(rng, 40, 90)) {
        const int h = between(rng, 40, 170);
        p.setBrush(QColor(0xb4, 0xc4, 0xd4));
        p.drawRect(QRectF(x, horizon - h, between(rng, 36, 80), h + 10));
    }

    // Lawn and the estate road in front.
    QLinearGradient lawn(0, horizon, 0, size.height());
    lawn.setColorAt(0, QColor(0x94, 0xc2, 0x68));
    lawn.setColorAt(1, QColor(0x5d, 0x95, 0x3b));
    p.fillRect(QRectF(0, horizon, size.width(), size.height() - horizon), lawn);

    // Up to six of the area's buildings in two rows; the farther row smaller and paler.
    int maxFloors = 1;
    for (const Community::Building* b : buildings) {
        maxFloors = std::max(maxFloors, b->floors);
    }
    // One storey height serves the whole picture, so the buildings' heights can be compared. Up to
    // 12 floors it is 34 pixels; from 13 on the 440 pixel limit takes over, and 20 floors give 22.
    const qreal floorPx = std::min(34.0, 440.0 / maxFloors);
    QList<const Community::Building*> shown = buildings.mid(0, 6);
    // The far row (1) is painted first so that the near one covers it. Buildings alternate between
    // the rows: 0, 2 and 4 stand in front, 1, 3 and 5 behind. With a single building the far row
    // is empty, and its hedge is skipped along with it.
    for (int rowIndex = 1; rowIndex >= 0; --rowIndex) {
        const qreal scale = rowIndex == 1 ? 0.72 : 1.0;
        const qreal base = rowIndex == 1 ? horizon + 16 : horizon + 86;
        QList<const Community::Building*> row;
        for (int i = rowIndex; i < shown.size(); i += 2) {
            row << shown[i];
        }
        if (row.isEmpty()) {
            continue;
        }
        qreal total = 0;
        for (const Community::Building* b : row) {
            // Each building counts with its front and its side face. With 2 rooms per floor in the
            // near row that is 178 + 40 = 218 pixels.
            total += (110 + b->roomsPerFloor * 34) * scale + 40 * scale;
        }
        // The free width is shared among the gaps, but at least 20 pixels are kept, so a very wide
        // row runs off the right edge instead of overlapping. The different starting factors shift
        // the two rows against each other, which lets the far buildings show between the near
        // ones.
        const qreal gap = std::max(20.0, (size.width() - total) / (row.size() + 1));
        qreal x = gap * (rowIndex == 1 ? 1.4 : 0.8);
        for (const Community::Building* b : row) {
            const qreal w = (110 + b->roomsPerFloor * 34) * scale;
            const qreal h = (b->floors + 0.4) * floorPx * scale;
            QColor walls = area.walls;
            if (rowIndex == 1) {
                // Mixes 80 percent of the wall colour with 20 percent of a pale blue to suggest
                // distance: a red of 0.5 becomes 0.55.
                walls = QColor::fromRgbF(walls.redF() * 0.8 + 0.2 * 0.75,
                                         walls.greenF() * 0.8 + 0.2 * 0.82,
                                         walls.blueF() * 0.8 + 0.2 * 0.9);
            }
            // base is the ground line, so the front starts h above it. An entrance is drawn in the
            // near row only.
            facade(p, QRectF(x, base - h, w, h), b->floors, b->roomsPerFloor,
                   FacadeStyle{walls, 40 * scale, rowIndex == 0}, rng);
            x += w + 40 * scale + gap;
        }
        if (rowIndex == 1) {
            // Hedge between the rows.
            p.setPen(Qt::NoPen);
            for (int hx = 0; hx < size.width(); hx += 24) {
                p.setBrush(QColor(0x4d, 0x86, 0x3a));
                p.drawEllipse(QPointF(hx + rng.bounded(10.0), horizon + 22), 18, 10);
            }
        }
    }

    // Pavement, road, and trees along it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xcf, 0xca, 0xc0));
    p.drawRect(QRectF(0, 680, size.width(), 24));
    p.setBrush(QColor(0x74, 0x74, 0x72));
    p.drawRect(QRectF(0, 704, size.width(), 70));
    p.setBrush(QColor(0xf2, 0xf2, 0xee));
    for (int x = 20; x < size.width(); x += 90) {
        p.drawRect(QRectF(x, 737, 46, 5));
    }
    p.setBrush(QColor(0xb8, 0xb2, 0xa6));
    p.drawRect(QRectF(0, 774, size.width(), 26));
    // The trees stand on the pavement at y 690 and come after the buildings, so they partly hide
    // them. The hedge that follows covers the trunks between y 665 and 687.
    for (int x = 40; x < size.width(); x += between(rng, 120, 190)) {
        standingTree(p, QPointF(x, 690), 105 + rng.bounded(45.0), rng);
    }
    for (int x = 10; x < size.width(); x += 28) {
        p.setBrush(QColor(0x3e, 0x7a, 0x30));
        p.drawEllipse(QPointF(x, 676), 20, 11);
    }
    return img;
}

// buildingIndex must be a valid index into buildings(); the building's own area index then
// supplies the wall colour.
QImage DemoPictures::buildingPhoto(int buildingIndex) const {
    const Community::Building& b = m_community.buildings()[buildingIndex];
    const Community::Area& area = m_community.areas()[b.area];
    QRandomGenerator rng(seedFor(4, buildingIndex));
    const QSize size = Community::kBuildingPhotoSize;
    QImage img = canvas(size, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const int ground = 880;
    skyGradient(p, img.rect(), ground, QColor(0x55, 0x93, 0xd3), QColor(0xe2, 0xef, 0xfa));
    for (int i = 0; i < 3; ++i) {
        cloud(p, QPointF(rng.bounded(double(size.width())), 50 + rng.bounded(180.0)),
              50 + rng.bounded(50.0), rng);
    }
    QLinearGradient lawn(0, ground, 0, size.height());
    lawn.setColorAt(0, QColor(0x8f, 0xbf, 0x63));
    lawn.setColorAt(1, QColor(0x5a, 0x92, 0x39));
    p.fillRect(QRectF(0, ground, size.width(), size.height() - ground), lawn);

    // The building fills the frame: as tall as it fits, but never wider than the picture.
    const qreal naturalW = 150 + b.roomsPerFloor * 75;
    // The smaller factor wins: the first limits the height to 760, the second limits front plus
    // side face to 660. With 6 floors and 2 rooms they are about 2.70 and 1.78, so the width
    // decides and the front is about 535 by 502. With 18 floors and 4 rooms they are about 0.94
    // and 1.27, so the height decides.
    const qreal scale = std::min(760.0 / (b.floors + 0.4) / 44.0, 660.0 / (naturalW + 70));
    const qreal floorPx = 44 * scale;
    const qreal w = naturalW * scale;
    const qreal depth = 70 * scale;
    const qreal h = (b.floors + 0.4) * floorPx;
    // The side face counts towards the centring, so the building as a whole sits in the middle and
    // the front lies slightly to the left. Door path, plate and shrubs are therefore placed from
    // front.center(), not from the picture's centre.
    const QRectF front((size.width() - w - depth) / 2, ground - h, w, h);
    facade(p, front, b.floors, b.roomsPerFloor, FacadeStyle{area.walls, depth, true}, rng);
    if (b.floors >= 11) {  // lift machine room on the roof
        p.setPen(Qt::NoPen);
        const qreal rise = depth * 0.45;
        // The room's lower edge lies halfway up the visible roof, with 2 pixels of overlap, so
        // that it appears to stand on the roof and not on its front edge.
        const QRectF room(front.center().x() - 30, front.top() - rise / 2 - 30, 70, 32);
        p.setBrush(area.walls.darker(140));
        p.drawPolygon(QPolygonF{room.topRight(), room.topRight() + QPointF(14, -6),
                                room.bottomRight() + QPointF(14, -6), room.bottomRight()});
        p.setBrush(area.walls.darker(112));
        p.drawRect(room);
    }

    // The building's number high on the facade, and its name on a plate over the entrance.
    const qreal badge = std::min(44.0, floorPx * 0.9);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0xc0, 0x39, 0x2b));
    const QPointF badgeCentre(front.right() - badge, front.top() + floorPx * 0.2 + badge * 0.6);
    p.drawEllipse(badgeCentre, badge / 2, badge / 2);
    label(p, badgeCentre, QString::number(b.number), cjkFont(int(badge * 0.55), true), Qt::white,
          Qt::white, 0);

    // The name may use 60 percent of the front, starting from 26 pixels. The plate adds 18 pixels
    // on either side of the measured text and ends 2 pixels above the ground floor, clear of the
    // entrance.
    const QFont plateFont = fittedFont(b.name, int(w * 0.6), 26, true);
    const qreal plateW = QFontMetricsF(plateFont).horizontalAdvance(b.name) + 36;
    const QRectF plate(front.center().x() - plateW / 2, front.bottom() - floorPx * 1.0 - 40, plateW,
                       38);
    p.setPen(QPen(QColor(0xe8, 0xc5, 0x6a), 2));
    p.setBrush(QColor(0xa8, 0x1f, 0x1f));
    p.drawRoundedRect(plate, 4, 4);
    label(p, plate.center(), b.name, plateFont, QColor(0xf8, 0xe0, 0x8a), Qt::white, 0);

    // Path to the door, shrubs and two trees.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd9, 0xd3, 0xc5));
    // Widens from 80 pixels at the door to 220 at the lower edge of the picture, which gives the
    // impression of depth.
    QPolygonF path{QPointF(front.center().x() - 40, ground),
                   QPointF(front.center().x() + 40, ground),
                   QPointF(front.center().x() + 110, size.height()),
                   QPointF(front.center().x() - 110, size.height())};
    p.drawPolygon(path);
    for (qreal x = 10; x < size.width(); x += 26) {
        // The path is 40 pixels wide on either side at this height and a shrub reaches 18 from its
        // centre, so a distance of more than 60 keeps the path free.
        if (std::abs(x - front.center().x()) > 60) {
            p.setBrush(QColor(0x3e, 0x7a, 0x30));
            p.drawEllipse(QPointF(x, ground + 2), 18, 11);
        }
    }
    standingTree(p, QPointF(70, ground + 60), 230, rng);
    standingTree(p, QPointF(size.width() - 60, ground + 70), 250, rng);
    return img;
}

// Painted from far to near: sky and sun down to the waterline, three rows of towers, then water,
// reflections, the bridge and the lettering. The sky and sun fills stop at the waterline because
// the water gets its own gradient below it.
QImage DemoPictures::cityView() const {
    const Community& c = m_community;
    QRandomGenerator rng(seedFor(5, 0));
    const QSize size = Community::kCitySize;
    QImage img = canvas(size, Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    const int waterline = 600;
    QLinearGradient sky(0, 0, 0, waterline);
    sky.setColorAt(0, QColor(0x2c, 0x4e, 0x86));
    sky.setColorAt(0.6, QColor(0x8e, 0x9f, 0xc2));
    sky.setColorAt(1, QColor(0xf4, 0xbb, 0x84));
    p.fillRect(QRectF(0, 0, size.width(), waterline), sky);
    const qreal sunX = 1180;
    QRadialGradient sun(QPointF(sunX, 430), 200);
    sun.setColorAt(0, QColor(255, 236, 190, 255));
    sun.setColorAt(0.25, QColor(255, 210, 150, 200));
    sun.setColorAt(1, QColor(255, 200, 140, 0));
    p.fillRect(QRectF(0, 0, size.width(), waterline), sun);
    for (int i = 0; i < 4; ++i) {
        cloud(p, QPointF(rng.bounded(double(size.width())), 80 + rng.bounded(200.0)),
              70 + rng.bounded(60.0), rng, 120);
    }

    // Three layers of skyline, nearer ones darker, the nearest with lit windows.
    const QColor layers[] = {QColor(0x8d, 0x8c, 0xa8), QColor(0x5c, 0x5f, 0x82),
                             QColor(0x32, 0x36, 0x55)};
    for (int layer = 0; layer < 3; ++layer) {
        for (int x = -30; x < size.width();) {
            const int w = between(rng, 40, 110);
            // Farther rows get extra height so that they rise behind the nearer ones: 200 to 320
            // pixels for the first, 140 to 260 for the second, 80 to 200 for the last. About one
            // tower in six gets another 80 to 160.
            const int h = between(rng, 80, 200) + (2 - layer) * 60 +
                          (rng.bounded(6) == 0 ? between(rng, 80, 160) : 0);
            const QRectF tower(x, waterline - h, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(layers[layer]);
            p.drawRect(tower);
            if (layer == 2) {
                for (qreal wy = tower.top() + 10; wy < tower.bottom() - 8; wy += 14) {
                    // Windows sit on a grid of 12 by 14 pixels and about one in five is lit. This
                    // leaves the brush yellow, which is why it is set again for each tower.
                    for (qreal wx = tower.left() + 6; wx < tower.right() - 8; wx += 12) {
                        if (rng.bounded(5) == 0) {
                            p.setBrush(QColor(0xff, 0xd9, 0x8a, 200));
                            p.drawRect(QRectF(wx, wy, 5, 7));
                        }
                    }
                }
            }
            x += w + between(rng, 4, 30);
        }
        // Drawn between the second and third rows, so the nearest towers hide its foot. The parts
        // share the centre line x 408.
        if (layer == 1) {  // the television tower
            p.setBrush(layers[1]);
            p.drawRect(QRectF(402, 170, 12, waterline - 170));
            p.drawEllipse(QPointF(408, 260), 26, 26);
            p.drawEllipse(QPointF(408, 340), 16, 16);
            p.drawRect(QRectF(406, 110, 4, 60));
        }
    }

    // The river with the skyline's lights mirrored in it, and a bridge.
    QLinearGradient water(0, waterline, 0, size.height());
    water.setColorAt(0, QColor(0x4a, 0x5a, 0x7c));
    water.setColorAt(1, QColor(0x1b, 0x2a, 0x45));
    p.fillRect(QRectF(0, waterline, size.width(), size.height() - waterline), water);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        const qreal x = rng.bounded(double(size.width()));
        const qreal y = waterline + 6 + rng.bounded(260.0);
        p.setBrush(QColor(0xff, 0xd9, 0x8a, 40 + int(rng.bounded(80))));
        p.drawRect(QRectF(x, y, 14 + rng.bounded(30.0), 2));
    }
    // The sun's glitter on the water, thick near its line and thinning out to the sides.
    for (int i = 0; i < 90; ++i) {
        // The sum of three random numbers less 1.5 lies between -1.5 and 1.5 and is mostly close
        // to 0. Times 70 this scatters the strips up to 105 pixels to either side of sunX, dense
        // in the middle; a single random number would spread them evenly.
        const qreal spread = rng.bounded(1.0) + rng.bounded(1.0) + rng.bounded(1.0) - 1.5;
        const qreal y = waterline + 4 + rng.bounded(280.0);
        const qreal w = 16 + rng.bounded(50.0);
        p.setBrush(QColor(0xff, 0xd8, 0xa0, 60 + int(rng.bounded(110))));
        p.drawRect(QRectF(sunX + spread * 70 - w / 2, y, w, 2.5));
    }
    const qreal deck = waterline + 70;
    p.setBrush(QColor(0x22, 0x26, 0x3a));
    p.drawRect(QRectF(0, deck, size.width(), 16));
    for (int i = 0; i < 6; ++i) {
        // Spans repeat every 270 pixels: an arch of 250 and a pier from 240 to 270, which overlaps
        // the arch by 10 and ends where the next span begins.
        const qreal x0 = 40 + i * 270;
        QPainterPath arch;
        arch.moveTo(x0, deck + 16);
        arch.lineTo(x0 + 250, deck + 16);
        arch.lineTo(x0 + 250, deck + 60);
        // The curve's control point is at deck + 14, but the curve goes only halfway towards it:
        // its highest point is at deck + 37, so 21 pixels of masonry remain under the deck.
        arch.quadTo(x0 + 125, deck + 14, x0, deck + 60);
        arch.closeSubpath();
        p.drawPath(arch);
        p.drawRect(QRectF(x0 + 240, deck + 16, 30, 90));
    }
    for (qreal x = 20; x < size.width(); x += 60) {
        p.setBrush(QColor(0xff, 0xe4, 0x9c));
        p.drawEllipse(QPointF(x, deck - 8), 3, 3);
        p.setBrush(QColor(0x22, 0x26, 0x3a));
        p.drawRect(QRectF(x - 1, deck - 6, 2, 6));
    }

    // Glyphs above 64 pixels are drawn as paths; stay below (see label()).
    p.setFont(cjkFont(60, true));
    const QString cityName = c.places().city + c.places().district;
    // A translucent black copy, 3 pixels to the right and down, goes first as a shadow so that the
    // white text stays readable on the bright sky.
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(QPointF(73, 133), cityName);
    p.setPen(Qt::white);
    p.drawText(QPointF(70, 130), cityName);
    p.setPen(QColor(0xf2, 0xf2, 0xf2));
    p.setFont(cjkFont(30));
    p.drawText(QPointF(76, 186),
               c.places().subDistrict + QStringLiteral(" · ") + c.places().community);
    return img;
}

// The result is in the pixels of communityMap() and holds for the name as drawn there, with its
// halo. Measuring needs the same installed fonts as drawing.
QRectF DemoPictures::areaNameRect(const DemoCommunity::Area& area) {
    return labelRect(area.nameCentre, area.name, areaNameFont(), kAreaNameHalo);
}

// In the pixels of areaPlan(). It covers the name only, not the line with floors and rooms that is
// written 22 pixels below it.
QRectF DemoPictures::buildingNameRect(const DemoCommunity::Building& building) {
    return labelRect(building.nameCentre, building.name, buildingNameFont(building), 0);
}

QImage DemoPictures::markerBitmap() {
    // A red map pin on white; the corner pixels are the background.
    QImage img(DemoCommunity::kMarkerSize, DemoCommunity::kMarkerSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pin;
    pin.moveTo(12, 23);
    pin.cubicTo(8, 16, 4, 13, 4, 9);
    // Starts at the left end of the circle, (4, 9), where the curve before it stops, and runs
    // clockwise over the top to (20, 9); in Qt a negative sweep is clockwise. The next curve leads
    // back to the tip at (12, 23), so the outline has no break.
    pin.arcTo(QRectF(4, 1, 16, 16), 180, -180);
    pin.cubicTo(20, 13, 16, 16, 12, 23);
    p.setPen(QPen(QColor(0x7a, 0x12, 0x12), 1.2));
    QLinearGradient g(4, 1, 20, 20);
    g.setColorAt(0, QColor(0xf0, 0x4a, 0x3a));
    g.setColorAt(1, QColor(0xb0, 0x1c, 0x1c));
    p.setBrush(g);
    p.drawPath(pin);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 9), 3.2, 3.2);
    return img;
}

}  // namespace tessaly
