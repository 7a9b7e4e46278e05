// The web map's browser, a process of its own: the main program then carries no browser engine
// (and no OpenGL context, which the engine sets up as soon as it is loaded) until the map is
// first shown, and a browser that fails takes no clerk's window with it.
//
// Commands arrive on standard input, one a line:
//   embed ID W H   show the browser inside the native window ID of the main program, W×H
//   size W H       that window's new size
//   open URL       load the page
// Reports go to standard output, one a line: "loaded 1 URL" when a page has loaded, "loaded 0
// URL" when it failed to. The process ends when its standard input closes, so it never
// outlives the main program.
#include <unistd.h>
#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QSocketNotifier>
#include <QTranslator>
#include <QUrl>
#include <QWebEngineView>
#include <QWindow>
#include <cstdio>

namespace {

void report(const QByteArray& line) {
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QSize sizeOf(const QList<QByteArray>& words, int first) {
    return QSize(words.value(first).toInt(), words.value(first + 1).toInt());
}

// Keeps the browser inside the host window: the view remakes its native window once the
// engine's OpenGL content arrives, and the new one would otherwise land on the desktop.
class HostKeeper : public QObject {
public:
    explicit HostKeeper(QWidget& view) : m_view(view) { view.installEventFilter(this); }

    bool hosted() const { return m_host != nullptr; }
    void host(QWindow* window) {
        m_host = window;
        keep();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange) {
            keep();
        }
        return false;
    }

private:
    void keep() {
        QWindow* own = m_view.windowHandle();
        if (m_host && own && own->parent() != m_host) {
            own->setParent(m_host);
            own->setPosition(0, 0);
        }
    }

    QWidget& m_view;
    QWindow* m_host = nullptr;
};

void obey(QWebEngineView& view, HostKeeper& keeper, const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    const QByteArray& command = words.first();
    if (command == "open" && words.size() == 2) {
        view.setUrl(QUrl::fromEncoded(words.at(1)));
    } else if (command == "embed" && words.size() == 4 && !keeper.hosted()) {
        bool ok = false;
        const WId host = WId(words.at(1).toULongLong(&ok));
        QWindow* hostWindow = ok && host != 0 ? QWindow::fromWinId(host) : nullptr;
        if (!hostWindow) {
            return;
        }
        view.winId();
        // A child of the host: placed and shown inside it, never on the desktop of its own.
        keeper.host(hostWindow);
        view.setGeometry(QRect(QPoint(0, 0), sizeOf(words, 2)));
        view.show();
    } else if (command == "size" && words.size() == 3) {
        view.resize(sizeOf(words, 1));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // The pages are asked for in Chinese, and the browser's own menus speak it.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QTranslator translator;
    if (translator.load(QLocale(), QStringLiteral("qtwebengine"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&translator);
    }

    QWebEngineView view;
    view.setWindowFlag(Qt::FramelessWindowHint);
    QObject::connect(&view, &QWebEngineView::loadFinished, [&view](bool ok) {
        report((ok ? "loaded 1 " : "loaded 0 ") + view.url().toEncoded());
    });

    HostKeeper keeper(view);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        pending.append(buffer, n);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            obey(view, keeper, pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    return QApplication::exec();
}
