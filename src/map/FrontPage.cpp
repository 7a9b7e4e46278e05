/*
 * Runs the front page, where a picture and a web view share one canvas and three buttons choose
 * what happens. Each button handler reads its value from the same configuration section. The flags
 * m_imageFills and m_webFills record what has to follow the canvas size; applyAlignment() puts
 * them into effect after a button changes them and whenever the canvas is resized.
 */
#include "map/FrontPage.h"

#include "app/TFMain.h"
#include "core/ConfigIni.h"
#include "core/ImagePath.h"
#include "map/EmbeddedWebView.h"
#include "map/WebViewProcess.h"
#include "ui/Dialogs.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"

#include <QEvent>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>

namespace tessaly {

namespace {

const QString kSection = QStringLiteral("mainbmp");

}  // namespace

FrontPage::FrontPage(TFMain& main) : QObject(&main), m_main(main) {
    QWidget* canvas = m_main.ScrollBox0->widget();
    canvas->installEventFilter(this);
    setWebView(new EmbeddedWebView(WebViewProcess::installedProgram()));

    connect(m_main.btn_stop, &QToolButton::clicked, this, &FrontPage::btn_stopClick);
    connect(m_main.btn_play, &QToolButton::clicked, this, &FrontPage::btn_playClick);
    connect(m_main.ToolButton1, &QToolButton::clicked, this, &FrontPage::ToolButton1Click);
}

// Replaces the current view, and the new one takes its place on the canvas, or a 17 by 17 square
// when there was none. The old view goes by deleting its widget, which for EmbeddedWebView is the
// view itself. The canvas becomes the parent and so the owner of the new widget.
void FrontPage::setWebView(WebView* view) {
    QWidget* canvas = m_main.ScrollBox0->widget();
    QRect place(0, 0, 17, 17);
    if (m_web) {
        place = m_web->widget()->geometry();
        delete m_web->widget();
    }
    m_web = view;
    QWidget* w = m_web->widget();
    w->setParent(canvas);
    w->setObjectName(QStringLiteral("Web0"));
    w->setGeometry(place);
    applyAlignment();
}

QUrl FrontPage::webAddress(const QString& value) {
    // Only "scheme://" counts: "localhost:8080/map" is a host with a port, not a scheme.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QString address =
        scheme.match(value).hasMatch() ? value : QStringLiteral("http://") + value;
    return QUrl(address);
}

void FrontPage::btn_stopClick() {
    m_imageFills = true;
    m_web->hide();
    // Cleared before applyAlignment(), which would otherwise stretch the web view over the canvas
    // again. The switch to the picture happens even if no usable file is configured; then the
    // image keeps its content.
    m_webFills = false;
    m_web->widget()->resize(3, 3);
    applyAlignment();

    const QString value = m_main.ConfigIni->readString(kSection, QStringLiteral("bmp"));
    if (value.trimmed().isEmpty()) {
        return;
    }
    // The value as read, surrounding blanks included; a value that would leave image/ names
    // no picture.
    const QString path = imagePath(value, QString());
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    m_main.Image0->loadFile(path);
    m_main.pc1->setActivePageIndex(0);
}

void FrontPage::btn_playClick() {
    const QString value =
        m_main.ConfigIni->readString(kSection, QStringLiteral("avi"), QStringLiteral("main.avi"));
    // Only a film in image/ is handed to the shell, never a program elsewhere.
    const QString path = imagePath(value, QString());
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        return;
    }
    Dialogs::openExternal(path);
    m_main.pc1->setActivePageIndex(0);
}

// The view is shown and sized before the address is read, so an empty setting still brings it up,
// without navigating.
void FrontPage::ToolButton1Click() {
    m_web->show();
    m_webFills = true;
    applyAlignment();

    const QString value = m_main.ConfigIni->readString(kSection, QStringLiteral("map"));
    if (value.trimmed().isEmpty()) {
        return;
    }
    m_web->navigate(webAddress(value));
    m_main.pc1->setActivePageIndex(0);
}

void FrontPage::applyAlignment() {
    const QRect client = m_main.ScrollBox0->widget()->rect();
    if (m_imageFills) {
        m_main.Image0->setGeometry(client);
    }
    if (m_webFills) {
        m_web->widget()->setGeometry(client);
        // Both flags can be set at once; the web view then has to lie above the picture, which
        // fills the same area.
        m_web->widget()->raise();
    }
}

bool FrontPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_main.ScrollBox0->widget() && event->type() == QEvent::Resize) {
        applyAlignment();
    }
    // The resize is only observed: the base class result lets the canvas handle the event as well.
    return QObject::eventFilter(watched, event);
}

}  // namespace tessaly
