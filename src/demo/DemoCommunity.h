#pragma once

#include <QColor>
#include <QDate>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <array>

namespace tessaly {

// A made-up community with everything the demo folder shows: place names, the layout of the
// community map and of each area plan, the buildings and the register. Pure data, the same for
// the same seed; the pictures and the database rows are both made from it, so the stored marker
// positions always fall on what is drawn.
class DemoCommunity {
public:
    static constexpr QSize kMapSize{1600, 1100};
    static constexpr QSize kPlanSize{1200, 900};
    static constexpr QSize kAreaPhotoSize{1200, 800};
    static constexpr QSize kBuildingPhotoSize{800, 1000};
    static constexpr QSize kCitySize{1600, 900};
    static constexpr int kMarkerSize = 24;
    // The community map picture is shown 8 pixels above its box's origin, markers are not.
    static constexpr int kMapPictureTop = -8;

    struct Places {
        QString city, district, subDistrict, community;
        // The same without their level word (市, 区, 街道, 社区), for names of schools and firms.
        QString cityShort, districtShort, subDistrictShort, communityShort;
    };

    struct Road {
        QString name;
        bool vertical = false;
        int position = 0;  // centre line: x of a vertical road, y of a horizontal one
        int width = 0;
    };

    enum class LandmarkKind { Park, School, Clinic, Market, Office, Sports };
    struct Landmark {
        QString name;
        LandmarkKind kind;
        QRect rect;
    };

    enum class Era { Old, Middle, New };
    struct Area {
        QString name;
        Era era = Era::Old;
        int builtYear = 0;
        QRect block;           // on the community map
        QPoint marker;         // stored marker top-left: box coordinates of the map at 100%
        QPoint markerCentre;   // the same point in picture coordinates, centre of the marker
        QPointF nameCentre;    // centre of the name label in picture coordinates, below the marker
        QString gateRoad;      // the road its plan shows at the gate
        QColor walls;          // facade colour of its buildings
        QList<int> buildings;  // indices into buildings()
        // The plan's grid of building plots, between the lanes.
        QRect plots;
        int plotColumns = 0;
        int plotRows = 0;
        QSize plotSize() const { return {plots.width() / plotColumns, plots.height() / plotRows}; }
    };

    struct Building {
        QString name;
        int area = 0;  // index into areas()
        int number = 0;
        int floors = 0;
        int roomsPerFloor = 0;
        QRect footprint;     // on the area plan
        QPoint marker;       // stored marker top-left on the plan at 100% (the plan sits at 0,0)
        QPointF nameCentre;  // centre of the name label on the roof, below the marker
    };

    // One row of main, column values in their own words.
    struct Resident {
        QString building, room, owner, name, temporary, sex, relation, idNumber, registration,
            ethnicity, education, marital, marriageDate, contraception, childOrder, occupation,
            workplace, phone, moveInDate, remarks;
        // In the column order of main (dwhzlh1, fh1, fz1, xm1, ...).
        std::array<QString, 20> columns() const;
    };

    static DemoCommunity generate(quint32 seed);

    // Ages and dates are counted from this day, so the same seed gives the same register.
    static QDate referenceDate() { return QDate(2024, 6, 30); }

    const Places& places() const { return m_places; }
    QString riverName() const { return m_riverName; }
    // Centre line of the river across the map: y = riverY + amplitude * sin(x / 210 + phase).
    double riverCentre(double x) const;
    static constexpr int kRiverHalfWidth = 34;
    QRect titleCell() const { return m_titleCell; }
    const QList<Road>& roads() const { return m_roads; }
    const QList<Landmark>& landmarks() const { return m_landmarks; }
    const QList<Area>& areas() const { return m_areas; }
    const QList<Building>& buildings() const { return m_buildings; }
    const QList<Resident>& residents() const { return m_residents; }
    QList<const Building*> buildingsOf(int area) const;

private:
    void layOutMap(quint32 seed);
    void makeBuildings(quint32 seed);
    void layOutPlan(Area& area, quint32 seed);

    Places m_places;
    QString m_riverName;
    double m_riverY = 0;
    double m_riverAmplitude = 0;
    double m_riverPhase = 0;
    QRect m_titleCell;
    QList<Road> m_roads;
    QList<Landmark> m_landmarks;
    QList<Area> m_areas;
    QList<Building> m_buildings;
    QList<Resident> m_residents;
};

}  // namespace tessaly
