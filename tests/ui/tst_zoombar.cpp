/*
 * Checks the order of events when a ZoomBar moves, whether by setPosition or by a key press. A log
 * attached to the bar writes down the position seen by each handler and, while changing runs,
 * copies that position into the tag. The tests then compare the log, the tag and the final
 * position, so a log must be attached before the move under test.
 */
#include "TestSupport.h"

#include "ui/ZoomBar.h"

using namespace tessaly;

namespace {

// Records "changing:<position>" and "change:<position>" as the handlers would see them.
struct EventLog {
    // The lambdas capture this log by reference, so it must outlive every move of the bar.
    explicit EventLog(ZoomBar& bar) {
        QObject::connect(&bar, &ZoomBar::changing, [&] {
            // Changing runs before the new position is stored, so the tag keeps the old one:
            // moving 60 to 40 leaves 60.
            bar.setTag(bar.position());
            events << QStringLiteral("changing:%1").arg(bar.position());
        });
        QObject::connect(&bar, &ZoomBar::changed,
                         [&] { events << QStringLiteral("change:%1").arg(bar.position()); });
    }
    QStringList events;
};

}  // namespace

class TestZoomBar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setPosition_data() {
        QTest::addColumn<int>("request");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("tag");
        QTest::newRow("same value: nothing") << 100 << QStringList{} << 100;
        QTest::newRow("in range") << 50 << QStringList{"changing:100", "change:50"} << 100;
        // 150 differs from the current 100, so both events fire even though clamping ends at 100
        // again.
        QTest::newRow("above: clamped, still fires")
            << 150 << QStringList{"changing:100", "change:100"} << 100;
        QTest::newRow("below: clamped to 20")
            << 5 << QStringList{"changing:100", "change:20"} << 100;
    }
    void setPosition() {
        QFETCH(int, request);
        QFETCH(QStringList, events);
        QFETCH(int, tag);
        ZoomBar bar;
        EventLog log(bar);
        bar.setPosition(request);
        QCOMPARE(log.events, events);
        QCOMPARE(bar.tag(), tag);
        QCOMPARE(bar.value(), bar.position());
    }

    void tagHoldsThePreviousPosition() {
        ZoomBar bar;
        EventLog log(bar);
        bar.setPosition(60);
        bar.setPosition(40);
        QCOMPARE(bar.tag(), 60);
        QCOMPARE(bar.position(), 40);
    }

    void detachedChangeStillRunsChanging() {
        ZoomBar bar;
        EventLog log(bar);
        bar.setPosition(40);
        // Detaching silences only change: the move from 40 to 100 logs changing:40 and no
        // change:100.
        bar.setChangeAttached(false);
        bar.setPosition(100);
        bar.setChangeAttached(true);
        QCOMPARE(log.events, (QStringList{"changing:100", "change:40", "changing:40"}));
        QCOMPARE(bar.position(), 100);
    }

    void userKeysGoTheSameWay_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // From 50, an arrow steps by 1 and a page by 10; Home and End reach the limits 20 and 100.
        QTest::newRow("left arrow") << int(Qt::Key_Left) << 49;
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 60;
        QTest::newRow("home") << int(Qt::Key_Home) << 20;
        QTest::newRow("end") << int(Qt::Key_End) << 100;
    }
    void userKeysGoTheSameWay() {
        QFETCH(int, key);
        QFETCH(int, expected);
        ZoomBar bar;
        // Moved before the log is attached, so only the key's events are recorded.
        bar.setPosition(50);
        EventLog log(bar);
        QTest::keyClick(&bar, Qt::Key(key));
        QCOMPARE(bar.position(), expected);
        QCOMPARE(log.events,
                 (QStringList{"changing:50", QStringLiteral("change:%1").arg(expected)}));
        QCOMPARE(bar.tag(), 50);
    }
};

TESSALY_TEST_MAIN(TestZoomBar)
#include "tst_zoombar.moc"
