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
        : m_message(std::move(message))
        , m_utf8(m_message.toUtf8()) {}
    // A message that wraps a failure of the connection: screens still word it as offline.
    UserFacingError(QString message, bool networkCause)
        : UserFacingError(std::move(message)) {
        m_networkCause = networkCause;
    }

    bool networkCause() const noexcept { return m_networkCause; }

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
    bool m_networkCause = false;
};

} // namespace halvio
