#pragma once

#include <QDebug>
#include <QString>

namespace halvio {

// The kind of a post, in this order.
enum class PostType { Text, Image, Video, Audio, Voice, Link, Shared, LiveEnded };

// Who may see a post, in this order.
enum class PostPrivacy { Everyone, Followers };

// The one mapping between PostType and the backend's `type` values. Every reader and writer
// of post rows goes through these two.
// Backend value: "text", …, "shared", "live_ended".
QString toBackendValue(PostType type);
// Exact match of a backend value ("live_ended"), or of the map form ("liveEnded"); every other
// text, and an absent one, is Text.
PostType postTypeFromBackend(const QString& value);

// The map form written by Post::toMap: the value's name ("liveEnded").
QString toString(PostType type);
// "everyone", "followers".
QString toString(PostPrivacy privacy);
// Followers for "followers"; Everyone for anything else ("public" included).
PostPrivacy postPrivacyFromString(const QString& value);

// "PostType.image", "PostPrivacy.followers".
QDebug operator<<(QDebug debug, PostType type);
QDebug operator<<(QDebug debug, PostPrivacy privacy);

} // namespace halvio
