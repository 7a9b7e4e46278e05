/*
 * Tests the household grid on two levels. layoutOf runs the layout computation alone, which is
 * enough for positions, texts, colours and counts. The other tests store buildings and people,
 * click the building photo in the main window and look at the elements the view then holds, the
 * page index and the recorded dialogs. The photo is on page 4, the grid on page 5, and pressing a
 * resident's name leads to the register on page 6.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "data/DataModule.h"
#include "people/HouseholdGrid.h"
#include "people/HouseholdGridView.h"
#include "people/HouseholdLayout.h"
#include "people/RegisterPage.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHelpEvent>
#include <QScrollArea>
#include <QToolTip>
#include <algorithm>

using namespace tessaly;
using Kind = HouseholdElement::Kind;
using Fill = HouseholdElement::Fill;

// Lets Kind be a test data column and be fetched by QFETCH. The macro specialises a template, so
// it must stand at global scope, outside the unnamed namespace, with the full type name.
Q_DECLARE_METATYPE(tessaly::HouseholdElement::Kind)

namespace {

// Rows and columns count from 1 and include the headers, so room 4 on floor 3 is row 4, column 5.
// The result points into the list passed in and is good only while that list lives unchanged; it
// is null when nothing matches.
const HouseholdElement* findElement(const QList<HouseholdElement>& elements, Kind kind, int row,
                                    int col) {
    for (const HouseholdElement& e : elements) {
        if (e.kind == kind && e.row == row && e.col == col) {
            return &e;
        }
    }
    return nullptr;
}

int countOf(const QList<HouseholdElement>& elements, Kind kind) {
    return int(std::count_if(elements.begin(), elements.end(),
                             [kind](const HouseholdElement& e) { return e.kind == kind; }));
}

// The extra row and column are the headers. Width 100 and margin 10 are the values the main window
// is expected to use as well, see gridSizeFromTheLinkRow. A room missing from residents yields an
// empty name, which the layout shows as 空.
QList<HouseholdElement> layoutOf(int floors, int rooms,
                                 const QHash<QString, QString>& residents = {}) {
    return HouseholdLayout::compute(QStringLiteral("7栋"), floors + 1, rooms + 1, 100, 10,
                                    [&](const QString& key) { return residents.value(key); });
}

// An office with its database and main window; buildings and people are added per test.
struct Office : test::Office {
    // Starts on the photo page, and drops the messages from opening the window so that tests can
    // demand an empty record.
    Office() {
        window().pc1->setActivePageIndex(4);
        Dialogs::reset();
    }
    // Floors and rooms are variants so that a test can store null, which the grid treats
    // differently from 0.
    void building(const QString& name, const QVariant& floors, const QVariant& rooms) {
        test::Office::building(name, QStringLiteral("东园"), 0, 0, floors, rooms);
    }
    // Clicks the building photo as a clerk does.
    void clickPhoto(const QString& building) {
        // Only the name is set before the click; the grid has to find the building's size and
        // residents by it.
        w->CurBuilding = building;
        QTest::mouseClick(w->Image4, Qt::LeftButton);
    }
    HouseholdGridView* view() const { return w->households->view(); }
    // This is the view's own list, not a copy. Pointers from findElement() or resident() must be
    // fetched again after another photo click.
    const QList<HouseholdElement>& elements() const { return view()->elements(); }
    // Takes the floor and room as people count them and adds one to each for the headers. Null if
    // the grid has no such room.
    const HouseholdElement* resident(int floor, int room) const {
        return findElement(elements(), Kind::Resident, floor + 1, room + 1);
    }
};

}  // namespace

class TestHouseholdGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void geometry_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");

        // Room 4 on floor 3.
        QTest::newRow("cell 3-4") << Kind::Cell << 4 << 5 << QRect(405, 156, 100, 50) << ""
                                  << "";
        // Labels lie inside the cell at 405,156: the column index, 5, to the right, the room
        // number 5 down and the resident 30 down.
        QTest::newRow("room number 3-4")
            << Kind::RoomNumber << 4 << 5 << QRect(410, 161, 100, 14) << "7栋-03-04"
            << "";
        QTest::newRow("resident 3-4")
            << Kind::Resident << 4 << 5 << QRect(410, 186, 100, 14) << "空"
            << "03-04";
        // The corner and the headers, one pixel inside their cells.
        QTest::newRow("corner cell") << Kind::Cell << 1 << 1 << QRect(9, 9, 100, 50) << ""
                                     << "";
        QTest::newRow("corner") << Kind::Corner << 1 << 1 << QRect(10, 10, 100, 50)
                                << "7栋 房东\n     户主"
                                << "";
        // A room header is moved down by one pixel only: x stays at the cell's 108. Floor headers
        // are moved to the right only.
        QTest::newRow("room header 1")
            << Kind::ColumnHeader << 1 << 2 << QRect(108, 10, 100, 50) << "1房间▲"
            << "";
        QTest::newRow("room header 10")
            << Kind::ColumnHeader << 1 << 11 << QRect(999, 10, 100, 50) << "10房间▲"
            << "";
        QTest::newRow("floor header 1")
            << Kind::RowHeader << 2 << 1 << QRect(10, 58, 100, 50) << "1楼■"
            << "";
        // Labels drift right of their cells by the column index: 11 pixels in room 10.
        QTest::newRow("resident 1-10")
            << Kind::Resident << 2 << 11 << QRect(1010, 88, 100, 14) << "空"
            << "01-10";
        QTest::newRow("cell 1-10") << Kind::Cell << 2 << 11 << QRect(999, 58, 100, 50) << ""
                                   << "";
        // The 100th floor: two-digit floor part in keys and numbers, full number in its header.
        QTest::newRow("floor header 100")
            << Kind::RowHeader << 101 << 1 << QRect(10, 4909, 100, 50) << "100楼■"
            << "";
        // Row 101 starts at 9 + 100 * 49 = 4909, and the label lies 5 below that.
        QTest::newRow("room number 100-1")
            << Kind::RoomNumber << 101 << 2 << QRect(110, 4914, 100, 14) << "7栋-00-01"
            << "";
        QTest::newRow("resident 100-1")
            << Kind::Resident << 101 << 2 << QRect(110, 4939, 100, 14) << "空"
            << "00-01";
    }

    void geometry() {
        QFETCH(Kind, kind);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QRect, rect);
        QFETCH(QString, text);
        QFETCH(QString, key);
        // One layout of 100 floors and 10 rooms, without residents, holds all the elements in the
        // table, so each resident text is 空.
        const QList<HouseholdElement> elements = layoutOf(100, 10);
        const HouseholdElement* e = findElement(elements, kind, row, col);
        QVERIFY(e);
        QCOMPARE(e->rect, rect);
        QCOMPARE(e->text, text);
        QCOMPARE(e->roomKey, key);
    }

    void elementsOfAGrid_data() {
        QTest::addColumn<int>("floors");
        QTest::addColumn<int>("rooms");
        QTest::newRow("3 x 4") << 3 << 4;
        QTest::newRow("100 x 50") << 100 << 50;
        QTest::newRow("header row only") << 0 << 4;
        QTest::newRow("header column only") << 3 << 0;
        // One cell and the corner label remain, two elements in all.
        QTest::newRow("corner alone") << 0 << 0;
    }

    // Each element once, all cells below all labels, fills and fonts as the office knows them.
    void elementsOfAGrid() {
        QFETCH(int, floors);
        QFETCH(int, rooms);
        const QList<HouseholdElement> elements = layoutOf(floors, rooms);
        const int rows = floors + 1;
        const int cols = rooms + 1;
        QCOMPARE(countOf(elements, Kind::Cell), rows * cols);
        QCOMPARE(countOf(elements, Kind::Corner), 1);
        QCOMPARE(countOf(elements, Kind::ColumnHeader), rooms);
        QCOMPARE(countOf(elements, Kind::RowHeader), floors);
        QCOMPARE(countOf(elements, Kind::RoomNumber), floors * rooms);
        QCOMPARE(countOf(elements, Kind::Resident), floors * rooms);
        // For 3 x 4 this is 20 cells + 1 corner + 4 + 3 headers + 24 room labels = 52. The total
        // also rules out elements of a kind not counted above.
        QCOMPARE(int(elements.size()), rows * cols + 1 + rooms + floors + 2 * floors * rooms);

        // A set, so two rooms with the same key would make it too small. Floor 100 is written 00,
        // which no floor from 1 to 99 uses.
        QSet<QString> keys;
        // The list is in drawing order, so a cell that came after a label could cover it.
        bool labelSeen = false;
        for (const HouseholdElement& e : elements) {
            if (e.kind == Kind::Cell) {
                QVERIFY2(!labelSeen, "a cell is drawn over a label");
                // The corner is lime, the rest of the first row and first column is
                // button-coloured, and the rooms are white.
                const Fill expected = e.row == 1 && e.col == 1   ? Fill::Lime
                                      : e.row == 1 || e.col == 1 ? Fill::ButtonFace
                                                                 : Fill::White;
                QCOMPARE(e.fill, expected);
                continue;
            }
            labelSeen = true;
            QCOMPARE(e.font.family(), QStringLiteral("宋体"));
            QCOMPARE(e.font.pixelSize(), 12);
            const bool resident = e.kind == Kind::Resident;
            QCOMPARE(e.textColor, resident ? QColor(Qt::blue) : QColor(Qt::black));
            // The hand cursor and the blue text belong to occupied and empty rooms alike; only the
            // underline and the click depend on a name.
            QCOMPARE(e.handCursor, resident);
            if (resident) {
                keys.insert(e.roomKey);
            }
        }
        QCOMPARE(int(keys.size()), floors * rooms);
        // The scroll range holds every element and no more.
        const QRect range(QPoint(0, 0), HouseholdLayout::extent(elements));
        // The far edges are worked out from the elements themselves. For the corner alone the
        // label at 10,10 reaches furthest, to 109 and 59, so the extent must be 110 by 60.
        int right = 0;
        int bottom = 0;
        for (const HouseholdElement& e : elements) {
            QVERIFY(range.contains(e.rect));
            right = qMax(right, e.rect.right());
            bottom = qMax(bottom, e.rect.bottom());
        }
        QCOMPARE(range.right(), right);
        QCOMPARE(range.bottom(), bottom);
    }

    void residentLabel_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("clickable");
        QTest::newRow("name") << "张三"
                              << "张三" << true;
        QTest::newRow("blanks kept around a name") << " 李四 "
                                                   << " 李四 " << true;
        QTest::newRow("nobody") << ""
                                << "空" << false;
        QTest::newRow("blanks only") << "   "
                                     << "空" << false;
        // The program's blank rule: an ideographic space is text, as the register stores it.
        QTest::newRow("ideographic spaces") << "\u3000\u3000"
                                            << "\u3000\u3000" << true;
    }

    void residentLabel() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(bool, clickable);
        // Only room 3 on floor 2 gets the name. It is found at row 3, column 4.
        const QList<HouseholdElement> elements = layoutOf(3, 4, {{"02-03", name}});
        const HouseholdElement* e = findElement(elements, Kind::Resident, 3, 4);
        QVERIFY(e);
        QCOMPARE(e->text, shown);
        QCOMPARE(e->clickable, clickable);
        QCOMPARE(e->font.underline(), clickable);
        QCOMPARE(e->textColor, QColor(Qt::blue));
        QVERIFY(e->handCursor);
        // The same room one floor down has no name and must not become clickable along with it.
        QVERIFY(!findElement(elements, Kind::Resident, 2, 4)->clickable);
    }

    // The grid has one row and one column more than the stored numbers. A zero leaves just the
    // header on that side, whereas a null in either number shrinks the grid to the corner and
    // brings a message.
    void gridSizeFromTheLinkRow_data() {
        QTest::addColumn<QString>("building");
        QTest::addColumn<QVariant>("floors");
        QTest::addColumn<QVariant>("rooms");
        QTest::addColumn<int>("gridRows");
        QTest::addColumn<int>("gridCols");
        QTest::addColumn<bool>("warned");
        QTest::newRow("3 x 4") << "3栋" << QVariant(3) << QVariant(4) << 4 << 5 << false;
        QTest::newRow("no floors") << "3栋" << QVariant(0) << QVariant(4) << 1 << 5 << false;
        QTest::newRow("no rooms") << "3栋" << QVariant(3) << QVariant(0) << 4 << 1 << false;
        // An empty building means no row is stored for 3栋, whose photo is clicked all the same.
        // That gives the corner without a message.
        QTest::newRow("no link row") << "" << QVariant() << QVariant() << 1 << 1 << false;
        QTest::newRow("null floors") << "3栋" << QVariant() << QVariant(4) << 1 << 1 << true;
        QTest::newRow("null rooms") << "3栋" << QVariant(3) << QVariant() << 1 << 1 << true;
    }

    // Built after a larger building: nothing of that grid may remain.
    void gridSizeFromTheLinkRow() {
        QFETCH(QString, building);
        QFETCH(QVariant, floors);
        QFETCH(QVariant, rooms);
        QFETCH(int, gridRows);
        QFETCH(int, gridCols);
        QFETCH(bool, warned);
        Office o;
        o.building(QStringLiteral("大楼"), 6, 6);
        if (!building.isEmpty()) {
            o.building(building, floors, rooms);
        }
        o.clickPhoto(QStringLiteral("大楼"));
        QCOMPARE(o.w->GridRows, 7);
        // Back to the photo page, so that page 5 further down shows that the second click, not the
        // first, opened the grid.
        o.w->pc1->setActivePageIndex(4);

        o.clickPhoto(QStringLiteral("3栋"));
        QCOMPARE(o.w->GridRows, gridRows);
        QCOMPARE(o.w->GridCols, gridCols);
        QCOMPARE(o.w->CellWidth, 100);
        QCOMPARE(o.w->GridMargin, 10);
        QCOMPARE(o.w->pc1->activePageIndex(), 5);
        // isVisibleTo asks only about the widgets up to the sheet, so the answer does not depend
        // on whether the window itself is on screen.
        QVERIFY(o.w->households->ScrollBox3->isVisibleTo(o.w->sheet_bmp5));
        QCOMPARE(countOf(o.elements(), Kind::Cell), gridRows * gridCols);
        // Header cells hold no resident: a 4 by 5 grid has 3 * 4 = 12, a grid of one row has none.
        QCOMPARE(countOf(o.elements(), Kind::Resident), (gridRows - 1) * (gridCols - 1));
        QCOMPARE(findElement(o.elements(), Kind::Corner, 1, 1)->text,
                 QStringLiteral("3栋 房东\n     户主"));
        // The view must be just as large as its content; left at the size of the 6 x 6 building it
        // would scroll into empty space.
        QCOMPARE(o.view()->size(), HouseholdLayout::extent(o.elements()));
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
        const QStringList messages = Dialogs::texts(Dialogs::Kind::Plain);
        if (warned) {
            QCOMPARE(messages.size(), 1);
            // The message has to name the building, so that the clerk knows which entry lacks its
            // size.
            QVERIFY2(messages[0].contains(QStringLiteral("3栋")), qPrintable(messages[0]));
        } else {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('|')));
        }
    }

    // Names come from the one building, the first registered person of a room wins, and a
    // quote in the building's name is data like any other character.
    void residentsOfTheBuilding() {
        Office o;
        const QString building = QStringLiteral("O'Neil楼");
        o.building(building, 2, 3);
        // The same name with its quote doubled, as it would look escaped for SQL. If that form
        // were searched for, this building's nine floors would give 10 rows instead of 3.
        o.building(QStringLiteral("O''Neil楼"), 9, 9);
        o.person(building, QStringLiteral("01-01"), QStringLiteral("张三"));
        o.person(building, QStringLiteral("01-01"), QStringLiteral("李四"));
        // The first person stored wins even when the name is only blanks: 王五 does not move up and
        // the room shows 空.
        o.person(building, QStringLiteral("01-02"), QStringLiteral("   "));
        o.person(building, QStringLiteral("01-02"), QStringLiteral("王五"));
        o.person(building, QStringLiteral("02-01"), QVariant());
        // Room keys are compared exactly. "2-2" is not 02-02, and "02-03 " with its trailing blank
        // does not take 02-03 from 吴十, who is stored later.
        o.person(building, QStringLiteral("2-2"), QStringLiteral("钱七"));
        o.person(building, QStringLiteral("02-03 "), QStringLiteral("孙八"));
        o.person(QStringLiteral("O''Neil楼"), QStringLiteral("02-02"), QStringLiteral("赵六"));
        // Differs from the building only in case, and must not count as the same one.
        o.person(QStringLiteral("o'neil楼"), QStringLiteral("02-02"), QStringLiteral("周九"));
        o.person(building, QStringLiteral("02-03"), QStringLiteral("吴十"));

        o.clickPhoto(building);
        QCOMPARE(o.w->GridRows, 3);
        QCOMPARE(o.w->GridCols, 4);
        const QHash<QString, QString> expected{{"01-01", "张三"}, {"01-02", "空"},
                                               {"01-03", "空"},   {"02-01", "空"},
                                               {"02-02", "空"},   {"02-03", "吴十"}};
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // The key is cut into its two numbers: "02-03" asks for floor 2, room 3.
            const int floor = it.key().left(2).toInt();
            const int room = it.key().right(2).toInt();
            QCOMPARE(o.resident(floor, room)->text, it.value());
        }
        // The lookup returns the stored blanks; turning them into 空 is left to the label.
        QCOMPARE(o.w->households->ResidentOfRoom(QStringLiteral("01-02")), QStringLiteral("   "));
        QVERIFY(Dialogs::records().isEmpty());
    }

    // A room shows the first person still living there; moved out or deceased count as gone.
    void movedOutAndDeceasedLeaveTheGrid() {
        Office o;
        const QString building = QStringLiteral("1栋");
        o.building(building, 1, 3);
        o.person(building, QStringLiteral("01-01"), QStringLiteral("张三"));
        o.person(building, QStringLiteral("01-01"), QStringLiteral("李四"));
        o.person(building, QStringLiteral("01-02"), QStringLiteral("王五"));
        o.person(building, QStringLiteral("01-03"), QStringLiteral("赵六"));
        // Both are marked after all four are stored. 张三 leaves someone behind in 01-01, so 李四
        // moves up; 王五 was alone in 01-02, which becomes empty.
        o.dm->cn->exec(QStringLiteral("update main set zt1='迁出' where xm1='张三'"));
        o.dm->cn->exec(QStringLiteral("update main set zt1='死亡' where xm1='王五'"));
        o.clickPhoto(building);
        QCOMPARE(o.resident(1, 1)->text, QStringLiteral("李四"));
        QCOMPARE(o.resident(1, 2)->text, QStringLiteral("空"));
        QCOMPARE(o.resident(1, 3)->text, QStringLiteral("赵六"));
    }

    void pressOnAName_data() {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }

    void pressOnAName() {
        QFETCH(Qt::MouseButton, button);
        Office o;
        o.building(QStringLiteral("5栋"), 3, 4);
        o.person(QStringLiteral("5栋"), QStringLiteral("03-04"), QStringLiteral(" 李四 "));
        o.person(QStringLiteral("5栋"), QStringLiteral("03-04"), QStringLiteral("李小红"));
        o.person(QStringLiteral("5栋"), QStringLiteral("03-03"), QStringLiteral("  "));
        // The same room key in another building: the register must filter by building as well as
        // by room, or 王五 would be listed too.
        o.person(QStringLiteral("6栋"), QStringLiteral("03-04"), QStringLiteral("王五"));
        o.clickPhoto(QStringLiteral("5栋"));
        // A value no room has, so a press that wrongly sets the room is noticed.
        o.w->CurRoom = QStringLiteral("before");

        // The empty room beside it and the blank part of its own cell do nothing.
        const HouseholdElement* named = o.resident(3, 4);
        QTest::mousePress(o.view(), button, {}, o.resident(3, 3)->rect.center());
        // Ten pixels above the name is still inside the cell, between the room number, which ends
        // at y = 174, and the name label, which starts at 186.
        QTest::mousePress(o.view(), button, {}, named->rect.topLeft() - QPoint(0, 10));
        QCOMPARE(o.w->CurRoom, QStringLiteral("before"));
        QCOMPARE(o.w->pc1->activePageIndex(), 5);

        // Three pixels inside the label's corner: it is the label's rectangle that counts, not the
        // drawn letters.
        QTest::mousePress(o.view(), button, {}, named->rect.topLeft() + QPoint(3, 3));
        QCOMPARE(o.w->CurRoom, QStringLiteral("03-04"));
        // The name is passed on with its blanks, as stored.
        QCOMPARE(o.w->CurResident, QStringLiteral(" 李四 "));
        QCOMPARE(o.w->CurBuilding, QStringLiteral("5栋"));
        QCOMPARE(o.w->pc1->activePageIndex(), 6);
        // The register lists that household and nobody else.
        Dataset* listed = o.w->people->ADOQPeople;
        QVERIFY(listed->isActive());
        QStringList names;
        for (listed->first(); !listed->eof(); listed->next()) {
            QCOMPARE(listed->text(QStringLiteral("dwhzlh1")), QStringLiteral("5栋"));
            QCOMPARE(listed->text(QStringLiteral("fh1")), QStringLiteral("03-04"));
            names << listed->text(QStringLiteral("xm1"));
        }
        // Both members of the household, in the order they were stored, although only the first
        // one is named in the grid.
        QCOMPARE(names, (QStringList{" 李四 ", "李小红"}));
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
    }

    void noBuildingInView_data() {
        QTest::addColumn<QString>("building");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }

    void noBuildingInView() {
        QFETCH(QString, building);
        Office o;
        o.building(QStringLiteral("5栋"), 2, 2);
        o.clickPhoto(QStringLiteral("5栋"));
        // A copy, since elements() refers to the view's own list and would otherwise be compared
        // with itself.
        const QList<HouseholdElement> before = o.elements();
        o.w->pc1->setActivePageIndex(4);

        o.clickPhoto(building);
        QCOMPARE(o.w->pc1->activePageIndex(), 4);
        // Still the three rows of 5栋: a click without a building leaves the earlier grid
        // untouched.
        QCOMPARE(o.w->GridRows, 3);
        QCOMPARE(o.elements().size(), before.size());
        QCOMPARE(o.elements().first().rect, before.first().rect);
        QVERIFY(Dialogs::records().isEmpty());
    }

    // A building named by an ideographic space is a building: its photo lays out its grid.
    void ideographicBuildingNameIsABuilding() {
        Office o;
        // QString::trimmed() would strip this character too, so a blank test built on it would
        // refuse this building.
        const QString name = QStringLiteral("\u3000");
        o.building(name, 1, 2);
        o.clickPhoto(name);
        QCOMPARE(o.w->pc1->activePageIndex(), 5);
        QCOMPARE(o.w->GridRows, 2);
        QCOMPARE(o.w->GridCols, 3);
    }

    void failedLookup_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<int>("errors");
        QTest::addColumn<bool>("shown");
        // The size lookup reports and leaves the corner alone; a failed name lookup goes to
        // the error box and leaves no half-built grid in view.
        QTest::newRow("size") << "dwb"
                              << "打开数据表失败" << 0 << true;
        QTest::newRow("names") << "main"
                               << "" << 1 << false;
    }

    void failedLookup() {
        QFETCH(QString, table);
        QFETCH(QString, plain);
        QFETCH(int, errors);
        QFETCH(bool, shown);
        Office o;
        o.building(QStringLiteral("5栋"), 2, 2);
        // Dropped after the window is open, so that only the lookup started by the click meets the
        // missing table. A table name cannot be bound as a parameter, hence the joined text.
        o.dm->cn->exec(QStringLiteral("drop table ") + table);
        o.clickPhoto(QStringLiteral("5栋"));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Plain),
                 plain.isEmpty() ? QStringList() : QStringList{plain});
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), errors);
        QCOMPARE(o.w->pc1->activePageIndex(), shown ? 5 : 4);
        QCOMPARE(o.w->households->ScrollBox3->isVisibleTo(o.w->sheet_bmp5), shown);
        // The corner's cell and its label, or nothing.
        QCOMPARE(int(o.elements().size()), shown ? 2 : 0);
    }

    // A clerk resting the mouse on a resident label sees its room key; elsewhere nothing.
    void tooltipShowsTheRoomKey() {
        Office o;
        o.building(QStringLiteral("5栋"), 3, 4);
        o.clickPhoto(QStringLiteral("5栋"));

        const QPoint onLabel = o.resident(2, 3)->rect.center();
        // Sent directly, so the test need not wait for the hover delay. The view must look up the
        // element from the event's position.
        QHelpEvent help(QEvent::ToolTip, onLabel, o.view()->mapToGlobal(onLabel));
        QApplication::sendEvent(o.view(), &help);
        QCOMPARE(QToolTip::text(), QStringLiteral("02-03"));

        const QPoint onHeader = findElement(o.elements(), Kind::RowHeader, 2, 1)->rect.center();
        QHelpEvent away(QEvent::ToolTip, onHeader, o.view()->mapToGlobal(onHeader));
        QApplication::sendEvent(o.view(), &away);
        // Left to the parent, which has no tooltip of its own.
        QVERIFY(!away.isAccepted());
    }

    void accessibleCells() {
        Office o;
        o.building(QStringLiteral("5栋"), 2, 2);
        o.person(QStringLiteral("5栋"), QStringLiteral("02-01"), QStringLiteral("王五"));
        o.clickPhoto(QStringLiteral("5栋"));

        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(o.view());
        QVERIFY(grid);
        // Only the four rooms of the 2 x 2 building are children; corner and headers are left out.
        // They come floor by floor, so 02-01 has index 2.
        QCOMPARE(grid->childCount(), 4);
        QStringList names;
        QStringList keys;
        for (int i = 0; i < grid->childCount(); ++i) {
            QAccessibleInterface* cell = grid->child(i);
            QVERIFY(cell && cell->isValid());
            QCOMPARE(cell->parent(), grid);
            // Parent and index must agree with child(), since screen readers walk the tree in both
            // directions.
            QCOMPARE(grid->indexOfChild(cell), i);
            names << cell->text(QAccessible::Name);
            keys << cell->text(QAccessible::Description);
        }
        QCOMPARE(names, (QStringList{"空", "空", "王五", "空"}));
        QCOMPARE(keys, (QStringList{"01-01", "01-02", "02-01", "02-02"}));

        QAccessibleActionInterface* empty = grid->child(0)->actionInterface();
        // An empty room may offer no action interface or one without actions; either way there is
        // nothing to press.
        QVERIFY(!empty || empty->actionNames().isEmpty());
        QCOMPARE(grid->child(0)->role(), QAccessible::StaticText);
        QCOMPARE(grid->child(2)->role(), QAccessible::Link);
        QAccessibleActionInterface* press = grid->child(2)->actionInterface();
        QVERIFY(press);
        // The action must do what a mouse press on the name does: set the room and open the
        // register.
        press->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(o.w->CurRoom, QStringLiteral("02-01"));
        QCOMPARE(o.w->pc1->activePageIndex(), 6);

        // A smaller grid leaves the extra children invalid, not dangling.
        QAccessibleInterface* last = grid->child(3);
        o.building(QStringLiteral("6栋"), 1, 1);
        o.clickPhoto(QStringLiteral("6栋"));
        QCOMPARE(grid->childCount(), 1);
        QVERIFY(!last->isValid());
        QCOMPARE(grid->child(0)->text(QAccessible::Description), QStringLiteral("01-01"));
    }
};

// The test class is declared in a source file rather than a header, so its moc output has to be
// included after it.
TESSALY_TEST_MAIN(TestHouseholdGrid)
#include "tst_householdgrid.moc"
