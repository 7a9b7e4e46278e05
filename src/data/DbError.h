#pragma once

#include "core/Errors.h"

namespace tessaly {

// A database failure: a Chinese line saying what failed, then the engine's own message.
class DbError : public AppError {
public:
    DbError(const QString& what, const QString& engineMessage = {})
        : AppError(engineMessage.isEmpty() ? what : what + '\n' + engineMessage),
          m_what(what),
          m_engineMessage(engineMessage) {}
    // The Chinese line alone.
    QString summary() const { return m_what; }
    QString engineMessage() const { return m_engineMessage; }

private:
    QString m_what;
    QString m_engineMessage;
};

}  // namespace tessaly
