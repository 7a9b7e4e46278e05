#include "map/EmbeddedWebView.h"

#include "ui/Dialogs.h"

#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#ifdef TESSALY_HAS_WEBENGINE
#include <QWebEngineView>
#endif

namespace tessaly {

EmbeddedWebView::EmbeddedWebView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // While shown it covers the picture beneath, also before any page has loaded.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setAccessibleName(QStringLiteral("网络地图"));
    QWidget::hide();
}

void EmbeddedWebView::ensureBrowser() {
    if (m_browser) {
        return;
    }
#ifdef TESSALY_HAS_WEBENGINE
    m_browser = new QWebEngineView(this);
#else
    auto* note = new QLabel(this);
    note->setAlignment(Qt::AlignCenter);
    note->setWordWrap(true);
    m_browser = note;
#endif
    layout()->addWidget(m_browser);
}

void EmbeddedWebView::show() {
    ensureBrowser();
    QWidget::show();
}

void EmbeddedWebView::hide() {
    QWidget::hide();
}

void EmbeddedWebView::navigate(const QUrl& url) {
    ensureBrowser();
#ifdef TESSALY_HAS_WEBENGINE
    static_cast<QWebEngineView*>(m_browser)->setUrl(url);
#else
    static_cast<QLabel*>(m_browser)->setText(QStringLiteral("网络地图已在系统的浏览器中打开：\n") +
                                             url.toString());
    Dialogs::openExternal(url.toString());
#endif
}

}  // namespace tessaly
