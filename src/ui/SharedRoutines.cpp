/*
 * Forwards messages to Dialogs and wraps calls so that exceptions end here, as a false result, a
 * dialog or silence.
 */
#include "ui/SharedRoutines.h"

#include "core/Errors.h"
#include "data/Dataset.h"
#include "ui/Dialogs.h"

namespace tessaly {

namespace {

QString messageOf(const std::exception& e) {
    if (const auto* app = dynamic_cast<const AppError*>(&e)) {
        return app->message();
    }
    // what() gives plain bytes, which are read in the system's local encoding.
    return QString::fromLocal8Bit(e.what());
}

}  // namespace

void ShowInfo(const QString& text) {
    Dialogs::info(text);
}

bool AskConfirm(const QString& text, const QString& caption) {
    return Dialogs::confirm(text, caption);
}

void PlainMessage(const QString& text) {
    Dialogs::plain(text);
}

bool OpenDataSet(Dataset& dataset, const QString& statement, bool report, const Params& params) {
    try {
        // Closing is inside the try as well, so an exception from any of the three steps gives
        // false.
        dataset.close();
        dataset.setSql(statement, params);
        dataset.open();
        return true;
    } catch (...) {
        if (report) {
            PlainMessage(QStringLiteral("打开数据表失败"));
        }
        return false;
    }
}

bool reportErrors(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        Dialogs::error(messageOf(e));
    } catch (...) {
        // Reached by thrown values that are not derived from std::exception and so carry no text
        // to show.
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
