#pragma once

#include <QString>

namespace halvio {

// The kind of a message; the lower-case name is what `messages.media_type` stores.
enum class MediaType { Text, Image, Video, Audio, Voice, File, Link, Emoji };

QString mediaTypeName(MediaType type);
// Exact, case-sensitive names; anything else (none, "sticker", "Image") is text.
MediaType mediaTypeFromName(const QString& name);

} // namespace halvio
