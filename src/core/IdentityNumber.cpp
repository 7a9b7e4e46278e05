/*
 * Checks and derives values straight from the characters of a number, keeping no state. Nearly
 * everything rests on wellFormed(): once it has accepted a number, the other methods slice at
 * fixed positions and subtract '0' without further tests. check() runs from the cheapest test to
 * the check character and reports the first problem found; warning() adds the comparison with the
 * stated sex. compose() and toEighteen() both build seventeen digits and let checkCharacter()
 * supply the last.
 */
#include "core/IdentityNumber.h"

#include "core/Text.h"

namespace tessaly {

namespace {

// Accepts ASCII digits only, because digitsValue() and the weighted sum subtract '0'; full-width
// digits would give wrong values there. An empty view passes, so callers test the size first.
bool allDigits(QStringView s) {
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return false;
        }
    }
    return true;
}

// Of either form: all digits but an 18-character number's last, which may also be X or x.
bool wellFormed(QStringView number) {
    if (number.size() == 15) {
        return allDigits(number);
    }
    if (number.size() == 18) {
        const QChar last = number[17];
        return allDigits(number.first(17)) &&
               (allDigits(number.last(1)) || last == QLatin1Char('X') || last == QLatin1Char('x'));
    }
    return false;
}

// Needs input that allDigits() accepts; callers pass at most four digits, so the int cannot
// overflow.
int digitsValue(QStringView digits) {
    int v = 0;
    for (QChar c : digits) {
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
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
        // Seventeen digits ending in 1 with zeros before it give 1 * 2 = 2; 2 % 11 is 2, and
        // kCheck[2] is 'X'.
        sum += (first17[i].unicode() - '0') * kWeights[i];
    }
    return QLatin1Char(kCheck[sum % 11]);
}

// Six, eight and three digits make the seventeen that checkCharacter() needs; sequence 7 becomes
// "007". With any other length it returns a null QChar, which would end up in the result as
// U+0000.
QString IdentityNumber::compose(const QString& areaCode, const QDate& birth, int sequence) {
    const QString first17 = areaCode + birth.toString(QStringLiteral("yyyyMMdd")) +
                            QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0'));
    return first17 + checkCharacter(first17);
}

IdentityNumber::Problem IdentityNumber::check(QStringView number, const QDate& today) {
    if (number.size() != 15 && number.size() != 18) {
        return Problem::Length;
    }
    // Must come before the steps below: they read digits at fixed positions and would otherwise
    // report a wrong area or date for what is a stray character.
    if (!wellFormed(number)) {
        return Problem::Characters;
    }
    const int province = number.first(2).toInt();
    if (province < 11 || province > 82) {
        return Problem::AreaCode;
    }
    const QDate birth = birthDate(number);
    // QDate is invalid for days the calendar lacks, such as 19990229. A birth on today itself is
    // accepted.
    if (!birth.isValid() || birth > today) {
        return Problem::BirthDate;
    }
    if (number.size() == 18 && number[17].toUpper() != checkCharacter(number.first(17))) {
        return Problem::CheckCharacter;
    }
    return Problem::None;
}

QString IdentityNumber::problemText(Problem problem) {
    switch (problem) {
        case Problem::None:
            return {};
        case Problem::Length:
            return QStringLiteral("位数不对");
        case Problem::Characters:
            return QStringLiteral("含有数字以外的字符");
        case Problem::AreaCode:
            return QStringLiteral("地区码不对");
        case Problem::BirthDate:
            return QStringLiteral("出生日期不存在");
        case Problem::CheckCharacter:
            return QStringLiteral("校验码错误");
    }
    return {};
}

QString IdentityNumber::warning(const QString& number, const QString& sex, const QDate& today) {
    if (TrimBlanks(number).isEmpty()) {
        return {};
    }
    const Problem problem = check(number, today);
    if (problem != Problem::None) {
        return problemText(problem);
    }
    const QString given = TrimBlanks(sex);
    // check() has passed, so the number is well formed and this is never empty.
    const QString numberSex = IdentityNumber::sex(number);
    if (!given.isEmpty() && given != numberSex) {
        return QStringLiteral("性别与号码不符，号码为%1性").arg(numberSex);
    }
    return {};
}

QString IdentityNumber::normalized(QStringView number) {
    QString text = number.toString();
    if (text.size() == 18 && text[17] == QLatin1Char('x')) {
        text[17] = QLatin1Char('X');
    }
    return text;
}

QString IdentityNumber::toEighteen(QStringView number) {
    if (number.size() == 15 && allDigits(number)) {
        // 370102800101123 is split after six digits: 370102 + 19 + 800101123 gives the seventeen
        // digits 37010219800101123.
        const QString first17 =
            number.first(6).toString() + QStringLiteral("19") + number.sliced(6, 9).toString();
        return first17 + checkCharacter(first17);
    }
    return number.size() == 18 ? normalized(number) : number.toString();
}

QDate IdentityNumber::birthDate(QStringView number) {
    if (!wellFormed(number)) {
        return {};
    }
    // Read digit by digit: the statistics derive a hundred thousand birth dates at a time.
    const bool old = number.size() == 15;
    // The old form has its year at 6 and 7, so 80 becomes 1980, and its month from 8; the long
    // form has four year digits and its month from 10.
    const int year =
        old ? 1900 + digitsValue(number.sliced(6, 2)) : digitsValue(number.sliced(6, 4));
    const int at = old ? 8 : 10;
    return QDate(year, digitsValue(number.sliced(at, 2)), digitsValue(number.sliced(at + 2, 2)));
}

std::optional<bool> IdentityNumber::isMale(QStringView number) {
    if (!wellFormed(number)) {
        return std::nullopt;
    }
    // The last sequence digit decides: the final character of the old form, but the one before the
    // check character in the long form.
    const QChar digit = number[number.size() == 15 ? 14 : 16];
    return (digit.unicode() - '0') % 2 == 1;
}

QString IdentityNumber::sex(QStringView number) {
    const std::optional<bool> male = isMale(number);
    if (!male) {
        return {};
    }
    return *male ? QStringLiteral("男") : QStringLiteral("女");
}

int IdentityNumber::ageOn(QStringView number, const QDate& day) {
    const QDate birth = birthDate(number);
    if (!birth.isValid() || birth > day) {
        return -1;
    }
    int age = day.year() - birth.year();
    // Takes a year off until the birthday is reached: born 2000-02-29, a person is 22 on
    // 2023-02-28 and 23 on 2023-03-01.
    if (day.month() < birth.month() || (day.month() == birth.month() && day.day() < birth.day())) {
        --age;
    }
    return age;
}

}  // namespace tessaly
