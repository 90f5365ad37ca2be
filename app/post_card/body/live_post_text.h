#pragma once

#include <QString>

namespace halvio {

// Reads back the text of an end-of-live post: its title line ("🔴 " and the title), the lines
// under it up to the hashtags, the duration and the viewer count. Text in another format gives
// the defaults: the given title, an empty description, "00:00" and 0.
class LivePostText {
public:
    static QString title(const QString& text, const QString& defaultTitle);
    static QString description(const QString& text);
    static QString duration(const QString& text);
    static int viewerCount(const QString& text);
};

} // namespace halvio
