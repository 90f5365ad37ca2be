#pragma once

#include <QString>

namespace halvio {

// The text of an end-of-live post, in the shape the live post bodies read back: the title line
// ("🔴 " and the description), the thanks line, the statistics and the hashtags.
struct LiveEndPostText {
    QString description; // as typed
    QString userName;    // empty: "مستخدم"
    int viewers = 0;
    qint64 minutes = 0;
    QString hashtags; // as typed; empty: the default pair

    QString build() const;
};

} // namespace halvio
