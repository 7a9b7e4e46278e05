/*
 * Pins the whole-number arithmetic that carries map coordinates between zoom levels and picks the
 * zoom at which a picture fits its box. Each _data slot fills a table, and Qt Test runs the slot
 * of the same name once per row, so a new case needs only a new row. No window or picture file
 * takes part.
 */
#include "TestSupport.h"

#include "map/MapCoordinates.h"

using namespace tessaly;

class TestMapCoordinates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scaled_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<int>("expected");
        // Halves go to the even neighbour, never away from zero.
        QTest::newRow("101 to 50 percent") << 101 << 50 << 100 << 50;
        // The way back gives 100, not the 101 of the first row: what rounding drops is lost for
        // good.
        QTest::newRow("back from 50 to 100") << 50 << 100 << 50 << 100;
        QTest::newRow("103 to 50 percent") << 103 << 50 << 100 << 52;
        QTest::newRow("negative half") << -5 << 50 << 100 << -2;
        // -8 × 57 / 100 is -4.56, so the nearest value lies further from zero; cutting off the
        // fraction would give -4.
        QTest::newRow("map top at 57 percent") << -8 << 57 << 100 << -5;
        // 30000 × 80000 overflows int: the product must be formed wider.
        QTest::newRow("large product") << 30000 << 80000 << 100000 << 24000;
    }
    void scaled() {
        QFETCH(int, value);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(int, expected);
        QCOMPARE(MapCoordinates::scaled(value, numerator, denominator), expected);
    }

    void toStored_data() {
        QTest::addColumn<int>("displayed");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("expected");
        // Storing divides by the zoom: 100 × 100 / 60 is 166.67.
        QTest::newRow("60 percent stores 100 as 167") << 100 << 60 << 167;
        QTest::newRow("unchanged at 100") << 100 << 100 << 100;
        QTest::newRow("half up to even") << 5 << 40 << 12;    // 12.5
        QTest::newRow("half down to even") << 7 << 40 << 18;  // 17.5 goes up to 18
        QTest::newRow("20 percent") << 33 << 20 << 165;
    }
    void toStored() {
        QFETCH(int, displayed);
        QFETCH(int, zoom);
        QFETCH(int, expected);
        QCOMPARE(MapCoordinates::toStored(displayed, zoom), expected);
    }

    void fitZoom_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<int>("expected");
        // The smaller ratio wins: 800 / 2000 is 40 percent, 600 / 500 would be 120.
        QTest::newRow("wide picture: width decides") << QSize(2000, 500) << QSize(800, 600) << 40;
        QTest::newRow("tall picture: height decides") << QSize(500, 2000) << QSize(800, 600) << 30;
        QTest::newRow("same ratio: height decides") << QSize(1600, 1200) << QSize(800, 601) << 50;
        QTest::newRow("smaller than the box: above 100, not clamped")
            << QSize(400, 300) << QSize(800, 600) << 200;
        QTest::newRow("very large: below 20, not clamped")
            << QSize(8000, 6000) << QSize(800, 600) << 10;
        QTest::newRow("exactly the box") << QSize(800, 600) << QSize(800, 600) << 100;
        QTest::newRow("half rounds to even") << QSize(1000, 100) << QSize(125, 600) << 12;
        // An empty picture has no ratio, so 100 is expected rather than a division by zero.
        QTest::newRow("no picture fits at 100") << QSize(0, 0) << QSize(800, 600) << 100;
    }
    void fitZoom() {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(int, expected);
        QCOMPARE(MapCoordinates::fitZoom(picture, box), expected);
    }
};

TESSALY_TEST_MAIN(TestMapCoordinates)
#include "tst_mapcoordinates.moc"
