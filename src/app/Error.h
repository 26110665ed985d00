#pragma once
// Errors that end the current command and reach the user in the standard
// error box. what() is UTF-8.

#include <QString>
#include <stdexcept>

namespace trasovka {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// A file could not be read, created or written.
class FileError : public Error {
public:
    using Error::Error;
};

} // namespace trasovka
