// Times the map pages with many markers, each until painted and drawn by the X server: showing
// the window with 500 area markers, loading the area markers again, opening a plan with 300
// building markers, and zoom steps on both maps. The floor is measured in the same run: a
// minimal window of the map's size painting the same picture and markers, already scaled
// (bench/FloorCanvas.h). Usage: bench_map [RUNS] [areas] [buildings]
// Needs a display with the xcb platform (Xvfb).
#include "BenchTable.h"
#include "BenchTiming.h"
#include "FirstPaint.h"
#include "FloorCanvas.h"
#include "ScratchFolder.h"
#include "app/TFMain.h"
#include "app/TessalyApplication.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Schema.h"
#include "data/SqlCipherConnection.h"
#include "data/Statements.h"
#include "map/MapNavigator.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/ZoomBar.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QScrollArea>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tessaly;
using bench::Figure;
using bench::ms;

namespace {

void writePicture(const QString& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(210, 225, 210));
    image.save(path, "JPG", 60);
}

// The pictures a map's viewport shows (the map and its markers), as pieces of the floor window
// in viewport coordinates, each already at the size it is shown.
std::vector<bench::Piece> shownPieces(QWidget* viewport) {
    std::vector<bench::Piece> pieces;
    for (PictureBox* box : viewport->findChildren<PictureBox*>()) {
        if (!box->isVisibleTo(viewport) || !box->hasPicture()) {
            continue;
        }
        const QPoint at = box->mapTo(viewport, QPoint(0, 0));
        bench::Piece p;
        p.picture = box->stretch() ? box->picture().scaled(box->size()) : box->picture();
        p.rect = QRect(at, p.picture.size());
        if (p.rect.intersects(viewport->rect())) {
            pieces.push_back(std::move(p));
        }
    }
    return pieces;
}

// Counts the frames the window paints (one backing-store sync each).
class FrameCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest) {
            ++count;
        }
        return false;
    }
};

// The figures of one path: the program's runs, then the floor's.
struct Path {
    Figure program;
    Figure floor;
    int pieces = 0;
};

// The floor window painting `pieces` anew, alternating with `other` so each run paints.
Figure floorRuns(bench::FloorCanvas& floor, int runs, const std::vector<bench::Piece>& pieces,
                 const std::vector<bench::Piece>& other) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        floor.setPieces(other);
        bench::settle(20);
        times.push_back(bench::msUntilDrawn(&floor, [&] { floor.setPieces(pieces); }));
    }
    return bench::figureOf(times);
}

}  // namespace

