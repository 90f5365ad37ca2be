#pragma once

#include "app/spaces/space_enums.h"
#include "app/spaces/website.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace halvio {

// One row of `spaces` with the viewer's relation to it (follows, owns, role, may publish). A
// plain value: screens replace theirs with a copy (copyWith) and never change one in place.
class Space {
public:
    QString id;
    QString ownerId;
    QString ownerName;
    QString name;
    QString description;
    std::optional<QString> goal;
    std::optional<QString> username;
    SpaceCategory category = SpaceCategory::other;
    std::optional<QString> profession;
    SpaceStatus status = SpaceStatus::active;
    SpacePrivacy privacy = SpacePrivacy::public_;
    std::optional<QString> coverImage;
    std::optional<QString> profileImage;
    std::optional<QString> phoneNumber;
    std::optional<QString> email;
    std::optional<QString> website;
    QMap<QString, QString> socialLinks;
    QList<Website> websites;
    qint64 followersCount = 0;
    qint64 postsCount = 0;
    qint64 viewsCount = 0;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isFollowing = false;
    bool isOwner = false;
    std::optional<QString> currentUserRole;
    bool canPost = false;
    bool isVerified = false;
    bool isGoldVerified = false;

    // Throws std::invalid_argument for a value of the wrong kind; unknown enumeration texts
    // fall back to other, active and public.
    static Space fromJson(const QJsonObject& map);
    // For the spaces lists (the hub's cache): one malformed row costs only itself.
    static Space fromMap(const QJsonObject& map) { return fromJson(map); }
    QJsonObject toJson() const;

    // The fields a screen may change on its copy; a field left unset keeps its value.
    struct Changes {
        std::optional<QString> username{};
        std::optional<QString> coverImage{};
        std::optional<QString> profileImage{};
        std::optional<QList<Website>> websites{};
        std::optional<qint64> followersCount{};
        std::optional<qint64> postsCount{};
        std::optional<bool> isFollowing{};
        std::optional<bool> isOwner{};
        std::optional<QString> currentUserRole{};
        std::optional<bool> canPost{};
        std::optional<bool> isGoldVerified{};
    };
    Space copyWith(const Changes& changes) const;

    // The picture to show: the profile image, else none.
    QString avatar() const { return profileImage.value_or(QString()); }
};

} // namespace halvio
