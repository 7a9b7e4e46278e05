/*
 * Fills the map pages with markers and turns mouse actions on them into navigation, dragging or a
 * menu. A click leads through openByName: on page 1 it loads an area's plan and ShowAreaPlan
 * replaces the plan's markers, on page 2 it opens a building's photo. Rows hold positions at 100
 * percent, so both show methods place the markers at that scale first and set the fitting zoom
 * last. Press, move and release share Dragging, Moved and SelMarker in the window, and LinkEditor
 * acts on the marker selected here.
 */
#include "map/MapNavigator.h"

#include "app/TFMain.h"
#include "core/AppState.h"
#include "core/Errors.h"
#include "core/ImagePath.h"
#include "core/Text.h"
#include "data/DataModule.h"
#include "data/Statements.h"
#include "map/MapZoom.h"
#include "map/Marker.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/PictureFiles.h"
#include "ui/QuietChanges.h"
#include "ui/SharedRoutines.h"
#include "ui/ZoomBar.h"

#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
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

// Marks the marker whose own event is being handled, also when the handler throws.
class BusyMarker {
public:
    // The previous value is kept and put back, so a handler that runs inside another one does not
    // wipe out the outer marker's mark.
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

// MapZoom is created first because the handlers and both show methods rely on it. A sample marker
// that already exists in the window gets the same wiring as those made by createMarker.
MapNavigator::MapNavigator(TFMain& main) : QObject(&main), m_main(main) {
    zoom = new MapZoom(m_main, this);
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

QPixmap MapNavigator::markerPicture() {
    // The bitmap is read once and shared by the markers. If reading yields no picture, the next
    // call tries again.
    if (m_markerPicture.isNull()) {
        m_markerPicture = readMarkerPicture(AppPath + QStringLiteral("123.bmp"));
    }
    return m_markerPicture;
}

// --- markers ------------------------------------------------------------------------------

void MapNavigator::wireMarker(PictureBox* marker) {
    // Right-button presses must reach the marker (they drag it); the menu opens on release.
    marker->setContextMenuPolicy(Qt::PreventContextMenu);
    // Each marker must be wired just once, or one click would navigate twice. The lambdas may hold
    // the raw marker pointer because the connections end with the marker that sends the signals.
    connect(marker, &PictureBox::clicked, this, [this, marker] { bmp1_sampleClick(marker); });
    connect(marker, &PictureBox::mousePressed, this,
            [this, marker](QMouseEvent* e) { bmp1_sampleMouseDown(marker, e); });
    connect(marker, &PictureBox::mouseMoved, this,
            [this, marker](QMouseEvent* e) { bmp1_sampleMouseMove(marker, e); });
    connect(marker, &PictureBox::mouseReleased, this,
            [this, marker](QMouseEvent* e) { bmp1_sampleMouseUp(marker, e); });
}

// The canvas becomes the parent and so owns the marker. The position is used as given, without any
// zoom conversion, so callers pass canvas coordinates. Raising puts the marker above the map
// picture, which is a child of the same canvas.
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

// Removes the picture boxes of a canvas except the map picture itself, which is recognised by its
// object name.
void MapNavigator::clearMarkers(QWidget* canvas, const QString& pictureName) {
    const HiddenWhileChanged quiet(canvas);
    // The loop walks over a copy of the child list, since deleting a marker changes the canvas's
    // own list.
    const QObjectList children = canvas->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* picture = qobject_cast<PictureBox*>(*it);
        if (!picture || picture->objectName().compare(pictureName, Qt::CaseInsensitive) == 0) {
            continue;
        }
        // Window fields that point to the marker are cleared before it goes, so that no menu or
        // mouse handler meets a deleted one.
        if (m_main.SelMarker == picture) {
            m_main.SelMarker = nullptr;
        }
        if (m_main.bmp1_sample == picture) {
            m_main.bmp1_sample = nullptr;
        }
        // The marker whose handler is still on the stack cannot be deleted under it. It is hidden,
        // taken off the canvas so that it no longer counts as a child, and deleted when control is
        // back in the event loop.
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

// Adds one marker for each area row at its stored position, so the map has to be at 100 percent.
// With no rows or a failed query it returns before the page is changed.
void MapNavigator::LoadAreaMarkers() {
    Dataset& rows = *m_main.dm().tmpdb;
    if (!OpenDataSet(rows, sql::selectAreas, true) || rows.isEmpty()) {
        return;
    }
    m_main.pc1->setActivePageIndex(0);
    QWidget* canvas = mapCanvas();
    {
        // The inner block lets the guard end before the page is switched back.
        const HiddenWhileChanged quiet(canvas);
        for (rows.first(); !rows.eof(); rows.next()) {
            createMarker(canvas, rows.value(QStringLiteral("id")).toInt(),
                         TrimBlanks(rows.text(QStringLiteral("acaption"))),
                         QPoint(rows.value(QStringLiteral("aleft")).toInt(),
                                rows.value(QStringLiteral("atop")).toInt()));
        }
        MapZoom::fitCanvas(canvas);
    }
    m_main.pc1->setActivePageIndex(1);
}

// Creates the markers and the building list from the same rows, so each entry and its marker share
// a row id. The building's position in the list is only a running number for display.
void MapNavigator::LoadBuildingMarkers(const QString& area) {
    Dataset& rows = *m_main.dm().tmpdb;
    const bool opened = OpenDataSet(rows, sql::selectBuildingsOfArea, true, {area});
    // The list is cleared before the early return, so an area without buildings does not keep the
    // entries of the previous one.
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
            // The first building A becomes 1-A. The row id goes into the item's data, since the
            // number in the text says nothing about the row.
            m_main.lst_ld->addItem(QString::number(++number) + QLatin1Char('-') + marker->hint());
            m_main.lst_ld->item(m_main.lst_ld->count() - 1)->setData(Qt::UserRole, marker->tag());
        }
        MapZoom::fitCanvas(canvas);
    }
    m_main.pc1->setActivePageIndex(2);
}

// Loads the picture, replaces the markers, resets the zoom state to 100 and only then applies the
// fit. A missing or unreadable picture is reported, but the markers are loaded all the same.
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
    // An empty picture box is shrunk to nothing so that its old size does not count when the
    // canvas is fitted.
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
    zoom->resetMap();
    MapZoom::fitCanvas(mapCanvas());
    // This change is made with the handler attached, unlike the reset to 100 above, so the fit
    // reaches the picture and the markers.
    m_main.Trk1->setPosition(zoom->FitMapZoom());
}

