#pragma once

#include <QApplication>

namespace tessaly {

// The one place where an exception that escapes a handler is caught: it is shown in the
// standard error box, the handler's remaining steps are skipped and the program goes on.
class TessalyApplication : public QApplication {
public:
    TessalyApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tessaly
