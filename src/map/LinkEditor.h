#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class LinkEditor : public QObject {
    Q_OBJECT
public:
    explicit LinkEditor(TFMain& main);


private:
    TFMain& m_main;
};

}  // namespace tessaly
