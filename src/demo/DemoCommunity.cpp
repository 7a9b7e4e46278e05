/*
 * Builds a complete demo community in memory from one seed. generate() sets the place names, then
 * lays out the community map, then the buildings with their area plans, and last has the residents
 * made for the finished dwellings. The order matters: the map stage reads the place names and
 * creates the areas, and the building stage fills those areas. Areas and buildings refer to each
 * other by list index, so neither list may be reordered afterwards. Random numbers come from
 * seeded generators alone, so adding, removing or moving a draw changes what comes later in that
 * stream.
 */
#include "demo/DemoCommunity.h"

#include "demo/ResidentGenerator.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// Both ends are included: bounded() leaves out its upper limit, hence the + 1. With lo equal to hi
// the result is that value.
int between(QRandomGenerator& rng, int lo, int hi) {
    return int(rng.bounded(lo, hi + 1));
}

// Fisher-Yates: each position from the last down to 1 is swapped with a random one at or before
// it. An empty or one-element list is left alone and draws nothing.
template <typename T>
void shuffle(QList<T>& list, QRandomGenerator& rng) {
    for (qsizetype i = list.size() - 1; i > 0; --i) {
        list.swapItemsAt(i, qsizetype(rng.bounded(int(i + 1))));
    }
}

// The list is built once and shared, so a caller shuffles its own copy. It needs at least as many
// distinct names as there can be areas (six), because building names rely on the area names being
// different.
const QStringList& areaNamePool() {
    static const QStringList names{
        QStringLiteral("金桂苑"),   QStringLiteral("锦绣花园"),   QStringLiteral("翠湖小区"),
        QStringLiteral("阳光新城"), QStringLiteral("丽景湾"),     QStringLiteral("紫荆公寓"),
        QStringLiteral("银杏家园"), QStringLiteral("和平里小区"), QStringLiteral("枫林雅居"),
        QStringLiteral("春晖苑"),   QStringLiteral("南苑新村"),   QStringLiteral("康乐小区"),
        QStringLiteral("碧水华庭"), QStringLiteral("东方名都"),
    };
    return names;
}

const QStringList& roadNamePool() {
    static const QStringList names{
        QStringLiteral("人民路"), QStringLiteral("建设路"), QStringLiteral("解放路"),
        QStringLiteral("中山路"), QStringLiteral("青年路"), QStringLiteral("学府路"),
        QStringLiteral("文化路"), QStringLiteral("长江路"), QStringLiteral("和平路"),
        QStringLiteral("新华路"), QStringLiteral("友谊路"), QStringLiteral("光明路"),
    };
    return names;
}

// Nominal centre lines. layOutMap moves the column roads by up to 25 pixels and the row roads by
// up to 20, either way.
constexpr int kMapColumnRoads[3] = {410, 810, 1210};
constexpr int kMapRowRoads[2] = {370, 740};
// The lowest row of blocks ends above the river.
constexpr int kMapBlocksBottom = 950;

// Walk-up slabs of several stairways in the old estates, mid-rise blocks with a lift, and the
// towers of the new ones.
struct Design {
    // Inclusive ranges for one estate: buildings, floors of a building, rooms on a floor. An old
    // estate thus has between 6 * 6 * 4 = 144 and 8 * 7 * 6 = 336 rooms.
    int countLo, countHi, floorsLo, floorsHi, roomsLo, roomsHi;
};
constexpr Design kOldDesign{6, 8, 6, 7, 4, 6};
constexpr Design kMiddleDesign{5, 7, 9, 12, 3, 4};
constexpr Design kNewDesign{4, 6, 11, 18, 2, 4};

}  // namespace

// The position alone ties a value to its column. Since each element is a QString, a swapped pair
// would still compile and land in the wrong columns.
std::array<QString, 20> DemoCommunity::Resident::columns() const {
    return {building,   room,         owner,     name,      temporary,  sex,          relation,
            idNumber,   registration, ethnicity, education, marital,    marriageDate, contraception,
            childOrder, occupation,   workplace, phone,     moveInDate, remarks};
}

