#include "map/MapZoom.h"

#include "app/TFMain.h"
#include "map/MapCoordinates.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/QuietChanges.h"
#include "ui/ZoomBar.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <algorithm>
#include <limits>

namespace tessaly {

MapZoom::MapZoom(TFMain& main, QObject* parent) : QObject(parent), m_main(main) {
    connect(m_main.Trk1, &ZoomBar::changing, this, &MapZoom::Trk1Changing);
    connect(m_main.Trk1, &ZoomBar::changed, this, &MapZoom::Trk1Change);
    connect(m_main.Trk2, &ZoomBar::changing, this, &MapZoom::Trk2Changing);
    connect(m_main.Trk2, &ZoomBar::changed, this, &MapZoom::SpinEdit2Change);
}

QWidget* MapZoom::mapCanvas() const {
    return m_main.ScrollBox1->widget();
}

QWidget* MapZoom::planCanvas() const {
    return m_main.ScrollBox2->widget();
}

int MapZoom::shownZoom(const QWidget* canvas) const {
    if (canvas && canvas == mapCanvas()) {
        return m_mapZoom;
    }
    if (canvas && canvas == planCanvas()) {
        return m_planZoom;
    }
    return 100;
}

QPoint MapZoom::unclampedStoredPosition(const QWidget* marker) const {
    const int zoom = shownZoom(marker->parentWidget());
    return {MapCoordinates::toStored(marker->x(), zoom),
            MapCoordinates::toStored(marker->y(), zoom)};
}

QPoint MapZoom::storedPosition(const QWidget* marker) const {
    const QSize base = marker->parentWidget() == mapCanvas()
                           ? QSize(m_main.MapBaseWidth, m_main.MapBaseHeight)
                           : QSize(m_main.PlanBaseWidth, m_main.PlanBaseHeight);
    // A marker left above or left of the picture could never be reached again, one beyond it
    // would stand for nothing on the map. Without a picture only the origin bounds it.
    auto clamp = [](int stored, int extent, int size) {
        const int high = extent > 0 ? qMax(0, extent - size) : std::numeric_limits<int>::max();
        return std::clamp(stored, 0, high);
    };
    const QPoint raw = unclampedStoredPosition(marker);
    return {clamp(raw.x(), base.width(), marker->width()),
            clamp(raw.y(), base.height(), marker->height())};
}

void MapZoom::moveToStored(QWidget* marker, QPoint stored) const {
    if (unclampedStoredPosition(marker) == stored) {
        return;
    }
    const int zoom = shownZoom(marker->parentWidget());
    marker->move(MapCoordinates::scaled(stored.x(), zoom, 100),
                 MapCoordinates::scaled(stored.y(), zoom, 100));
}

void MapZoom::fitCanvas(QWidget* canvas) {
    const QRect covered = canvas->childrenRect();
    canvas->resize(qMax(1, covered.x() + covered.width()), qMax(1, covered.y() + covered.height()));
}

void MapZoom::applyZoom(QWidget* canvas, PictureBox* picture, QSize base, int position,
                        int& shown) {
    const HiddenWhileChanged quiet(canvas);
    picture->setStretch(true);
    picture->setAutoSize(false);
    picture->resize(MapCoordinates::scaled(position, base.width(), 100),
                    MapCoordinates::scaled(position, base.height(), 100));
    // The ratio is taken to the zoom the positions are shown at: normally the bar's tag, but
    // a plan loaded while its page was hidden still shows at 100.
    const int from = shown;
    for (QObject* child : canvas->children()) {
        if (auto* control = qobject_cast<PictureBox*>(child)) {
            control->move(MapCoordinates::scaled(control->x(), position, from),
                          MapCoordinates::scaled(control->y(), position, from));
        }
    }
    shown = position;
    fitCanvas(canvas);
}

void MapZoom::Trk1Changing() {
    m_main.Trk1->setTag(m_main.Trk1->position());
}

void MapZoom::Trk2Changing() {
    m_main.Trk2->setTag(m_main.Trk2->position());
}

void MapZoom::Trk1Change() {
    if (m_main.pc1->activePageIndex() != 1) {
        return;
    }
    const int position = m_main.Trk1->position();
    applyZoom(mapCanvas(), m_main.Image1, QSize(m_main.MapBaseWidth, m_main.MapBaseHeight),
              position, m_mapZoom);
    m_main.labrate1->setText(QString::number(position) + QLatin1Char('%'));
}

void MapZoom::SpinEdit2Change() {
    if (m_main.pc1->activePageIndex() != 2) {
        return;
    }
    // The plan leaves its page and comes back; the page control repaints once, at the end.
    const BatchedUpdates batch(m_main.pc1);
    const QScopedValueRollback stepping(m_planStepping, true);
    m_main.pc1->setActivePage(m_main.sheet_bmp1);
    const int position = m_main.Trk2->position();
    applyZoom(planCanvas(), m_main.Image2, QSize(m_main.PlanBaseWidth, m_main.PlanBaseHeight),
              position, m_planZoom);
    m_main.labrate2->setText(QString::number(position) + QLatin1Char('%'));
    m_main.pc1->setActivePage(m_main.sheet_bmp2);
}

QSize MapZoom::outerSize(const QScrollArea* box) const {
    // A hidden page keeps the size it had when last shown, or none at all; every page of the
    // page control gets the size of the one in view, and the box fills its page.
    const QWidget* shown = m_main.pc1->currentWidget();
    if (box->isVisible() || !shown) {
        return box->size();
    }
    return shown->size();
}

int MapZoom::FitMapZoom() const {
    return MapCoordinates::fitZoom(QSize(m_main.MapBaseWidth, m_main.MapBaseHeight),
                                   outerSize(m_main.ScrollBox1));
}

int MapZoom::FitPlanZoom() const {
    return MapCoordinates::fitZoom(QSize(m_main.PlanBaseWidth, m_main.PlanBaseHeight),
                                   outerSize(m_main.ScrollBox2));
}

}  // namespace tessaly
