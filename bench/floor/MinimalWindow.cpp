// The floor of bench_startup: a minimal QMainWindow, linked to Qt Widgets alone, shown the way
// the program shows its main window. Prints "startup MS" when it has reached the screen and
// "idle_kb KB" after a second and a half, then ends.
#include "FirstPaint.h"

#include <QLabel>
#include <QMainWindow>

using namespace tessaly::bench;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("最小窗口"));
    window.setCentralWidget(new QLabel(QStringLiteral("最小窗口")));
    FirstPaint probe([&window](QWidget* w) { return w == &window; },
                     [](QWidget*) {
                         std::printf("startup %.2f\n", msSinceExec());
                         settle(1500);
                         std::printf("idle_kb %ld\n", residentKb());
                         std::fflush(stdout);
                         QApplication::quit();
                     });
    app.installEventFilter(&probe);
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    return QApplication::exec();
}
