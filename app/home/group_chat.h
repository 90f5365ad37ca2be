#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// A group chat as the shell sees it after joining through an invitation: a row of
// `groups_chat`.
class GroupChat {
public:
    QString id;
    QString name;

    // None for a row without an id.
    static std::optional<GroupChat> fromMap(const QJsonObject& row);
    // {"id", "name"}.
    QJsonObject toMap() const;

    bool operator==(const GroupChat&) const = default;
};

} // namespace halvio
