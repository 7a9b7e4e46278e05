#pragma once

#include <QString>
#include <stdexcept>

namespace tessaly {

// An error the system raises itself; its message is shown in the standard error box.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

}  // namespace tessaly
