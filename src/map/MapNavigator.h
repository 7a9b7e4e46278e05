#pragma once

#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

class QMouseEvent;
class QScrollArea;
class QWidget;

namespace tessaly {

class TFMain;
class Marker;
class PictureBox;

// The two map pages: the community map with its area markers, the area plan with its
// building markers and the building list, dragging markers and zooming both maps.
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

    // --- zoom ---
    void Trk1Changing();
    void Trk2Changing();
    void Trk1Change();
    void SpinEdit2Change();
    int FitMapZoom() const;
    int FitPlanZoom() const;

    // --- for link editing ---
    // A marker on a map canvas (ScrollBox1->widget() or ScrollBox2->widget()) at a displayed
    // position, with the marker picture, tooltip, hand cursor, pop-up menu and handlers.
    Marker* createMarker(QWidget* canvas, int id, const QString& hint, QPoint pos);
    // The zoom percent at which the positions on a map canvas are shown right now. It is the
    // bar's position, except for a plan loaded while its page was hidden (shown at 100).
    int shownZoom(const QWidget* canvas) const;
    // A marker's position converted to the stored 100-percent position of its own map.
    QPoint storedPosition(const QWidget* marker) const;
    // Grows or shrinks a map canvas to cover its picture and markers, so scroll bars appear.
    static void fitCanvas(QWidget* canvas);
    // The marker picture 123.bmp, read once; when it is missing or unreadable a drawn pin
    // stands in and one message names the file.
    QPixmap markerPicture();
    // Loads a picture file into a picture control. A file that cannot be decoded leaves the
    // control empty and gives one plain message naming it; the caller goes on or stops.
    static bool loadPicture(PictureBox* target, const QString& path);

private:
    QWidget* mapCanvas() const;
    QSize outerSize(const QScrollArea* box) const;
    QWidget* planCanvas() const;
    void wireMarker(PictureBox* marker);
    void openByName(const QString& name);
    void clearMarkers(QWidget* canvas, const QString& pictureName);
    void applyZoom(QWidget* canvas, PictureBox* picture, QSize base, int position, int& shown);

    TFMain& m_main;
    QPixmap m_markerPicture;
    int m_mapZoom = 100;
    int m_planZoom = 100;
    // The marker whose press navigated at once with Ctrl held; its click must not navigate again.
    QPointer<PictureBox> m_ctrlNavigated;
    // The marker whose event is being handled; if it is freed meanwhile, that waits for the
    // event loop.
    PictureBox* m_busy = nullptr;
};

}  // namespace tessaly
