/*
 * Turns post types and privacy values into text and back, with one table holding both spellings of
 * each type. Going from type to text uses the enum's number as the row index, while going from
 * text to type scans the rows, so the table has to keep the enum's order. The debug operators
 * print through the same toString functions.
 */
#include "app/posts/post_type.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct PostTypeName {
    PostType type;
    QString name;    // the map form
    QString backend; // the `type` column
};

// Row order must match PostType: LiveEnded is 7, so it reads the eighth row and gives
// "live_ended". A type added to the enum needs its row at the same position.
const QList<PostTypeName>& postTypeNames() {
    static const QList<PostTypeName> names{
        {PostType::Text, u"text"_s, u"text"_s},
        {PostType::Image, u"image"_s, u"image"_s},
        {PostType::Video, u"video"_s, u"video"_s},
        {PostType::Audio, u"audio"_s, u"audio"_s},
        {PostType::Voice, u"voice"_s, u"voice"_s},
        {PostType::Link, u"link"_s, u"link"_s},
        {PostType::Shared, u"shared"_s, u"shared"_s},
        {PostType::LiveEnded, u"liveEnded"_s, u"live_ended"_s},
    };
    return names;
}

} // namespace

QString toBackendValue(PostType type) {
    return postTypeNames().at(static_cast<int>(type)).backend;
}

PostType postTypeFromBackend(const QString& value) {
    for (const PostTypeName& n : postTypeNames())
        if (value == n.backend || value == n.name)
            return n.type;
    return PostType::Text;
}

QString toString(PostType type) {
    return postTypeNames().at(static_cast<int>(type)).name;
}

QString toString(PostPrivacy privacy) {
    return privacy == PostPrivacy::Followers ? u"followers"_s : u"everyone"_s;
}

PostPrivacy postPrivacyFromString(const QString& value) {
    return value == u"followers" ? PostPrivacy::Followers : PostPrivacy::Everyone;
}

QDebug operator<<(QDebug debug, PostType type) {
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "PostType." << toString(type);
    return debug;
}

QDebug operator<<(QDebug debug, PostPrivacy privacy) {
    QDebugStateSaver saver(debug);
    debug.noquote().nospace() << "PostPrivacy." << toString(privacy);
    return debug;
}

} // namespace halvio
