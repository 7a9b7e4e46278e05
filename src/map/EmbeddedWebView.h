#pragma once

#include "map/WebView.h"

#include <QUrl>
#include <QWidget>

class QLabel;

namespace tessaly {

class WebViewProcess;

// The real browser of the front page. The page shows inside the program, drawn by the browser
// process (tessaly-webview) into a native window here; that process starts when the web map
// is first asked for, so the engine costs nothing before. Where that cannot be (no browser
// program, a window system that cannot show another process's window inside ours, a browser
// that failed before showing a page) the address opens in the system's browser and the page
// says where it went.
class EmbeddedWebView : public QWidget, public WebView {
    Q_OBJECT
public:
    // program: the browser program; empty, the system's browser is used.
    explicit EmbeddedWebView(const QString& program, QWidget* parent = nullptr);
    ~EmbeddedWebView() override;

    QWidget* widget() override { return this; }
    void show() override;
    void hide() override;
    bool isShown() const override { return !isHidden(); }
    void navigate(const QUrl& url) override;

    // The native window the browser draws into, once it runs; the page it last loaded.
    QWidget* browserWindow() const { return m_place; }
    QUrl loadedPage() const { return m_loaded; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool canEmbed() const;
    void startBrowser();
    void browserEnded(bool loadedAny);
    void openOutside(const QUrl& url);
    void showNote(const QString& text);

    QString m_program;
    WebViewProcess* m_browser = nullptr;
    QWidget* m_place = nullptr;
    QLabel* m_note = nullptr;
    QUrl m_requested;
    QUrl m_loaded;
};

}  // namespace tessaly
