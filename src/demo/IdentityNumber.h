#pragma once

#include <QDate>
#include <QString>
#include <QStringView>

namespace tessaly {

// The 18-digit resident identity number: six digits of the place of first registration, the
// birth date as yyyyMMdd, three sequence digits (odd last digit for men) and a check character
// over the first seventeen (weights 2^(17-i) mod 11, remainder mapped through "10X98765432").
class IdentityNumber {
public:
    // The check character for seventeen digits; a null QChar when the input is not 17 digits.
    static QChar checkCharacter(QStringView first17);
    // Composes a number; areaCode must be six digits and sequence 0..999.
    static QString compose(const QString& areaCode, const QDate& birth, int sequence);
    // Seventeen digits and a matching check character ('x' is read as 'X'), a real birth date.
    static bool isValid(QStringView number);
    static QDate birthDate(QStringView number);
    static bool isMale(QStringView number);
};

}  // namespace tessaly
