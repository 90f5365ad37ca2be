#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// The signed-in user's card at the top of the main menu: a part of the `profiles` row.
class MenuProfile {
public:
    QString name;
    QString username;
    // None when the row has no bio (the card then invites to the profile); a present empty bio
    // stays empty.
    std::optional<QString> bio;
    QString avatarUrl;

    // Any map is a profile: what is missing reads as empty.
    static std::optional<MenuProfile> fromMap(const QJsonObject& row);
    // {"name", "username", "bio" (null when none), "avatar_url"}.
    QJsonObject toMap() const;

    bool operator==(const MenuProfile&) const = default;
};

} // namespace halvio
