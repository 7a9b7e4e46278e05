/*
 * Runs IdentityNumber's static functions over tables of numbers, valid and broken, and compares
 * the problem reported, the values derived and the numbers built. The tests hold no shared state;
 * where validity depends on the present day they pass the fixed kToday, so results don't change
 * with the calendar. The sample numbers recur from table to table, which ties checking, conversion
 * and composing to the same expected text.
 */
#include "core/IdentityNumber.h"

#include <QTest>

using tessaly::IdentityNumber;
using Problem = IdentityNumber::Problem;

// Lets the enum travel through addColumn and QFETCH. The macro has to stand at global scope and
// before the first use of the type as a column.
Q_DECLARE_METATYPE(IdentityNumber::Problem)

class TestIdentityNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void check_data();
    void check();
    void derivedValues_data();
    void derivedValues();
    void fifteenDigitsBecomeEighteen_data();
    void fifteenDigitsBecomeEighteen();
    void composeGivesTheCheckCharacter();
};

namespace {
// The "born today" and "born tomorrow" rows lie on either side of this date: 20261221 is accepted
// and 20261222 is not. Moving it means changing both rows and their check characters.
const QDate kToday(2026, 12, 21);
}

void TestIdentityNumber::check_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<Problem>("problem");
    // The first two are the examples of the national standard.
    QTest::newRow("check X") << "11010519491231002X" << Problem::None;
    QTest::newRow("check digit") << "440524188001010014" << Problem::None;
    QTest::newRow("lower-case x") << "11010519491231002x" << Problem::None;
    QTest::newRow("29 Feb 2000") << "320104200002291238" << Problem::None;
    QTest::newRow("born today") << "110105202612210016" << Problem::None;
    // The old form has a two-digit year and no check character: 491231 stands for 31 December
    // 1949.
    QTest::newRow("old form") << "110105491231002" << Problem::None;
    // These are the digits of the first row with 1 in place of X, so the check character alone is
    // wrong.
    QTest::newRow("wrong check") << "110105194912310021" << Problem::CheckCharacter;
    // Day 31 has become 13, which is still a real date, so only the check character can reveal the
    // swap.
    QTest::newRow("digit swap") << "110105194912130020" << Problem::CheckCharacter;
    // Where a row says "check right", the last character fits the other 17, which leaves the date
    // as the only reason to refuse it.
    QTest::newRow("30 Feb, check right") << "110105194902300020" << Problem::BirthDate;
    QTest::newRow("29 Feb 1900, check right") << "320104190002291231" << Problem::BirthDate;
    QTest::newRow("born tomorrow, check right") << "110105202612220011" << Problem::BirthDate;
    QTest::newRow("old form, 31 Apr") << "110105490431002" << Problem::BirthDate;
    // The birth date is real in both province rows, so the refusal comes from the first two
    // digits.
    QTest::newRow("province 10") << "100105194912310028" << Problem::AreaCode;
    QTest::newRow("province 83") << "830105194912310029" << Problem::AreaCode;
    QTest::newRow("17 characters") << "11010519491231002" << Problem::Length;
    QTest::newRow("19 characters") << "11010519491231002X0" << Problem::Length;
    QTest::newRow("empty") << "" << Problem::Length;
    // X may stand only in the last place of 18. Here it is the 17th character, and the length is
    // right, so the answer is Characters and not Length.
    QTest::newRow("letter inside") << "1101051949123100X2" << Problem::Characters;
    // Unicode counts this character as a digit, so a test with QChar::isDigit would let it
    // through; only ASCII digits may pass.
    QTest::newRow("full-width digit")
        << QStringLiteral("11010519491231002１") << Problem::Characters;
    QTest::newRow("X in the old form") << "11010549123100X" << Problem::Characters;
}

void TestIdentityNumber::check() {
    QFETCH(QString, number);
    QFETCH(Problem, problem);
    QCOMPARE(IdentityNumber::check(number, kToday), problem);
    QCOMPARE(IdentityNumber::isValid(number, kToday), problem == Problem::None);
}

