#pragma once

#include "TestSupport.h"
#include "app/TFMain.h"
#include "data/DataModule.h"
#include "map/Marker.h"

#include <QColor>
#include <QSize>
#include <memory>

namespace tessaly::test {

// The four place names of inittree.ini most tests use.
inline constexpr const char* kPlaceNames =
    "[area]\nc1=江宁市\nc2=秦淮区\nc3=夫子庙街道\nc4=桃叶社区\n";

// An office: a fresh application folder with inittree.ini and the marker picture 123.bmp, a
// database of a kind behind a SpyConnection, the data module over it and, on request, the main
// window. A missing test server leaves dm null and says why in skipReason.
class Office {
public:
    explicit Office(const QString& kind = QStringLiteral("MDB"),
                    const QByteArray& ini = kPlaceNames);

    // The main window, made on the first call (its FormCreate runs then).
    TFMain& window();
    // The window at 1200 × 800, shown; showing loads the tree and the community map.
    void show();

    // A JPEG under the application folder, e.g. "image/main.jpg".
    void picture(const QString& relative, QSize size, QColor colour = QColor(200, 220, 200));
    qint64 area(const QString& name, int left, int top);
    qint64 building(const QString& name, const QString& area, int left = 0, int top = 0,
                    const QVariant& floors = 8, const QVariant& rooms = 8);
    void person(const QVariant& building, const QVariant& room, const QVariant& name);
    // The stored position of a link.
    QPoint stored(qint64 id) const;
    // The first column of a query, "<null>" for a null.
    QStringList column(const QString& sql, const Params& params = {}) const;

    QWidget* mapCanvas() const;
    QWidget* planCanvas() const;
    QList<Marker*> markers(QWidget* canvas) const;
    Marker* marker(QWidget* canvas, const QString& hint) const;

    TempAppFolder folder;
    QString skipReason;
    SpyConnection* spy = nullptr;
    std::unique_ptr<TFdm> dm;
    std::unique_ptr<TFMain> w;
};

}  // namespace tessaly::test

// Skips (or under CI fails) a test whose office has no database: the server is missing.
#define TESSALY_REQUIRE_DATABASE(office)                         \
    if (!(office).dm) {                                          \
        if (qEnvironmentVariable("CI") == QLatin1String("true")) \
            QFAIL(qPrintable((office).skipReason));              \
        QSKIP(qPrintable((office).skipReason));                  \
    }
