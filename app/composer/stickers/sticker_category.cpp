/*
 * Turns one JSON row into a category, leaving iconUrl unset unless the row holds a string for it.
 */
#include "app/composer/stickers/sticker_category.h"

using namespace Qt::StringLiterals;

namespace halvio {

StickerCategory StickerCategory::fromJson(const QJsonObject& map) {
    const QJsonValue id = map.value(u"id"_s);
    StickerCategory category;
    // A numeric id becomes text without an exponent or decimals when whole: 12 gives "12".
    category.id = id.isDouble() ? QString::number(id.toDouble(), 'g', 17) : id.toString();
    category.name = map.value(u"name"_s).toString();
    const QJsonValue icon = map.value(u"icon_url"_s);
    if (icon.isString())
        category.iconUrl = icon.toString();
    return category;
}

} // namespace halvio
