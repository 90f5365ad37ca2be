#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One person in a follow list: who asked or follows (request rows), who is followed, whom a
// request was sent to, or whom the user blocked. `createdAt` is the time of the relation as
// the backend gave it.
struct FollowPerson {
    QString id;
    QString name; // display name: name, else user name, else "مستخدم"
    QString username;
    QString avatarUrl;
    bool isVerified = false;
    bool isGoldVerified = false;
    QString createdAt;

    static const QString& fallbackName();
    // The display name of a profile row by the rule above.
    static QString displayName(const QJsonObject& profile);
    // A person from the relation's id and time and the person's profile row (may be empty).
    static FollowPerson fromProfile(const QString& id, const QString& createdAt,
                                    const QJsonObject& profile);
};

} // namespace halvio
