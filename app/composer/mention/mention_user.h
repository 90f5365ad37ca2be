#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace halvio {

// One person a mention can name, as the mention search gives them.
struct MentionUser {
    QString id;
    QString name;
    QString username;
    QString avatarUrl;

    static MentionUser fromMap(const QJsonObject& row);
    static QList<MentionUser> listFromRows(const QJsonValue& rows);
};

} // namespace halvio
