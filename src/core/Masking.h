#pragma once

#include <QString>

namespace tessaly {

// Hides the middle of identity numbers and phone numbers where a printout or an exported file
// leaves the office. A hidden character becomes one "*", so the length shows what was there.
class Masking {
public:
    enum class Kind { None, IdentityNumber, Phone };

    // Blanks at the ends dropped; of more than ten characters the first six and last four stay
    // (370102********1234, 15 digits likewise); a shorter text keeps its last characters, at
    // most four and at most half of it.
    static QString identityNumber(const QString& text);
    // Each number in the text on its own, whatever stands around it: a mobile (11 digits from
    // 1, after a country code 86 if any) keeps its first three and last four digits
    // (138****5678); a fixed line keeps its area code (0 and two or three digits) and, like any
    // other number, the last digits of the rest, at most four and at most half of them. Digits
    // parted by single blanks or hyphens count as one number while it has at most 13 digits.
    static QString phone(const QString& text);
    static QString apply(Kind kind, const QString& text);
};

}  // namespace tessaly
