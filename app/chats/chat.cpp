#include "app/chats/chat.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QString& Chat::officialChatId() {
    static const QString id = u"00000000-0000-0000-0000-000000000777"_s;
    return id;
}

const QString& Chat::officialChatName() {
    static const QString name = u"Halvio Official"_s;
    return name;
}

const QString& Chat::namelessUserName() {
    static const QString name = u"مستخدم بلا اسم"_s;
    return name;
}

bool Chat::isOfficialRow(const QJsonObject& row) {
    const JsonRow r(row);
    if (r.text(u"id") == officialChatId())
        return true;
    const QString type = r.text(u"type");
    // Without the matching id, both the system flag and one of these types are needed; a
    // "broadcast" row without the flag is an ordinary chat.
    return r.flag(u"is_system") &&
           (type == u"broadcast"_s || type == u"system"_s || type == u"official"_s);
}

} // namespace halvio
