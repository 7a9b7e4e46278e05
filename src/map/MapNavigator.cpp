#include "map/MapNavigator.h"

#include "app/AppState.h"
#include "app/Errors.h"
#include "app/ImagePath.h"
#include "app/PageControl.h"
#include "app/PictureBox.h"
#include "app/SharedRoutines.h"
#include "app/ZoomBar.h"
#include "data/DataModule.h"
#include "data/Statements.h"
#include "map/MapCoordinates.h"
#include "map/Marker.h"
#include "map/TFMain.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace tessaly {

namespace {

// The file a name stands for, as shown in messages; names refused by imagePath() still read
// as what the user typed, but no file is ever opened under them.
QString shownPath(const QString& name, const QString& suffix) {
    return AppPath + QStringLiteral("image/") + name + suffix;
}

bool pictureExists(const QString& path) {
    return !path.isEmpty() && QFileInfo::exists(path);
}

QPixmap drawnPin() {
    QPixmap pin(16, 24);
    pin.fill(Qt::transparent);
    QPainter p(&pin);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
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

// Many markers made, freed or moved while their canvas is hidden cost one repaint when it
// shows again, and hiding is cheaper than suspending updates.
class HiddenWhileChanged {
public:
    explicit HiddenWhileChanged(QWidget* widget) : m_widget(widget), m_was(widget->isVisible()) {
        if (m_was) {
            m_widget->hide();
        }
    }
    ~HiddenWhileChanged() {
        if (m_was) {
            m_widget->show();
        }
    }
    HiddenWhileChanged(const HiddenWhileChanged&) = delete;
    HiddenWhileChanged& operator=(const HiddenWhileChanged&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

// Changes of widgets that cannot be hidden repaint once, when updates come back.
class BatchedUpdates {
public:
    explicit BatchedUpdates(QWidget* widget) : m_widget(widget), m_was(widget->updatesEnabled()) {
        m_widget->setUpdatesEnabled(false);
    }
    ~BatchedUpdates() { m_widget->setUpdatesEnabled(m_was); }
    BatchedUpdates(const BatchedUpdates&) = delete;
    BatchedUpdates& operator=(const BatchedUpdates&) = delete;

private:
    QWidget* m_widget;
    bool m_was;
};

// Marks the marker whose own event is being handled, also when the handler throws.
class BusyMarker {
public:
    BusyMarker(PictureBox*& slot, PictureBox* marker) : m_slot(slot), m_outer(slot) {
        m_slot = marker;
    }
    ~BusyMarker() { m_slot = m_outer; }
    BusyMarker(const BusyMarker&) = delete;
    BusyMarker& operator=(const BusyMarker&) = delete;

private:
    PictureBox*& m_slot;
    PictureBox* m_outer;
};

}  // namespace

MapNavigator::MapNavigator(TFMain& main) : QObject(&main), m_main(main) {
    connect(m_main.Trk1, &ZoomBar::changing, this, &MapNavigator::Trk1Changing);
    connect(m_main.Trk1, &ZoomBar::changed, this, &MapNavigator::Trk1Change);
    connect(m_main.Trk2, &ZoomBar::changing, this, &MapNavigator::Trk2Changing);
    connect(m_main.Trk2, &ZoomBar::changed, this, &MapNavigator::SpinEdit2Change);
    connect(m_main.Image1, &PictureBox::mouseMoved, this, &MapNavigator::Image1MouseMove);
    connect(m_main.Image2, &PictureBox::mouseMoved, this, &MapNavigator::Image2MouseMove);
    connect(m_main.Image2, &PictureBox::clicked, this, &MapNavigator::Image2Click);
    if (m_main.bmp1_sample) {
        m_main.bmp1_sample->setCursor(Qt::PointingHandCursor);
        wireMarker(m_main.bmp1_sample);
    }
}

QWidget* MapNavigator::mapCanvas() const {
    return m_main.ScrollBox1->widget();
}

QWidget* MapNavigator::planCanvas() const {
    return m_main.ScrollBox2->widget();
}

// --- pictures -----------------------------------------------------------------------------

bool MapNavigator::loadPicture(PictureBox* target, const QString& path) {
    try {
        target->loadFile(path);
        return true;
    } catch (const AppError& e) {
        target->clearPicture();
        PlainMessage(e.message());
        return false;
    }
}

QPixmap MapNavigator::markerPicture() {
    if (!m_markerPicture.isNull()) {
        return m_markerPicture;
    }
    const QString path = AppPath + QStringLiteral("123.bmp");
    if (!QFileInfo::exists(path)) {
        ShowInfo(QStringLiteral("关键性文件丢失") + path);
    } else {
        QImageReader reader(path);
        const QImage image = reader.read();
        if (!image.isNull()) {
            m_markerPicture = QPixmap::fromImage(image);
            return m_markerPicture;
        }
        ShowInfo(QStringLiteral("无法读取图片文件：%1\n%2").arg(path, reader.errorString()));
    }
    m_markerPicture = drawnPin();
    return m_markerPicture;
}

// --- markers ------------------------------------------------------------------------------

void MapNavigator::wireMarker(PictureBox* marker) {
    // Right-button presses must reach the marker (they drag it); the menu opens on release.
    marker->setContextMenuPolicy(Qt::PreventContextMenu);
    connect(marker, &PictureBox::clicked, this, [this, marker] { bmp1_sampleClick(marker); });
    connect(marker, &PictureBox::mousePressed, this,
            [this, marker](QMouseEvent* e) { bmp1_sampleMouseDown(marker, e); });
    connect(marker, &PictureBox::mouseMoved, this,
            [this, marker](QMouseEvent* e) { bmp1_sampleMouseMove(marker, e); });
    connect(marker, &PictureBox::mouseReleased, this,
            [this, marker](QMouseEvent* e) { bmp1_sampleMouseUp(marker, e); });
}

Marker* MapNavigator::createMarker(QWidget* canvas, int id, const QString& hint, QPoint pos) {
    auto* marker = new Marker(canvas);
    marker->setAutoSize(true);
    marker->setPicture(markerPicture());
    marker->setTag(id);
    marker->setHint(hint);
    marker->setCursor(Qt::PointingHandCursor);
    marker->move(pos);
    wireMarker(marker);
    marker->raise();
    marker->show();
    return marker;
}

void MapNavigator::clearMarkers(QWidget* canvas, const QString& pictureName) {
    const HiddenWhileChanged quiet(canvas);
    const QObjectList children = canvas->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* picture = qobject_cast<PictureBox*>(*it);
        if (!picture || picture->objectName().compare(pictureName, Qt::CaseInsensitive) == 0) {
            continue;
        }
        if (m_main.SelMarker == picture) {
            m_main.SelMarker = nullptr;
        }
        if (m_main.bmp1_sample == picture) {
            m_main.bmp1_sample = nullptr;
        }
        if (picture == m_busy) {
            picture->hide();
            picture->setParent(nullptr);
            picture->deleteLater();
        } else {
            delete picture;
        }
    }
}

void MapNavigator::ClearMapMarkers() {
    clearMarkers(mapCanvas(), QStringLiteral("Image1"));
}

void MapNavigator::ClearPlanMarkers() {
    clearMarkers(planCanvas(), QStringLiteral("Image2"));
}

void MapNavigator::LoadAreaMarkers() {
    Dataset& rows = *m_main.dm().tmpdb;
    if (!OpenDataSet(rows, sql::selectAreas, true) || rows.isEmpty()) {
        return;
    }
    m_main.pc1->setActivePageIndex(0);
    QWidget* canvas = mapCanvas();
    {
        const HiddenWhileChanged quiet(canvas);
        for (rows.first(); !rows.eof(); rows.next()) {
            createMarker(canvas, rows.value(QStringLiteral("id")).toInt(),
                         TrimBlanks(rows.text(QStringLiteral("acaption"))),
                         QPoint(rows.value(QStringLiteral("aleft")).toInt(),
                                rows.value(QStringLiteral("atop")).toInt()));
        }
        fitCanvas(canvas);
    }
    m_main.pc1->setActivePageIndex(1);
}

void MapNavigator::LoadBuildingMarkers(const QString& area) {
    Dataset& rows = *m_main.dm().tmpdb;
    const bool opened = OpenDataSet(rows, sql::selectBuildingsOfArea, true, {area});
    m_main.lst_ld->clear();
    if (!opened || rows.isEmpty()) {
        return;
    }
    m_main.pc1->setActivePageIndex(1);
    QWidget* canvas = planCanvas();
    {
        const HiddenWhileChanged quiet(canvas);
        const BatchedUpdates listBatch(m_main.lst_ld);
        int number = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            Marker* marker = createMarker(canvas, rows.value(QStringLiteral("id")).toInt(),
                                          TrimBlanks(rows.text(QStringLiteral("acaption"))),
                                          QPoint(rows.value(QStringLiteral("aleft")).toInt(),
                                                 rows.value(QStringLiteral("atop")).toInt()));
            m_main.lst_ld->addItem(QString::number(++number) + QLatin1Char('-') + marker->hint());
        }
        fitCanvas(canvas);
    }
    m_main.pc1->setActivePageIndex(2);
}

void MapNavigator::ShowCommunityMap() {
    PictureBox* image = m_main.Image1;
    image->setAutoSize(true);
    const QString path = imagePath(QStringLiteral("main"));
    if (QFileInfo::exists(path)) {
        try {
            image->loadFile(path);
        } catch (const AppError& e) {
            image->clearPicture();
            ShowInfo(e.message());
        }
    } else {
        ShowInfo(QStringLiteral("关键性文件丢失") + path);
    }
    // Without a picture there is no natural size, and the fit stays at 100.
    const QSize base = image->hasPicture() ? image->pictureSize() : QSize(0, 0);
    m_main.MapBaseWidth = base.width();
    m_main.MapBaseHeight = base.height();
    if (!image->hasPicture()) {
        image->resize(0, 0);
    }
    ClearMapMarkers();
    LoadAreaMarkers();
    // The markers are now at their 100-percent positions. Should the map be loaded again, the
    // bar's chain starts again at 100, so no ratio is left over from the first load.
    m_main.Trk1->setChangeAttached(false);
    m_main.Trk1->setPosition(100);
    m_main.Trk1->setChangeAttached(true);
    image->move(0, -8);
    m_mapZoom = 100;
    fitCanvas(mapCanvas());
    m_main.Trk1->setPosition(FitMapZoom());
}

void MapNavigator::ShowAreaPlan() {
    ClearPlanMarkers();
    LoadBuildingMarkers(m_main.CurArea);
    PictureBox* image = m_main.Image2;
    image->setAutoSize(true);
    const QSize base = image->hasPicture() ? image->pictureSize() : QSize(0, 0);
    m_main.PlanBaseWidth = base.width();
    m_main.PlanBaseHeight = base.height();
    // The new markers sit at their stored positions and the plan at its natural size.
    m_planZoom = 100;
    fitCanvas(planCanvas());
    ZoomBar* bar = m_main.Trk2;
    bar->setChangeAttached(false);
    bar->setPosition(100);
    const int fit = FitPlanZoom();
    bar->setChangeAttached(true);
    bar->setPosition(fit);
}

// --- marker handlers ----------------------------------------------------------------------

void MapNavigator::openByName(const QString& name) {
    const int page = m_main.pc1->activePageIndex();
    if (page == 1) {
        m_main.CurArea = name;
    }
    const QString path = imagePath(name);
    if (!pictureExists(path)) {
        if (page == 1) {
            m_main.Image2->clearPicture();
        } else if (page == 2) {
            m_main.Image4->clearPicture();
        }
        PlainMessage(QStringLiteral("没有对应辖区的图片！\r") +
                     shownPath(name, QStringLiteral(".jpg")));
        return;
    }
    if (page == 1) {
        m_main.Image2->setAutoSize(true);
        if (!loadPicture(m_main.Image2, path)) {
            return;
        }
        m_main.pc1->setActivePageIndex(2);
        const QString photo = imagePath(name, QStringLiteral("sj.jpg"));
        if (pictureExists(photo)) {
            loadPicture(m_main.Image3, photo);
        }
        ShowAreaPlan();
    } else if (page == 2) {
        m_main.CurBuilding = name;
        if (!loadPicture(m_main.Image4, path)) {
            return;
        }
        m_main.pc1->setActivePageIndex(4);
    }
}

void MapNavigator::bmp1_sampleClick(PictureBox* marker) {
    if (m_main.Moved) {
        return;
    }
    if (m_ctrlNavigated == marker) {
        // The press of this click already navigated; the page now active is another one.
        m_ctrlNavigated = nullptr;
        return;
    }
    const QString name = Marker::hintOf(marker);
    m_main.Moved = false;
    m_main.Dragging = false;
    const BusyMarker busy(m_busy, marker);
    openByName(name);
}

void MapNavigator::bmp1_sampleMouseDown(PictureBox* marker, QMouseEvent* event) {
    m_ctrlNavigated = nullptr;
    if (event->modifiers() & Qt::ControlModifier) {
        m_ctrlNavigated = marker;
        const BusyMarker busy(m_busy, marker);
        openByName(Marker::hintOf(marker));
        return;
    }
    m_main.Dragging = true;
    const QPoint at = event->position().toPoint();
    m_main.DragStartX = at.x();
    m_main.DragStartY = at.y();
}

void MapNavigator::bmp1_sampleMouseMove(PictureBox* marker, QMouseEvent* event) {
    m_main.SelMarker = marker;
    if (!m_main.Dragging) {
        return;
    }
    marker->setCursor(Qt::DragMoveCursor);
    const QPoint at = event->position().toPoint();
    PictureBox* moving = m_main.SelMarker;
    moving->move(moving->pos() + at - QPoint(m_main.DragStartX, m_main.DragStartY));
    m_main.Moved = true;
}

void MapNavigator::bmp1_sampleMouseUp(PictureBox* marker, QMouseEvent* event) {
    const bool dragged = m_main.Dragging && m_main.Moved;
    auto endPress = [this, marker] {
        m_main.Dragging = false;
        m_main.SelMarker = marker;
        marker->setCursor(Qt::PointingHandCursor);
        m_main.Moved = false;
    };
    if (dragged) {
        // A failed update is reported by the caller's error box; the press ends all the same,
        // or the marker would follow the mouse with no button held.
        try {
            PictureBox* moved = m_main.SelMarker ? m_main.SelMarker : marker;
            const QPoint stored = storedPosition(moved);
            m_main.dm().cn->exec(sql::updateMarkerPosition,
                                 {stored.x(), stored.y(), Marker::tagOf(moved)});
        } catch (...) {
            endPress();
            fitCanvas(marker->parentWidget());
            throw;
        }
        fitCanvas(marker->parentWidget());
    }
    endPress();
    if (!dragged && event->button() == Qt::RightButton) {
        m_main.pmbmp1_modi->popup(event->globalPosition().toPoint());
    }
}

void MapNavigator::Image1MouseMove(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_main.LastMouseX = at.x();
    m_main.LastMouseY = at.y();
    m_main.sta_pos_xy->setText(QStringLiteral("%1,%2").arg(at.x()).arg(at.y()));
}

void MapNavigator::Image2MouseMove(QMouseEvent* event) {
    Image1MouseMove(event);
}

void MapNavigator::Image2Click() {
    m_main.ScrollBox2->setFocus();
}

// --- zoom ---------------------------------------------------------------------------------

int MapNavigator::shownZoom(const QWidget* canvas) const {
    if (canvas && canvas == mapCanvas()) {
        return m_mapZoom;
    }
    if (canvas && canvas == planCanvas()) {
        return m_planZoom;
    }
    return 100;
}

QPoint MapNavigator::storedPosition(const QWidget* marker) const {
    const int zoom = shownZoom(marker->parentWidget());
    return {MapCoordinates::toStored(marker->x(), zoom),
            MapCoordinates::toStored(marker->y(), zoom)};
}

void MapNavigator::fitCanvas(QWidget* canvas) {
    const QRect covered = canvas->childrenRect();
    canvas->resize(qMax(1, covered.x() + covered.width()), qMax(1, covered.y() + covered.height()));
}

void MapNavigator::applyZoom(QWidget* canvas, PictureBox* picture, QSize base, int position,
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

void MapNavigator::Trk1Changing() {
    m_main.Trk1->setTag(m_main.Trk1->position());
}

void MapNavigator::Trk2Changing() {
    m_main.Trk2->setTag(m_main.Trk2->position());
}

void MapNavigator::Trk1Change() {
    if (m_main.pc1->activePageIndex() != 1) {
        return;
    }
    const int position = m_main.Trk1->position();
    applyZoom(mapCanvas(), m_main.Image1, QSize(m_main.MapBaseWidth, m_main.MapBaseHeight),
              position, m_mapZoom);
    m_main.labrate1->setText(QString::number(position) + QLatin1Char('%'));
}

void MapNavigator::SpinEdit2Change() {
    if (m_main.pc1->activePageIndex() != 2) {
        return;
    }
    // The plan leaves its page and comes back; the page control repaints once, at the end.
    const BatchedUpdates batch(m_main.pc1);
    m_main.pc1->setActivePage(m_main.sheet_bmp1);
    const int position = m_main.Trk2->position();
    applyZoom(planCanvas(), m_main.Image2, QSize(m_main.PlanBaseWidth, m_main.PlanBaseHeight),
              position, m_planZoom);
    m_main.labrate2->setText(QString::number(position) + QLatin1Char('%'));
    m_main.pc1->setActivePage(m_main.sheet_bmp2);
}

QSize MapNavigator::outerSize(const QScrollArea* box) const {
    // A hidden page keeps the size it had when last shown, or none at all; every page of the
    // page control gets the size of the one in view, and the box fills its page.
    const QWidget* shown = m_main.pc1->currentWidget();
    if (box->isVisible() || !shown) {
        return box->size();
    }
    return shown->size();
}

int MapNavigator::FitMapZoom() const {
    return MapCoordinates::fitZoom(QSize(m_main.MapBaseWidth, m_main.MapBaseHeight),
                                   outerSize(m_main.ScrollBox1));
}

int MapNavigator::FitPlanZoom() const {
    return MapCoordinates::fitZoom(QSize(m_main.PlanBaseWidth, m_main.PlanBaseHeight),
                                   outerSize(m_main.ScrollBox2));
}

}  // namespace tessaly
