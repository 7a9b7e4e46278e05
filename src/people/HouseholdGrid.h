#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class HouseholdGrid : public QObject {
    Q_OBJECT
public:
    explicit HouseholdGrid(TFMain& main);


private:
    TFMain& m_main;
};

}  // namespace tessaly
