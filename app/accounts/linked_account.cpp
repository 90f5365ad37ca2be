/*
 * Turns a saved account's JSON record into a LinkedAccount and back under the same keys.
 */
#include "app/accounts/linked_account.h"

#include "app/core/json_row.h"

using namespace Qt::StringLiterals;

namespace halvio {

const QString LinkedAccount::sessionExpiredKey = u"session_expired"_s;

std::optional<LinkedAccount> LinkedAccount::fromMap(const QJsonObject& record) {
    const JsonRow row(record);
    LinkedAccount account;
    account.id = row.text(u"id");
    if (account.id.isEmpty())
        return std::nullopt;
    account.name = row.text(u"name");
    account.email = row.text(u"email");
    account.avatarUrl = row.text(u"avatar_url");
    account.provider = row.text(u"provider");
    account.lastActiveMs = row.integer(u"last_active");
    // toBool() gives false for a missing key or a value that is not a boolean, so a record without
    // the mark counts as not expired.
    account.sessionExpired = record.value(sessionExpiredKey).toBool();
    return account;
}

QJsonObject LinkedAccount::toMap() const {
    QJsonObject map{{u"id"_s, id},
                    {u"name"_s, name},
                    {u"email"_s, email},
                    {u"avatar_url"_s, avatarUrl},
                    {u"provider"_s, provider},
                    {u"last_active"_s, lastActiveMs}};
    // An account that has not expired gets no key at all, which fromMap reads back as false.
    if (sessionExpired)
        map.insert(sessionExpiredKey, true);
    return map;
}

} // namespace halvio
