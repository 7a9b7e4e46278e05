/*
 * Checks that PageControl emits changed once for a real switch of the active page, made by code,
 * mouse or keyboard, and stays silent when pages are added, the active page is chosen again or the
 * index does not exist.
 */
#include "TestSupport.h"

#include "ui/PageControl.h"

#include <QSignalSpy>
#include <QTabBar>

using namespace tessaly;

class TestPageControl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneChangePerRealChange() {
        PageControl pc;
        QList<int> seen;
        // Reading the index inside the handler shows that it is already the new one when the
        // signal arrives.
        connect(&pc, &PageControl::changed, [&] { seen << pc.activePageIndex(); });
        for (int i = 0; i < 7; ++i) {
            pc.addTab(new QWidget, QString::number(i));
        }
        QVERIFY(seen.isEmpty());  // building the pages is not a change
        pc.setActivePageIndex(1);
        pc.setActivePageIndex(1);  // the active page: nothing
        pc.setActivePageIndex(0);
        pc.setActivePage(pc.widget(1));
        pc.setActivePageIndex(9);  // no such page
        // Page 0 is active after building, so the calls give 1, nothing, 0, 1, nothing.
        QCOMPARE(seen, (QList<int>{1, 0, 1}));
        QVERIFY(pc.isActivePage(pc.widget(1)));
    }

    void userTabClickAndKeysChangeOnce() {
        PageControl pc;
        for (int i = 0; i < 3; ++i) {
            pc.addTab(new QWidget, QStringLiteral("页%1").arg(i));
        }
        pc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pc));
        QSignalSpy spy(&pc, &PageControl::changed);
        QTabBar* bar = pc.tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(pc.activePageIndex(), 2);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
        QCOMPARE(spy.count(), 1);
        // Ctrl+Tab on the last page, 2, wraps round to 0.
        QTest::keyClick(&pc, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(pc.activePageIndex(), 0);
    }
};

TESSALY_TEST_MAIN(TestPageControl)
#include "tst_pagecontrol.moc"