int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "bench_map needs the xcb platform (DISPLAY on Xvfb)\n");
        return 2;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int areas = argc > 2 ? std::atoi(argv[2]) : 500;
    const int buildings = argc > 3 ? std::atoi(argv[3]) : 300;

    const bench::ScratchFolder folder(
        QStringLiteral("[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n"));
    QDir().mkpath(AppPath + QStringLiteral("image"));
    QImage pin(16, 16, QImage::Format_RGB32);
    pin.fill(Qt::red);
    pin.save(AppPath + QStringLiteral("123.bmp"), "BMP");
    writePicture(AppPath + QStringLiteral("image/main.jpg"), QSize(3000, 2000));
    writePicture(AppPath + QStringLiteral("image/大苑.jpg"), QSize(2400, 1800));

    auto cn = SqlCipherConnection::create(AppPath + QStringLiteral("vemra.udl"),
                                          AppSettings::dbPassword());
    Schema::createTables(*cn);
    {
        Transaction tx(*cn);
        cn->insert(sql::insertArea, {QStringLiteral("大苑"), 50, 50});
        for (int i = 1; i < areas; ++i) {
            cn->insert(sql::insertArea,
                       {QStringLiteral("小区%1").arg(i), (i * 37) % 2900, (i * 53) % 1900});
        }
        for (int i = 0; i < buildings; ++i) {
            cn->insert(sql::insertBuilding,
                       {QStringLiteral("%1号楼").arg(i + 1), (i * 41) % 2300, (i * 29) % 1700,
                        QStringLiteral("大苑"), 8, 8, QStringLiteral("%1号楼").arg(i + 1)});
        }
        tx.commit();
    }

    TFdm dm(std::move(cn));
    TFMain w(dm);
    w.resize(1400, 900);
    QWidget* mapView = w.ScrollBox1->viewport();
    QWidget* planView = w.ScrollBox2->viewport();
    const double shown = bench::msUntilDrawn(&w, [&] { w.show(); });
    std::printf("%-34s %8.2f ms (%d area markers, tree included)\n",
                "window shown, map fitted, drawn", shown, areas);

    // Each path until the map's viewport has been drawn; the pieces it then shows are the
    // floor's.
    w.pc1->setActivePageIndex(1);
    bench::settle(50);
    std::vector<double> markers;
    for (int i = 0; i < runs; ++i) {
        markers.push_back(bench::msUntilDrawn(mapView, [&] {
            w.map->ClearMapMarkers();
            w.map->LoadAreaMarkers();
        }));
    }
    const std::vector<bench::Piece> mapPieces = shownPieces(mapView);

    w.CurArea = QStringLiteral("大苑");
    w.Image2->setAutoSize(true);
    w.Image2->loadFile(AppPath + QStringLiteral("image/大苑.jpg"));
    std::vector<double> plans;
    for (int i = 0; i < runs; ++i) {
        w.pc1->setActivePageIndex(1);
        bench::settle(20);
        plans.push_back(bench::msUntilDrawn(planView, [&] {
            w.pc1->setActivePageIndex(2);
            w.map->ShowAreaPlan();
        }));
    }
    const std::vector<bench::Piece> planPieces = shownPieces(planView);

    // Zoom steps between two positions, each until drawn; the pieces at both are the floor's.
    const auto zoomSteps = [&](int page, ZoomBar* bar, QWidget* view,
                               std::vector<bench::Piece>(&at)[2]) {
        w.pc1->setActivePageIndex(page);
        bench::settle(20);
        FrameCounter frames;
        w.installEventFilter(&frames);
        std::vector<double> steps;
        const int from = bar->position();
        for (int i = 0; i < 2 * runs; ++i) {
            steps.push_back(
                bench::msUntilDrawn(view, [&] { bar->setPosition(i % 2 ? from : from + 10); }));
            at[i % 2] = shownPieces(view);
        }
        bench::settle(20);
        w.removeEventFilter(&frames);
        std::printf("%-34s %.1f frames per step\n", page == 1 ? "community map zoom" : "plan zoom",
                    double(frames.count) / double(steps.size()));
        return bench::figureOf(steps);
    };
    std::vector<bench::Piece> mapZoomed[2];
    std::vector<bench::Piece> planZoomed[2];
    const Figure mapZoom = zoomSteps(1, w.Trk1, mapView, mapZoomed);
    const Figure planZoom = zoomSteps(2, w.Trk2, planView, planZoomed);
    const QSize mapSize = mapView->size();
    const QSize planSize = planView->size();
    w.hide();

    bench::FloorCanvas floor;
    floor.resize(mapSize);
    floor.show();
    bench::settle(100);
    const Path areaMarkers{bench::figureOf(markers), floorRuns(floor, runs, mapPieces, {}),
                           int(mapPieces.size())};
    const Path mapStep{mapZoom, floorRuns(floor, runs, mapZoomed[0], mapZoomed[1]),
                       int(mapZoomed[0].size())};
    floor.resize(planSize);
    bench::settle(100);
    const Path plan{bench::figureOf(plans), floorRuns(floor, runs, planPieces, {}),
                    int(planPieces.size())};
    const Path planStep{planZoom, floorRuns(floor, runs, planZoomed[0], planZoomed[1]),
                        int(planZoomed[0].size())};
    floor.hide();

    const auto report = [](const char* what, const QString& path, const Path& p) {
        std::printf("%-34s %s (floor %s, %d pictures)\n", what,
                    qPrintable(bench::shown(p.program, "ms", 2)),
                    qPrintable(bench::shown(p.floor, "ms", 2)), p.pieces);
        bench::tableRow(path, QStringLiteral("MDB"), 0, bench::shown(p.program, "ms", 1),
                        QStringLiteral("minimal window, the same %1 pictures ").arg(p.pieces) +
                            bench::shown(p.floor, "ms", 1),
                        p.program.median / p.floor.median, QString());
    };
    report("area markers loaded and drawn",
           QStringLiteral("community map, %1 area markers loaded and drawn").arg(areas),
           areaMarkers);
    report("plan shown, fitted and drawn",
           QStringLiteral("area plan, %1 building markers shown and drawn").arg(buildings), plan);
    report("community map zoom step drawn",
           QStringLiteral("community map, %1 markers: zoom step drawn").arg(areas), mapStep);
    report("plan zoom step drawn",
           QStringLiteral("area plan, %1 markers: zoom step drawn").arg(buildings), planStep);
    return 0;
}
