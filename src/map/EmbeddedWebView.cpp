/*
 * Shows web pages in a native child window that a separate browser process draws into, or sends
 * them to the system's browser where embedding is not possible. navigate() picks the route and
 * starts the process when none is running. When the process ends, browserEnded() drops it and
 * either opens the last requested address outside or leaves a note, and the next navigate() starts
 * afresh.
 */
#include "map/EmbeddedWebView.h"

#include "map/WebViewProcess.h"
#include "ui/Dialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

EmbeddedWebView::EmbeddedWebView(const QString& program, QWidget* parent)
    : QWidget(parent), m_program(program) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // While shown it covers the picture beneath, also before any page has loaded.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setAccessibleName(QStringLiteral("网络地图"));
    QWidget::hide();
}

EmbeddedWebView::~EmbeddedWebView() {
    // The browser ends before the window it draws into.
    delete m_browser;
}

bool EmbeddedWebView::canEmbed() const {
    // Another process draws into a window of ours only on X11.
    return !m_program.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb");
}

void EmbeddedWebView::show() {
    QWidget::show();
}

void EmbeddedWebView::hide() {
    QWidget::hide();
}

void EmbeddedWebView::navigate(const QUrl& url) {
    m_requested = url;
    if (!canEmbed()) {
        openOutside(url);
        return;
    }
    if (!m_browser) {
        startBrowser();
    }
    m_browser->open(url);
}

void EmbeddedWebView::startBrowser() {
    if (!m_place) {
        // Created once and reused by later browsers. It needs a native window of its own, because
        // its window id is what the browser process is given.
        m_place = new QWidget(this);
        m_place->setAttribute(Qt::WA_NativeWindow);
        m_place->setAccessibleName(QStringLiteral("网络地图"));
        m_place->installEventFilter(this);
        layout()->addWidget(m_place);
    }
    if (m_note) {
        m_note->hide();
    }
    m_place->show();
    // Lays out at once, so that embed() below reads the real size of the place and not the one
    // from before it was shown.
    layout()->activate();

    WebViewProcess::Handlers handlers;
    handlers.loaded = [this](bool ok, const QUrl& page) {
        if (ok) {
            m_loaded = page;
        }
    };
    handlers.ended = [this](bool loadedAny) { browserEnded(loadedAny); };
    m_browser = new WebViewProcess(m_program, std::move(handlers), this);
    m_browser->embed(quintptr(m_place->winId()), m_place->size());
}

bool EmbeddedWebView::eventFilter(QObject* watched, QEvent* event) {
    // Without a running browser there is nothing to resize; a new one gets the current size from
    // startBrowser().
    if (watched == m_place && event->type() == QEvent::Resize && m_browser) {
        m_browser->resize(m_place->size());
    }
    return QWidget::eventFilter(watched, event);
}

void EmbeddedWebView::browserEnded(bool loadedAny) {
    // This runs inside a handler the browser object itself calls, so deletion waits for the event
    // loop. Clearing the pointer right away lets navigate() start a replacement.
    m_browser->deleteLater();
    m_browser = nullptr;
    m_place->hide();
    if (!loadedAny && m_requested.isValid()) {
        // The browser never showed a page: it still opens, outside.
        openOutside(m_requested);
        return;
    }
    // The next request starts a new browser.
    showNote(QStringLiteral("网络地图已关闭，请再次点击“网络地图”。"));
}

void EmbeddedWebView::openOutside(const QUrl& url) {
    showNote(QStringLiteral("网络地图已在系统的浏览器中打开：\n") + url.toString());
    Dialogs::openExternal(url.toString());
}

void EmbeddedWebView::showNote(const QString& text) {
    // The label shares the layout with the browser's window; startBrowser() hides it and
    // browserEnded() hides the window, so the two take turns.
    if (!m_note) {
        m_note = new QLabel(this);
        m_note->setAlignment(Qt::AlignCenter);
        m_note->setWordWrap(true);
        layout()->addWidget(m_note);
    }
    m_note->setText(text);
    m_note->show();
}

}  // namespace tessaly
