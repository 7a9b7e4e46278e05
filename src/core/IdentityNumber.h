#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

namespace tessaly {

// The resident identity number. The 18-character form: six digits of the place of first
// registration (the first two a province code 11..82), the birth date as yyyyMMdd, three
// sequence digits (odd for men) and a check character over the first seventeen (weights
// 2^(17-i) mod 11, the remainder mapped through "10X98765432"). The old 15-digit form has the
// birth date as yyMMdd of the 1900s and no check character.
class IdentityNumber {
public:
    enum class Problem { None, Length, Characters, AreaCode, BirthDate, CheckCharacter };

    // What is wrong with number, for a person checked on the day today (a birth date after it
    // does not exist yet). Both forms are checked; an 'x' is read as 'X'.
    static Problem check(QStringView number, const QDate& today);
    static bool isValid(QStringView number, const QDate& today) {
        return check(number, today) == Problem::None;
    }
    // What the clerk is warned of for a person's number and sex together: the problem of the
    // number, or that the sex contradicts it; empty when nothing is wrong or there is no number.
    static QString warning(const QString& number, const QString& sex, const QDate& today);
    // The clerk's words for a problem: "位数不对", "校验码错误", "出生日期不存在" ...
    static QString problemText(Problem problem);

    // The number as it is stored: a lower-case 'x' as upper case, nothing else changed.
    static QString normalized(QStringView number);
    // The 18-character form of a 15-digit number (century 19 and the check character); an
    // 18-character number is returned normalized; anything else as it is.
    static QString toEighteen(QStringView number);

    // Derived values of a well-formed number of either form; empty where it is not.
    static QDate birthDate(QStringView number);
    static std::optional<bool> isMale(QStringView number);
    // "男" or "女"; empty where the number does not say.
    static QString sex(QStringView number);
    // Full years on day; -1 where the number gives no birth date.
    static int ageOn(QStringView number, const QDate& day);

    // The check character for seventeen digits; a null QChar when the input is not 17 digits.
    static QChar checkCharacter(QStringView first17);
    // Composes an 18-character number; areaCode must be six digits and sequence 0..999.
    static QString compose(const QString& areaCode, const QDate& birth, int sequence);
};

}  // namespace tessaly
