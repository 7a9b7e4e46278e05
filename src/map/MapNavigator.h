#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace tessaly {

class TFMain;
class MapZoom;
class Marker;
class PictureBox;

// The two map pages: the community map with its area markers, the area plan with its
// building markers and the building list, dragging markers; MapZoom zooms both maps.
class MapNavigator : public QObject {
    Q_OBJECT
public:
    explicit MapNavigator(TFMain& main);

    void ShowCommunityMap();
    void ShowAreaPlan();
    void LoadAreaMarkers();
    void LoadBuildingMarkers(const QString& area);
    void ClearMapMarkers();
    void ClearPlanMarkers();

    // --- marker handlers; the sample marker is a plain picture control, so they take that ---
    void bmp1_sampleClick(PictureBox* marker);
    void bmp1_sampleMouseDown(PictureBox* marker, QMouseEvent* event);
    void bmp1_sampleMouseMove(PictureBox* marker, QMouseEvent* event);
    void bmp1_sampleMouseUp(PictureBox* marker, QMouseEvent* event);
    void Image1MouseMove(QMouseEvent* event);
    void Image2MouseMove(QMouseEvent* event);
    void Image2Click();

    // --- for link editing ---
    // A marker on a map canvas (ScrollBox1->widget() or ScrollBox2->widget()) at a displayed
    // position, with the marker picture, tooltip, hand cursor, pop-up menu and handlers.
    Marker* createMarker(QWidget* canvas, int id, const QString& hint, QPoint pos);
    // The marker picture 123.bmp, read once; when it is missing or unreadable a drawn pin
    // stands in and one message names the file.
    QPixmap markerPicture();

    // Zooming both maps.
    MapZoom* zoom = nullptr;

private:
    QWidget* mapCanvas() const;
    QWidget* planCanvas() const;
    void wireMarker(PictureBox* marker);
    // id: the marker's link row, kept for a building so that its grid needs no name lookup.
    void openByName(const QString& name, int id);
    void clearMarkers(QWidget* canvas, const QString& pictureName);

    TFMain& m_main;
    QPixmap m_markerPicture;
    // The marker whose press navigated at once with Ctrl held; its click must not navigate again.
    QPointer<PictureBox> m_ctrlNavigated;
    // The marker whose event is being handled; if it is freed meanwhile, that waits for the
    // event loop.
    PictureBox* m_busy = nullptr;
};

}  // namespace tessaly