// One full wave is 2 * pi * 210, about 1319 pixels, so the map's width of 1600 shows a little more
// than one.
double DemoCommunity::riverCentre(double x) const {
    return m_riverY + m_riverAmplitude * std::sin(x / 210.0 + m_riverPhase);
}

// The pointers lead into m_buildings, so they hold only while this community exists and that list
// is unchanged. The area must be a valid index.
QList<const DemoCommunity::Building*> DemoCommunity::buildingsOf(int area) const {
    QList<const Building*> result;
    for (int i : m_areas[area].buildings) {
        result << &m_buildings[i];
    }
    return result;
}

DemoCommunity DemoCommunity::generate(quint32 seed) {
    // Each stage has its own stream, so changing one stage leaves the others as they were.
    QRandomGenerator master(seed);
    // The seeds are drawn in separate statements to fix their order. A further stage should draw
    // its seed after these three, or the existing stages would get different ones.
    const quint32 mapSeed = master.generate();
    const quint32 buildingSeed = master.generate();
    const quint32 residentSeed = master.generate();

    DemoCommunity c;
    c.m_places = {QStringLiteral("江州市"),   QStringLiteral("临湖区"), QStringLiteral("清河街道"),
                  QStringLiteral("望湖社区"), QStringLiteral("江州"),   QStringLiteral("临湖"),
                  QStringLiteral("清河"),     QStringLiteral("望湖")};
    c.m_riverName = QStringLiteral("清河");
    c.layOutMap(mapSeed);
    c.makeBuildings(buildingSeed);

    ResidentGenerator people(residentSeed, c.m_places, referenceDate());
    QList<ResidentGenerator::Dwelling> dwellings;
    for (const Building& b : c.m_buildings) {
        dwellings << ResidentGenerator::Dwelling{b.name, b.floors, b.roomsPerFloor,
                                                 c.m_areas[b.area].builtYear};
    }
    c.m_residents = people.populate(dwellings, 2000);
    return c;
}

