#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// One person offered to choose from (invitations, mentions, ranking) or told of a new post:
// the profile's own fields as stored. `createdAt` is the profile's creation time where the
// read asks for it.
struct PickerUser {
    QString id;
    QString name;
    QString username;
    QString avatarUrl;
    QString createdAt;

    static PickerUser fromMap(const QJsonObject& map);
};

} // namespace halvio
