/*
 * Builds and checks 18-digit identity numbers. Composing and validating both go through the
 * weighted sum in checkCharacter, which answers malformed digits with a null character that
 * validation takes as a failure.
 */
#include "demo/IdentityNumber.h"

namespace tessaly {

namespace {

// Accepts ASCII digits only. QChar::isDigit would also pass digits of other scripts, whose codes
// would upset the subtraction of '0' in checkCharacter.
bool allDigits(QStringView s) {
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

}  // namespace

QChar IdentityNumber::checkCharacter(QStringView first17) {
    if (first17.size() != 17 || !allDigits(first17)) {
        return {};
    }
    static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static constexpr char kCheck[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i) {
        sum += (first17[i].unicode() - '0') * kWeights[i];
    }
    // A remainder of 0 gives '1', 2 gives 'X' and 10 gives '2'.
    return QLatin1Char(kCheck[sum % 11]);
}

QString IdentityNumber::compose(const QString& areaCode, const QDate& birth, int sequence) {
    const QString first17 = areaCode + birth.toString(QStringLiteral("yyyyMMdd")) +
                            QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'));
    return first17 + checkCharacter(first17);
}

QDate IdentityNumber::birthDate(QStringView number) {
    if (number.size() != 18) {
        return {};
    }
    return QDate::fromString(number.mid(6, 8).toString(), QStringLiteral("yyyyMMdd"));
}

bool IdentityNumber::isValid(QStringView number) {
    if (number.size() != 18) {
        return false;
    }
    // The length test above keeps both first(17) and index 17 in range.
    const QChar check = checkCharacter(number.first(17));
    if (check.isNull() || number[17].toUpper() != check) {
        return false;
    }
    return birthDate(number).isValid();
}

bool IdentityNumber::isMale(QStringView number) {
    return number.size() >= 17 && (number[16].unicode() - '0') % 2 == 1;
}

}  // namespace tessaly
