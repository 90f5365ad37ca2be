#pragma once

#include <QString>

namespace halvio {

// One entry of a post's action menu. `key` is what the sheet hands back; `assetPath` (an SVG of
// the packaged assets) is drawn in place of the `glyph` (an icon-font name) when present.
struct PostActionItem {
    QString key;
    QString glyph;
    QString assetPath;
    QString title;
    QString subtitle;
    bool destructive = false;

    static PostActionItem make(QString key, QString glyph, QString assetPath, QString title,
                               QString subtitle, bool destructive = false) {
        PostActionItem item;
        item.key = std::move(key);
        item.glyph = std::move(glyph);
        item.assetPath = std::move(assetPath);
        item.title = std::move(title);
        item.subtitle = std::move(subtitle);
        item.destructive = destructive;
        return item;
    }

    bool operator==(const PostActionItem&) const = default;
};

} // namespace halvio