void DemoCommunity::layOutMap(quint32 seed) {
    QRandomGenerator rng(seed);
    QStringList roadNames = roadNamePool();
    shuffle(roadNames, rng);

    // At the largest amplitude the upper bank reaches 1012 - 24 - 34 = 954, which stays below
    // kMapBlocksBottom at 950.
    m_riverY = 1012;
    m_riverAmplitude = between(rng, 12, 24);
    m_riverPhase = rng.bounded(6.283);

    QList<Road> verticals, horizontals;
    for (int i = 0; i < 3; ++i) {
        const int width = i == 1 ? 30 : 22;
        verticals << Road{roadNames[i], true, kMapColumnRoads[i] + between(rng, -25, 25), width};
    }
    for (int i = 0; i < 2; ++i) {
        const int width = i == 0 ? 30 : 24;
        horizontals << Road{roadNames[3 + i], false, kMapRowRoads[i] + between(rng, -20, 20),
                            width};
    }
    m_roads = horizontals + verticals;

    // Each cell between roads holds one block; (0, 0) holds the title and the legend.
    struct Cell {
        int col, row;
        QRect rect;
    };
    QList<Cell> cells;
    for (int r = 0; r < 3; ++r) {
        // A cell runs from road edge to road edge, or to the map's border. A road centred at 370
        // and 30 wide ends the first row at 355 and starts the second at 385.
        const int top = r == 0 ? 0 : horizontals[r - 1].position + horizontals[r - 1].width / 2;
        const int bottom =
            r == 2 ? kMapBlocksBottom : horizontals[r].position - horizontals[r].width / 2;
        for (int col = 0; col < 4; ++col) {
            const int left =
                col == 0 ? 0 : verticals[col - 1].position + verticals[col - 1].width / 2;
            const int right =
                col == 3 ? kMapSize.width() : verticals[col].position - verticals[col].width / 2;
            // This QRect constructor takes the bottom right pixel as part of the rectangle, hence
            // the - 1 on both limits.
            cells << Cell{col, r, QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))};
        }
    }
    // Cells were added row by row, so the first is (0, 0). Eleven remain, and the last three are
    // columns 1 to 3 of the bottom row, where the park index falls.
    m_titleCell = cells.takeFirst().rect;

    // The park lies on the river bank.
    const int parkIndex = int(cells.size()) - 1 - between(rng, 0, 2);
    const Cell park = cells.takeAt(parkIndex);
    m_landmarks << Landmark{m_places.communityShort + QStringLiteral("公园"), LandmarkKind::Park,
                            park.rect.adjusted(18, 18, -18, -6)};

    // After the shuffle the first areaCount cells become areas and the rest are left for
    // landmarks.
    shuffle(cells, rng);
    const int areaCount = between(rng, 5, 6);
    QStringList names = areaNamePool();
    shuffle(names, rng);

    const QList<QColor> walls{QColor(0xf1, 0xe3, 0xc8), QColor(0xe9, 0xc9, 0xb0),
                              QColor(0xdc, 0xdf, 0xe3), QColor(0xf3, 0xd7, 0xa6),
                              QColor(0xe8, 0xd8, 0xd0), QColor(0xd7, 0xe2, 0xd4)};
    // At least one old estate and one new one, the rest mixed.
    QList<Era> eras{Era::Old, Era::New};
    while (eras.size() < areaCount) {
        // The cast relies on Era having exactly the values 0 to 2.
        eras << Era(between(rng, 0, 2));
    }
    shuffle(eras, rng);

    for (int i = 0; i < areaCount; ++i) {
        const Cell& cell = cells[i];
        Area a;
        a.name = names[i];
        a.era = eras[i];
        a.builtYear = a.era == Era::Old      ? between(rng, 1988, 2001)
                      : a.era == Era::Middle ? between(rng, 2002, 2009)
                                             : between(rng, 2010, 2018);
        const int margin = between(rng, 18, 30);
        a.block = cell.rect.adjusted(margin, margin, -margin, -margin);
        // Marker above the name, both placed here so that the picture and the stored position
        // come from one formula; the name's line box starts below the marker.
        const QPoint centre = a.block.center();
        a.markerCentre = QPoint(centre.x() + between(rng, -30, 30), centre.y() - 28);
        // The stored position is the top left corner, moved by the picture's offset. A
        // markerCentre of (600, 472) gives (600 - 12, 472 - 12 - 8) = (588, 452).
        a.marker = QPoint(a.markerCentre.x() - kMarkerSize / 2,
                          a.markerCentre.y() - kMarkerSize / 2 + kMapPictureTop);
        a.nameCentre = QPointF(QRectF(a.block).center().x(), a.markerCentre.y() + 42);
        // The upper two rows take the road along their lower edge. The bottom row has none there,
        // so it takes the vertical road on its left, or in column 0 the one on its right.
        if (cell.row < 2) {
            a.gateRoad = horizontals[cell.row].name;
        } else {
            a.gateRoad = verticals[cell.col > 0 ? cell.col - 1 : 0].name;
        }
        a.walls = walls[i % walls.size()];
        m_areas << a;
    }

    const QList<std::pair<QString, LandmarkKind>> others{
        {m_places.communityShort + QStringLiteral("小学"), LandmarkKind::School},
        {QStringLiteral("社区卫生服务中心"), LandmarkKind::Clinic},
        {QStringLiteral("农贸市场"), LandmarkKind::Market},
        {m_places.community + QStringLiteral("居委会"), LandmarkKind::Office},
        {QStringLiteral("文体活动中心"), LandmarkKind::Sports},
    };
    // Ten cells are shared with the areas: five areas leave room for all five landmarks, six leave
    // four, and the last in the list is dropped.
    for (int i = areaCount, k = 0; i < cells.size() && k < others.size(); ++i, ++k) {
        const int margin = between(rng, 26, 40);
        m_landmarks << Landmark{others[k].first, others[k].second,
                                cells[i].rect.adjusted(margin, margin, -margin, -margin)};
    }
}

