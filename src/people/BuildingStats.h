#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class BuildingStats : public QObject {
    Q_OBJECT
public:
    explicit BuildingStats(TFMain& main);

    void ShowBuildingStats();

private:
    TFMain& m_main;
};

}  // namespace tessaly
