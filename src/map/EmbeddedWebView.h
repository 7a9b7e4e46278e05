#pragma once

#include "map/WebView.h"

#include <QWidget>

namespace tessaly {

// The real browser of the front page. With Qt WebEngine the page shows inside the program;
// the engine starts only when the web map is first asked for. Without it the address opens
// in the system's browser and the page shows where it went.
class EmbeddedWebView : public QWidget, public WebView {
    Q_OBJECT
public:
    explicit EmbeddedWebView(QWidget* parent = nullptr);

    QWidget* widget() override { return this; }
    void show() override;
    void hide() override;
    bool isShown() const override { return !isHidden(); }
    void navigate(const QUrl& url) override;

private:
    void ensureBrowser();

    QWidget* m_browser = nullptr;
};

}  // namespace tessaly
