/*
 * Drives the real main window on a prepared folder and database and checks how the community map,
 * the area plans and their markers open, zoom, drag and navigate. What the map opens with goes
 * into an Office before the window is shown; after that, mouse and key events are sent and pages,
 * marker places, stored coordinates and recorded dialogs are compared. A marker shows at its
 * stored point times the zoom, and a drop is turned back into stored coordinates. Page 1 holds the
 * community map, page 2 the area plan, page 4 the building photo.
 */
#include "TestSupport.h"

#include "Office.h"
#include "map/MapCoordinates.h"
#include "map/MapNavigator.h"
#include "map/MapZoom.h"
#include "ui/PageControl.h"
#include "ui/ZoomBar.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace tessaly;
using tessaly::test::Office;
using tessaly::test::pressMoveRelease;
using tessaly::test::sendMouse;

namespace {

// A very tall community map: whatever the box, its fit is below 20, so the map opens at 20
// percent and every position is known. It is wide enough for every marker of these tests.
void tallMap(Office& f) {
    // At 20 percent this shows as 420 × 1600.
    f.picture(QStringLiteral("image/main.jpg"), QSize(2100, 8000));
}

// What happened, in order: page changes and the plan bar's two events.
struct EventLog {
    // The lambdas capture this and are tied to context, so the connections end with the log, which
    // may therefore die before the window. Direct connections run in the order they were made, so
    // a log created after the window hears an event after the window's own handlers.
    explicit EventLog(TFMain& w) {
        QObject::connect(w.pc1, &PageControl::changed, &context, [this, &w] {
            entries << QStringLiteral("page %1").arg(w.pc1->activePageIndex());
        });
        // The position read here is still the old one; the new one is visible only in "changed".
        QObject::connect(w.Trk2, &ZoomBar::changing, &context, [this, &w] {
            entries << QStringLiteral("changing from %1").arg(w.Trk2->position());
        });
        QObject::connect(w.Trk2, &ZoomBar::changed, &context, [this, &w] {
            entries << QStringLiteral("changed to %1").arg(w.Trk2->position());
        });
    }
    QObject context;
    QStringList entries;
};

}  // namespace

