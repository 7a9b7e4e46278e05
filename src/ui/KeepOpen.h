#pragma once

#include <QObject>

class QWidget;

namespace tessaly {

// Keeps a progress window open while work runs that cannot stop: Esc and the window's close
// button would hide it and leave the clerk before a program that looks hung. It lasts as long
// as this object, or as the window when the window is its parent.
class KeepOpen : public QObject {
public:
    explicit KeepOpen(QWidget* window, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace tessaly
