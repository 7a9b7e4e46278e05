/*
 * Drives the link commands of the main window and checks that database, markers, region tree,
 * building list and picture files agree afterwards. A test builds a Fixture, opens the plan if it
 * works on buildings, queues what the clerk will do in the modal dialog and then triggers the
 * command, because the command returns only after the dialog has closed. Rename and delete take
 * their target from SelMarker, so hover comes before them. Areas lie on page 1, the map, and
 * buildings on page 2, the plan. Links are rows of dwb, while buildings refer to their area, and
 * people to their building, by name, so a rename has to carry those references along.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Statements.h"
#include "map/LinkEditor.h"
#include "map/MapNavigator.h"
#include "map/Marker.h"
#include "map/RegionPanel.h"
#include "map/Tfsz_link.h"
#include "people/HouseholdGrid.h"
#include "ui/PageControl.h"
#include "ui/ZoomBar.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTreeWidget>

using namespace tessaly;

namespace {

// One name in three roles: the caption of the area's row, the bmpfile value of its buildings, and
// the base name of its pictures 桂园.jpg and 桂园sj.jpg.
const QString kArea = QStringLiteral("桂园");

// An application folder with pictures, one area "桂园" with the buildings "3栋" (two people)
// and "5栋" (one person), and the main window over it.
struct Fixture : test::Office {
    // The settings text names City.jpg and 片头.JPG as front page files; the reserved names in
    // refusedName come from it.
    explicit Fixture(const QString& kind = QStringLiteral("MDB"))
        : Office(kind, QByteArray(test::kPlaceNames) + "[mainbmp]\nbmp=City.jpg\navi=片头.JPG\n") {
        // Without a data module nothing is seeded: cn stays null and both ids stay 0. Tests that
        // run on both backends therefore call TESSALY_REQUIRE_DATABASE before their first query.
        if (!dm) {
            return;
        }
        cn = spy;
        picture(QStringLiteral("image/main.jpg"), QSize(900, 600));
        picture(QStringLiteral("image/") + kArea + QStringLiteral(".jpg"), QSize(700, 500));
        // An area owns two pictures, the plan and this photo with the suffix sj. A rename treats
        // them separately, so both must be there from the start.
        picture(QStringLiteral("image/") + kArea + QStringLiteral("sj.jpg"), QSize(300, 200));
        picture(QStringLiteral("image/3栋.jpg"), QSize(300, 200));
        areaId = area(kArea, 100, 120);
        building3 = building(QStringLiteral("3栋"), kArea, 50, 60);
        building(QStringLiteral("5栋"), kArea, 150, 60);
        // Two people share room 01-01 of this building. renameFollowsTheLinkOnView expects the
        // room to be reported under 张三, so the order of these two lines matters to it.
        person(QStringLiteral("3栋"), QStringLiteral("01-01"), QStringLiteral("张三"));
        person(QStringLiteral("3栋"), QStringLiteral("01-01"), QStringLiteral("李四"));
        person(QStringLiteral("5栋"), QStringLiteral("01-01"), QStringLiteral("王五"));
        // Comes after the seeding: tests expect the tree and the map to hold the rows above as
        // soon as the fixture exists.
        show();
    }

    bool hasPicture(const QString& name) const {
        return QFileInfo::exists(folder.file(QStringLiteral("image/") + name));
    }
    // Finds a marker by the dwb id in its tag, which stays unambiguous when two links have the
    // same name. Returns null if the canvas has no such marker.
    Marker* markerWithTag(QWidget* canvas, qint64 id) const {
        for (Marker* m : markers(canvas)) {
            if (m->tag() == id) {
                return m;
            }
        }
        return nullptr;
    }
    // Area names in tree order, duplicates included. The list is empty if the tree has no node for
    // the areas.
    QStringList areaNodes() const {
        QStringList out;
        QTreeWidgetItem* areas = w->region->fourthRegionNode();
        for (int i = 0; areas && i < areas->childCount(); ++i) {
            out << areas->child(i)->text(0);
        }
        return out;
    }
    // Buildings loaded with the plan appear with a running number, as in "1-3栋"; one added while
    // the plan is on view appears under its bare name.
    QStringList listItems() const {
        QStringList out;
        for (int i = 0; i < w->lst_ld->count(); ++i) {
            out << w->lst_ld->item(i)->text();
        }
        return out;
    }
    // Opens the area's plan from the tree, as a clerk would.
    void openPlan(const QString& area) {
        // Selecting the node is what opens the plan. The loop does not stop at a match, so with
        // two areas of one name the last one ends up selected.
        QTreeWidgetItem* areas = w->region->fourthRegionNode();
        for (int i = 0; areas && i < areas->childCount(); ++i) {
            if (areas->child(i)->text(0) == area) {
                w->Tree->setCurrentItem(areas->child(i));
            }
        }
        // A failed check leaves just this helper, and the calling test runs on. An unknown area
        // name also ends here, since no node was selected.
        QCOMPARE(w->pc1->activePageIndex(), 2);
    }
    // The mouse rests on a marker: the marker's pop-up acts on it.
    void hover(Marker* m) const {
        // sendEvent delivers the move before it returns, so SelMarker is already set when the next
        // line of a test calls a rename or delete.
        QVERIFY(m);
        QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), m->mapToGlobal(QPointF(3, 3)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m, &move);
        QCOMPARE(w->SelMarker, m);
    }
    // Column numbers used throughout the tests: 0 id, 1 lb (0 area, 1 building), 2 acaption, 3
    // aleft, 4 atop, 5 bmpfile, 6 aheight (floors), 7 awidth (households), 8 aHint. The condition
    // is pasted into the statement as it stands, so values with quotes belong in params.
    ResultSet rows(const QString& where, const Params& params = {}) const {
        return cn->query(QStringLiteral("select id, lb, acaption, aleft, atop, bmpfile, aheight, "
                                        "awidth, aHint from dwb where ") +
                             where + QStringLiteral(" order by id"),
                         params);
    }
    int count(const QString& sql, const Params& params = {}) const {
        return cn->query(sql, params).value(0, 0).toInt();
    }
    int linkCount() const { return count(QStringLiteral("select count(*) from dwb")); }
    // People hold the name of their building in dwhzlh1, not its id. Counting by name shows
    // whether a rename took them along.
    int peopleOf(const QString& building) const {
        return count(QStringLiteral("select count(*) from main where dwhzlh1=?"), {building});
    }

    // The fixture's connection, seen as a spy: writes counts the writing statements, and
    // failingWrite selects one that is to fail.
    test::SpyConnection* cn = nullptr;
    // Row ids of the seeded area and of 3栋. Tests address rows through them because the names
    // change or occur twice.
    qint64 areaId = 0;
    qint64 building3 = 0;
};

// The clerk's part in the link name dialog.
void nameInDialog(const QString& name, int floors = 0, int households = 0) {
    // The handler runs later, when the command opens the dialog, so it must be queued before the
    // command. It captures by copy because this function has returned by then.
    Dialogs::setNextModal([=](QDialog* d) {
        auto* dialog = qobject_cast<Tfsz_link*>(d);
        QVERIFY(dialog);
        // The same dialog class serves both kinds of link with separate controls: LinkKind "xq"
        // means the area's box and buttons, anything else the building's.
        const bool area = dialog->LinkKind == QLatin1String("xq");
        (area ? dialog->edt_xq : dialog->edt_ld)->setText(name);
        // With floors left at 0 both spin boxes keep what the dialog put there, and households is
        // ignored. Area links are named this way.
        if (floors > 0) {
            dialog->SpinEdit1->setValue(floors);
            dialog->SpinEdit2->setValue(households);
        }
        QTest::mouseClick(area ? dialog->btnok1 : dialog->btnok2, Qt::LeftButton);
    });
}

// A click on a marker as a clerk makes it: press and release without moving.
void clickMarker(Marker* m) {
    QVERIFY(m);
    QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
}

// Types 33 floors before cancelling, so that a cancel which stored the input after all would show
// up in the building's row.
void cancelDialog() {
    Dialogs::setNextModal([](QDialog* d) {
        auto* dialog = qobject_cast<Tfsz_link*>(d);
        QVERIFY(dialog);
        dialog->SpinEdit1->setValue(33);
        const bool area = dialog->LinkKind == QLatin1String("xq");
        QTest::mouseClick(area ? dialog->btncancel1 : dialog->btncancel2, Qt::LeftButton);
    });
}

// A data row whose first column is the backend kind.
QTestData& row(const char* kind, const char* name) {
    // The kind is put in front of the row name, giving for example "MDB plain", so the same case
    // stays distinguishable on both backends. The row is returned with its first column filled;
    // the caller streams the remaining ones in the order they were added.
    return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(kind, QString::fromUtf8(name))))
           << QString::fromLatin1(kind);
}

// Typed and stored names for both kinds; with existing, also the name of a link that exists
// already (the new marker must point at its own row, not the older one of the same name).
void nameRows(const char* existing = nullptr) {
    // Fills the columns kind, typed and stored. The stored text is the typed one without ordinary
    // blanks at its ends.
    for (const char* kind : {"MDB", "SQL"}) {
        row(kind, "plain") << "金桂苑"
                           << "金桂苑";
        // A quote in the name breaks any statement that pastes the name into its text instead of
        // binding it.
        row(kind, "single quote") << "O'Neil苑"
                                  << "O'Neil苑";
        row(kind, "leading blanks") << "  金桂苑 "
                                    << "金桂苑";
        // U+3000 must survive at both ends. QString::trimmed() counts it as white space and would
        // strip it, so it cannot replace the trimming tested here.
        row(kind, "ideographic spaces") << "\u3000金桂苑\u3000"
                                        << "\u3000金桂苑\u3000";
        if (existing) {
            row(kind, "name of an existing link") << existing << existing;
        }
    }
}

// One area row and one building row (the link's kind, 1 or 2) for both kinds.
void linkKindRows() {
    // The tests read the number as the page to work on: 1 is the map with its areas, 2 the plan
    // with its buildings.
    for (const char* kind : {"MDB", "SQL"}) {
        row(kind, "area") << 1;
        row(kind, "building") << 2;
    }
}

}  // namespace

// A slot with a matching _data function runs once for each of its rows. Every run builds its own
// Fixture, so rows and pictures do not pass from one case to the next.
class TestLinkEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Queued answers and recorded messages are static in Dialogs and outlive a test. QtTest calls
    // init before each data row too, so every case starts with none of either.
    void init() { Dialogs::reset(); }

    void menus() {
        Fixture f;
        QCOMPARE(f.w->pmbmp1_addxq->text(), QStringLiteral("增加小区链接"));
        QCOMPARE(f.w->pmbmp2_addld->text(), QStringLiteral("增加楼栋链接"));
        QCOMPARE(f.w->pmbmp1_delete->text(), QStringLiteral("删除链接"));
        QCOMPARE(f.w->pmbmp1_modiname->text(), QStringLiteral("修改名称"));
        // Adding has one entry for each page, whereas delete and rename are single actions used on
        // both; the tests trigger the pmbmp1_ ones for buildings as well.
        QCOMPARE(f.w->pmbmp1_add->actions(), QList<QAction*>{f.w->pmbmp1_addxq});
        QCOMPARE(f.w->pmbmp2_add->actions(), QList<QAction*>{f.w->pmbmp2_addld});
        QCOMPARE(f.w->pmbmp1_modi->actions(),
                 (QList<QAction*>{f.w->pmbmp1_delete, f.w->pmbmp1_modiname}));
        QCOMPARE(f.w->Image1->contextMenuPolicy(), Qt::CustomContextMenu);
        QCOMPARE(f.w->Image2->contextMenuPolicy(), Qt::CustomContextMenu);
    }

    void addArea_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // An area may take a name that is already in use, hence the extra row. addBuilding_data
        // passes none, because refusedName expects a second building of the same name to be turned
        // down.
        nameRows("桂园");
    }
    void addArea() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // At 100 percent the position on screen and the stored one are equal, which keeps scaling
        // out of this test. storedPosition covers the other zooms.
        f.w->Trk1->setPosition(100);
        // Set directly in place of a right click: the add command puts the link where the mouse
        // last was.
        f.w->LastMouseX = 300;
        f.w->LastMouseY = 210;
        const int before = f.markers(f.mapCanvas()).size();
        nameInDialog(typed);
        f.w->pmbmp1_addxq->trigger();

        // The seeded area is excluded by id, not by name, because in the "existing link" rows both
        // have the caption 桂园.
        const ResultSet added = f.rows(QStringLiteral("lb=0 and id<>?"), {f.areaId});
        QCOMPARE(added.rowCount(), 1);
        QCOMPARE(added.text(0, 2), stored);
        QCOMPARE(added.value(0, 3).toInt(), 300);
        QCOMPARE(added.value(0, 4).toInt(), 210);
        QCOMPARE(f.markers(f.mapCanvas()).size(), before + 1);
        // Takes the last marker of the canvas as the new one. Looking it up by name could return
        // the older marker when both are called 桂园.
        Marker* m = f.markers(f.mapCanvas()).constLast();
        // The tag must be the id of the row just inserted, since rename and delete reach the row
        // through it.
        QCOMPARE(m->tag(), added.value(0, 0).toInt());
        QCOMPARE(m->hint(), stored);
        QCOMPARE(m->pos(), QPoint(300, 210));
        QCOMPARE(f.areaNodes(), (QStringList{kArea, stored}));
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
    }

    void addBuilding_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        nameRows();
    }
    void addBuilding() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        f.openPlan(kArea);
        f.w->Trk2->setPosition(100);
        f.w->LastMouseX = 40;
        f.w->LastMouseY = 70;
        // 12 floors and 4 households should arrive in aheight and awidth; the query below finds
        // the row by that 12 as well as by its name.
        nameInDialog(typed, 12, 4);
        f.w->pmbmp2_addld->trigger();

        const ResultSet added =
            f.rows(QStringLiteral("lb=1 and acaption=? and aheight=12"), {stored});
        QCOMPARE(added.rowCount(), 1);
        QCOMPARE(added.value(0, 3).toInt(), 40);
        QCOMPARE(added.value(0, 4).toInt(), 70);
        // A building's bmpfile holds the name of the area it lies in. That is the area whose plan
        // is open, not something typed in the dialog.
        QCOMPARE(added.text(0, 5), kArea);
        QCOMPARE(added.value(0, 7).toInt(), 4);
        QCOMPARE(added.text(0, 8), stored);
        Marker* m = f.markers(f.planCanvas()).constLast();
        QCOMPARE(m->tag(), added.value(0, 0).toInt());
        QCOMPARE(m->hint(), stored);
        QCOMPARE(m->pos(), QPoint(40, 70));
        // The new entry comes last and without a number, and the region tree does not change
        // because it lists areas.
        QCOMPARE(f.listItems(), (QStringList{"1-3栋", "2-5栋", stored}));
        QCOMPARE(f.areaNodes(), QStringList{kArea});
    }

    // A displayed position is stored at 100 percent, halves rounding to even.
    void storedPosition_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<QPoint>("shown");
        QTest::addColumn<QPoint>("stored");
        // 25 / 0.4 = 62.5 goes down to 62 and 35 / 0.4 = 87.5 goes up to 88: both are halves and
        // both end on the even neighbour. Rounding halves up would give 63.
        QTest::newRow("map 40") << 1 << 40 << QPoint(25, 35) << QPoint(62, 88);
        // 101 / 0.3 = 336.67 becomes 337, the ordinary case without a half. Cutting off the
        // fraction would give 336.
        QTest::newRow("map 30") << 1 << 30 << QPoint(101, 101) << QPoint(337, 337);
        QTest::newRow("map 100") << 1 << 100 << QPoint(25, 35) << QPoint(25, 35);
        QTest::newRow("plan 40") << 2 << 40 << QPoint(25, 35) << QPoint(62, 88);
        QTest::newRow("plan 30") << 2 << 30 << QPoint(101, 0) << QPoint(337, 0);
    }
    void storedPosition() {
        QFETCH(int, page);
        QFETCH(int, zoom);
        QFETCH(QPoint, shown);
        QFETCH(QPoint, stored);
        Fixture f;
        if (page == 2) {
            f.openPlan(kArea);
        }
        ZoomBar* bar = page == 1 ? f.w->Trk1 : f.w->Trk2;
        bar->setPosition(zoom);
        // Makes sure the bar accepted the zoom. If it had limited the value, the expected
        // positions would belong to another scale.
        QCOMPARE(bar->position(), zoom);
        f.w->LastMouseX = shown.x();
        f.w->LastMouseY = shown.y();
        nameInDialog(QStringLiteral("新"), 6, 2);
        (page == 1 ? f.w->pmbmp1_addxq : f.w->pmbmp2_addld)->trigger();
        const ResultSet added = f.rows(QStringLiteral("acaption=?"), {QStringLiteral("新")});
        QCOMPARE(added.rowCount(), 1);
        QCOMPARE(QPoint(added.value(0, 3).toInt(), added.value(0, 4).toInt()), stored);
        // The marker stays where the mouse was. Scaling the stored values back leads to the same
        // place: 62 * 0.4 = 24.8, 88 * 0.4 = 35.2 and 337 * 0.3 = 101.1, which round to 25, 35 and
        // 101.
        QCOMPARE(f.marker(page == 1 ? f.mapCanvas() : f.planCanvas(), QStringLiteral("新"))->pos(),
                 shown);
    }

    // A failed insert leaves no marker, node or list entry behind.
    void failedInsertLeavesNothing_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("area") << 1;
        QTest::newRow("building") << 2;
    }
    void failedInsertLeavesNothing() {
        QFETCH(int, page);
        Fixture f;
        if (page == 2) {
            f.openPlan(kArea);
        }
        // State is noted after the plan has been opened, since opening it fills the canvas and the
        // list.
        QWidget* canvas = page == 1 ? f.mapCanvas() : f.planCanvas();
        const int markers = f.markers(canvas).size();
        const int links = f.linkCount();
        const QStringList list = f.listItems();
        // Lets the next write fail, which is the insert of the new link.
        f.cn->failingWrite = 1;
        nameInDialog(QStringLiteral("新"), 6, 2);
        // The editor's method is called directly so that its exception reaches reportErrors, which
        // shows the message and returns false. The command must therefore do the insert before it
        // touches the display.
        QVERIFY(!reportErrors([&] {
            (page == 1 ? f.w->links->pmbmp1_addxqClick() : f.w->links->pmbmp2_addldClick());
        }));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList{"写入失败"});
        QCOMPARE(f.markers(canvas).size(), markers);
        QVERIFY(!f.marker(canvas, QStringLiteral("新")));
        QCOMPARE(f.linkCount(), links);
        QCOMPARE(f.areaNodes(), QStringList{kArea});
        QCOMPARE(f.listItems(), list);
    }

    // Cancelling, or nothing to act on, runs no statement and asks nothing.
    void nothingToDo_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("add area cancelled") << "add area";
        QTest::newRow("add building cancelled") << "add building";
        QTest::newRow("rename area cancelled") << "rename area";
        QTest::newRow("rename area to its own name") << "rename area same";
        QTest::newRow("rename building cancelled") << "rename building";
        QTest::newRow("delete without marker") << "delete none";
        QTest::newRow("rename without marker") << "rename none";
    }
    void nothingToDo() {
        QFETCH(QString, command);
        Fixture f;
        LinkEditor& links = *f.w->links;
        // The building commands need the plan on view; the others work on the map.
        if (command.contains(QLatin1String("building"))) {
            f.openPlan(kArea);
        }
        // Counted after the seeding and after opening the plan, so the comparison at the end
        // covers the command alone.
        const int writes = f.cn->writes;
        const int mapMarkers = f.markers(f.mapCanvas()).size();
        const int planMarkers = f.markers(f.planCanvas()).size();
        if (command == QLatin1String("add area")) {
            cancelDialog();
            links.pmbmp1_addxqClick();
        } else if (command == QLatin1String("add building")) {
            cancelDialog();
            links.pmbmp2_addldClick();
        } else if (command == QLatin1String("rename area")) {
            f.hover(f.marker(f.mapCanvas(), kArea));
            cancelDialog();
            links.pmbmp1_modinameClick();
        } else if (command == QLatin1String("rename area same")) {
            f.hover(f.marker(f.mapCanvas(), kArea));
            // Trimmed, this is the area's present name. For an area nothing remains to be changed,
            // so not even the picture question may appear. A building differs: its counts may have
            // changed, so renameBuilding expects the question under its own name too.
            nameInDialog(QStringLiteral(" 桂园 "));
            links.pmbmp1_modinameClick();
        } else if (command == QLatin1String("rename building")) {
            f.hover(f.marker(f.planCanvas(), QStringLiteral("3栋")));
            cancelDialog();
            links.pmbmp1_modinameClick();
        } else {
            // Nothing is under the mouse. Both commands must check SelMarker before they use it.
            f.w->SelMarker = nullptr;
            (command == QLatin1String("delete none") ? links.pmbmp1_deleteClick()
                                                     : links.pmbmp1_modinameClick());
        }
        QCOMPARE(f.cn->writes, writes);
        QVERIFY(Dialogs::texts(Dialogs::Kind::Confirm).isEmpty());
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
        QCOMPARE(f.markers(f.mapCanvas()).size(), mapMarkers);
        QCOMPARE(f.markers(f.planCanvas()).size(), planMarkers);
        QCOMPARE(f.areaNodes(), QStringList{kArea});
        QVERIFY(f.marker(f.mapCanvas(), kArea));
        // Still the 8 floors of the seeding, not the 33 typed by cancelDialog.
        QCOMPARE(f.rows(QStringLiteral("lb=1 and acaption='3栋'")).value(0, 6).toInt(), 8);
        QCOMPARE(f.peopleOf(QStringLiteral("3栋")), 2);
    }

    void deleteLink_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        linkKindRows();
    }
    void deleteLink() {
        QFETCH(QString, kind);
        QFETCH(int, page);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // A second area of the same name: only the marker's own row goes.
        const qint64 twin = f.cn->insert(sql::insertArea, {kArea, 400, 300});
        // The twin went straight into the database, past the window. Tree and map have to be
        // rebuilt before they show it.
        f.w->region->BuildRegionTree();
        f.w->map->ShowCommunityMap();
        QCOMPARE(f.areaNodes(), (QStringList{kArea, kArea}));
        if (page == 2) {
            f.openPlan(kArea);
        }
        QWidget* canvas = page == 1 ? f.mapCanvas() : f.planCanvas();
        const QString name = page == 1 ? kArea : QStringLiteral("3栋");
        const qint64 id = page == 1 ? f.areaId : f.building3;
        // On the map two markers are called 桂园, so a lookup by name might return the twin.
        Marker* m = f.markerWithTag(canvas, id);
        QVERIFY(m);
        QCOMPARE(m->hint(), name);
        // The pointer turns null when the marker is destroyed. It is tested right after the
        // command, without a turn of the event loop, so the marker has to be gone by the time the
        // command returns.
        QPointer<Marker> watch(m);
        const int links = f.linkCount();
        f.hover(m);
        Dialogs::setNextAnswer(true);
        f.w->pmbmp1_delete->trigger();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm),
                 QStringList{QStringLiteral("确认要删除链接“%1”吗？").arg(name)});
        QCOMPARE(Dialogs::records().constLast().caption, QStringLiteral("提醒"));

        QCOMPARE(f.linkCount(), links - 1);
        QCOMPARE(f.rows(QStringLiteral("id=?"), {id}).rowCount(), 0);
        QVERIFY(!watch);
        // SelMarker pointed at the deleted marker. Left in place, it would send the next menu
        // command to freed memory.
        QVERIFY(!f.w->SelMarker);
        if (page == 1) {
            // Both areas have the same caption, so a delete by name would have taken this row as
            // well.
            QCOMPARE(f.rows(QStringLiteral("id=?"), {twin}).rowCount(), 1);
            // The node under the name goes; the twin's node stays.
            QCOMPARE(f.areaNodes(), QStringList{kArea});
            // The area's buildings and their people stay.
            QCOMPARE(f.rows(QStringLiteral("lb=1 and bmpfile=?"), {kArea}).rowCount(), 2);
        } else {
            // The remaining entry keeps its number 2; the list is not renumbered.
            QCOMPARE(f.listItems(), QStringList{"2-5栋"});
            QCOMPARE(f.areaNodes(), (QStringList{kArea, kArea}));
        }
        // Deleting removes the link alone: the people of the building and the picture files are
        // left as they were.
        QCOMPARE(f.peopleOf(QStringLiteral("3栋")), 2);
        QVERIFY(f.hasPicture(kArea + QStringLiteral(".jpg")));
        QVERIFY(f.hasPicture(QStringLiteral("3栋.jpg")));
    }

    // An entry added in this session reads "7栋", without the number of the loaded ones. Removing
    // it must work for both forms of text.
    void deleteAddedBuildingRemovesItsBareEntry() {
        Fixture f;
        f.openPlan(kArea);
        nameInDialog(QStringLiteral("7栋"), 6, 2);
        f.w->links->pmbmp2_addldClick();
        QCOMPARE(f.listItems(), (QStringList{"1-3栋", "2-5栋", "7栋"}));
        f.hover(f.marker(f.planCanvas(), QStringLiteral("7栋")));
        Dialogs::setNextAnswer(true);
        f.w->links->pmbmp1_deleteClick();
        QCOMPARE(f.listItems(), (QStringList{"1-3栋", "2-5栋"}));
        QCOMPARE(f.rows(QStringLiteral("acaption='7栋'")).rowCount(), 0);
    }

    // Answering no to the question keeps everything.
    void deleteAnsweredNo_data() {
        QTest::addColumn<int>("page");
        QTest::newRow("area") << 1;
        QTest::newRow("building") << 2;
    }
    void deleteAnsweredNo() {
        QFETCH(int, page);
        Fixture f;
        if (page == 2) {
            f.openPlan(kArea);
        }
        QWidget* canvas = page == 1 ? f.mapCanvas() : f.planCanvas();
        const QString name = page == 1 ? kArea : QStringLiteral("3栋");
        // Guards the check below: had the marker been destroyed despite the no, the pointer would
        // be null instead of dangling.
        QPointer<Marker> m = f.marker(canvas, name);
        const QStringList list = f.listItems();
        const int writes = f.cn->writes;
        f.hover(m);
        Dialogs::setNextAnswer(false);
        f.w->pmbmp1_delete->trigger();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm),
                 QStringList{QStringLiteral("确认要删除链接“%1”吗？").arg(name)});
        QCOMPARE(f.cn->writes, writes);
        QVERIFY(m);
        // The marker stays selected, so a further menu command still has its target.
        QCOMPARE(f.w->SelMarker, static_cast<PictureBox*>(m.data()));
        QCOMPARE(f.areaNodes(), QStringList{kArea});
        QCOMPARE(f.listItems(), list);
    }

    // Names a link may not take: a building name used anywhere (people are tied to it by
    // name) and names whose pictures are the front page's files. OK shows why and keeps the
    // dialog open; nothing is written.
    void refusedName_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // %1 is the refused name and %2 the area whose plan is open, which serves as the proposed
        // prefix. For 1号楼, which lies in 西园, the proposal is thus 桂园1号楼.
        const QString taken = QStringLiteral(
            "楼栋“%1”已经存在（可能在其他小区），楼栋名称不能重复。\n"
            "请在名称前加上小区名称，例如“%2%1”。");
        // %1 repeats the name in the clerk's spelling, %2 the file in its own: "MAIN" is refused
        // because of main.jpg, "city" because of City.jpg. The comparison ignores case.
        const QString reserved =
            QStringLiteral("名称“%1”不能使用：它的图片“%2”是首页使用的文件。\n请换一个名称。");
        for (const char* kind : {"MDB", "SQL"}) {
            row(kind, "add building of this area") << "add building"
                                                   << "3栋" << taken.arg("3栋", kArea);
            // The blanks around the name are removed before the comparison, and the message shows
            // it without them.
            row(kind, "add building of another area") << "add building"
                                                      << " 1号楼 " << taken.arg("1号楼", kArea);
            row(kind, "rename building to a neighbour") << "rename building"
                                                        << "5栋" << taken.arg("5栋", kArea);
            row(kind, "rename building to one of another area")
                << "rename building"
                << "1号楼" << taken.arg("1号楼", kArea);
        }
        row("MDB", "add area main") << "add area"
                                    << "main" << reserved.arg("main", "main.jpg");
        row("MDB", "add area MAIN") << "add area"
                                    << "MAIN" << reserved.arg("MAIN", "main.jpg");
        // City.jpg and 片头.JPG are front page files through the fixture's settings; main.jpg is
        // reserved without being named there. The extension of 片头.JPG is in capitals, which must
        // not prevent the match.
        row("MDB", "add area of the front picture") << "add area"
                                                    << "city" << reserved.arg("city", "City.jpg");
        row("MDB", "add area of the film") << "add area"
                                           << "片头" << reserved.arg("片头", "片头.JPG");
        row("MDB", "rename area Main") << "rename area"
                                       << "Main" << reserved.arg("Main", "main.jpg");
        row("MDB", "add building main") << "add building"
                                        << "Main" << reserved.arg("Main", "main.jpg");
        row("MDB", "rename building CITY") << "rename building"
                                           << "CITY" << reserved.arg("CITY", "City.jpg");
    }
    void refusedName() {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // This building lies in 西园, so the open plan of 桂园 has no marker or list entry for it. The
        // check for taken names has to ask the database.
        f.cn->insert(sql::insertBuilding, {"1号楼", 10, 10, "西园", 6, 2, "1号楼"});
        const bool building = command.contains(QLatin1String("building"));
        if (building) {
            f.openPlan(kArea);
        }
        const int writes = f.cn->writes;
        const int links = f.linkCount();
        const int mapMarkers = f.markers(f.mapCanvas()).size();
        const int planMarkers = f.markers(f.planCanvas()).size();
        const QStringList list = f.listItems();
        bool stayedOpen = false;
        // Captures by reference, which works because the dialog opens and closes while this
        // function is still running.
        Dialogs::setNextModal([&](QDialog* d) {
            auto* dialog = qobject_cast<Tfsz_link*>(d);
            QVERIFY(dialog);
            QLineEdit* box = building ? dialog->edt_ld : dialog->edt_xq;
            box->setText(typed);
            QTest::mouseClick(building ? dialog->btnok2 : dialog->btnok1, Qt::LeftButton);
            // Noted right after OK, before the cancel below closes the dialog. The typed text has
            // to remain as well, including its blanks, so that the clerk can correct it.
            stayedOpen = dialog->isVisible();
            QCOMPARE(box->text(), typed);
            // After a refusal the dialog is still open, and the command returns only once it is
            // closed.
            QTest::mouseClick(building ? dialog->btncancel2 : dialog->btncancel1, Qt::LeftButton);
        });
        if (command.startsWith(QLatin1String("rename"))) {
            f.hover(building ? f.marker(f.planCanvas(), QStringLiteral("3栋"))
                             : f.marker(f.mapCanvas(), kArea));
            f.w->links->pmbmp1_modinameClick();
        } else if (building) {
            f.w->links->pmbmp2_addldClick();
        } else {
            f.w->links->pmbmp1_addxqClick();
        }
        // The flag starts as false, so this also fails if the dialog did not appear at all.
        QVERIFY(stayedOpen);
        // Exactly one message for one click on OK, with the complete text.
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info), QStringList{message});
        QCOMPARE(f.cn->writes, writes);
        QCOMPARE(f.linkCount(), links);
        QCOMPARE(f.markers(f.mapCanvas()).size(), mapMarkers);
        QCOMPARE(f.markers(f.planCanvas()).size(), planMarkers);
        QCOMPARE(f.listItems(), list);
        QCOMPARE(f.areaNodes(), QStringList{kArea});
        QVERIFY(Dialogs::texts(Dialogs::Kind::Confirm).isEmpty());
        QVERIFY(f.hasPicture(QStringLiteral("main.jpg")));
    }

    // After a refusal the clerk corrects the name in the same dialog and it is taken.
    void refusedNameCorrected() {
        Fixture f;
        f.openPlan(kArea);
        Dialogs::setNextModal([](QDialog* d) {
            auto* dialog = qobject_cast<Tfsz_link*>(d);
            QVERIFY(dialog);
            dialog->edt_ld->setText(QStringLiteral("5栋"));
            QTest::mouseClick(dialog->btnok2, Qt::LeftButton);
            // The first OK is refused and leaves the dialog open; the second, with the area put in
            // front as the message proposes, closes it.
            QVERIFY(dialog->isVisible());
            dialog->edt_ld->setText(QStringLiteral("桂园5栋"));
            QTest::mouseClick(dialog->btnok2, Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
        f.w->links->pmbmp2_addldClick();
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Info).size(), 1);
        QCOMPARE(f.rows(QStringLiteral("acaption=?"), {QStringLiteral("桂园5栋")}).rowCount(), 1);
        // Still a single 5栋: the refused first attempt has left no row behind.
        QCOMPARE(f.rows(QStringLiteral("acaption=?"), {QStringLiteral("5栋")}).rowCount(), 1);
        QCOMPARE(f.listItems(), (QStringList{"1-3栋", "2-5栋", "桂园5栋"}));
    }

    // A rename carries CurArea and CurBuilding along when they name the renamed link: a
    // building added afterwards lies in the renamed area, a click on the photo on view builds
    // the renamed building's grid.
    void renameFollowsTheLinkOnView_data() {
        QTest::addColumn<QString>("kind");
        row("MDB", "");
        row("SQL", "");
    }
    void renameFollowsTheLinkOnView() {
        QFETCH(QString, kind);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        f.openPlan(kArea);
        QCOMPARE(f.w->CurArea, kArea);
        // The area's marker is on the map. Changing the page leaves CurArea at 桂园, which is the
        // situation under test: the area is renamed while its plan is still the loaded one.
        f.w->pc1->setActivePageIndex(1);
        f.hover(f.marker(f.mapCanvas(), kArea));
        nameInDialog(QStringLiteral("金桂苑"));
        // Answers the picture question that follows the rename of the records.
        Dialogs::setNextAnswer(true);
        f.w->links->pmbmp1_modinameClick();
        QCOMPARE(f.w->CurArea, QStringLiteral("金桂苑"));

        // Back on the plan still on view, a new building goes to the renamed area.
        f.w->pc1->setActivePageIndex(2);
        nameInDialog(QStringLiteral("9栋"), 6, 2);
        f.w->links->pmbmp2_addldClick();
        // With a stale CurArea the building would be filed under 桂园, a name no area has any more,
        // and would be missing from the plan when it is next opened.
        QCOMPARE(f.rows(QStringLiteral("acaption='9栋'")).text(0, 5), QStringLiteral("金桂苑"));

        // The building on view is renamed; its photo opens the grid of the new name.
        clickMarker(f.marker(f.planCanvas(), QStringLiteral("3栋")));
        // A click on a building's marker leads to page 4 with its photo and sets CurBuilding; a
        // click on the photo then leads to page 5 with the grid.
        QCOMPARE(f.w->pc1->activePageIndex(), 4);
        QCOMPARE(f.w->CurBuilding, QStringLiteral("3栋"));
        f.w->pc1->setActivePageIndex(2);
        f.hover(f.marker(f.planCanvas(), QStringLiteral("3栋")));
        nameInDialog(QStringLiteral("3A栋"), 20, 6);
        Dialogs::setNextAnswer(true);
        f.w->links->pmbmp1_modinameClick();
        QCOMPARE(f.w->CurBuilding, QStringLiteral("3A栋"));
        f.w->pc1->setActivePageIndex(4);
        QTest::mouseClick(f.w->Image4, Qt::LeftButton);
        QCOMPARE(f.w->pc1->activePageIndex(), 5);
        // The grid has one row and one column more than the counts: 20 floors make 21 rows, 6
        // households make 7 columns.
        QCOMPARE(f.w->GridRows, 21);
        QCOMPARE(f.w->GridCols, 7);
        // The people moved with the name, and the grid finds them under it.
        QCOMPARE(f.w->households->ResidentOfRoom(QStringLiteral("01-01")), QStringLiteral("张三"));

        // Renaming another building leaves the one on view alone.
        f.w->pc1->setActivePageIndex(2);
        // The counterpart: CurBuilding may follow only if it names the renamed building. Here 5栋
        // is renamed while 3A栋 is the current one.
        f.hover(f.marker(f.planCanvas(), QStringLiteral("5栋")));
        nameInDialog(QStringLiteral("5A栋"), 8, 8);
        Dialogs::setNextAnswer(false);
        f.w->links->pmbmp1_modinameClick();
        QCOMPARE(f.w->CurBuilding, QStringLiteral("3A栋"));
        QCOMPARE(f.w->CurArea, QStringLiteral("金桂苑"));
    }

    // An older database may hold two buildings of one name; wherever the marker or list entry
    // is at hand, its own row is used: the counts in 修改名称 and the size of the grid.
    void sameNameTwiceUsesTheMarkersRow() {
        Fixture f;
        // An older twin in another area comes first by id.
        f.cn->exec(QStringLiteral("update dwb set aheight=30, awidth=4 where id=?"), {f.building3});
        // The twin has 12 floors and 3 households, the seeded 3栋 now has 30 and 4. The next line
        // moves the seeded one to 西园, so the plan shows just the twin, while a search by name in
        // id order would meet the 30 floors first.
        const qint64 twin = f.cn->insert(sql::insertBuilding, {"3栋", 10, 10, kArea, 12, 3, "3栋"});
        f.cn->exec(QStringLiteral("update dwb set bmpfile='西园' where id=?"), {f.building3});
        f.openPlan(kArea);
        Marker* m = f.marker(f.planCanvas(), QStringLiteral("3栋"));
        QCOMPARE(m->tag(), int(twin));

        int floors = 0;
        int households = 0;
        // Reads the counts the dialog was opened with and confirms them unchanged, leaving the
        // name as it is.
        Dialogs::setNextModal([&](QDialog* d) {
            auto* dialog = qobject_cast<Tfsz_link*>(d);
            QVERIFY(dialog);
            floors = dialog->SpinEdit1->value();
            households = dialog->SpinEdit2->value();
            QTest::mouseClick(dialog->btnok2, Qt::LeftButton);
        });
        f.hover(m);
        Dialogs::setNextAnswer(false);
        f.w->links->pmbmp1_modinameClick();
        QCOMPARE(floors, 12);
        QCOMPARE(households, 3);
        // The update must go by id too: the older row keeps its 30 floors although it has the same
        // name.
        QCOMPARE(f.rows(QStringLiteral("id=?"), {f.building3}).value(0, 6).toInt(), 30);
        QCOMPARE(f.rows(QStringLiteral("id=?"), {twin}).value(0, 6).toInt(), 12);

        // Two ways to the same building, first its marker and then its list entry. Both must lead
        // to the twin's row.
        for (const bool fromList : {false, true}) {
            f.w->pc1->setActivePageIndex(2);
            if (fromList) {
                // The numbers follow the order in the list, not the names: the twin was inserted
                // after 5栋 and is second, which is row 1 counted from 0.
                QCOMPARE(f.listItems(), (QStringList{"1-5栋", "2-3栋"}));
                f.w->lst_ld->setCurrentRow(1);
                f.w->region->lst_ldClick();
            } else {
                clickMarker(m);
            }
            QCOMPARE(f.w->pc1->activePageIndex(), 4);
            QTest::mouseClick(f.w->Image4, Qt::LeftButton);
            // 12 + 1 rows and 3 + 1 columns from the twin. The older row would give 31 and 5.
            QCOMPARE(f.w->GridRows, 13);
            QCOMPARE(f.w->GridCols, 4);
        }
    }

    void renameArea_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<bool>("renamePictures");
        for (const char* kind : {"MDB", "SQL"}) {
            // The blank inside the name is kept; just those at the ends are removed.
            row(kind, "pictures too") << "金'桂 苑"
                                      << "金'桂 苑" << true;
            row(kind, "pictures stay") << "金'桂 苑"
                                       << "金'桂 苑" << false;
            // Trimming stops at the U+3000, so the two leading blanks go while the ideographic
            // space becomes part of the name, and of the file name as well.
            row(kind, "blanks and ideographic spaces") << "  \u3000金桂苑 "
                                                       << "\u3000金桂苑" << true;
        }
    }
    void renameArea() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, renamed);
        QFETCH(bool, renamePictures);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        // No plan has been opened, so CurArea does not name the renamed area and has to keep its
        // value. renameFollowsTheLinkOnView covers the other case.
        const QString before = f.w->CurArea;
        Marker* m = f.marker(f.mapCanvas(), kArea);
        f.hover(m);
        nameInDialog(typed);
        Dialogs::setNextAnswer(renamePictures);
        f.w->pmbmp1_modiname->trigger();

        QCOMPARE(f.rows(QStringLiteral("id=?"), {f.areaId}).text(0, 2), renamed);
        // The area keeps its buildings.
        QCOMPARE(f.rows(QStringLiteral("lb=1 and bmpfile=?"), {renamed}).rowCount(), 2);
        // The buildings' bmpfile was changed together with the area's caption. A row left under
        // the old name would have lost its area.
        QCOMPARE(f.rows(QStringLiteral("lb=1 and bmpfile=?"), {kArea}).rowCount(), 0);
        QCOMPARE(m->hint(), renamed);
        QCOMPARE(m->tag(), int(f.areaId));
        QCOMPARE(f.areaNodes(), QStringList{renamed});
        QCOMPARE(f.w->CurArea, before);
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm),
                 QStringList{"同时修改小区图片名称、小区实景图片名称吗？"});
        QCOMPARE(Dialogs::records().constLast().caption, QStringLiteral("提醒"));
        // One answer decides about both files: with yes they are found under the new name alone,
        // with no under the old name alone.
        QCOMPARE(f.hasPicture(renamed + QStringLiteral(".jpg")), renamePictures);
        QCOMPARE(f.hasPicture(renamed + QStringLiteral("sj.jpg")), renamePictures);
        QCOMPARE(f.hasPicture(kArea + QStringLiteral(".jpg")), !renamePictures);
        QCOMPARE(f.hasPicture(kArea + QStringLiteral("sj.jpg")), !renamePictures);
        if (renamePictures) {
            // Its plan opens under the new name with both buildings.
            f.openPlan(renamed);
            QCOMPARE(f.markers(f.planCanvas()).size(), 2);
        }
    }

    void renameBuilding_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<bool>("renamePicture");
        for (const char* kind : {"MDB", "SQL"}) {
            row(kind, "photo too") << "3'栋"
                                   << "3'栋" << true;
            row(kind, "photo stays") << "3'栋"
                                     << "3'栋" << false;
            row(kind, "leading blanks") << "  \u30003栋A"
                                        << "\u30003栋A" << true;
            // Only the counts change; the photo question is still asked.
            row(kind, "own name") << "3栋"
                                  << "3栋" << true;
        }
    }
    void renameBuilding() {
        QFETCH(QString, kind);
        QFETCH(QString, typed);
        QFETCH(QString, renamed);
        QFETCH(bool, renamePicture);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        f.openPlan(kArea);
        Marker* m = f.marker(f.planCanvas(), QStringLiteral("3栋"));
        f.hover(m);
        nameInDialog(typed, 20, 6);
        Dialogs::setNextAnswer(renamePicture);
        f.w->pmbmp1_modiname->trigger();

        // Name, hint and both counts change in the building's own row, while bmpfile stays because
        // the building does not leave its area.
        const ResultSet r = f.rows(QStringLiteral("id=?"), {f.building3});
        QCOMPARE(r.text(0, 2), renamed);
        QCOMPARE(r.value(0, 6).toInt(), 20);
        QCOMPARE(r.value(0, 7).toInt(), 6);
        QCOMPARE(r.text(0, 8), renamed);
        QCOMPARE(r.text(0, 5), kArea);
        // The two residents are found under the new name. The count for 5栋 shows that the update
        // was limited to the renamed building.
        QCOMPARE(f.peopleOf(renamed), 2);
        QCOMPARE(f.peopleOf(QStringLiteral("5栋")), 1);
        QCOMPARE(m->hint(), renamed);
        // The entry keeps its place and number, and just the name behind the hyphen changes.
        QCOMPARE(f.listItems(), (QStringList{"1-" + renamed, "2-5栋"}));
        QCOMPARE(Dialogs::texts(Dialogs::Kind::Confirm),
                 QStringList{"同时修改楼栋实景图片名称吗？"});
        // Under its own name the photo exists whatever the answer, so the expectation cannot
        // follow the answer alone.
        QCOMPARE(f.hasPicture(renamed + QStringLiteral(".jpg")),
                 renamePicture || renamed == QStringLiteral("3栋"));
        // Left out for the own name, where old and new are the same and the people and the photo
        // must still be there.
        if (renamed != QStringLiteral("3栋")) {
            QCOMPARE(f.peopleOf(QStringLiteral("3栋")), 0);
            QCOMPARE(f.hasPicture(QStringLiteral("3栋.jpg")), !renamePicture);
        }
        QCOMPARE(f.areaNodes(), QStringList{kArea});
    }

    void renameRefusedByTheFileSystemKeepsBothPictures() {
        Fixture f;
        // Occupies the name the plan would get. Renaming a file with Qt does not overwrite an
        // existing one, so that step fails.
        f.picture(QStringLiteral("image/金桂苑.jpg"), QSize(50, 50));
        f.hover(f.marker(f.mapCanvas(), kArea));
        nameInDialog(QStringLiteral("金桂苑"));
        Dialogs::setNextAnswer(true);
        f.w->links->pmbmp1_modinameClick();
        // The plan's target exists, so the plan stays; the photo is renamed all the same.
        QVERIFY(f.hasPicture(kArea + QStringLiteral(".jpg")));
        QVERIFY(f.hasPicture(QStringLiteral("金桂苑.jpg")));
        QVERIFY(f.hasPicture(QStringLiteral("金桂苑sj.jpg")));
        QVERIFY(!f.hasPicture(kArea + QStringLiteral("sj.jpg")));
        // The picture that could not be renamed is passed over without a message; the records
        // already have the new name.
        QVERIFY(Dialogs::texts(Dialogs::Kind::Error).isEmpty());
    }

    // A name that leads out of image/ renames the records but no file.
    void nameLeavingThePictureFolder_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("area up") << 1 << "../桂园";
        QTest::newRow("area into folder") << 1 << "sub/桂园";
        QTest::newRow("building up") << 2 << "../../3栋";
        QTest::newRow("building backslash") << 2 << "..\\3栋";
    }
    void nameLeavingThePictureFolder() {
        QFETCH(int, page);
        QFETCH(QString, renamed);
        Fixture f;
        // The target folder must exist. Otherwise the file system would reject "sub/桂园" by itself
        // and the test would pass without any check of the name.
        QDir().mkpath(f.folder.file(QStringLiteral("image/sub")));
        if (page == 2) {
            f.openPlan(kArea);
        }
        const QString old = page == 1 ? kArea : QStringLiteral("3栋");
        f.hover(f.marker(page == 1 ? f.mapCanvas() : f.planCanvas(), old));
        nameInDialog(renamed, 8, 8);
        Dialogs::setNextAnswer(true);
        f.w->links->pmbmp1_modinameClick();
        // In the database the name is plain text, so slashes and dots are stored as typed.
        QCOMPARE(f.rows(QStringLiteral("id=?"), {page == 1 ? f.areaId : f.building3}).text(0, 2),
                 renamed);
        // The old file being in place rules out a move to any target, including "../../3栋", which
        // would end up above the folder listed next.
        QVERIFY(f.hasPicture(old + QStringLiteral(".jpg")));
        // "../桂园" would put its picture here, next to image/. The fixture creates its own pictures
        // inside image/ only, so the list has to be empty.
        const QStringList outside =
            QDir(f.folder.path()).entryList({QStringLiteral("*.jpg")}, QDir::Files);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(',')));
        QVERIFY(QDir(f.folder.file(QStringLiteral("image/sub"))).isEmpty());
    }

    // Both updates of a rename or neither: a failing second one leaves the first undone.
    void renameIsAllOrNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("page");
        linkKindRows();
    }
    void renameIsAllOrNothing() {
        QFETCH(QString, kind);
        QFETCH(int, page);
        Fixture f(kind);
        TESSALY_REQUIRE_DATABASE(f);
        if (page == 2) {
            f.openPlan(kArea);
        }
        const QString old = page == 1 ? kArea : QStringLiteral("3栋");
        Marker* m = f.marker(page == 1 ? f.mapCanvas() : f.planCanvas(), old);
        f.hover(m);
        nameInDialog(QStringLiteral("新名"), 20, 6);
        // The first write of the rename succeeds and the second fails. One concerns the link's
        // row, the other the rows tied to it by name: the buildings of an area or the people of a
        // building.
        f.cn->failingWrite = 2;
        QVERIFY(!reportErrors([&] { f.w->links->pmbmp1_modinameClick(); }));

        QCOMPARE(Dialogs::texts(Dialogs::Kind::Error), QStringList{"写入失败"});
        const ResultSet r = f.rows(QStringLiteral("id=?"), {page == 1 ? f.areaId : f.building3});
        QCOMPARE(r.text(0, 2), old);
        // Floors as seeded: 0 for the area, 8 for the building. The 20 from the dialog must have
        // been rolled back.
        QCOMPARE(r.value(0, 6).toInt(), page == 1 ? 0 : 8);
        QCOMPARE(f.rows(QStringLiteral("lb=1 and bmpfile=?"), {kArea}).rowCount(), 2);
        QCOMPARE(f.peopleOf(QStringLiteral("3栋")), 2);
        // Marker and tree still show the old name, so they may be changed only after both updates
        // have gone through.
        QCOMPARE(m->hint(), old);
        QCOMPARE(f.areaNodes(), QStringList{kArea});
        // The question about the pictures comes after the records. Asked earlier, a yes could have
        // renamed files for a link that keeps its old name.
        QVERIFY(Dialogs::texts(Dialogs::Kind::Confirm).isEmpty());
        // The connection is usable afterwards: no transaction was left open.
        f.cn->exec(QStringLiteral("update dwb set aleft=1 where id=?"), {f.areaId});
        QCOMPARE(f.rows(QStringLiteral("id=?"), {f.areaId}).value(0, 3).toInt(), 1);
    }
};

// The test class is declared in this .cpp file, so the meta-object code moc generates for it has
// to be included here to be compiled with it.
TESSALY_TEST_MAIN(TestLinkEditor)
#include "tst_linkeditor.moc"
