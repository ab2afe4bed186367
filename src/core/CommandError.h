#pragma once

#include <QString>
#include <stdexcept>

// An error that ends the running command; its message goes to the top-level error box.
class CommandError : public std::runtime_error {
public:
    explicit CommandError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
