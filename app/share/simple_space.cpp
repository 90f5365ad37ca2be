/*
 * Reads a space from a JSON object through JsonRow, accepting two keys for the picture and
 * narrowing the follower count to int.
 */
#include "app/share/simple_space.h"

#include "app/core/json_row.h"

namespace halvio {

SimpleSpace SimpleSpace::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    return {row.text(u"id"), row.text(u"name"), row.text({u"profile_image", u"avatar_url"}),
            int(row.integer(u"followers_count"))};
}

} // namespace halvio
