#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class RegionPanel : public QObject {
    Q_OBJECT
public:
    explicit RegionPanel(TFMain& main);

    void BuildRegionTree();

private:
    TFMain& m_main;
};

}  // namespace tessaly
