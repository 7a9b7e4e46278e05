#include "app/TessalyApplication.h"

#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/Errors.h"

#include <functional>

namespace tessaly {

namespace {

QString messageOf(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        return app->message();
    }
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

TessalyApplication::TessalyApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QString::fromLatin1(kAppTitle));
    setApplicationDisplayName(QString::fromLatin1(kAppTitle));
}

bool TessalyApplication::notify(QObject* receiver, QEvent* event) {
    bool handled = false;
    reportErrors([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool reportErrors(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Dialogs::error(messageOf(e));
    } catch (...) {
        Dialogs::error(QStringLiteral("发生未知错误"));
    }
    return false;
}

void ignoreErrors(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
    }
}

}  // namespace tessaly
