#pragma once

#include <QObject>

namespace tessaly {

class TFMain;

class RegisterPage : public QObject {
    Q_OBJECT
public:
    explicit RegisterPage(TFMain& main);

    void FillSearchColumns();

private:
    TFMain& m_main;
};

}  // namespace tessaly
