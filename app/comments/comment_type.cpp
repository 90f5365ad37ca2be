/*
 * Maps each CommentType to its stored name and back through one array indexed by the enum's value,
 * so the names must stand in the enum's order: Voice has value 3, and names[3] is "voice".
 */
#include "app/comments/comment_type.h"

#include <array>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const std::array<QString, 6>& commentTypeNames() {
    static const std::array<QString, 6> names{u"text"_s,  u"image"_s,   u"video"_s,
                                              u"voice"_s, u"sticker"_s, u"file"_s};
    return names;
}

} // namespace

QString toString(CommentType type) {
    return commentTypeNames().at(static_cast<std::size_t>(type));
}

CommentType commentTypeFromString(const QString& text) {
    const auto& names = commentTypeNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == text)
            return static_cast<CommentType>(i);
    return CommentType::Text;
}

} // namespace halvio
