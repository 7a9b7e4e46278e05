// Times the map pages with many markers: showing the window with 500 area markers, opening a
// plan with 300 building markers, and zoom steps on both maps, each with its repaint.
// Usage: bench_map [areas] [buildings]
#include "BenchTiming.h"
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
#include <QFile>
#include <QImage>
#include <QScrollArea>
#include <QTemporaryDir>
#include <cstdio>

using namespace tessaly;
using bench::ms;

namespace {

void writePicture(const QString& path, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(210, 225, 210));
    image.save(path, "JPG", 60);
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

// A zoom step and the repaint it causes, averaged over steps between two positions.
void zoomSteps(TFMain& w, ZoomBar* bar, const char* what) {
    FrameCounter counter;
    w.installEventFilter(&counter);
    QApplication::processEvents();
    counter.count = 0;
    const int steps = 20;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < steps; ++i) {
        bar->setPosition(i % 2 == 0 ? 60 : 70);
        QApplication::processEvents();  // the repaint the step asked for
    }
    std::printf("%-34s %8.2f ms per step, %.1f frames per step\n", what, ms(t) / steps,
                double(counter.count) / steps);
    w.removeEventFilter(&counter);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    const int areas = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    const int buildings = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300;

    QTemporaryDir dir;
    setupAppPath(dir.path());
    QDir().mkpath(AppPath + QStringLiteral("image"));
    QFile ini(AppPath + QStringLiteral("inittree.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(
        QStringLiteral("[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n").toUtf8());
    ini.close();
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
    QElapsedTimer t;
    t.start();
    w.show();
    QApplication::processEvents();
    std::printf("%-34s %8.2f ms (%d area markers, tree included)\n", "window shown, map fitted",
                ms(t), areas);

    t.restart();
    w.map->ClearMapMarkers();
    w.map->LoadAreaMarkers();
    w.ScrollBox1->viewport()->repaint();
    std::printf("%-34s %8.2f ms\n", "area markers alone", ms(t));

    w.CurArea = QStringLiteral("大苑");
    w.Image2->setAutoSize(true);
    w.Image2->loadFile(AppPath + QStringLiteral("image/大苑.jpg"));
    w.pc1->setActivePageIndex(2);
    t.restart();
    w.map->ShowAreaPlan();
    w.ScrollBox2->viewport()->repaint();
    std::printf("%-34s %8.2f ms (%d building markers, list included)\n", "plan shown and fitted",
                ms(t), buildings);

    w.pc1->setActivePageIndex(1);
    zoomSteps(w, w.Trk1, "community map zoom step");
    w.pc1->setActivePageIndex(2);
    zoomSteps(w, w.Trk2, "plan zoom step");
    return 0;
}
