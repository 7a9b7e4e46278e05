#include "TestSupport.h"

#include "app/TFMain.h"
#include "data/DataModule.h"
#include "people/HouseholdGrid.h"
#include "people/HouseholdGridAccessible.h"
#include "people/HouseholdGridView.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"

#include <QAccessible>

using namespace tessaly;

namespace {

// What the accessibility bridge was told, as a screen reader would hear it.
QList<QPair<QAccessible::Event, QObject*>> g_events;

void recordEvent(QAccessibleEvent* event) {
    g_events.append({event->type(), event->object()});
}

// A grid interface found as a screen reader finds it: down from the main window.
QAccessibleInterface* findFromWindow(QAccessibleInterface* node, const QObject* target,
                                     int depth = 0) {
    if (!node || depth > 30) {
        return nullptr;
    }
    if (node->object() == target) {
        return node;
    }
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface* found = findFromWindow(node->child(i), target, depth + 1)) {
            return found;
        }
    }
    return nullptr;
}

struct Office {
    Office() {
        folder.writeFile(
            QStringLiteral("inittree.ini"),
            QStringLiteral("[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n").toUtf8());
        dm = std::make_unique<TFdm>(test::makeSqlCipherDatabase());
        building(QStringLiteral("5栋"), 2, 2);
        building(QStringLiteral("6栋"), 1, 3);
        dm->cn->exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values(?, ?, ?)"),
                     {QStringLiteral("5栋"), QStringLiteral("02-01"), QStringLiteral("王五")});
        dm->cn->exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values(?, ?, ?)"),
                     {QStringLiteral("6栋"), QStringLiteral("01-03"), QStringLiteral("赵六")});
        main = std::make_unique<TFMain>(*dm);
        main->resize(1000, 700);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->pc1->setActivePageIndex(4);
    }
    void building(const QString& name, int floors, int rooms) {
        dm->cn->exec(QStringLiteral("insert into dwb(lb, acaption, bmpfile, aheight, awidth) "
                                    "values(1, ?, '东园', ?, ?)"),
                     {name, floors, rooms});
    }
    void clickPhoto(const QString& name) {
        main->CurBuilding = name;
        main->pc1->setActivePageIndex(4);
        QTest::mouseClick(main->Image4, Qt::LeftButton);
        QCOMPARE(main->pc1->activePageIndex(), 5);
    }
    HouseholdGridView* view() const { return main->households->view(); }

    test::TempAppFolder folder;
    std::unique_ptr<TFdm> dm;
    std::unique_ptr<TFMain> main;
};

QStringList childTexts(QAccessibleInterface* grid, QAccessible::Text kind) {
    QStringList out;
    for (int i = 0; i < grid->childCount(); ++i) {
        out << grid->child(i)->text(kind);
    }
    return out;
}

}  // namespace

// With the real accessibility bridge active from the start, as under a screen reader: every
// interface is made the moment anything asks, so the grid's own must be there from its first.
// The offscreen platform has no bridge; tests/with-accessibility-bus.sh gives it one.
class TestHouseholdAccessibility : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QSKIP(
                "needs the xcb platform with the accessibility bus "
                "(tests/with-accessibility-bus.sh)");
        }
        // The bridge switches on once it has found the accessibility bus.
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 20000);
    }
    void init() {
        Dialogs::reset();
        g_events.clear();
    }
    void cleanup() { QAccessible::installUpdateHandler(nullptr); }

    void gridReachedFromTheWindow() {
        Office o;
        o.clickPhoto(QStringLiteral("5栋"));
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(o.view());
        QVERIFY(dynamic_cast<HouseholdGridAccessible*>(grid));
        QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("住户列表"));
        QCOMPARE(findFromWindow(QAccessible::queryAccessibleInterface(o.main.get()), o.view()),
                 grid);
        QCOMPARE(childTexts(grid, QAccessible::Name), (QStringList{"空", "空", "王五", "空"}));
        QCOMPARE(childTexts(grid, QAccessible::Description),
                 (QStringList{"01-01", "01-02", "02-01", "02-02"}));
    }

    // A rebuild tells the bridge that the grid's children changed, and a reader that asks
    // again meets the new residents, not the old ones under the same children.
    void rebuildIsAnnounced() {
        Office o;
        o.clickPhoto(QStringLiteral("5栋"));
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(o.view());
        QAccessibleInterface* old = grid->child(2);
        const QAccessible::Id oldId = QAccessible::uniqueId(old);
        QCOMPARE(old->text(QAccessible::Name), QStringLiteral("王五"));
        QAccessible::installUpdateHandler(recordEvent);

        o.clickPhoto(QStringLiteral("6栋"));

        QVERIFY(g_events.contains({QAccessible::ObjectReorder, o.view()}));
        QCOMPARE(QAccessible::queryAccessibleInterface(o.view()), grid);
        QCOMPARE(childTexts(grid, QAccessible::Name), (QStringList{"空", "空", "赵六"}));
        // The child that showed 王五 is gone; the reader gets a new one in its place.
        QVERIFY(!QAccessible::accessibleInterface(oldId));
        QVERIFY(QAccessible::uniqueId(grid->child(2)) != oldId);
    }
};

// Keeps the platform it is given: the bridge exists only on a real one.
int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    TestHouseholdAccessibility tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_householdaccessibility.moc"
