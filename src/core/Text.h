#pragma once

#include <QString>

namespace tessaly {

// The last width digits of value + 10^width: 7 → "07", 123 → "23".
QString ZeroPad(int value, int width);
// Blanks and control characters (up to U+0020) removed at both ends; ideographic spaces stay.
QString TrimBlanks(const QString& text);
// What follows the first separator, at most 500 GB18030 bytes; the whole text without one.
QString TextAfter(const QString& text, QChar separator);

}  // namespace tessaly
