/*
 * Builds a sticker from a catalogue row, taking texts and numbers alike as text, and tells
 * animations from still pictures.
 */
#include "app/composer/stickers/sticker_model.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString stickerText(const QJsonValue& value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return {};
}

} // namespace

StickerModel StickerModel::fromJson(const QJsonObject& map) {
    // An empty file_url still wins over "url"; the fallback is for a missing or null value.
    const QJsonValue file = map.value(u"file_url"_s);
    const QString url = (!file.isUndefined() && !file.isNull()) ? stickerText(file)
                                                                : stickerText(map.value(u"url"_s));
    return StickerModel{stickerText(map.value(u"id"_s)), stickerText(map.value(u"name"_s)), url,
                        stickerText(map.value(u"type"_s))};
}

bool StickerModel::isAnimated() const {
    // Either sign is enough, in any letter case: the type "JSON", or an address ending in ".json".
    return type.toLower() == u"json" || url.toLower().endsWith(u".json"_s);
}

} // namespace halvio
