#include "app/home/group_chat.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

std::optional<GroupChat> GroupChat::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    GroupChat group;
    group.id = row.text(u"id");
    if (group.id.isEmpty()) {
        if (const auto number = row.maybeInteger(u"id"))
            group.id = QString::number(*number);
    }
    if (group.id.isEmpty())
        return std::nullopt;
    group.name = row.text(u"name");
    return group;
}

QJsonObject GroupChat::toMap() const {
    return {{u"id"_s, id}, {u"name"_s, name}};
}

} // namespace halvio
