/*
 * Checks the small text helpers: padding numbers, taking the part after a separator, trimming, and
 * cutting to a number of bytes. Lengths are counted in GB18030 bytes, not in QChars, so the rows
 * mix characters of one, two and four bytes. TextAfter is tested for its own limit of 500 bytes,
 * cutToGbBytes for limits that fall inside a character.
 */
#include "TestSupport.h"

#include "core/Text.h"
#include "core/TextCodec.h"

using namespace tessaly;

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void zeroPad_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("7") << 7 << 2 << "07";
        QTest::newRow("0") << 0 << 2 << "00";
        QTest::newRow("99") << 99 << 2 << "99";
        // The width is exact, not a minimum: the leading digits are dropped, so 123 gives "23" and
        // 100 gives "00".
        QTest::newRow("123 keeps last two") << 123 << 2 << "23";
        QTest::newRow("100") << 100 << 2 << "00";
        QTest::newRow("width 3") << 5 << 3 << "005";
    }
    void zeroPad() {
        QFETCH(int, value);
        QFETCH(int, width);
        QFETCH(QString, expected);
        QCOMPARE(ZeroPad(value, width), expected);
    }

    void textAfter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("numbered") << "3-A1"
                                  << "A1";
        QTest::newRow("first hyphen only") << "a-b-c"
                                           << "b-c";
        // Without a separator the whole text comes back, while a separator at the end gives an
        // empty text.
        QTest::newRow("no separator") << "abc"
                                      << "abc";
        QTest::newRow("separator at end") << "abc-"
                                          << "";
        QTest::newRow("chinese") << "12-金桂苑3栋"
                                 << "金桂苑3栋";
    }
    void textAfter() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TextAfter(text, '-'), expected);
    }

    void trimBlanksKeepsIdeographicSpaces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blanks") << "  金桂苑 "
                                << "金桂苑";
        QTest::newRow("tab and newline") << "\t楼\r\n"
                                         << "楼";
        // QString::trimmed would remove U+3000 too. Here only the ordinary blank at the end goes,
        // and the ideographic spaces remain part of the text.
        QTest::newRow("ideographic spaces stay")
            << QStringLiteral("\u3000楼\u3000 ") << QStringLiteral("\u3000楼\u3000");
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void trimBlanksKeepsIdeographicSpaces() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimBlanks(text), expected);
    }

    void textAfterCutsAt500Bytes() {
        const QString tail = QString(300, QChar(0x697C));  // 楼: two bytes each
        // 300 characters of two bytes are 600, cut to 500 bytes or 250 characters. The "1-" does
        // not count towards the limit; with it only 249 characters would fit.
        const QString cut = TextAfter(QStringLiteral("1-") + tail, '-');
        QCOMPARE(cut.size(), 250);
        QCOMPARE(textcodec::gbByteLength(cut), 500);
    }

    void cutNeverSplitsACharacter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ascii fits") << "abc" << 3 << "abc";
        QTest::newRow("ascii cut") << "abcd" << 3 << "abc";
        // "a楼" takes three bytes. A limit of 2 falls inside 楼, so the result is "a", one byte
        // short of the limit.
        QTest::newRow("two-byte char not halved") << "a楼" << 2 << "a";
        QTest::newRow("two-byte fits") << "a楼" << 3 << "a楼";
        // U+20000 is a four-byte character in GB18030 (a surrogate pair in UTF-16).
        QTest::newRow("four-byte char not halved") << QStringLiteral("a\U00020000") << 4 << "a";
        QTest::newRow("four-byte fits")
            << QStringLiteral("a\U00020000") << 5 << QStringLiteral("a\U00020000");
    }
    void cutNeverSplitsACharacter() {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, expected);
        // The limit is an upper bound: the result may be shorter, but it ends on a whole
        // character.
        QCOMPARE(textcodec::cutToGbBytes(text, limit), expected);
    }
};

TESSALY_TEST_MAIN(TestText)
#include "tst_text.moc"
