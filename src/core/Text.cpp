/*
 * Small text helpers without state; only TextAfter() counts bytes, through textcodec.
 */
#include "core/Text.h"

#include "core/TextCodec.h"

namespace tessaly {

QString ZeroPad(int value, int width) {
    // 64 bits keep the sum from overflowing where ten to the width exceeds an int.
    qint64 power = 1;
    for (int i = 0; i < width; ++i) {
        power *= 10;
    }
    const QString sum = QString::number(qint64(value) + power);
    return sum.right(width);
}

QString TrimBlanks(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    // The from < to test ends the scan on an all-blank text, which gives an empty result.
    while (from < to && text.at(from).unicode() <= 0x20) {
        ++from;
    }
    while (to > from && text.at(to - 1).unicode() <= 0x20) {
        --to;
    }
    return text.mid(from, to - from);
}

QString TextAfter(const QString& text, QChar separator) {
    const int at = int(text.indexOf(separator));
    if (at < 0) {
        return text;
    }
    return textcodec::cutToGbBytes(text.mid(at + 1), 500);
}

}  // namespace tessaly
