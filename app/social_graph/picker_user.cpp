/*
 * Builds a PickerUser by reading five text fields of a JSON object through JsonRow.
 */
#include "app/social_graph/picker_user.h"

#include "app/core/json_row.h"

namespace halvio {

PickerUser PickerUser::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    return {row.text(u"id"), row.text(u"name"), row.text(u"username"), row.text(u"avatar_url"),
            row.text(u"created_at")};
}

} // namespace halvio
