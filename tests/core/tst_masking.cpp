/*
 * Checks the masking of identity numbers and phone numbers by comparing whole masked texts. Each
 * text goes through the direct function and through Masking::apply with the matching kind, so the
 * two ways in can't drift apart. Identity numbers are masked as one run of characters, while phone
 * texts keep their separators and words and may hold more than one number.
 */
#include "core/Masking.h"

#include <QTest>

using tessaly::Masking;

class TestMasking : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identityNumber_data();
    void identityNumber();
    void phone_data();
    void phone();
    void kindsLeaveOtherTextAlone();
};

void TestMasking::identityNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The first six and the last four characters stay, and each one between becomes an asterisk:
    // 18 - 10 gives 8. The same rule gives 5 asterisks for 15 digits and 7 for 17.
    QTest::newRow("18 digits") << "370102199003071234"
                               << "370102********1234";
    QTest::newRow("check character X") << "11010519491231002X"
                                       << "110105********002X";
    QTest::newRow("15 digits") << "370102900307123"
                               << "370102*****7123";
    QTest::newRow("17 digits, a digit missing") << "37010219900307123"
                                                << "370102*******7123";
    // Blanks at the ends are dropped before counting; otherwise they would use up places among the
    // six and four that stay visible.
    QTest::newRow("blanks at the ends") << "  370102199003071234\t"
                                        << "370102********1234";
    // A text this short shows no leading part, only its last four characters.
    QTest::newRow("passport, 9 characters") << "E12345678"
                                            << "*****5678";
    // At most half of the text is shown: 2 of 4 here, and none of the single character below,
    // since half of 1 rounds down to 0.
    QTest::newRow("four characters keep half") << "1234"
                                               << "**34";
    QTest::newRow("one character") << "5"
                                   << "*";
    QTest::newRow("empty") << ""
                           << "";
    // A character outside the BMP is one character, never half of one.
    QTest::newRow("rare character")
        << QStringLiteral("𪚥370102199003071234") << QStringLiteral("𪚥37010*********1234");
}

void TestMasking::identityNumber() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Masking::identityNumber(text), shown);
    QCOMPARE(Masking::apply(Masking::Kind::IdentityNumber, text), shown);
}

void TestMasking::phone_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("mobile") << "13812345678"
                            << "138****5678";
    // Separators stay where they are, and only digits are counted and replaced, so the grouping
    // can still be read.
    QTest::newRow("mobile in groups") << "138 1234 5678"
                                      << "138 **** 5678";
    QTest::newRow("mobile with hyphens") << "138-1234-5678"
                                         << "138-****-5678";
    QTest::newRow("country code") << "+86 138 1234 5678"
                                  << "+86 138 **** 5678";
    // The joined 86 is kept in front of the mobile number, so the masked part still begins after
    // 138.
    QTest::newRow("country code joined") << "8613812345678"
                                         << "86138****5678";
    QTest::newRow("fixed line, 4-digit area code") << "0531-88776655"
                                                   << "0531-****6655";
    QTest::newRow("fixed line, 3-digit area code") << "010-62345678"
                                                   << "010-****5678";
    // Without a separator the area code is told from the digits: 025 has three, 0531 in the next
    // row has four. Both leave eight digits, of which the last four show.
    QTest::newRow("fixed line without separator, 02x") << "02587654321"
                                                       << "025****4321";
    QTest::newRow("fixed line without separator, 0531") << "053188776655"
                                                        << "0531****6655";
    QTest::newRow("local number") << "88776655"
                                  << "****6655";
    // Seven digits show three and five digits show two, because no more than half may be seen.
    QTest::newRow("seven digits") << "8877665"
                                  << "****665";
    QTest::newRow("service number keeps at most half") << "95588"
                                                       << "***88";
    QTest::newRow("two mobiles") << "13812345678/13987654321"
                                 << "138****5678/139****4321";
    // A blank can group one number, as in "138 1234 5678", or part two. Here each side is a full
    // mobile number, so each gets its own mask.
    QTest::newRow("two mobiles parted by a blank") << "13812345678 13987654321"
                                                   << "138****5678 139****4321";
    // The extension is masked as a short number of its own and shows half of its four digits.
    QTest::newRow("extension") << "0531-88776655-8021"
                               << "0531-****6655-**21";
    QTest::newRow("words around") << QStringLiteral("父亲13812345678（白天）")
                                  << QStringLiteral("父亲138****5678（白天）");
    // Full-width digits are recognised as well, and those that stay visible keep their form.
    QTest::newRow("full-width digits")
        << QStringLiteral("１３８１２３４５６７８") << QStringLiteral("１３８****５６７８");
    QTest::newRow("no number") << QStringLiteral("无") << QStringLiteral("无");
    QTest::newRow("empty") << ""
                           << "";
    // Unlike identityNumber, phone does not trim the text.
    QTest::newRow("a blank at the end stays") << "13812345678 "
                                              << "138****5678 ";
}

void TestMasking::phone() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(Masking::phone(text), shown);
    QCOMPARE(Masking::apply(Masking::Kind::Phone, text), shown);
}

void TestMasking::kindsLeaveOtherTextAlone() {
    // The kind None returns the text untouched, outer blanks included, even if it looks like an
    // identity number.
    const QString text = QStringLiteral(" 370102199003071234 ");
    QCOMPARE(Masking::apply(Masking::Kind::None, text), text);
}

QTEST_APPLESS_MAIN(TestMasking)
#include "tst_masking.moc"
