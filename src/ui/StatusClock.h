#pragma once

#include <QLabel>

namespace tessaly {

// The status bar's clock pane: the current time, kept up to date by the pane itself.
class StatusClock : public QLabel {
    Q_OBJECT
public:
    explicit StatusClock(QWidget* parent = nullptr);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void refresh();
};

}  // namespace tessaly
