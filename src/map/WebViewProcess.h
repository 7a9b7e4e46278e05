#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>

class QProcess;

namespace tessaly {

// The browser process of the web map (tessaly-webview), spoken to line by line: it is told
// which native window to show itself in, that window's size and which page to open, and says
// which pages it loaded. The engine's memory and start-up stay in that process.
class WebViewProcess : public QObject {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void(bool ok, const QUrl& page)> loaded;
        // The process failed to start, or ended; loadedAny tells whether it had shown a page.
        std::function<void(bool loadedAny)> ended;
    };

    WebViewProcess(const QString& program, Handlers handlers, QObject* parent = nullptr);
    ~WebViewProcess() override;

    // The browser program beside the executable (the build tree) or where the package puts it;
    // empty when it is not there (built without Qt WebEngine).
    static QString installedProgram();

    void embed(quintptr window, QSize size);
    void resize(QSize size);
    void open(const QUrl& page);

private:
    void readReports();
    void handle(const QByteArray& line);
    void send(const QByteArray& line);
    void finish();

    QProcess* m_process;
    Handlers m_handlers;
    bool m_loadedAny = false;
    bool m_ended = false;
};

}  // namespace tessaly
