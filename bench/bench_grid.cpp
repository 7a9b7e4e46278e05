// Times the household grid of a 100 x 50 building with 100,000 people in the register: the
// one residents statement, the element list, the whole build, the first paint of the page and
// a scroll step with its repaint. The 5,000 room-by-room lookups are timed for comparison.
// Usage: bench_grid [people] [floors] [rooms]
#include "BenchTiming.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"
#include "people/HouseholdGrid.h"
#include "people/HouseholdGridView.h"
#include "people/HouseholdLayout.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"

#include <QElapsedTimer>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using bench::median;
using bench::ms;

namespace {

const QString kBuilding = QStringLiteral("1号楼");

// Fills the register: three people in most rooms of the building, the rest spread over
// nineteen other buildings of the same size.
int fillRegister(Connection& cn, int people, int floors, int rooms) {
    const QString insert = QStringLiteral(
        "insert into main(dwhzlh1, fh1, fz1, xm1, xb1, sfzh1, lxdh1, hkszd1) "
        "values(?, ?, ?, ?, ?, ?, ?, ?)");
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const QStringList given{"建国", "秀英", "伟", "芳", "磊", "静", "海燕", "志强", "丽", "军"};
    Transaction tx(cn);
    int inBuilding = 0;
    for (int i = 0; i < people; ++i) {
        const int room = i / 3;
        const int building = room / (floors * rooms) % 20;
        const int inRoom = room % (floors * rooms);
        const QString name = surnames[i % 10] + given[(i / 10) % 10];
        const QString key = HouseholdLayout::roomKey(inRoom / rooms + 1, inRoom % rooms + 1);
        const QString buildingName =
            building == 0 ? kBuilding : QStringLiteral("%1号楼").arg(building + 1);
        // Every seventh room of the building stays empty.
        if (building == 0 && inRoom % 7 == 6) {
            continue;
        }
        inBuilding += building == 0;
        cn.exec(insert,
                {buildingName, key, name, name, i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                 QStringLiteral("3201021980%1").arg(i, 8, 10, QLatin1Char('0')),
                 QStringLiteral("1390000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                 QStringLiteral("江苏省南京市秦淮区")});
    }
    tx.commit();
    return inBuilding;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const int people = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int floors = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100;
    const int rooms = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 50;
    const int runs = 9;

    QTemporaryDir dir;
    setupAppPath(dir.path());
    QFile ini(AppPath + QStringLiteral("inittree.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        QStringLiteral("[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n").toUtf8());
    ini.close();

    auto cn = SqlCipherConnection::create(AppPath + QStringLiteral("vemra.udl"),
                                          AppSettings::dbPassword());
    Schema::createTables(*cn);
    cn->insert(sql::insertBuilding,
               {kBuilding, 10, 10, QStringLiteral("大苑"), floors, rooms, kBuilding});
    QElapsedTimer fill;
    fill.start();
    const int inBuilding = fillRegister(*cn, people, floors, rooms);
    std::printf("register filled: %d people, %d of them in %s (%.0f ms)\n", people, inBuilding,
                qPrintable(kBuilding), ms(fill));

    TFdm dm(std::move(cn));
    TFMain w(dm);
    w.resize(1600, 1000);
    w.CurBuilding = kBuilding;
    HouseholdGrid& grid = *w.households;

    std::printf("%-36s %8.2f ms\n", "residents statement (one query)",
                median(runs, [&] { grid.ReadResidents(); }));
    grid.ReadGridSize();
    QList<HouseholdElement> elements;
    std::printf("%-36s %8.2f ms\n", "element list (layout function)", median(runs, [&] {
                    elements = HouseholdLayout::compute(
                        kBuilding, w.GridRows, w.GridCols, 100, 10,
                        [&](const QString& key) { return grid.ResidentOfRoom(key); });
                }));
    std::printf("%-36s %8d elements\n", "", int(elements.size()));
    std::printf("%-36s %8.2f ms\n", "whole build (BuildHouseholdGrid)",
                median(runs, [&] { grid.BuildHouseholdGrid(); }));

    w.show();
    w.pc1->setActivePageIndex(4);
    QApplication::processEvents();
    QWidget* viewport = grid.ScrollBox3->viewport();
    std::printf("%-36s %8.2f ms\n", "photo click to painted grid", median(runs, [&] {
                    w.pc1->setActivePageIndex(4);
                    QApplication::processEvents();
                    grid.Image4Click();
                    viewport->repaint();
                }));

    QScrollBar* down = grid.ScrollBox3->verticalScrollBar();
    QScrollBar* across = grid.ScrollBox3->horizontalScrollBar();
    const int steps = 40;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < steps; ++i) {
        down->setValue((i * 613) % qMax(down->maximum(), 1));
        across->setValue((i * 877) % qMax(across->maximum(), 1));
        viewport->repaint();
    }
    std::printf("%-36s %8.2f ms per step (viewport %dx%d)\n", "scroll jump and repaint",
                ms(t) / steps, viewport->width(), viewport->height());

    t.restart();
    for (int i = 0; i < steps; ++i) {
        down->setValue(down->value() + down->singleStep() * 3);
        viewport->repaint();
    }
    std::printf("%-36s %8.2f ms per step\n", "wheel scroll and repaint", ms(t) / steps);

    // For comparison: one statement per room, as a grid of labels would look names up.
    Dataset& spare = *dm.ADOQSpare1;
    std::printf(
        "%-36s %8.2f ms\n", "room-by-room lookups (comparison)", median(3, [&] {
            for (int f = 1; f < w.GridRows; ++f) {
                for (int r = 1; r < w.GridCols; ++r) {
                    spare.close();
                    spare.setSql(sql::selectResident, {HouseholdLayout::roomKey(f, r), kBuilding});
                    spare.open();
                }
            }
        }));
    return 0;
}
