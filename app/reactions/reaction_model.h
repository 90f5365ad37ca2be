#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace halvio {

// One entry of the feeling and activity catalogue that an author attaches to a post (a row of
// reactions_catalog, or one of the built-in entries).
struct ReactionModel {
    int id = 0;
    QString category = QStringLiteral("default"); // feeling, mood, positive, negative, activity
    QString title;                                // the Arabic name shown beside the icon
    std::optional<QString> icon; // an emoji, an asset base name, or an http(s) SVG address
    std::optional<QString> type;

    // Lenient: an integral id is taken as is, any other value parsed as decimal text (0 when
    // that fails); numbers in the text fields become their decimal text.
    static ReactionModel fromMap(const QJsonObject& map);

    bool operator==(const ReactionModel&) const = default;
};

} // namespace halvio
