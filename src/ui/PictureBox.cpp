/*
 * Paints one pixmap and turns mouse events into signals. Each way of setting a picture ends in
 * setPicture(), which stores it, resizes the control when auto-size is on, and asks for a repaint.
 * A press sets m_leftDown and the release consumes it to decide whether a click took place.
 */
#include "ui/PictureBox.h"

#include "core/Errors.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace tessaly {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
}

void PictureBox::setAutoSize(bool on) {
    m_autoSize = on;
    fitToPicture();
}

void PictureBox::setStretch(bool on) {
    m_stretch = on;
    update();
}

void PictureBox::loadFile(const QString& path) {
    QImageReader reader(path);
    // Turns the image as its orientation metadata says, so camera photos stand upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        // Thrown before setPicture(), so a failed load leaves the previous picture in place.
        throw AppError(QStringLiteral("无法读取图片文件：%1\n%2").arg(path, reader.errorString()));
    }
    setPicture(QPixmap::fromImage(image));
}

void PictureBox::setPicture(const QPixmap& picture) {
    m_picture = picture;
    fitToPicture();
    update();
}

void PictureBox::clearPicture() {
    m_picture = QPixmap();
    update();
}

void PictureBox::fitToPicture() {
    if (m_autoSize && !m_picture.isNull()) {
        resize(m_picture.size());
    }
}

void PictureBox::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) {
        return;
    }
    QPainter p(this);
    if (m_stretch) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_picture);
    } else {
        p.drawPixmap(0, 0, m_picture);
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left is held clears this, so releasing the left then gives
    // no click.
    m_leftDown = event->button() == Qt::LeftButton;
    Q_EMIT mousePressed(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT mouseMoved(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_leftDown && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_leftDown = false;
    if (click) {
        Q_EMIT clicked();
    }
    Q_EMIT mouseReleased(event);
}

}  // namespace tessaly
