#pragma once

class QUrl;
class QWidget;

namespace tessaly {

// The front page's embedded browser, kept behind this interface so that tests record the
// address instead of starting a browser. "Shown" is the browser's own visibility, which the
// front page switches independently of where its widget sits.
class WebView {
public:
    virtual ~WebView();

    // The control laid into the page; it owns the view, so deleting it ends the view too.
    virtual QWidget* widget() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual bool isShown() const = 0;
    virtual void navigate(const QUrl& url) = 0;
};

}  // namespace tessaly
