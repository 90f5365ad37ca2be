#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// A user as the lists hanging off a post show them: the people mentioned in it and the people
// who reacted to it.
class PostPerson {
public:
    QString id;
    QString name = QStringLiteral("مستخدم");
    QString username;
    QString avatarUrl;
    bool isVerified = false;
    bool isGoldVerified = false;

    // A profile row ("id", "name", "username", "avatar_url", "is_verified",
    // "is_gold_verified"); none without an id. A missing name is "مستخدم".
    static std::optional<PostPerson> fromMap(const QJsonObject& map);
    QJsonObject toMap() const;
};

} // namespace halvio
