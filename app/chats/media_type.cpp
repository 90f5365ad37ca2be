/*
 * Maps message kinds to their stored names and back through one table, which keeps both directions
 * in agreement.
 */
#include "app/chats/media_type.h"

#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// A new kind needs its own row and a larger array size; without the row it would be written as
// "text" and read back as Text.
const std::array<std::pair<MediaType, QStringView>, 8> kNames{{
    {MediaType::Text, u"text"},
    {MediaType::Image, u"image"},
    {MediaType::Video, u"video"},
    {MediaType::Audio, u"audio"},
    {MediaType::Voice, u"voice"},
    {MediaType::File, u"file"},
    {MediaType::Link, u"link"},
    {MediaType::Emoji, u"emoji"},
}};
} // namespace

QString mediaTypeName(MediaType type) {
    for (const auto& [kind, name] : kNames)
        if (kind == type)
            return name.toString();
    return u"text"_s;
}

MediaType mediaTypeFromName(const QString& name) {
    for (const auto& [kind, text] : kNames)
        if (text == name)
            return kind;
    return MediaType::Text;
}

} // namespace halvio
