#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// A user as the chats tab lists them: the picker rows of the users tab and the online users.
class ListedUser {
public:
    QString id;
    QString name;
    QString username; // empty when the profile has none
    QString avatarUrl;
    bool isVerified = false;
    QString lastSeen; // the online list's last activity, ISO-8601

    // None for a row without an id.
    static std::optional<ListedUser> fromMap(const QJsonObject& row);
    // "name", else "مستخدم".
    QString shownName() const;
};

} // namespace halvio
