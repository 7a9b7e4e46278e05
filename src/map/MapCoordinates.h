#pragma once

#include <QSize>

namespace tessaly {

// The arithmetic of marker positions and zoom percents. Every rounding goes to the nearest
// integer with halves to the even neighbour; a product of two integers is formed exactly
// before it is divided in floating point.
class MapCoordinates {
public:
    // value × numerator / denominator, rounded. The denominator must not be 0.
    static int scaled(int value, int numerator, int denominator);
    // A displayed coordinate at zoom percent converted to the stored one at 100 percent.
    static int toStored(int displayed, int zoom);
    // The zoom percent that fits a picture into a box of the given outer size, not clamped.
    // The side whose ratio is the tighter one decides. A picture without size fits at 100.
    static int fitZoom(QSize picture, QSize box);
};

}  // namespace tessaly
