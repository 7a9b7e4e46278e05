/*
 * Runs the main window's region tree, building list and picture pages through the Office fixture
 * and reads back page indexes, picture sizes, item texts and recorded dialogs. Areas, buildings
 * and files that a test needs are put in place before show(), and the window is examined after it.
 * Choosing a tree node or a list row changes CurArea or CurBuilding, the active page and the
 * pictures, so later steps in a test start from what earlier steps left. Dialog records live
 * outside the window; tests clear them again just before the action whose messages they count.
 */
#include "TestSupport.h"

#include "Office.h"
#include "map/RegionPanel.h"
#include "ui/PageControl.h"

#include <QListWidget>
#include <QScrollArea>
#include <QTreeWidget>

using namespace tessaly;
using tessaly::test::Office;

namespace {

QStringList childTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    // The null test sits in the loop condition, so a null node gives an empty list and the
    // caller's comparison fails instead of the test crashing.
    for (int i = 0; node && i < node->childCount(); ++i) {
        texts << node->child(i)->text(0);
    }
    return texts;
}

// Unlike childTexts this has no null check, so the list must exist.
QStringList itemTexts(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

// visualItemRect answers in viewport coordinates, so the click has to go to the viewport and not
// to the list itself. The row must exist and be scrolled into view.
void clickItem(QListWidget* list, int row) {
    const QRect r = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}

}  // namespace

class TestRegionPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the messages of the one before.
    void init() { Dialogs::reset(); }

    void treeShape_data() {
        QTest::addColumn<QString>("ini");
        // Must hold exactly one text per level, four in all, because treeShape indexes it from 0
        // to 3.
        QTest::addColumn<QStringList>("regions");
        QTest::newRow("four names") << "[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n"
                                    << QStringList{"江宁市", "秦淮区", "夫子庙街道", "桃叶社区"};
        // Without c3 the third level has an empty text and c4 stays on the fourth; the later names
        // do not move up.
        QTest::newRow("a missing key still makes its node")
            << "[area]\nc1=江宁市\nc2=秦淮区\nc4=桃叶社区\n"
            << QStringList{"江宁市", "秦淮区", "", "桃叶社区"};
    }
    void treeShape() {
        QFETCH(QString, ini);
        QFETCH(QStringList, regions);
        Office f;
        f.folder.writeFile(QStringLiteral("inittree.ini"), ini.toUtf8());
        f.area(QStringLiteral("  东苑 "), 10, 10);
        f.area(QStringLiteral("西苑"), 20, 10);
        f.area(QStringLiteral("北苑"), 30, 10);
        f.show();
        QTreeWidget* tree = f.w->Tree;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* node = tree->topLevelItem(0);
        QCOMPARE(tree->currentItem(), node);
        // Walks down the single chain of region nodes. The step to child(0) is skipped at level 3,
        // so node ends on the fourth region, whose children are the areas and not another region.
        for (int level = 0; level < 4; ++level) {
            QCOMPARE(node->text(0), regions[level]);
            QVERIFY(node->isExpanded());
            if (level < 3) {
                QCOMPARE(node->childCount(), 1);
                node = node->child(0);
            }
        }
        // Ties the accessor that the other tests rely on to the node reached by walking the tree.
        QCOMPARE(f.w->region->fourthRegionNode(), node);
        // Stored names, untrimmed, in the order the query gives them.
        QCOMPARE(childTexts(node), (QStringList{"  东苑 ", "西苑", "北苑"}));
        QCOMPARE(f.w->pc1->activePageIndex(), 1);
    }

    void choosingAnArea() {
        Office f;
        f.area(QStringLiteral("东苑"), 10, 10);
        f.area(QStringLiteral("无图苑"), 20, 10);
        f.area(QStringLiteral("坏图苑"), 30, 10);
        f.picture(QStringLiteral("image/东苑.jpg"), QSize(300, 200));
        // The plan is named after the area and the second picture has "sj" added before the
        // extension. Different sizes, 300x200 and 64x48, show that each one landed in its own
        // image.
        f.picture(QStringLiteral("image/东苑sj.jpg"), QSize(64, 48));
        // This file exists but cannot be decoded, which is a different case from 无图苑, which has no
        // file at all.
        f.folder.writeFile(QStringLiteral("image/坏图苑.jpg"), "garbage");
        f.building(QStringLiteral("1号楼"), QStringLiteral("东苑"), 5, 5);
        f.building(QStringLiteral("2号楼"), QStringLiteral("东苑"), 50, 5);
        f.show();
        Dialogs::reset();
        QTreeWidgetItem* areas = f.w->region->fourthRegionNode();

        // Changing the current item in code is enough to trigger the choice; no mouse click is
        // needed.
        f.w->Tree->setCurrentItem(areas->child(0));
        QCOMPARE(f.w->CurArea, QStringLiteral("东苑"));
        QCOMPARE(f.w->pc1->activePageIndex(), 2);
        QCOMPARE(f.w->Image2->pictureSize(), QSize(300, 200));
        QCOMPARE(f.w->Image3->pictureSize(), QSize(64, 48));
        // Items read as a running number, a hyphen and the building name, with numbering from 1.
        QCOMPARE(itemTexts(f.w->lst_ld), (QStringList{"1-1号楼", "2-2号楼"}));
        QVERIFY(Dialogs::records().isEmpty());

        // Without its plan: one message, the plan emptied, markers and list left as they were.
        f.w->Tree->setCurrentItem(areas->child(1));
        // Comparing the whole list also proves that the absent "sj" picture of this area adds no
        // second plain message.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain),
                 QStringList{QStringLiteral("没有对应辖区的图片:\r") +
                             f.folder.file(QStringLiteral("image/无图苑.jpg"))});
        QVERIFY(!f.w->Image2->hasPicture());
        QCOMPARE(f.w->pc1->activePageIndex(), 2);
        QCOMPARE(itemTexts(f.w->lst_ld), (QStringList{"1-1号楼", "2-2号楼"}));
        // The two markers still belong to 东苑, the area chosen before, although the plan beneath
        // them is gone.
        QCOMPARE(f.w->ScrollBox2->widget()->findChildren<Marker*>().size(), 2);

        // An undecodable plan is named too, although the tree stays silent about failures.
        Dialogs::reset();
        f.w->Tree->setCurrentItem(areas->child(2));
        const QStringList plain = Dialogs::texts(Dialogs::Kind::Plain);
        QCOMPARE(plain.size(), 1);
        QVERIFY(plain[0].contains(f.folder.file(QStringLiteral("image/坏图苑.jpg"))));
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());

        // A region node goes back to the community map.
        f.w->Tree->setCurrentItem(areas);
        QCOMPARE(f.w->pc1->activePageIndex(), 1);
    }

    // 60 characters of two bytes each make 120 bytes, and the expected name is 50 characters, or
    // 100 bytes. The picture and one building are stored under the cut name and another building
    // under the full one, so the result shows which name was used for the lookup.
    void longAreaNameIsLookedUpCut() {
        Office f;
        const QString full(60, QChar(0x957F));  // 120 bytes in GB18030
        const QString cut(50, QChar(0x957F));
        f.area(full, 10, 10);
        f.picture(QStringLiteral("image/") + cut + QStringLiteral(".jpg"), QSize(300, 200));
        f.building(QStringLiteral("全名楼"), full, 5, 5);
        f.building(QStringLiteral("短名楼"), cut, 5, 5);
        f.show();
        f.w->Tree->setCurrentItem(f.w->region->fourthRegionNode()->child(0));
        QCOMPARE(f.w->CurArea, cut);
        QVERIFY(f.w->Image2->hasPicture());
        // 全名楼 is registered under the full name and so is not found.
        QCOMPARE(itemTexts(f.w->lst_ld), QStringList{"1-短名楼"});
    }

    void buildingListClick_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("building");
        QTest::addColumn<QString>("photo");  // "good", "none" or "garbage"
        QTest::newRow("numbered") << "1-1号楼"
                                  << "1号楼"
                                  << "good";
        // Only the first hyphen separates: "2-2-1号楼" loses "2-" and leaves "2-1号楼".
        QTest::newRow("name with a hyphen comes back whole") << "2-2-1号楼"
                                                             << "2-1号楼"
                                                             << "good";
        QTest::newRow("no hyphen: the whole text") << "新楼"
                                                   << "新楼"
                                                   << "good";
        // The part before the hyphen is dropped even when it is not a number, so this name comes
        // back shortened to "东".
        QTest::newRow("unnumbered with a hyphen: after it") << "新楼-东"
                                                            << "东"
                                                            << "good";
        QTest::newRow("no photo: emptied, no message") << "3-缺照片楼"
                                                       << "缺照片楼"
                                                       << "none";
        QTest::newRow("undecodable photo: named") << "4-坏照片楼"
                                                  << "坏照片楼"
                                                  << "garbage";
    }
    void buildingListClick() {
        QFETCH(QString, item);
        QFETCH(QString, building);
        QFETCH(QString, photo);
        Office f;
        const QString file = QStringLiteral("image/") + building + QStringLiteral(".jpg");
        if (photo == QLatin1String("good")) {
            f.picture(file, QSize(40, 30));
        } else if (photo == QLatin1String("garbage")) {
            f.folder.writeFile(file, "garbage");
        }
        // A 10x10 photo is loaded first so that an emptied image can be told from one that still
        // shows the previous building.
        f.picture(QStringLiteral("image/前一栋.jpg"), QSize(10, 10));
        f.show();
        f.w->Image4->loadFile(f.folder.file(QStringLiteral("image/前一栋.jpg")));
        // The items go straight into the list with no building rows behind them. Row 0 is there
        // for the arrow key step at the end; row 1 is the case under test.
        f.w->lst_ld->addItems({QStringLiteral("9-别的楼"), item});
        Dialogs::reset();

        clickItem(f.w->lst_ld, 1);
        QCOMPARE(f.w->CurBuilding, building);
        QCOMPARE(f.w->pc1->activePageIndex(), 4);
        // Both the absent and the undecodable photo must leave 0x0, not the earlier 10x10.
        QCOMPARE(f.w->Image4->pictureSize(),
                 photo == QLatin1String("good") ? QSize(40, 30) : QSize(0, 0));
        const QStringList plain = Dialogs::texts(Dialogs::Kind::Plain);
        if (photo == QLatin1String("garbage")) {
            QCOMPARE(plain.size(), 1);
            QVERIFY(plain[0].contains(f.folder.file(file)));
        } else {
            QVERIFY(Dialogs::records().isEmpty());
        }

        // The arrow keys choose like a click.
        QTest::keyClick(f.w->lst_ld, Qt::Key_Up);
        QCOMPARE(f.w->CurBuilding, QStringLiteral("别的楼"));
    }

    void treeMaintenance() {
        Office f;
        f.area(QStringLiteral("东苑"), 10, 10);
        f.area(QStringLiteral("西苑"), 20, 10);
        // A second area with the same name shows that rename and remove each act on the first
        // match only.
        f.area(QStringLiteral("东苑"), 30, 10);
        f.show();
        RegionPanel* region = f.w->region;
        QTreeWidgetItem* areas = region->fourthRegionNode();

        // The first 东苑 becomes 南苑 and the third node keeps its name, so the removal below takes
        // that one.
        region->RenameTreeArea(QStringLiteral("东苑"), QStringLiteral("南苑"));
        QCOMPARE(childTexts(areas), (QStringList{"南苑", "西苑", "东苑"}));
        region->RemoveTreeArea(QStringLiteral("东苑"));
        QCOMPARE(childTexts(areas), (QStringList{"南苑", "西苑"}));
        // Exact comparison: no trimming, no case folding.
        region->RemoveTreeArea(QStringLiteral(" 西苑"));
        region->RenameTreeArea(QStringLiteral("北苑"), QStringLiteral("x"));
        QCOMPARE(childTexts(areas), (QStringList{"南苑", "西苑"}));

        // Deleting the chosen area does not open its neighbour's plan.
        f.w->Tree->setCurrentItem(areas->child(1));
        // Choosing 西苑 opened page 2. Going back to page 1 makes an unwanted jump to a neighbour's
        // plan visible.
        f.w->pc1->setActivePageIndex(1);
        Dialogs::reset();
        region->RemoveTreeArea(QStringLiteral("西苑"));
        QCOMPARE(childTexts(areas), QStringList{"南苑"});
        // The parent node becomes current, not the remaining sibling 南苑, while CurArea keeps the
        // name of the removed area.
        QCOMPARE(f.w->Tree->currentItem(), areas);
        QCOMPARE(f.w->CurArea, QStringLiteral("西苑"));
        QCOMPARE(f.w->pc1->activePageIndex(), 1);
        QVERIFY(Dialogs::records().isEmpty());
    }

    void buildingListMaintenance() {
        Office f;
        f.show();
        QListWidget* list = f.w->lst_ld;
        list->addItems({"1-A栋", "2-B-1栋", "3-A栋", "新楼"});
        RegionPanel* region = f.w->region;
        // The name after the first hyphen is compared. 1-A栋 goes and 3-A栋 stays, since one call
        // removes one item.
        region->RemoveBuildingItem(QStringLiteral("A栋"));
        QCOMPARE(itemTexts(list), (QStringList{"2-B-1栋", "3-A栋", "新楼"}));
        region->RemoveBuildingItem(QStringLiteral("B-1栋"));
        region->RemoveBuildingItem(QStringLiteral("新楼"));
        // A name that matches nothing leaves the list unchanged.
        region->RemoveBuildingItem(QStringLiteral("无此楼"));
        QCOMPARE(itemTexts(list), QStringList{"3-A栋"});  // numbers kept
        // Removing never chooses a building.
        QCOMPARE(f.w->pc1->activePageIndex(), 1);
        QVERIFY(f.w->CurBuilding.isEmpty());
    }
};

// The moc output has to be included after this, because the Q_OBJECT class is defined in a source
// file and not in a header.
TESSALY_TEST_MAIN(TestRegionPanel)
#include "tst_regionpanel.moc"
