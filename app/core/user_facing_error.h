#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace halvio {

// An error whose message is meant for the user as it stands (Arabic text of the failed action).
// Screens show message() directly; what() holds the same text in UTF-8.
class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString message)
        : _message(std::move(message))
        , _utf8(_message.toUtf8()) {}

    const QString& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _utf8.constData(); }

private:
    QString _message;
    QByteArray _utf8;
};

} // namespace halvio
