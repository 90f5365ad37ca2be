#pragma once

#include "app/posts/post_person.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One entry of the reader's hidden posts list: the hide, and as much of the post as can still
// be read (or a text saying why it cannot).
class HiddenPostEntry {
public:
    QString postId;
    QString hiddenAt; // as the backend gave it, or the device's time for a local-only entry
    QString reason;
    // The post as the list shows it.
    QString content;
    QString createdAt;
    PostPerson author;
    bool localOnly = false;

    // The entry's map: "post_id", "hidden_at", "reason" and "posts" with "id", "content",
    // "created_at" and "profiles" ("name", "avatar_url", "is_verified").
    static std::optional<HiddenPostEntry> fromMap(const QJsonObject& map);
    QJsonObject toMap() const;
};

} // namespace halvio
