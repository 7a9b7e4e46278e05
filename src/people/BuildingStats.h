#pragma once

#include <QObject>

namespace tessaly {

class TFMain;
class Dataset;
class DataGrid;

// The population statistics of the left panel: persons by sex, persons in all and households
// of the building picked in the building list, in the read-only grid DBGridEh2.
class BuildingStats : public QObject {
    Q_OBJECT
public:
    explicit BuildingStats(TFMain& main);

    void ShowBuildingStats();

    Dataset* dbcount = nullptr;
    DataGrid* DBGridEh2 = nullptr;

private:
    TFMain& m_main;
};

}  // namespace tessaly