void TestIdentityNumber::derivedValues_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QDate>("birth");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<int>("age");
    // The age is the difference of the years, less one until the birthday is reached: 2026 - 1949
    // is 77, so 76 on 30 December and 77 on the 31st.
    QTest::newRow("woman, day before birthday")
        << "11010519491231002X" << QDate(1949, 12, 31) << "女" << QDate(2026, 12, 30) << 76;
    QTest::newRow("woman, on birthday")
        << "11010519491231002X" << QDate(1949, 12, 31) << "女" << QDate(2026, 12, 31) << 77;
    // The 17th digit gives the sex, odd for a man: here it is 1, in the rows above 2. In the old
    // form it is the last digit.
    QTest::newRow("man") << "440524188001010014" << QDate(1880, 1, 1) << "男" << QDate(1880, 1, 1)
                         << 0;
    // On 28 February 2001 the birthday of 29 February is not yet reached, so the age is still 0.
    QTest::newRow("leap-day birthday in a common year")
        << "320104200002291238" << QDate(2000, 2, 29) << "男" << QDate(2001, 2, 28) << 0;
    QTest::newRow("old form, man")
        << "110105491231003" << QDate(1949, 12, 31) << "男" << QDate(2026, 12, 21) << 76;
    // -1 means that there is no age, either because the day lies before the birth or because the
    // text is not a number. Callers must not take it for an age.
    QTest::newRow("before birth") << "320104200002291238" << QDate(2000, 2, 29) << "男"
                                  << QDate(1999, 1, 1) << -1;
    QTest::newRow("not a number") << "1101051949" << QDate() << "" << QDate(2026, 1, 1) << -1;
}

void TestIdentityNumber::derivedValues() {
    QFETCH(QString, number);
    QFETCH(QDate, birth);
    QFETCH(QString, sex);
    QFETCH(QDate, day);
    QFETCH(int, age);
    QCOMPARE(IdentityNumber::birthDate(number), birth);
    QCOMPARE(IdentityNumber::sex(number), sex);
    QCOMPARE(IdentityNumber::ageOn(number, day), age);
}

void TestIdentityNumber::fifteenDigitsBecomeEighteen_data() {
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("eighteen");
    // The century 19 goes in after the six digits of the area, then the check character is added:
    // 110105 + 19 + 491231002 + X.
    QTest::newRow("old form") << "110105491231002"
                              << "11010519491231002X";
    QTest::newRow("lower-case x") << "11010519491231002x"
                                  << "11010519491231002X";
    QTest::newRow("other text unchanged") << "abc"
                                          << "abc";
}

void TestIdentityNumber::fifteenDigitsBecomeEighteen() {
    QFETCH(QString, number);
    QFETCH(QString, eighteen);
    const QString converted = IdentityNumber::toEighteen(number);
    QCOMPARE(converted, eighteen);
    // Only a converted number has values to compare; "abc" comes back as it was and would not be
    // valid.
    if (number.size() == 15) {
        QVERIFY(IdentityNumber::isValid(converted, kToday));
        QCOMPARE(IdentityNumber::birthDate(converted), IdentityNumber::birthDate(number));
        QCOMPARE(IdentityNumber::sex(converted), IdentityNumber::sex(number));
    }
}

void TestIdentityNumber::composeGivesTheCheckCharacter() {
    // The serial number is padded to three digits, so 2 becomes 002, and the last character is
    // worked out from the 17 before it.
    QCOMPARE(IdentityNumber::compose(QStringLiteral("110105"), QDate(1949, 12, 31), 2),
             QStringLiteral("11010519491231002X"));
    QCOMPARE(IdentityNumber::compose(QStringLiteral("320104"), QDate(2000, 2, 29), 123),
             QStringLiteral("320104200002291238"));
}

QTEST_GUILESS_MAIN(TestIdentityNumber)
#include "tst_identitynumber.moc"
