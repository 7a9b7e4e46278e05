#pragma once

#include <QApplication>
#include <functional>

namespace tessaly {

// The one place where an exception that escapes a handler is caught: it is shown in the
// standard error box, the handler's remaining steps are skipped and the program goes on.
class TessalyApplication : public QApplication {
public:
    TessalyApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs fn; an exception is shown in the standard error box. Returns false when one was caught.
bool reportErrors(const std::function<void()>& fn);
// Runs fn and discards any exception silently (for the handlers that must stay quiet).
void ignoreErrors(const std::function<void()>& fn);

}  // namespace tessaly
