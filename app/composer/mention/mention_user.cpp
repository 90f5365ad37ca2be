/*
 * Reads answer rows into users; a row that JsonRow does not accept gives a user with empty fields.
 */
#include "app/composer/mention/mention_user.h"

#include "app/core/json_row.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

MentionUser MentionUser::fromMap(const QJsonObject& row) {
    const std::optional<JsonRow> read = JsonRow::from(row);
    if (!read)
        return {};
    return MentionUser{read->text(u"id"_s), read->text(u"name"_s), read->text(u"username"_s),
                       read->text(u"avatar_url"_s)};
}

QList<MentionUser> MentionUser::listFromRows(const QJsonValue& rows) {
    QList<MentionUser> out;
    // A value that is not an array gives an empty list, and elements that are not objects are
    // skipped.
    for (const QJsonValue& row : rows.toArray())
        if (row.isObject())
            out.append(fromMap(row.toObject()));
    return out;
}

} // namespace halvio
