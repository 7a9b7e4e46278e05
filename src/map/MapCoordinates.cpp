/*
 * Converts marker coordinates between zoom levels and computes the zoom percent at which a picture
 * fits its box.
 */
#include "map/MapCoordinates.h"

#include <cmath>

namespace tessaly {

namespace {

int roundHalfEven(double value) {
    // The default floating-point environment rounds to nearest, ties to even.
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

// Widening to 64 bits first keeps the product from overflowing. With 5, 50 and 100 it is 250, the
// quotient 2.5, and the result 2.
int MapCoordinates::scaled(int value, int numerator, int denominator) {
    const qint64 product = qint64(value) * numerator;
    return roundHalfEven(double(product) / denominator);
}

int MapCoordinates::toStored(int displayed, int zoom) {
    return scaled(displayed, 100, zoom);
}

int MapCoordinates::fitZoom(QSize picture, QSize box) {
    const int pw = picture.width();
    const int ph = picture.height();
    if (pw <= 0 || ph <= 0) {
        return 100;
    }
    // A 1000 by 500 picture in an 800 by 600 box has ratio 2 against 1.33, so the width decides
    // and the result is 80.
    const double pictureRatio = double(pw) / ph;
    const double boxRatio = double(box.width()) / qMax(box.height(), 1);
    if (pictureRatio > boxRatio) {
        return roundHalfEven(double(box.width()) / pw * 100);
    }
    return roundHalfEven(double(box.height()) / ph * 100);
}

}  // namespace tessaly
