#include "app/TessalyApplication.h"

#include "core/AppState.h"
#include "ui/SharedRoutines.h"

namespace tessaly {

TessalyApplication::TessalyApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(kAppTitle));
    setApplicationDisplayName(QString::fromLatin1(kAppTitle));
}

bool TessalyApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    reportErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

}  // namespace tessaly
