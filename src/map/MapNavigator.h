#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class MapNavigator : public QObject {
    Q_OBJECT
public:
    explicit MapNavigator(TFMain& main);

    void ShowCommunityMap();
    void ShowAreaPlan();

private:
    TFMain& m_main;
};

}  // namespace tessaly
