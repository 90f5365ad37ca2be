#pragma once

#include <QString>

namespace halvio {

// What a comment carries besides its text; the stored `type` of a comments row is the name.
enum class CommentType { Text, Image, Video, Voice, Sticker, File };

// "text", "image", "video", "voice", "sticker", "file".
QString toString(CommentType type);
// The kind of that exact name; Text for anything else (an absent value included).
CommentType commentTypeFromString(const QString& text);

} // namespace halvio
