#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

namespace halvio {

// The answer of a follow command: whether it worked and a text for the user. A failure the
// client builds itself carries one of the fixed texts.
struct FollowAnswer {
    bool success = false;
    QString message;
    // The relation the backend reports after the command, when it says.
    QString status;

    // A JSON object with a boolean `success` and a text `message`; none for any other shape.
    static std::optional<FollowAnswer> fromMap(const QJsonValue& value);
    static FollowAnswer failure(const QString& message) { return {false, message, {}}; }
};

} // namespace halvio
