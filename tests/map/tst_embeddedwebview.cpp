#include "TestSupport.h"

#include "app/TessalyApplication.h"
#include "map/EmbeddedWebView.h"
#include "ui/Dialogs.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace tessaly;

namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A page of one colour, so that what the screen shows tells whether the page is there.
QUrl colourPage(const QTemporaryDir& dir, const QString& name, const QString& colour) {
    const QString path = dir.filePath(name);
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly)) {
        return {};
    }
    page.write(QStringLiteral("<html><body style=\"margin:0;background:%1\"></body></html>")
                   .arg(colour)
                   .toUtf8());
    return QUrl::fromLocalFile(path);
}

// The colour the screen shows at a point of a widget (another process's window included).
QColor shownAt(QWidget* widget, QPoint local) {
    const QPoint global = widget->mapToGlobal(local);
    const QImage shot = widget->screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(0, 0);
}

// The front page's browser in a window of its own, filling it.
struct Host {
    explicit Host(const QString& program) : view(new EmbeddedWebView(program)) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(420, 300);
        // Away from the screen's corner, where a browser window that escaped would sit.
        window.move(300, 250);
        window.show();
        view->show();
    }
    QLabel* note() const {
        for (QLabel* label : view->findChildren<QLabel*>()) {
            if (label->isVisibleTo(view)) {
                return label;
            }
        }
        return nullptr;
    }

    QWidget window;
    EmbeddedWebView* view;
};

bool engineInThisProcess() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

}  // namespace

class tst_EmbeddedWebView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void opensOutside_data();
    void opensOutside();
    void showsThePageInside();
    void browserThatEndsIsStartedAgain();
};

void tst_EmbeddedWebView::opensOutside_data() {
    QTest::addColumn<QString>("program");
    QTest::newRow("no browser program") << QString();
    QTest::newRow("browser program missing") << QStringLiteral("/nonexistent/tessaly-webview");
    QTest::newRow("browser ends before any page") << QStringLiteral("/bin/true");
}

// Wherever the page cannot show inside (also on a window system that cannot embed another
// process's window), it still opens, in the system's browser, and the page says so.
void tst_EmbeddedWebView::opensOutside() {
    QFETCH(QString, program);
    Host host(program);
    const QUrl address(QStringLiteral("http://map.example.com/city"));

    host.view->navigate(address);

    QTRY_COMPARE_WITH_TIMEOUT(Dialogs::texts(Dialogs::Kind::OpenExternal),
                              QStringList{address.toString()}, 30000);
    QVERIFY(host.note());
    QVERIFY(host.note()->text().contains(address.toString()));
    QVERIFY(!host.view->browserWindow() || !host.view->browserWindow()->isVisible());
}

void tst_EmbeddedWebView::showsThePageInside() {
#ifndef TESSALY_WEBVIEW_PROGRAM
    QSKIP("built without Qt WebEngine");
#else
    if (!onX11()) {
        QSKIP("another process's window shows inside ours on X11 only");
    }
    QTemporaryDir dir;
    const QUrl red = colourPage(dir, QStringLiteral("red.html"), QStringLiteral("#c03030"));
    const QUrl blue = colourPage(dir, QStringLiteral("blue.html"), QStringLiteral("#3050c0"));
    Host host(QStringLiteral(TESSALY_WEBVIEW_PROGRAM));
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));

    host.view->navigate(red);
    QTRY_COMPARE_WITH_TIMEOUT(host.view->loadedPage(), red, 120000);
    QWidget* place = host.view->browserWindow();
    QVERIFY(place && place->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(shownAt(place, place->rect().center()), QColor(0xc0, 0x30, 0x30),
                              30000);

    // The browser follows its place's size, and a second page comes in the same window.
    host.window.resize(520, 380);
    host.view->navigate(blue);
    QTRY_COMPARE_WITH_TIMEOUT(host.view->loadedPage(), blue, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(shownAt(place, place->rect().bottomRight() - QPoint(4, 4)),
                              QColor(0x30, 0x50, 0xc0), 30000);
    QCOMPARE(host.view->browserWindow(), place);

    QVERIFY(Dialogs::texts(Dialogs::Kind::OpenExternal).isEmpty());
    QVERIFY2(!engineInThisProcess(), "the browser engine belongs to its own process");
#endif
}

// A browser that ends after it has shown a page leaves a note, and the next request starts a
// new one instead of talking to the one that is gone.
void tst_EmbeddedWebView::browserThatEndsIsStartedAgain() {
    if (!onX11()) {
        QSKIP("another process's window shows inside ours on X11 only");
    }
    QTemporaryDir dir;
    const QString starts = dir.filePath(QStringLiteral("starts"));
    const QString program = dir.filePath(QStringLiteral("browser"));
    {
        // Reads its window and its page, says it loaded the page, and ends.
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho started >> '%1'\nread embed\nread open\n"
                                    "echo \"loaded 1 ${open#open }\"\n")
                         .arg(starts)
                         .toUtf8());
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }
    Host host(program);
    const QUrl address(QStringLiteral("http://map.example.com/a"));

    host.view->navigate(address);
    QTRY_COMPARE_WITH_TIMEOUT(host.view->loadedPage(), address, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(
        host.note() && host.note()->text().contains(QStringLiteral("网络地图已关闭")), 30000);
    QVERIFY(!host.view->browserWindow()->isVisible());

    host.view->navigate(QUrl(QStringLiteral("http://map.example.com/b")));
    QTRY_COMPARE_WITH_TIMEOUT(host.view->loadedPage(),
                              QUrl(QStringLiteral("http://map.example.com/b")), 30000);
    QFile log(starts);
    QVERIFY(log.open(QIODevice::ReadOnly));
    QCOMPARE(log.readAll().count("started"), 2);
    QVERIFY(Dialogs::texts(Dialogs::Kind::OpenExternal).isEmpty());
}

// Keeps the platform it is given: the test runs once off screen and once on an X server.
int main(int argc, char** argv) {
    TessalyApplication app(argc, argv);
    Dialogs::setScripted(true);
    tst_EmbeddedWebView tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_embeddedwebview.moc"
