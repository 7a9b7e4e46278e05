#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;

namespace tessaly {

class TFMain;
class Dataset;
class DataGrid;

// The population statistics of the left panel: persons by sex, persons in all and households
// of the building picked in the building list, in the read-only grid DBGridEh2. Its popup
// opens 人口统计 on that building, its area or the whole community.
class BuildingStats : public QObject {
    Q_OBJECT
public:
    explicit BuildingStats(TFMain& main);

    void ShowBuildingStats();
    void MenuPopulationStatsClick();

    Dataset* dbcount = nullptr;
    DataGrid* DBGridEh2 = nullptr;
    QMenu* PopupMenuStats = nullptr;
    QAction* MenuPopulationStats = nullptr;

private:
    TFMain& m_main;
    // What the grid counts: the building last picked and the area it lies in.
    QString m_building;
    QString m_area;
};

}  // namespace tessaly
