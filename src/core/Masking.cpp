#include "core/Masking.h"

#include "core/Text.h"

#include <QList>

namespace tessaly {

namespace {

// Code points, so a character outside the BMP is hidden or kept whole.
using Chars = QList<uint>;

constexpr uint kHidden = u'*';
constexpr int kKeepAtEnd = 4;

bool isDigit(uint c) {
    return QChar::isDigit(c);
}

bool isSeparator(uint c) {
    return c == u' ' || c == u'-';
}

// The last characters a short value keeps: never more than half of it.
int keptAtEnd(int length) {
    return std::min(kKeepAtEnd, length / 2);
}

// Hides the digits at the given positions of text, except the first keepFront and the last
// keepBack of them.
void hideDigits(Chars& text, const QList<qsizetype>& digits, qsizetype from, qsizetype keepFront,
                qsizetype keepBack) {
    const qsizetype count = digits.size() - from;
    for (qsizetype i = keepFront; i < count - keepBack; ++i) {
        text[digits[from + i]] = kHidden;
    }
}

// digits: where the digits of one number stand in text; separatorAfter[i] tells whether a
// separator followed the i-th of them.
void maskNumber(Chars& text, const QList<qsizetype>& digits, const QList<bool>& separatorAfter) {
    auto digitAt = [&](qsizetype i) { return QChar::digitValue(text[digits[i]]); };
    qsizetype start = 0;
    // A country code stays: +86 138 1234 5678.
    if (digits.size() == 13 && digitAt(0) == 8 && digitAt(1) == 6 && digitAt(2) == 1) {
        start = 2;
    }
    const qsizetype length = digits.size() - start;
    if (length == 11 && digitAt(start) == 1) {
        hideDigits(text, digits, start, 3, 4);
        return;
    }
    qsizetype areaCode = 0;
    if (length >= 10 && digitAt(start) == 0) {
        // Where the clerk parted it; else 010 and 02x are three digits, the rest four.
        if (separatorAfter[start + 2] || separatorAfter[start + 3]) {
            areaCode = separatorAfter[start + 2] ? 3 : 4;
        } else {
            areaCode = digitAt(start + 1) <= 2 ? 3 : 4;
        }
    }
    const qsizetype local = length - areaCode;
    hideDigits(text, digits, start + areaCode, 0, keptAtEnd(int(local)));
}

QString fromChars(const Chars& chars) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

}  // namespace

QString Masking::identityNumber(const QString& text) {
    Chars chars = TrimBlanks(text).toUcs4();
    const qsizetype n = chars.size();
    const qsizetype front = n > 10 ? 6 : 0;
    const qsizetype back = n > 10 ? kKeepAtEnd : keptAtEnd(int(n));
    for (qsizetype i = front; i < n - back; ++i) {
        chars[i] = kHidden;
    }
    return fromChars(chars);
}

QString Masking::phone(const QString& text) {
    Chars chars = text.toUcs4();
    const qsizetype n = chars.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isDigit(chars[i])) {
            ++i;
            continue;
        }
        QList<qsizetype> digits;
        QList<bool> separatorAfter;
        for (;;) {
            // One group of digits.
            while (i < n && isDigit(chars[i])) {
                digits << i++;
                separatorAfter << false;
            }
            // It goes on past a single separator when the next group keeps it a phone's size.
            if (i + 1 >= n || !isSeparator(chars[i]) || !isDigit(chars[i + 1])) {
                break;
            }
            qsizetype next = i + 1;
            while (next < n && isDigit(chars[next])) {
                ++next;
            }
            if (digits.size() + (next - i - 1) > 13) {
                break;
            }
            separatorAfter.last() = true;
            ++i;
        }
        maskNumber(chars, digits, separatorAfter);
    }
    return fromChars(chars);
}

QString Masking::apply(Kind kind, const QString& text) {
    switch (kind) {
        case Kind::IdentityNumber:
            return identityNumber(text);
        case Kind::Phone:
            return phone(text);
        case Kind::None:
            break;
    }
    return text;
}

}  // namespace tessaly
