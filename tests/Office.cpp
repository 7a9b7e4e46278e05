/*
 * Builds a working office for a test: the constructor prepares folder, database, spy and data
 * module in that order, and the other methods add rows through dm->cn or look up widgets in the
 * main window. The window is made lazily by window() or show(), and the canvas getters dereference
 * w, so one of those two must run before them.
 */
#include "Office.h"

#include "data/Statements.h"
#include "map/Marker.h"

#include <QImage>
#include <QScrollArea>

namespace tessaly::test {

Office::Office(const QString& kind, const QByteArray& ini) {
    folder.writeFile(QStringLiteral("inittree.ini"), ini);
    QImage pin(12, 14, QImage::Format_RGB32);
    pin.fill(Qt::red);
    pin.save(folder.file(QStringLiteral("123.bmp")), "BMP");
    // Needs folder to exist already, since the database file is made under AppPath. Without a
    // database, spy and dm both stay null.
    if (auto cn = makeDatabase(kind, &skipReason)) {
        auto watched = std::make_unique<SpyConnection>(std::move(cn));
        // The raw pointer is taken before ownership moves to the data module, so spy must not be
        // used after dm is gone.
        spy = watched.get();
        dm = std::make_unique<TFdm>(std::move(watched));
    }
}

TFMain& Office::window() {
    if (!w) {
        w = std::make_unique<TFMain>(*dm);
    }
    return *w;
}

void Office::show() {
    window().resize(1200, 800);
    w->show();
    // A failed QVERIFY returns from show() only; the calling test carries on.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
}

void Office::picture(const QString& relative, QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Writing an empty file first creates the missing folders of the path, which QImage::save does
    // not do.
    folder.writeFile(relative, QByteArray());
    QVERIFY(image.save(folder.file(relative), "JPG", 30));
}

qint64 Office::area(const QString& name, int left, int top) {
    return dm->cn->insert(sql::insertArea, {name, left, top});
}

qint64 Office::building(const QString& name, const QString& area, int left, int top,
                        const QVariant& floors, const QVariant& rooms) {
    return dm->cn->insert(sql::insertBuilding, {name, left, top, area, floors, rooms, name});
}

void Office::person(const QVariant& building, const QVariant& room, const QVariant& name) {
    dm->cn->exec(QStringLiteral("insert into main(dwhzlh1, fh1, xm1) values(?, ?, ?)"),
                 {building, room, name});
}

QPoint Office::stored(qint64 id) const {
    const ResultSet rows =
        dm->cn->query(QStringLiteral("select aleft, atop from dwb where id=?"), {id});
    return {rows.value(0, 0).toInt(), rows.value(0, 1).toInt()};
}

QStringList Office::column(const QString& sql, const Params& params) const {
    return test::column(*dm->cn, sql, params);
}

QWidget* Office::mapCanvas() const {
    return w->ScrollBox1->widget();
}

QWidget* Office::planCanvas() const {
    return w->ScrollBox2->widget();
}

QList<Marker*> Office::markers(QWidget* canvas) const {
    return canvas->findChildren<Marker*>(QString(), Qt::FindDirectChildrenOnly);
}

Marker* Office::marker(QWidget* canvas, const QString& hint) const {
    // Goes by the order of the canvas's children, so of several markers with the same hint the
    // first one wins.
    for (Marker* m : markers(canvas)) {
        if (m->hint() == hint) {
            return m;
        }
    }
    return nullptr;
}

}  // namespace tessaly::test
