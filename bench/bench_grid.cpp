// Times the household grid of a 100 x 50 building with 100,000 people in the register: the
// one residents statement, the element list, the whole build, the click on the building photo
// until the grid page is painted and drawn by the X server, and scroll steps until drawn. The
// floor is measured in the same run: a minimal window of the grid's size painting the same
// cells and labels (bench/FloorCanvas.h). The 5,000 room-by-room lookups are timed for
// comparison. Usage: bench_grid KIND PEOPLE [RUNS] [floors] [rooms]   KIND is MDB or SQL
// (TESSALY_BENCH_PG: conninfo). Needs a display with the xcb platform (Xvfb).
#include "BenchDatabase.h"
#include "BenchTable.h"
#include "BenchTiming.h"
#include "FirstPaint.h"
#include "FloorCanvas.h"
#include "ScratchFolder.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/Statements.h"
#include "people/HouseholdGrid.h"
#include "people/HouseholdGridView.h"
#include "people/HouseholdLayout.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using bench::Figure;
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

// What the grid shows in its viewport, as pieces of the floor window in viewport coordinates.
std::vector<bench::Piece> shownPieces(const HouseholdGridView& view, QSize viewport) {
    const QRect shown(-view.pos(), viewport);
    const QColor buttonFace = view.palette().color(QPalette::Button);
    std::vector<bench::Piece> pieces;
    for (const HouseholdElement& e : view.elements()) {
        if (!e.rect.intersects(shown)) {
            continue;
        }
        bench::Piece p;
        p.rect = e.rect.translated(view.pos());
        if (e.kind == HouseholdElement::Kind::Cell) {
            p.fill = e.fill == HouseholdElement::Fill::Lime         ? QColor(0, 255, 0)
                     : e.fill == HouseholdElement::Fill::ButtonFace ? buttonFace
                                                                    : QColor(Qt::white);
        } else {
            p.text = e.text;
            p.font = e.font;
            p.textColor = e.textColor;
        }
        pieces.push_back(std::move(p));
    }
    return pieces;
}

}  // namespace

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_grid needs the xcb platform (DISPLAY on Xvfb)\n");
        return 2;
    }
    const QString kind = argc > 1 ? QString::fromLatin1(argv[1]) : QStringLiteral("MDB");
    const int people = argc > 2 ? std::atoi(argv[2]) : 100000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 9;
    const int floors = argc > 4 ? std::atoi(argv[4]) : 100;
    const int rooms = argc > 5 ? std::atoi(argv[5]) : 50;

    const bench::ScratchFolder folder(
        QStringLiteral("[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n"));

    const bench::BenchDatabase database(kind);
    if (!database.usable()) {
        std::fprintf(stderr, "TESSALY_BENCH_PG names no server\n");
        return 2;
    }
    std::unique_ptr<Connection> cn = database.connect();
    Schema::createTables(*cn);
    cn->insert(sql::insertBuilding,
               {kBuilding, 10, 10, QStringLiteral("大苑"), floors, rooms, kBuilding});
    QElapsedTimer fill;
    fill.start();
    const int inBuilding = fillRegister(*cn, people, floors, rooms);
    std::printf("%s: register filled: %d people, %d of them in %s (%.0f ms)\n", qPrintable(kind),
                people, inBuilding, qPrintable(kBuilding), ms(fill));

    {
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
        QWidget* viewport = grid.ScrollBox3->viewport();
        auto& view = *static_cast<HouseholdGridView*>(grid.ScrollBox3->widget());
        // The click on the building photo: its page is shown, the grid built, its page shown.
        std::vector<double> clicks;
        for (int i = 0; i < runs; ++i) {
            w.pc1->setActivePage(w.sheet_bmp4);
            bench::settle(50);
            clicks.push_back(bench::msUntilDrawn(&view, [&] { grid.Image4Click(); }));
        }
        const std::vector<bench::Piece> pieces = shownPieces(view, viewport->size());

        // Scroll steps: jumps across the grid and wheel steps down it, each until drawn.
        QScrollBar* down = grid.ScrollBox3->verticalScrollBar();
        QScrollBar* across = grid.ScrollBox3->horizontalScrollBar();
        const int steps = 40;
        std::vector<double> jumps;
        for (int i = 1; jumps.size() < size_t(steps) && i < 10 * steps; ++i) {
            const int y = (i * 613) % qMax(down->maximum(), 1);
            const int x = (i * 877) % qMax(across->maximum(), 1);
            if (y == down->value() && x == across->value()) {
                continue;  // nothing would be painted
            }
            jumps.push_back(bench::msUntilDrawn(&view, [&] {
                down->setValue(y);
                across->setValue(x);
            }));
        }
        down->setValue(0);
        std::vector<double> wheel;
        // A step past the end scrolls nothing, and nothing is painted.
        for (int i = 0; i < steps && down->value() < down->maximum(); ++i) {
            wheel.push_back(bench::msUntilDrawn(
                &view, [&] { down->setValue(down->value() + down->singleStep() * 3); }));
        }
        w.hide();

        // The floor: the same cells and labels in a minimal window of the viewport's size.
        bench::FloorCanvas floor;
        floor.resize(viewport->size());
        floor.show();
        bench::settle(100);
        std::vector<double> floorShown;
        std::vector<double> floorRepaint;
        for (int i = 0; i < runs; ++i) {
            floor.setPieces({});
            bench::settle(20);
            floorShown.push_back(bench::msUntilDrawn(&floor, [&] { floor.setPieces(pieces); }));
            floorRepaint.push_back(bench::msUntilDrawn(&floor, [&] { floor.repaint(); }));
        }
        floor.hide();

        if (jumps.empty() || wheel.empty()) {
            std::fprintf(stderr, "the grid fits the viewport: no scroll steps were timed\n");
        }
        const Figure click = bench::figureOf(clicks);
        const Figure jump = bench::figureOf(jumps);
        const Figure step = bench::figureOf(wheel);
        const Figure floorPaint = bench::figureOf(floorShown);
        const Figure floorStep = bench::figureOf(floorRepaint);
        std::printf("%-36s %s (floor %s, %d cells and labels)\n", "photo click to drawn grid",
                    qPrintable(bench::shown(click, "ms", 2)),
                    qPrintable(bench::shown(floorPaint, "ms", 2)), int(pieces.size()));
        std::printf("%-36s %s per step (viewport %dx%d)\n", "scroll jump until drawn",
                    qPrintable(bench::shown(jump, "ms", 2)), viewport->width(), viewport->height());
        std::printf("%-36s %s per step (floor repaint %s)\n", "wheel scroll until drawn",
                    qPrintable(bench::shown(step, "ms", 2)),
                    qPrintable(bench::shown(floorStep, "ms", 2)));
        const QString size = QStringLiteral("%1 × %2 rooms").arg(floors).arg(rooms);
        const QString floorName =
            QStringLiteral("minimal window, the same %1 cells and labels ").arg(pieces.size());
        bench::tableRow(
            QStringLiteral("household grid %1: photo click to the grid drawn").arg(size), kind,
            people, bench::shown(click, "ms", 1), floorName + bench::shown(floorPaint, "ms", 1),
            click.median / floorPaint.median, QStringLiteral("instant"));
        bench::tableRow(QStringLiteral("household grid %1: scroll jump drawn").arg(size), kind,
                        people,
                        bench::shown(jump, "ms", 1) +
                            QStringLiteral("; wheel step %1 ms").arg(step.median, 0, 'f', 1),
                        floorName + QStringLiteral("repainted ") + bench::shown(floorStep, "ms", 1),
                        jump.median / floorStep.median, QStringLiteral("instant"));

        // For comparison: one statement per room, as a grid of labels would look names up.
        Dataset& spare = *dm.ADOQSpare1;
        std::printf("%-36s %8.2f ms\n", "room-by-room lookups (comparison)", median(3, [&] {
                        for (int f = 1; f < w.GridRows; ++f) {
                            for (int r = 1; r < w.GridCols; ++r) {
                                spare.close();
                                spare.setSql(sql::selectResident,
                                             {HouseholdLayout::roomKey(f, r), kBuilding});
                                spare.open();
                            }
                        }
                    }));
    }
    database.drop();
    return 0;
}