class TestMapNavigator : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests, so every later test and data table can derive picture sizes from
    // the measured boxes. The probe window is gone again when this slot returns.
    void initTestCase() {
        // The boxes' outer sizes at the fixture's window size, to make pictures that fit them
        // exactly, twice, or not at all.
        Office probe;
        probe.show();
        m_mapBox = probe.w->ScrollBox1->size();
        // The plan's box gets its final size only once its page has been shown, so the page is
        // opened before measuring.
        probe.w->pc1->setActivePageIndex(2);
        m_planBox = probe.w->ScrollBox2->size();
        QVERIFY(m_mapBox.width() > 200 && m_mapBox.height() > 200);
    }
    // Runs before every data row as well as every test, so dialogs recorded by one row cannot be
    // counted in the next.
    void init() { Dialogs::reset(); }

    void communityMapOpensFittedWithItsMarkers() {
        Office f;
        tallMap(f);
        // The blanks around the name are deliberate: the marker is looked up below, and labelled,
        // without them.
        const int east = f.area(QStringLiteral("  东苑 "), 101, 203);
        f.area(QStringLiteral("西苑"), 500, 300);
        // The window is built by hand instead of through f.show(), so that the listener is
        // connected before the first show and hears the page changes of opening.
        f.w = std::make_unique<TFMain>(*f.dm);
        QStringList pages;
        connect(f.w->pc1, &PageControl::changed, f.w.get(),
                [&] { pages << QString::number(f.w->pc1->activePageIndex()); });
        f.w->resize(1200, 800);
        f.w->show();

        // Opening passes through page 0 and ends on page 1, with no further change; an extra entry
        // would mean that loading the markers or fitting the map switched pages again.
        QCOMPARE(pages, (QStringList{"0", "1"}));
        QCOMPARE(f.w->Trk1->position(), 20);
        QCOMPARE(f.w->labrate1->text(), QStringLiteral("20%"));
        QCOMPARE(f.w->Image1->size(), QSize(420, 1600));
        QCOMPARE(f.w->Image1->pos(), QPoint(0, -2));  // -8 × 20 / 100 = -1.6
        QCOMPARE(f.markers(f.mapCanvas()).size(), 2);
        QVERIFY(f.w->bmp1_sample == nullptr);

        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        QVERIFY(m);
        QCOMPARE(m->tag(), east);
        QCOMPARE(m->pos(), QPoint(20, 41));  // 20.2 and 40.6
        QCOMPARE(m->size(), QSize(12, 14));  // the bitmap's own size
        QCOMPARE(m->toolTip(), QStringLiteral("东苑"));
        QCOMPARE(m->accessibleName(), QStringLiteral("东苑"));
        QCOMPARE(m->accessibleDescription(), QStringLiteral("东苑"));
        QCOMPARE(m->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(m->isVisible());
        // Above the map picture: a point of the marker finds the marker.
        QCOMPARE(f.mapCanvas()->childAt(m->geometry().center()), m);
        // The canvas covers the whole picture, so the box can scroll to its end.
        QVERIFY(f.mapCanvas()->height() >= 1598);
        QVERIFY(Dialogs::records().isEmpty());
    }

    // The four rows cover a fit above, at and below 100 percent and one under the bar's lower
    // limit of 20. Sizes are factors of the measured box, so the rows do not depend on the window
    // style.
    void communityMapFit_data() {
        QTest::addColumn<double>("scale");  // picture size over box size, both directions
        QTest::addColumn<double>("wider");  // extra factor for the width
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("markerLeft");
        // The fit is 200 percent and the bar stops at 100, yet the zoom step runs and writes the
        // label.
        QTest::newRow("smaller than the box: 100, handler runs")
            << 0.5 << 1.0 << 100 << "100%" << 101;
        // The fit equals the position the bar already has, so no step runs and the label keeps the
        // text it started with, 30%, although the map shows at 100.
        QTest::newRow("exactly the box: nothing fires") << 1.0 << 1.0 << 100 << "30%" << 101;
        // Width decides: box over picture is 1/2. The marker stored at 101 lands on 50.5, which
        // rounds to the even 50.
        QTest::newRow("twice as wide: 50") << 1.0 << 2.0 << 50 << "50%" << 50;
        // One sixth is about 17 percent, which the bar raises to 20; 101 then shows at 20.2, so
        // 20.
        QTest::newRow("far larger: 20") << 6.0 << 1.0 << 20 << "20%" << 20;
    }
    void communityMapFit() {
        QFETCH(double, scale);
        QFETCH(double, wider);
        QFETCH(int, position);
        QFETCH(QString, label);
        QFETCH(int, markerLeft);
        Office f;
        const QSize size(qRound(m_mapBox.width() * scale * wider),
                         qRound(m_mapBox.height() * scale));
        f.picture(QStringLiteral("image/main.jpg"), size);
        f.area(QStringLiteral("东苑"), 101, 101);
        f.show();
        // The picture was sized from the probe's box; if this window's box differed, the expected
        // fits below would mean nothing.
        QCOMPARE(f.w->ScrollBox1->size(), m_mapBox);
        QCOMPARE(f.w->Trk1->position(), position);
        QCOMPARE(f.w->labrate1->text(), label);
        QCOMPARE(f.marker(f.mapCanvas(), QStringLiteral("东苑"))->x(), markerLeft);
        QCOMPARE(f.w->Image1->width(), MapCoordinates::scaled(size.width(), position, 100));
    }

    // Markers and picture scale differently. A marker steps from its current place and so gathers
    // rounding errors, while the picture is computed from its natural size and returns exactly to
    // 300 × 200.
    void zoomStepsScaleFromTheNaturalSize() {
        Office f;
        f.picture(QStringLiteral("image/main.jpg"), QSize(300, 200));  // opens at 100
        f.area(QStringLiteral("东苑"), 101, 51);
        f.show();
        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        QCOMPARE(f.w->labrate1->text(), QStringLiteral("100%"));

        f.w->Trk1->setPosition(50);
        QCOMPARE(m->pos(), QPoint(50, 26));  // 50.5 and 25.5 go to the even neighbour
        QCOMPARE(f.w->Image1->geometry(), QRect(0, -4, 150, 100));
        // The tag reads 100, the zoom before this step, while the bar itself is already at 50.
        QCOMPARE(f.w->Trk1->tag(), 100);
        QCOMPARE(f.w->labrate1->text(), QStringLiteral("50%"));

        f.w->Trk1->setPosition(100);
        // Doubling the rounded (50, 26) gives (100, 52), not the stored (101, 51). Only the shown
        // place drifts here; nothing has been dropped, so nothing is stored.
        QCOMPARE(m->pos(), QPoint(100, 52));  // rounding accumulates over steps
        QCOMPARE(f.w->Image1->geometry(), QRect(0, -8, 300, 200));
        QCOMPARE(f.w->labrate1->text(), QStringLiteral("100%"));

        // Off its page the bar moves but nothing is scaled.
        f.w->pc1->setActivePageIndex(0);
        f.w->Trk1->setPosition(70);
        QCOMPARE(m->pos(), QPoint(100, 52));
        QCOMPARE(f.w->labrate1->text(), QStringLiteral("100%"));
    }

    // A row gives the button, whether Ctrl is held, how far the marker is dragged, and what must
    // hold after the press and after the release. A null offset means a plain click. The stored
    // point changes only in the rows that drag.
    void markerMouse_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("pageAfterPress");
        QTest::addColumn<int>("pageAfterRelease");
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<bool>("menu");
        const QPoint unchanged(500, 300);
        // At 20 percent the marker shows at (100, 60); dropped at (130, 80) it stores (650, 400).
        QTest::newRow("left click navigates")
            << Qt::LeftButton << false << QPoint() << 1 << 2 << unchanged << false;
        QTest::newRow("left drag stores and never navigates")
            << Qt::LeftButton << false << QPoint(30, 20) << 1 << 1 << QPoint(650, 400) << false;
        QTest::newRow("right drag stores too")
            << Qt::RightButton << false << QPoint(30, 20) << 1 << 1 << QPoint(650, 400) << false;
        QTest::newRow("right click opens the menu")
            << Qt::RightButton << false << QPoint() << 1 << 1 << unchanged << true;
        // The page changes on the press already, so the move that follows must leave both the
        // marker and its stored point alone.
        QTest::newRow("ctrl press navigates at once and never drags")
            << Qt::LeftButton << true << QPoint(30, 20) << 2 << 2 << unchanged << false;
    }
    void markerMouse() {
        QFETCH(Qt::MouseButton, button);
        QFETCH(bool, ctrl);
        QFETCH(QPoint, offset);
        QFETCH(int, pageAfterPress);
        QFETCH(int, pageAfterRelease);
        QFETCH(QPoint, stored);
        QFETCH(bool, menu);
        Office f;
        tallMap(f);
        const int id = f.area(QStringLiteral("东苑"), 500, 300);
        // Navigation needs the area's plan picture; without the file the click would end in a
        // message on page 1.
        f.picture(QStringLiteral("image/东苑.jpg"), QSize(400, 300));
        f.building(QStringLiteral("1号楼"), QStringLiteral("东苑"), 10, 10);
        f.show();
        // Qt does not show a menu without actions, so an empty one gets an entry; otherwise the
        // visibility check could never succeed.
        if (f.w->pmbmp1_modi->isEmpty()) {
            f.w->pmbmp1_modi->addAction(QStringLiteral("删除"));
        }
        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        QCOMPARE(m->pos(), QPoint(100, 60));

        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        // A point inside the 12 × 14 marker, away from its edges. Mouse positions are relative to
        // the marker.
        const QPoint grip(4, 4);
        sendMouse(m, QEvent::MouseButtonPress, grip, button, button, mods);
        QCOMPARE(f.w->pc1->activePageIndex(), pageAfterPress);
        // A click sends no move at all, so that it cannot count as a drag.
        if (!offset.isNull()) {
            sendMouse(m, QEvent::MouseMove, grip + offset, Qt::NoButton, button, mods);
        }
        // The marker has followed the pointer, so at release the pointer is again at the grip
        // point relative to it.
        sendMouse(m, QEvent::MouseButtonRelease, grip, button, Qt::NoButton, mods);

        QCOMPARE(f.w->pc1->activePageIndex(), pageAfterRelease);
        QCOMPARE(f.stored(id), stored);
        QCOMPARE(m->pos(), ctrl || offset.isNull() ? QPoint(100, 60) : QPoint(100, 60) + offset);
        // The current area is set by navigating only; a drag or the menu leaves it empty.
        QCOMPARE(f.w->CurArea, pageAfterRelease == 2 ? QStringLiteral("东苑") : QString());
        QCOMPARE(f.w->CurBuilding, QString());  // a click after a Ctrl-press does not go on
        QCOMPARE(f.w->pmbmp1_modi->isVisible(), menu);
        // An open popup would catch later input, so it is closed before the test goes on.
        f.w->pmbmp1_modi->hide();
        QVERIFY(!f.w->Dragging);
        QVERIFY(!f.w->Moved);
        QCOMPARE(f.w->SelMarker, static_cast<PictureBox*>(m));
        QCOMPARE(m->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(Dialogs::records().isEmpty());
    }

    // At 60 percent the marker shows at (1200, 900). Dropped at (1230, 920) it stores 1230 × 100 /
    // 60 = 2050 and 920 × 100 / 60 = 1533.3, so 1533. The scrolled rows expect the same values,
    // because scrolling moves the canvas and not the marker on it.
    void draggedMarkerKeepsItsPlace_data() {
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<QPoint>("stored");
        // Stored (2000, 1500) shows at zoom; dragged by (30, 20) it is stored from there.
        QTest::newRow("100 percent") << 100 << false << QPoint(2030, 1520);
        QTest::newRow("100 percent, scrolled") << 100 << true << QPoint(2030, 1520);
        QTest::newRow("60 percent") << 60 << false << QPoint(2050, 1533);
        QTest::newRow("60 percent, scrolled") << 60 << true << QPoint(2050, 1533);
    }
    void draggedMarkerKeepsItsPlace() {
        QFETCH(int, zoom);
        QFETCH(bool, scrolled);
        QFETCH(QPoint, stored);
        Office f;
        tallMap(f);
        const int id = f.area(QStringLiteral("东苑"), 2000, 1500);
        f.show();
        f.w->Trk1->setPosition(zoom);
        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        // This is (2000, 1500) × zoom / 100. The step from 20 percent, where the marker is at
        // (400, 300), loses nothing to rounding, so the comparison can be exact.
        const QPoint shown(20 * zoom, 15 * zoom);
        QCOMPARE(m->pos(), shown);
        if (scrolled) {
            QScrollBar* h = f.w->ScrollBox1->horizontalScrollBar();
            QScrollBar* v = f.w->ScrollBox1->verticalScrollBar();
            // Without room to scroll, the scrolled rows would silently repeat the unscrolled ones.
            QVERIFY(h->maximum() > 0 && v->maximum() > 0);
            h->setValue(h->maximum());
            v->setValue(v->maximum());
        }
        pressMoveRelease(m, Qt::LeftButton, QPoint(30, 20));
        QCOMPARE(m->pos(), shown + QPoint(30, 20));
        QCOMPARE(f.stored(id), stored);

        // After a restart the marker comes back at its stored place, fitted.
        f.w.reset();
        // A new window reads the same database, so this proves that the drop was written and not
        // just kept in the old marker. For example, 1533 comes back at 306.6, so 307.
        f.show();
        m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        QCOMPARE(m->pos(), QPoint(MapCoordinates::scaled(stored.x(), 20, 100),
                                  MapCoordinates::scaled(stored.y(), 20, 100)));
    }

    // A write that fails must still end the drag; a press left open would keep the marker glued to
    // the mouse.
    void failedPositionUpdateIsShownAndEndsThePress() {
        Office f;
        tallMap(f);
        f.area(QStringLiteral("东苑"), 500, 300);
        f.show();
        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        // The table goes only after the markers have been loaded from it, so the first statement
        // to fail is the update at the drop.
        f.dm->cn->exec(QStringLiteral("drop table dwb"));
        pressMoveRelease(m, Qt::LeftButton, QPoint(30, 20));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
        QCOMPARE(m->pos(), QPoint(130, 80));  // stays where it was dropped
        QVERIFY(!f.w->Dragging && !f.w->Moved);
        // With the press over, moving the mouse no longer drags.
        sendMouse(m, QEvent::MouseMove, {9, 9}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(m->pos(), QPoint(130, 80));
    }

    // The page changes while the button is still down, so at release neither map page is active.
    // The zoom must come from the canvas the marker sits on: 50 percent for the plan. With the
    // community map's 20 the stored point would be (550, 275).
    void dragEndingOffTheMapPagesUsesTheMarkersZoom() {
        Office f;
        tallMap(f);  // community map at 20 percent
        f.area(QStringLiteral("东苑"), 100, 100);
        f.picture(QStringLiteral("image/东苑.jpg"),
                  QSize(m_planBox.width() * 2, m_planBox.height()));  // plan at 50
        const int id = f.building(QStringLiteral("1号楼"), QStringLiteral("东苑"), 200, 100);
        f.show();
        pressMoveRelease(f.marker(f.mapCanvas(), QStringLiteral("东苑")), Qt::LeftButton, {});
        QCOMPARE(f.w->Trk2->position(), 50);
        Marker* m = f.marker(f.planCanvas(), QStringLiteral("1号楼"));
        QCOMPARE(m->pos(), QPoint(100, 50));

        sendMouse(m, QEvent::MouseButtonPress, {4, 4}, Qt::LeftButton, Qt::LeftButton);
        // From (4, 4) to (14, 9) is a drag by (10, 5): the marker goes to (110, 55), which at 50
        // percent stores (220, 110).
        sendMouse(m, QEvent::MouseMove, {14, 9}, Qt::NoButton, Qt::LeftButton);
        f.w->pc1->setActivePageIndex(4);
        sendMouse(m, QEvent::MouseButtonRelease, {4, 4}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(f.stored(id), QPoint(220, 110));
        QVERIFY(!f.w->Dragging && !f.w->Moved);
    }

    // Opens one plan, zooms it by hand, then opens a second one with a different fit, to show that
    // neither the markers, the list nor the zoom of the first survive. The two fits, 50 and 25,
    // differ so that a leftover zoom would be noticed.
    void planOpensFittedInTheStatedOrder() {
        Office f;
        tallMap(f);
        f.area(QStringLiteral("东苑"), 100, 100);
        f.area(QStringLiteral("西苑"), 200, 100);
        f.picture(QStringLiteral("image/东苑.jpg"),
                  QSize(m_planBox.width() * 2, m_planBox.height()));  // fit 50
        // This second picture of the area, with sj after the name, is expected in Image3 next to
        // the plan.
        f.picture(QStringLiteral("image/东苑sj.jpg"), QSize(64, 48));
        f.picture(QStringLiteral("image/西苑.jpg"),
                  QSize(m_planBox.width() * 4, m_planBox.height()));  // fit 25
        const int first = f.building(QStringLiteral(" 1号楼 "), QStringLiteral("东苑"), 101, 41);
        f.building(QStringLiteral("2-1号楼"), QStringLiteral("东苑"), 300, 200);
        f.building(QStringLiteral("3号楼"), QStringLiteral("西苑"), 400, 80);
        // This building's area has no entry, so it must turn up on neither plan; the counts of 2
        // and 1 below would catch it.
        f.building(QStringLiteral("孤楼"), QStringLiteral("无此小区"), 1, 1);
        f.show();

        pressMoveRelease(f.marker(f.mapCanvas(), QStringLiteral("东苑")), Qt::LeftButton, {});
        QCOMPARE(f.w->pc1->activePageIndex(), 2);
        QCOMPARE(f.w->CurArea, QStringLiteral("东苑"));
        QCOMPARE(f.w->Image3->pictureSize(), QSize(64, 48));
        // The natural width is kept, not the shown one, which is half of it here.
        QCOMPARE(f.w->PlanBaseWidth, m_planBox.width() * 2);
        QCOMPARE(f.markers(f.planCanvas()).size(), 2);
        Marker* m = f.marker(f.planCanvas(), QStringLiteral("1号楼"));
        QCOMPARE(m->tag(), first);
        QCOMPARE(m->pos(), QPoint(50, 20));  // 50.5 and 20.5 to even
        QCOMPARE(f.w->lst_ld->count(), 2);
        // An entry is a running number, a dash and the trimmed name. The second name contains a
        // dash itself, so only the first dash of an entry separates number and name.
        QCOMPARE(f.w->lst_ld->item(0)->text(), QStringLiteral("1-1号楼"));
        QCOMPARE(f.w->lst_ld->item(1)->text(), QStringLiteral("2-2-1号楼"));

        // The user zooms this plan, then opens another one: it opens at its own fit.
        f.w->Trk2->setPosition(80);
        // The step starts from the shown (50, 20) at 50 percent: 50 × 80 / 50 = 80 and 20 × 80 /
        // 50 = 32. From the stored 101 it would have been 81.
        QCOMPARE(m->pos(), QPoint(80, 32));
        QCOMPARE(f.w->labrate2->text(), QStringLiteral("80%"));
        // The way back to the map comes before the log is created, so that page change is not
        // among the entries.
        f.w->pc1->setActivePageIndex(1);
        EventLog log(*f.w);
        pressMoveRelease(f.marker(f.mapCanvas(), QStringLiteral("西苑")), Qt::LeftButton, {});
        // The log hears "changed" after the zoom step, which ran first and changed pages twice.
        QCOMPARE(log.entries, (QStringList{"page 2",             // the click
                                           "page 1", "page 2",   // building markers
                                           "changing from 80",   // reset to 100, detached
                                           "changing from 100",  // the fit
                                           "page 1", "page 2", "changed to 25"}));
        // The fit started from 100, not from the user's 80: the bar was reset first. Without the
        // reset, markers placed at their stored points would be scaled by 25 / 80 and end up in
        // the wrong place.
        QCOMPARE(f.w->Trk2->tag(), 100);
        QCOMPARE(f.w->labrate2->text(), QStringLiteral("25%"));
        QCOMPARE(f.markers(f.planCanvas()).size(), 1);
        // Stored (400, 80) at 25 percent.
        QCOMPARE(f.marker(f.planCanvas(), QStringLiteral("3号楼"))->pos(), QPoint(100, 20));
        QCOMPARE(f.w->Image2->width(), m_planBox.width());
        QCOMPARE(f.w->lst_ld->count(), 1);

        // A building marker opens its photo; the area stays.
        f.picture(QStringLiteral("image/3号楼.jpg"), QSize(32, 24));
        // The photo file was written just before this click, long after the window opened, so
        // pictures are looked up when they are needed.
        pressMoveRelease(f.marker(f.planCanvas(), QStringLiteral("3号楼")), Qt::LeftButton, {});
        QCOMPARE(f.w->pc1->activePageIndex(), 4);
        QCOMPARE(f.w->CurBuilding, QStringLiteral("3号楼"));
        QCOMPARE(f.w->CurArea, QStringLiteral("西苑"));
        QCOMPARE(f.w->Image4->pictureSize(), QSize(32, 24));
        QVERIFY(Dialogs::records().isEmpty());
    }

    // An area without buildings must still clear the markers and the list of the plan shown before
    // it, which is why an area with one building is opened first.
    void areaWithoutBuildings() {
        Office f;
        tallMap(f);
        f.area(QStringLiteral("东苑"), 100, 100);
        f.area(QStringLiteral("空苑"), 200, 100);
        f.picture(QStringLiteral("image/东苑.jpg"), QSize(300, 200));
        f.picture(QStringLiteral("image/空苑.jpg"), QSize(300, 200));
        f.building(QStringLiteral("1号楼"), QStringLiteral("东苑"), 10, 10);
        f.show();
        pressMoveRelease(f.marker(f.mapCanvas(), QStringLiteral("东苑")), Qt::LeftButton, {});
        f.w->pc1->setActivePageIndex(1);
        // The first plan left the bar at 100, so the log holds no separate reset, unlike the one
        // of a plan that was zoomed.
        EventLog log(*f.w);
        pressMoveRelease(f.marker(f.mapCanvas(), QStringLiteral("空苑")), Qt::LeftButton, {});
        // No page change while the markers load; the fit above 100 still runs the zoom step.
        QCOMPARE(log.entries, (QStringList{"page 2", "changing from 100", "page 1", "page 2",
                                           "changed to 100"}));
        QVERIFY(f.markers(f.planCanvas()).isEmpty());
        QCOMPARE(f.w->lst_ld->count(), 0);
        QCOMPARE(f.w->labrate2->text(), QStringLiteral("100%"));
    }

    // A marker dropped past an edge of its picture is stored, and shown, on the picture.
    void dropPastAnEdge_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QPoint>("stored");
        // Community map 2100 x 8000 at 20 percent, marker shown at (100, 60), 12 x 14.
        QTest::newRow("map, past the top left") << 1 << QPoint(-200, -100) << QPoint(0, 0);
        QTest::newRow("map, past the left") << 1 << QPoint(-150, 20) << QPoint(0, 400);
        // The limit leaves room for the marker's own width in natural pixels: 2100 - 12 = 2088.
        // The height stays at the stored 300.
        QTest::newRow("map, past the right") << 1 << QPoint(400, 0) << QPoint(2088, 300);
        QTest::newRow("map, inside") << 1 << QPoint(30, 20) << QPoint(650, 400);
        // Plan twice the box wide at 50 percent, marker shown at (100, 50).
        QTest::newRow("plan, past the top") << 2 << QPoint(10, -80) << QPoint(220, 0);
        // -1 stands for the lowest allowed place, which depends on the measured box and the
        // marker's height and is worked out in the test.
        QTest::newRow("plan, past the bottom") << 2 << QPoint(0, 5000) << QPoint(200, -1);
    }
    void dropPastAnEdge() {
        QFETCH(int, page);
        QFETCH(QPoint, offset);
        QFETCH(QPoint, stored);
        Office f;
        tallMap(f);
        const int area = f.area(QStringLiteral("东苑"), 500, 300);
        const QSize plan(m_planBox.width() * 2, m_planBox.height());
        f.picture(QStringLiteral("image/东苑.jpg"), plan);
        const int building = f.building(QStringLiteral("1号楼"), QStringLiteral("东苑"), 200, 100);
        f.show();
        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        int id = area;
        int zoom = 20;
        // The plan rows click through to the plan first and then drag the building's marker, so
        // marker, record and zoom are all exchanged together.
        if (page == 2) {
            pressMoveRelease(m, Qt::LeftButton, {});
            QCOMPARE(f.w->pc1->activePageIndex(), 2);
            m = f.marker(f.planCanvas(), QStringLiteral("1号楼"));
            id = building;
            zoom = 50;
            if (stored.y() < 0) {
                stored.setY(plan.height() - m->height());
            }
        }
        pressMoveRelease(m, Qt::LeftButton, offset);
        QCOMPARE(f.stored(id), stored);
        // The marker moves back to where its stored point shows, so screen and database agree at
        // once and not only after a restart.
        QCOMPARE(m->pos(), QPoint(MapCoordinates::scaled(stored.x(), zoom, 100),
                                  MapCoordinates::scaled(stored.y(), zoom, 100)));
        QVERIFY(m->x() >= 0 && m->y() >= 0);
    }

    // The arrow keys zoom both maps alike, and the focus stays on the bar: a Space after them
    // must not reach the first tool button (a backup).
    void keyboardZoomKeepsTheFocus_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("community map") << 1;
        QTest::newRow("area plan") << 2;
    }
    // A zoom step switches pages and back, which can take the focus off the bar. Keys are sent to
    // whatever widget has the focus, not to the bar directly, so a lost focus shows up as a bar
    // that stops moving.
    void keyboardZoomKeepsTheFocus() {
        QFETCH(int, page);
        Office f;
        // Twice the box in both directions gives a fit of 50, which leaves room for thirteen steps
        // down before the limit of 20.
        f.picture(QStringLiteral("image/main.jpg"), m_mapBox * 2);
        f.area(QStringLiteral("东苑"), 100, 100);
        f.picture(QStringLiteral("image/东苑.jpg"), m_planBox * 2);
        f.building(QStringLiteral("1号楼"), QStringLiteral("东苑"), 200, 100);
        f.show();
        // Qt reports a focus widget only for the active window, so the test waits for activation
        // before it sets the focus.
        QApplication::setActiveWindow(f.w.get());
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        if (page == 2) {
            pressMoveRelease(f.marker(f.mapCanvas(), QStringLiteral("东苑")), Qt::LeftButton, {});
            QCOMPARE(f.w->pc1->activePageIndex(), 2);
        }
        ZoomBar* bar = page == 1 ? f.w->Trk1 : f.w->Trk2;
        QLabel* rate = page == 1 ? f.w->labrate1 : f.w->labrate2;
        QWidget* picture = page == 1 ? f.w->Image1 : f.w->Image2;
        const int start = bar->position();
        QCOMPARE(start, 50);
        bar->setFocus();
        QCOMPARE(QApplication::focusWidget(), bar);
        // Counts real clicks on the backup button; a Space that reached it would raise the count.
        QSignalSpy backups(f.w->btn_backup, &QToolButton::clicked);

        for (int step = 1; step <= 3; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
            QCOMPARE(QApplication::focusWidget(), bar);
            QCOMPARE(bar->position(), start - step);
            QCOMPARE(rate->text(), QStringLiteral("%1%").arg(start - step));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        // Three arrow steps of 1 and one page step of 10: 50 goes to 37.
        QCOMPARE(bar->position(), start - 13);
        QCOMPARE(picture->width(),
                 MapCoordinates::scaled(start - 13, (page == 1 ? m_mapBox : m_planBox).width() * 2,
                                        100));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(backups.count(), 0);
        QVERIFY(bar->isEnabled());
        QCOMPARE(f.w->pc1->activePageIndex(), page);
    }

    // The bar's position and the zoom really shown can differ. Off its page the bar moves to the
    // fit of 50 while picture and markers stay at natural size; later steps and drops must go by
    // what is shown.
    void planShownOffItsPageScalesFromItsNaturalSize() {
        Office f;
        tallMap(f);
        f.area(QStringLiteral("空苑"), 100, 100);
        f.picture(QStringLiteral("image/空苑.jpg"),
                  QSize(m_planBox.width() * 2, m_planBox.height()));  // fit 50
        f.show();
        // As the register's reverse lookup does for an area without buildings.
        f.w->pc1->setActivePageIndex(6);
        f.w->CurArea = QStringLiteral("空苑");
        // ShowAreaPlan works with the current area and the picture already in Image2, so both are
        // set before the call.
        f.w->Image2->setAutoSize(true);
        f.w->Image2->loadFile(f.folder.file(QStringLiteral("image/空苑.jpg")));
        f.w->map->ShowAreaPlan();
        QCOMPARE(f.w->Trk2->position(), 50);
        QCOMPARE(f.w->Image2->width(), m_planBox.width() * 2);  // not scaled off its page
        QCOMPARE(f.w->map->zoom->shownZoom(f.planCanvas()), 100);

        // Link editing places a building there, then the clerk zooms and drags it.
        f.w->pc1->setActivePageIndex(2);
        const int id = f.building(QStringLiteral("新楼"), QStringLiteral("空苑"), 200, 100);
        Marker* m = f.w->map->createMarker(f.planCanvas(), id, QStringLiteral("新楼"), {200, 100});
        // At a shown zoom of 100 the place on the canvas is the stored one. Going by the bar's 50
        // would double it to (400, 200).
        QCOMPARE(f.w->map->zoom->storedPosition(m), QPoint(200, 100));
        f.w->Trk2->setPosition(40);
        QCOMPARE(f.w->Image2->width(), MapCoordinates::scaled(m_planBox.width() * 2, 40, 100));
        // Counting from the bar's 50 would have put the marker at (160, 80) instead.
        QCOMPARE(m->pos(), QPoint(80, 40));  // from the 100 percent it was shown at
        pressMoveRelease(m, Qt::LeftButton, {4, 2});
        // The drop at (84, 42) divided by 40 percent; from here on bar and shown zoom agree.
        QCOMPARE(f.stored(id), QPoint(210, 105));
    }

    // Each of the two files the map needs at start is once missing and once present but
    // unreadable; the two cases have different messages.
    void damagedStartFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("garbage");  // present but undecodable, else missing
        QTest::addColumn<QString>("message");
        QTest::newRow("map missing") << "image/main.jpg" << false << "关键性文件丢失";
        QTest::newRow("map undecodable") << "image/main.jpg" << true << "无法读取图片文件：";
        QTest::newRow("marker bitmap missing") << "123.bmp" << false << "关键性文件丢失";
        QTest::newRow("marker bitmap undecodable") << "123.bmp" << true << "无法读取图片文件：";
    }
    void damagedStartFiles() {
        QFETCH(QString, file);
        QFETCH(bool, garbage);
        QFETCH(QString, message);
        Office f;
        tallMap(f);
        // The fixture has provided a good file, so it is removed first; the garbage rows then put
        // an unreadable one in its place.
        QFile::remove(f.folder.file(file));
        if (garbage) {
            f.folder.writeFile(file, "not a picture at all");
        }
        // Three markers share one bitmap, so a message per marker would show up as three instead
        // of one.
        for (int i = 0; i < 3; ++i) {
            f.area(QStringLiteral("小区%1").arg(i), 100 * i, 50);
        }
        f.show();
        // One message naming the file, however many markers; the map still shows them.
        const QStringList infos = Dialogs::texts(Dialogs::Kind::Info);
        QCOMPARE(infos.size(), 1);
        QVERIFY2(infos[0].startsWith(message + f.folder.file(file)), qPrintable(infos[0]));
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
        const QList<Marker*> markers = f.markers(f.mapCanvas());
        QCOMPARE(markers.size(), 3);
        for (Marker* m : markers) {
            // Even without a usable bitmap a marker has a picture and a size, since an empty one
            // could be neither seen nor clicked.
            QVERIFY(m->hasPicture());
            QVERIFY(!m->size().isEmpty());
        }
        // Without a map picture there is nothing to fit, so the bar stays at 100 and the label
        // keeps its starting text.
        if (file == QLatin1String("image/main.jpg")) {
            QCOMPARE(f.w->Trk1->position(), 100);
            QCOMPARE(f.w->labrate1->text(), QStringLiteral("30%"));
        }
    }

    void missingPictureOnClick_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("building");
        QTest::addColumn<bool>("garbage");
        QTest::addColumn<QString>("message");
        QTest::newRow("plan missing") << "东苑" << false << false << "没有对应辖区的图片！\r";
        QTest::newRow("plan undecodable") << "东苑" << false << true << "无法读取图片文件：";
        // A picture that exists outside image/ is never opened under such a name.
        QTest::newRow("name leaving image/")
            << "../outside" << false << false << "没有对应辖区的图片！\r";
        QTest::newRow("building photo missing")
            << "1号楼" << true << false << "没有对应辖区的图片！\r";
        QTest::newRow("building photo undecodable")
            << "1号楼" << true << true << "无法读取图片文件：";
    }
    // A click whose picture cannot be shown must leave the page as it was, give exactly one
    // message and drop the picture shown before, so that nobody takes the old picture for the new
    // one.
    void missingPictureOnClick() {
        QFETCH(QString, name);
        QFETCH(bool, building);
        QFETCH(bool, garbage);
        QFETCH(QString, message);
        Office f;
        tallMap(f);
        // The name ../outside leads from image/ to this existing file, so the row fails if the
        // name is simply joined to the path.
        f.picture(QStringLiteral("outside.jpg"), QSize(20, 20));
        f.picture(QStringLiteral("image/上一张.jpg"), QSize(20, 20));
        const QString area = building ? QStringLiteral("东苑") : name;
        f.area(area, 100, 100);
        if (building) {
            f.picture(QStringLiteral("image/东苑.jpg"), QSize(300, 200));
            f.building(name, area, 10, 10);
        }
        const QString file = QStringLiteral("image/") + name + QStringLiteral(".jpg");
        if (garbage) {
            f.folder.writeFile(file, "garbage");
        }
        f.show();
        const int page = building ? 2 : 1;
        if (building) {
            pressMoveRelease(f.marker(f.mapCanvas(), area), Qt::LeftButton, {});
        }
        PictureBox* target = building ? f.w->Image4 : f.w->Image2;
        // The target gets a picture first; otherwise the check that it ends up empty would pass
        // without anything being cleared.
        target->loadFile(f.folder.file(QStringLiteral("image/上一张.jpg")));
        // Messages from opening the window and the plan are dropped, so the counts below belong to
        // the click alone.
        Dialogs::reset();

        pressMoveRelease(f.marker(building ? f.planCanvas() : f.mapCanvas(), name), Qt::LeftButton,
                         {});
        const QStringList plain = Dialogs::texts(Dialogs::Kind::Plain);
        QCOMPARE(plain.size(), 1);
        QVERIFY2(plain[0].startsWith(message + f.folder.file(file)), qPrintable(plain[0]));
        QCOMPARE(Dialogs::records().size(), 1);
        QVERIFY(!target->hasPicture());
        QCOMPARE(f.w->pc1->activePageIndex(), page);
    }

    void clearingKeepsTheMapPictureAndOtherControls() {
        Office f;
        tallMap(f);
        f.area(QStringLiteral("东苑"), 100, 100);
        f.area(QStringLiteral("西苑"), 200, 100);
        f.show();
        auto* label = new QLabel(QStringLiteral("说明"), f.mapCanvas());
        Marker* m = f.marker(f.mapCanvas(), QStringLiteral("东苑"));
        // Moving over a marker without a button is enough to make it the selected one, which the
        // clearing then has to undo.
        sendMouse(m, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.w->SelMarker, static_cast<PictureBox*>(m));
        f.w->map->ClearMapMarkers();
        // The list is exact and in creation order. Markers merely scheduled for deletion would
        // still be among the children, so they must be gone when the call returns.
        QCOMPARE(f.mapCanvas()->children(), (QObjectList{f.w->Image1, label}));
        // The selection pointed at a marker that no longer exists; kept, it would dangle.
        QVERIFY(f.w->SelMarker == nullptr);
    }

    // The position shown is that of the pointer on the picture as displayed: at 20 percent it
    // stays 17,230 and is not converted to stored coordinates.
    void mouseOverTheMapShowsThePosition() {
        Office f;
        tallMap(f);
        f.show();
        sendMouse(f.w->Image1, QEvent::MouseMove, {17, 230}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(f.w->sta_pos_xy->text(), QStringLiteral("17,230"));
        QCOMPARE(QPoint(f.w->LastMouseX, f.w->LastMouseY), QPoint(17, 230));
    }

private:
    // Both sizes are set once in initTestCase and only read afterwards; a test that needs a known
    // fit multiplies them.
    QSize m_mapBox;
    QSize m_planBox;
};

TESSALY_TEST_MAIN(TestMapNavigator)
#include "tst_mapnavigator.moc"
