#pragma once

#include "TestSupport.h"

#include "app/TFMain.h"
#include "data/DataModule.h"
#include "data/Statements.h"
#include "map/Marker.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <memory>

namespace tessaly::test {

// An application folder with a database, inittree.ini, 123.bmp and generated pictures, and
// the main window over it once show() is called.
struct MapFixture {
    MapFixture() {
        folder.writeFile(
            QStringLiteral("inittree.ini"),
            QStringLiteral("[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n").toUtf8());
        QImage pin(12, 14, QImage::Format_RGB32);
        pin.fill(Qt::red);
        pin.save(folder.file(QStringLiteral("123.bmp")), "BMP");
        dm = std::make_unique<TFdm>(makeSqlCipherDatabase());
    }

    // A JPEG under the application folder, e.g. "image/main.jpg".
    void picture(const QString& relative, QSize size, QColor colour = QColor(200, 220, 200)) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        folder.writeFile(relative, QByteArray());
        QVERIFY(image.save(folder.file(relative), "JPG", 30));
    }
    int area(const QString& name, int left, int top) {
        return int(dm->cn->insert(sql::insertArea, {name, left, top}));
    }
    int building(const QString& name, const QString& areaName, int left, int top) {
        return int(dm->cn->insert(sql::insertBuilding, {name, left, top, areaName, 8, 8, name}));
    }
    QPoint stored(int id) const {
        const ResultSet rows =
            dm->cn->query(QStringLiteral("select aleft, atop from dwb where id=?"), {id});
        return {rows.value(0, 0).toInt(), rows.value(0, 1).toInt()};
    }

    // The window at a fixed size; showing it loads the tree and the community map.
    void show() {
        w = std::make_unique<TFMain>(*dm);
        w->resize(1200, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    QWidget* mapCanvas() const { return w->ScrollBox1->widget(); }
    QWidget* planCanvas() const { return w->ScrollBox2->widget(); }
    QList<Marker*> markers(QWidget* canvas) const {
        return canvas->findChildren<Marker*>(QString(), Qt::FindDirectChildrenOnly);
    }
    Marker* marker(QWidget* canvas, const QString& hint) const {
        for (Marker* m : markers(canvas)) {
            if (m->hint() == hint) {
                return m;
            }
        }
        return nullptr;
    }

    TempAppFolder folder;
    std::unique_ptr<TFdm> dm;
    std::unique_ptr<TFMain> w;
};

// Mouse events as the window system delivers them, through the application's error handling.
inline void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
                      Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

// Press at a point of the marker, optionally drag it by an offset, release over it.
inline void pressMoveRelease(QWidget* marker, Qt::MouseButton button, QPoint offset,
                             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPoint grip(4, 4);
    sendMouse(marker, QEvent::MouseButtonPress, grip, button, button, modifiers);
    if (!offset.isNull()) {
        // The pointer moves; the marker follows, so the grip stays under it afterwards.
        sendMouse(marker, QEvent::MouseMove, grip + offset, Qt::NoButton, button, modifiers);
    }
    sendMouse(marker, QEvent::MouseButtonRelease, grip, button, Qt::NoButton, modifiers);
}

}  // namespace tessaly::test