void DemoCommunity::makeBuildings(quint32 seed) {
    QRandomGenerator rng(seed);
    // One area numbers its buildings plainly ("3号楼"); the others carry the area's name, so
    // building names stay unique across the community, as the register needs.
    const int plainArea = between(rng, 0, int(m_areas.size()) - 1);
    const QStringList suffixes{QStringLiteral("栋"), QStringLiteral("幢"), QStringLiteral("号楼")};

    // Enough rooms for about two thousand people with rooms to spare.
    for (int attempt = 0;; ++attempt) {
        // Each attempt starts afresh, including the areas' index lists, while the generator runs
        // on and so gives different numbers.
        m_buildings.clear();
        int rooms = 0;
        for (int i = 0; i < m_areas.size(); ++i) {
            Area& a = m_areas[i];
            a.buildings.clear();
            const Design& d = a.era == Era::Old      ? kOldDesign
                              : a.era == Era::Middle ? kMiddleDesign
                                                     : kNewDesign;
            const int count = between(rng, d.countLo, d.countHi);
            const QString suffix = suffixes[between(rng, 0, 2)];
            // Buildings of one estate were mostly built to one or two designs.
            const int designRooms = between(rng, d.roomsLo, d.roomsHi);
            for (int n = 1; n <= count; ++n) {
                Building b;
                b.area = i;
                b.number = n;
                b.name = i == plainArea
                             ? QStringLiteral("%1号楼").arg(n)
                             : QStringLiteral("%1%2%3").arg(a.name, QString::number(n), suffix);
                b.floors = between(rng, d.floorsLo, d.floorsHi);
                // About one building in three draws its own room count, which may still equal the
                // design's.
                b.roomsPerFloor =
                    rng.bounded(3) == 0 ? between(rng, d.roomsLo, d.roomsHi) : designRooms;
                rooms += b.floors * b.roomsPerFloor;
                // The index is taken before the append, so it is the one the new building gets.
                a.buildings << int(m_buildings.size());
                m_buildings << b;
            }
        }
        // After 21 attempts the last result is kept even if it has fewer than 1000 rooms.
        if (rooms >= 1000 || attempt >= 20) {
            break;
        }
    }
    // Plans are laid out only for the accepted buildings, each from its own seed, so a change in
    // how many numbers one plan draws leaves the others alone.
    for (int i = 0; i < m_areas.size(); ++i) {
        layOutPlan(m_areas[i], rng.generate());
    }
}

void DemoCommunity::layOutPlan(Area& area, quint32 seed) {
    QRandomGenerator rng(seed);
    // Inside the wall (40..1160 x 100..800) runs a ring lane; the buildings stand in rows.
    const int n = int(area.buildings.size());
    area.plots = QRect(90, 150, 1020, 610);
    // The designs give at least four buildings, which keeps plotColumns above zero for the
    // divisions here and in plotSize(). The row count rounds up: seven buildings in four columns
    // make (7 + 3) / 4 = 2 rows.
    area.plotColumns = n <= 4 ? n : (n <= 6 ? 3 : 4);
    area.plotRows = (n + area.plotColumns - 1) / area.plotColumns;
    const QRect& inner = area.plots;
    const int cols = area.plotColumns;
    const int cellW = area.plotSize().width();
    const int cellH = area.plotSize().height();
    for (int k = 0; k < n; ++k) {
        Building& b = m_buildings[area.buildings[k]];
        const int col = k % cols;
        const int row = k / cols;
        const int w = 80 + b.roomsPerFloor * 22;
        const int h = b.floors >= 11 ? 112 : 100;
        // The sideways shift leaves 12 pixels free at each side of the plot. With four columns a
        // plot is 255 wide; six rooms make a building 212 wide, so it may move 21 - 12 = 9 pixels
        // either way.
        const int slackX = std::max(0, (cellW - w) / 2 - 12);
        const int x = inner.left() + col * cellW + (cellW - w) / 2 + between(rng, -slackX, slackX);
        const int y = inner.top() + row * cellH + (cellH - h) / 2 + between(rng, -6, 6);
        b.footprint = QRect(x, y, w, h);
        // Marker in the roof's top band (y+18..y+42), the name's line box below it.
        const QPoint centre(x + w / 2, y + 30);
        b.marker = centre - QPoint(kMarkerSize / 2, kMarkerSize / 2);
        b.nameCentre = QPointF(QRectF(b.footprint).center().x(), y + 58);
    }
}

}  // namespace tessaly
