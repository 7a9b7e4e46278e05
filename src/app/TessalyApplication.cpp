#include "app/TessalyApplication.h"

#include "core/AppState.h"
#include "ui/Icons.h"
#include "ui/SharedRoutines.h"

namespace tessaly {

TessalyApplication::TessalyApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // No display name: the window system would append it to every window title.
    setApplicationName(QString::fromLatin1(kAppTitle));
    setDesktopFileName(QString::fromLatin1(kDesktopId));
    setWindowIcon(Icons::program());
}

bool TessalyApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    reportErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace tessaly
