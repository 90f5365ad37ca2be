#pragma once

#include <QString>

#include <stdexcept>

namespace halvio::live {

// A failure of the room client; the message is for the debug log and the "فشل بدء البث: " line.
class LiveRoomError : public std::runtime_error {
public:
    explicit LiveRoomError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace halvio::live
