/*
 * Loads pictures for controls and markers and turns a failed read into a message plus a usable
 * result: an empty control, or a pin painted in code.
 */
#include "ui/PictureFiles.h"

#include "core/Errors.h"
#include "ui/PictureBox.h"
#include "ui/SharedRoutines.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {

namespace {

QPixmap drawnPin() {
    QPixmap pin(16, 24);
    // A new pixmap holds undefined pixels; without this the pin's surroundings would show them.
    pin.fill(Qt::transparent);
    QPainter p(&pin);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    // The outline starts at the tip (8,23), climbs the left side to (1,8), sweeps clockwise over
    // the top to (15,8) and returns to the tip.
    body.moveTo(8, 23);
    body.cubicTo(2, 14, 1, 11, 1, 8);
    body.arcTo(1, 1, 14, 14, 180, -180);
    body.cubicTo(15, 11, 14, 14, 8, 23);
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawPath(body);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8, 8), 3, 3);
    return pin;
}

}  // namespace

bool loadPicture(PictureBox* target, const QString& path) {
    try {
        target->loadFile(path);
        return true;
    } catch (const AppError& e) {
        // loadFile() keeps the old picture when it throws, so it is removed here.
        target->clearPicture();
        PlainMessage(e.message());
        return false;
    }
}

QPixmap readMarkerPicture(const QString& path) {
    if (!QFileInfo::exists(path)) {
        ShowInfo(QStringLiteral("关键性文件丢失") + path);
        return drawnPin();
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    if (!image.isNull()) {
        return QPixmap::fromImage(image);
    }
    ShowInfo(QStringLiteral("无法读取图片文件：%1\n%2").arg(path, reader.errorString()));
    return drawnPin();
}

}  // namespace tessaly
