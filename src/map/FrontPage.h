#pragma once

#include <QObject>
#include <QString>

class QUrl;

namespace tessaly {

class TFMain;
class WebView;

// Page 0, the city front page: the still picture Image0, the film played by the shell and the
// web map in Web0. The keys of section mainbmp are read at every click, so what the settings
// window saves applies at once.
class FrontPage : public QObject {
    Q_OBJECT
public:
    explicit FrontPage(TFMain& main);

    void btn_stopClick();     // city picture
    void btn_playClick();     // film
    void ToolButton1Click();  // web map

    // The address of a mainbmp map value: "http://" before it unless it already names a
    // scheme ("https://…", "file://…"), in which case it is used as it is.
    static QUrl webAddress(const QString& value);

    WebView* web() const { return m_web; }
    // Puts another browser in Web0's place (tests hand in one that records the address).
    void setWebView(WebView* view);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyAlignment();

    TFMain& m_main;
    WebView* m_web = nullptr;
    bool m_imageFills = false;
    bool m_webFills = false;
};

}  // namespace tessaly
