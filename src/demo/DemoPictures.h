#pragma once

#include "demo/DemoCommunity.h"

#include <QColor>
#include <QImage>

namespace tessaly {

// Draws the pictures of the demo folder from a community: the community map, the area plans
// and scenes, the building facades, the city view and the marker bitmap. Each picture has its
// own random stream, so one picture looks the same whichever others are drawn.
class DemoPictures {
public:
    // Marker spots are left in these colours, so a marker always sits on its block or roof.
    static constexpr QRgb kBlockFill = 0xfff6dfb8;
    static constexpr QRgb kRoofFill = 0xffc3ccd8;
    static constexpr QRgb kAreaNameColour = 0xff5a3b1a;
    static constexpr QRgb kBuildingNameColour = 0xff23364d;

    DemoPictures(const DemoCommunity& community, quint32 seed);

    QImage communityMap() const;
    QImage areaPlan(int area) const;
    QImage areaPhoto(int area) const;
    QImage buildingPhoto(int building) const;
    QImage cityView() const;
    static QImage markerBitmap();

    // Where the name labels are drawn (picture coordinates, halo included), from the fonts the
    // drawing uses, so that callers can keep markers off them.
    static QRectF areaNameRect(const DemoCommunity::Area& area);
    static QRectF buildingNameRect(const DemoCommunity::Building& building);

private:
    quint32 seedFor(quint32 kind, int index) const;

    const DemoCommunity& m_community;
    quint32 m_seed;
};

}  // namespace tessaly