// Expects CurArea to be set and the plan to be loaded into Image2 already, as openByName does. The
// old markers are removed before the new ones are created.
void MapNavigator::ShowAreaPlan() {
    ClearPlanMarkers();
    LoadBuildingMarkers(m_main.CurArea);
    PictureBox* image = m_main.Image2;
    image->setAutoSize(true);
    const QSize base = image->hasPicture() ? image->pictureSize() : QSize(0, 0);
    m_main.PlanBaseWidth = base.width();
    m_main.PlanBaseHeight = base.height();
    // The new markers sit at their stored positions and the plan at its natural size.
    zoom->resetPlan();
    MapZoom::fitCanvas(planCanvas());
    ZoomBar* bar = m_main.Trk2;
    bar->setChangeAttached(false);
    bar->setPosition(100);
    // The fit is computed while the bar is still detached and at 100, and applied once the handler
    // is attached again.
    const int fit = zoom->FitPlanZoom();
    bar->setChangeAttached(true);
    bar->setPosition(fit);
}

// --- marker handlers ----------------------------------------------------------------------

void MapNavigator::openByName(const QString& name, int id) {
    // The page is read once, because it gives the name its meaning: an area on page 1, a building
    // on page 2. The code below switches pages, so asking again later would give another answer.
    const int page = m_main.pc1->activePageIndex();
    if (page == 1) {
        // Set before the picture is looked for, so the area is the current one even if it has no
        // plan.
        m_main.CurArea = name;
    }
    const QString path = imagePath(name);
    if (!pictureExists(path)) {
        if (page == 1) {
            // The picture of the place opened before is removed, so it cannot be taken for the one
            // that was not found.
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
        // A plan that fails to load ends the call here, so the page stays and the plan's old
        // markers are not replaced.
        if (!loadPicture(m_main.Image2, path)) {
            return;
        }
        m_main.pc1->setActivePageIndex(2);
        const QString photo = imagePath(name, QStringLiteral("sj.jpg"));
        // The area's photo is optional; without one the plan opens all the same.
        if (pictureExists(photo)) {
            loadPicture(m_main.Image3, photo);
        }
        ShowAreaPlan();
    } else if (page == 2) {
        // The grid and the later rename go by these two, so they are set together and before the
        // photo is loaded.
        m_main.CurBuilding = name;
        m_main.CurBuildingId = id;
        if (!loadPicture(m_main.Image4, path)) {
            return;
        }
        m_main.pc1->setActivePageIndex(4);
    }
}

void MapNavigator::bmp1_sampleClick(PictureBox* marker) {
    // A press that moved the marker was a drag and must not navigate. The click has to arrive
    // before bmp1_sampleMouseUp clears Moved for this to work.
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
    // Opening a page can clear markers, this one included; while it is marked busy, clearMarkers
    // puts off its deletion until the handler has returned.
    const BusyMarker busy(m_busy, marker);
    openByName(name, Marker::tagOf(marker));
}

// With Ctrl held, the press navigates at once and starts no drag. The marker is remembered so that
// the click belonging to this press is ignored; any new press forgets a leftover one.
void MapNavigator::bmp1_sampleMouseDown(PictureBox* marker, QMouseEvent* event) {
    m_ctrlNavigated = nullptr;
    if (event->modifiers() & Qt::ControlModifier) {
        m_ctrlNavigated = marker;
        const BusyMarker busy(m_busy, marker);
        openByName(Marker::hintOf(marker), Marker::tagOf(marker));
        return;
    }
    // The grab point is kept in the marker's own coordinates, which is what the move handler
    // compares with.
    m_main.Dragging = true;
    const QPoint at = event->position().toPoint();
    m_main.DragStartX = at.x();
    m_main.DragStartY = at.y();
}

void MapNavigator::bmp1_sampleMouseMove(PictureBox* marker, QMouseEvent* event) {
    // Also set when no button is down: the marker under the mouse is the one that delete and
    // rename will work on.
    m_main.SelMarker = marker;
    if (!m_main.Dragging) {
        return;
    }
    marker->setCursor(Qt::DragMoveCursor);
    const QPoint at = event->position().toPoint();
    PictureBox* moving = m_main.SelMarker;
    // Grabbed at 4,5 with the mouse now at 10,5, the marker moves right by 6. The mouse is then at
    // 4,5 of the marker again, so the grab point needs no update.
    moving->move(moving->pos() + at - QPoint(m_main.DragStartX, m_main.DragStartY));
    m_main.Moved = true;
}

void MapNavigator::bmp1_sampleMouseUp(PictureBox* marker, QMouseEvent* event) {
    // Worked out before endPress clears both flags, as it is needed again for the menu below.
    const bool dragged = m_main.Dragging && m_main.Moved;
    // Shared by the normal and the failing path, so both leave the same state: no drag, this
    // marker selected and the hand cursor back.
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
            // The row holds the position at 100 percent, so the displayed one is converted before
            // it is saved. The marker is then placed from the saved value, and screen and row
            // agree.
            const QPoint stored = zoom->storedPosition(moved);
            m_main.dm().cn->exec(sql::updateMarkerPosition,
                                 {stored.x(), stored.y(), Marker::tagOf(moved)});
            zoom->moveToStored(moved, stored);
        } catch (...) {
            endPress();
            MapZoom::fitCanvas(marker->parentWidget());
            throw;
        }
        MapZoom::fitCanvas(marker->parentWidget());
    }
    endPress();
    // A right click without movement opens the menu; a right-button drag only moves the marker.
    // The menu comes after endPress, so SelMarker already names its target.
    if (!dragged && event->button() == Qt::RightButton) {
        m_main.pmbmp1_modi->popup(event->globalPosition().toPoint());
    }
}

// The last position is where LinkEditor::addMarker puts a new link, so it must follow the mouse up
// to the moment the add menu opens.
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
    // A click on the plan gives the scroll area the keyboard focus, so that keys reach it and not
    // the widget used before.
    m_main.ScrollBox2->setFocus();
}

}  // namespace tessaly
