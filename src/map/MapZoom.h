#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QScrollArea;
class QWidget;

namespace tessaly {

class TFMain;
class PictureBox;

// Zooming the community map (Trk1) and the area plan (Trk2): the bars' events, the pictures'
// sizes and the markers' shown positions, and the zoom that fits a map into its page.
class MapZoom : public QObject {
    Q_OBJECT
public:
    MapZoom(TFMain& main, QObject* parent);

    void Trk1Changing();
    void Trk2Changing();
    void Trk1Change();
    void SpinEdit2Change();
    int FitMapZoom() const;
    int FitPlanZoom() const;

    // A map loaded anew shows its markers at their stored positions.
    void resetMap() { m_mapZoom = 100; }
    void resetPlan() { m_planZoom = 100; }
    // The zoom percent at which the positions on a map canvas are shown right now. It is the
    // bar's position, except for a plan loaded while its page was hidden (shown at 100).
    int shownZoom(const QWidget* canvas) const;
    // A marker's position converted to the stored 100-percent position of its own map, kept
    // on the map's picture.
    QPoint storedPosition(const QWidget* marker) const;
    // A marker that was kept on the picture moves to where its stored position shows it.
    void moveToStored(QWidget* marker, QPoint stored) const;
    // True while a plan zoom step passes through the community map page and back.
    bool isSteppingPlan() const { return m_planStepping; }
    // Grows or shrinks a map canvas to cover its picture and markers, so scroll bars appear.
    static void fitCanvas(QWidget* canvas);

private:
    QPoint unclampedStoredPosition(const QWidget* marker) const;
    QWidget* mapCanvas() const;
    QWidget* planCanvas() const;
    QSize outerSize(const QScrollArea* box) const;
    void applyZoom(QWidget* canvas, PictureBox* picture, QSize base, int position, int& shown);

    TFMain& m_main;
    int m_mapZoom = 100;
    int m_planZoom = 100;
    bool m_planStepping = false;
};

}  // namespace tessaly
