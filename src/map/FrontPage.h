#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class FrontPage : public QObject {
    Q_OBJECT
public:
    explicit FrontPage(TFMain& main);


private:
    TFMain& m_main;
};

}  // namespace tessaly
