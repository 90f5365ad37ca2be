#pragma once

#include "app/posts/reaction_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// One post published into a space, as the space posts service reads and returns it: the post,
// its space, its author, its counters and reactions and the viewer's own reaction. A plain
// value; changes make a new value through copyWith.
class SpacePost {
public:
    QString id;
    QString spaceId;
    QString spaceName;
    std::optional<QString> spaceAvatar;
    QString authorId;
    QString authorName;
    QString content;
    QStringList mediaUrls;
    std::optional<QString> linkUrl;
    std::optional<QString> linkTitle;
    std::optional<QString> linkDescription;
    std::optional<QString> linkImage;
    std::optional<QString> locationId;
    std::optional<QString> locationName;
    std::optional<double> locationLatitude;
    std::optional<double> locationLongitude;
    std::optional<QString> bgColor;
    std::optional<QString> beforeImage;
    std::optional<QString> afterImage;
    bool isBeforeAfter = false;
    std::optional<QStringList> sliderImages;
    bool isSlider = false;
    bool isAnonymous = false;
    std::optional<QString> anonymousName;
    std::optional<QString> customText;
    std::optional<QString> customBackgroundColor;
    std::optional<QString> customTextColor;
    int likesCount = 0;
    int commentsCount = 0;
    int sharesCount = 0;
    int viewsCount = 0;
    std::optional<ReactionType> currentUserReaction;
    QMap<ReactionType, int> reactionCounts;
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isAuthorVerified = false;
    bool isSpaceGoldVerified = false;

    // From a map with snake_case keys: a `posts` row (the author from `user_id`, its name from
    // the embedded profile, the one medium of `media_url` when `media_urls` is absent) or what
    // toJson wrote. Reaction names that match no reaction are left out. Throws
    // std::invalid_argument when a present value has the wrong kind.
    static SpacePost fromJson(const QJsonObject& map);
    // The 37 keys in their order; absent optional fields as null.
    QJsonObject toJson() const;

    // The fields the callers change; every field not given keeps its value.
    struct Changes {
        std::optional<QString> spaceName;
        std::optional<QString> spaceAvatar;
        std::optional<QDateTime> createdAt;
        std::optional<QDateTime> updatedAt;
        std::optional<std::optional<ReactionType>> currentUserReaction;
        std::optional<QMap<ReactionType, int>> reactionCounts;
        std::optional<int> likesCount;
        std::optional<bool> isSpaceGoldVerified;
        std::optional<QString> customText;
        std::optional<QString> customBackgroundColor;
        std::optional<QString> customTextColor;
        std::optional<QString> authorId;
        std::optional<QString> authorName;
    };
    SpacePost copyWith(const Changes& changes) const;

    bool operator==(const SpacePost&) const = default;
};

} // namespace halvio
