#pragma once

#include "app/posts/post_type.h"
#include "app/posts/reaction_type.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace halvio {

// A post map that cannot become a Post: no creation time, or a value of the wrong kind.
class PostFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one record of a post that every feature shares. A value: changes are made through
// copyWith, which gives a new record.
class Post {
public:
    QString id;
    QString userId;
    // The author's name, or the space's or community's for a post published there.
    QString userName;
    QString userAvatar;
    QString content;
    QDateTime createdAt; // UTC
    PostType type = PostType::Text;
    std::optional<QString> mediaUrl;
    std::optional<QStringList> mediaUrls; // never empty when read by fromMap
    std::optional<QString> linkUrl;
    std::optional<QJsonObject> linkMeta;
    // The re-shared post; shared so that copies of a record stay cheap.
    std::shared_ptr<const Post> originalPost;
    int commentsCount = 0;
    int likesCount = 0;
    int dislikesCount = 0;
    int sharesCount = 0;
    int copiesCount = 0;
    int viewsCount = 0;
    QMap<ReactionType, int> reactionCounts;
    // The feeling or activity the author attached (catalogue id) and its caption.
    std::optional<int> reactionId;
    std::optional<QString> reactionText;
    std::optional<QString> bgColor;
    ReactionType currentUserReaction = ReactionType::None;
    bool isSaved = false;
    PostPrivacy privacy = PostPrivacy::Everyone;
    QString commentPermission = QStringLiteral("everyone");
    bool isCommunityPost = false;
    std::optional<QString> communityId;
    std::optional<QString> communityName;
    std::optional<QString> communityAvatar;
    bool isSpacePost = false;
    std::optional<QString> spaceId;
    std::optional<QString> spaceName;
    std::optional<QString> spaceAvatar;
    bool isHidden = false;
    std::optional<QString> hideReason;
    std::optional<QDateTime> hiddenAt;
    bool isSensitive = false;
    std::optional<QString> sensitivityTitle;
    std::optional<QString> sensitivityDescription;
    bool isVerified = false;
    bool isGoldVerified = false;
    std::optional<QString> postSourceType;
    std::optional<QString> authorName;
    std::optional<QString> authorAvatar;
    std::optional<bool> authorIsVerified;
    std::optional<QString> postContextText;
    std::optional<QString> locationId;
    std::optional<QString> locationName;
    std::optional<double> locationLatitude;
    std::optional<double> locationLongitude;
    std::optional<QString> gradientColors;
    std::optional<QString> pattern;
    std::optional<QString> customText; // JSON text: {"text", "size", "align"}
    std::optional<QString> customBackgroundColor;
    std::optional<QString> customTextColor;
    std::optional<QString> storyMedia;
    bool isStory = false;
    std::optional<int> storyDuration;
    std::optional<QString> beforeImage;
    std::optional<QString> afterImage;
    bool isBeforeAfter = false;
    std::optional<QStringList> sliderImages;
    bool isSlider = false;
    bool isAnonymous = false;
    std::optional<QString> anonymousName;
    bool isPinned = false;

    // The fields copyWith may replace; an absent value keeps the current one.
    struct Changes {
        std::optional<QString> authorAvatar{};
        std::optional<bool> authorIsVerified{};
        std::optional<QString> authorName{};
        std::optional<QString> bgColor{};
        std::optional<QString> commentPermission{};
        std::optional<int> commentsCount{};
        std::optional<QString> communityAvatar{};
        std::optional<QString> communityId{};
        std::optional<QString> communityName{};
        std::optional<ReactionType> currentUserReaction{};
        std::optional<QString> customBackgroundColor{};
        std::optional<QString> customText{};
        std::optional<QString> customTextColor{};
        std::optional<int> dislikesCount{};
        std::optional<QString> gradientColors{};
        std::optional<QDateTime> hiddenAt{};
        std::optional<QString> hideReason{};
        std::optional<bool> isCommunityPost{};
        std::optional<bool> isHidden{};
        std::optional<bool> isPinned{};
        std::optional<bool> isSaved{};
        std::optional<bool> isSpacePost{};
        std::optional<int> likesCount{};
        std::shared_ptr<const Post> originalPost{};
        std::optional<QString> pattern{};
        std::optional<QString> postSourceType{};
        std::optional<QMap<ReactionType, int>> reactionCounts{};
        std::optional<QString> spaceAvatar{};
        std::optional<QString> spaceName{};
        std::optional<int> viewsCount{};
    };

    // Reads any map that describes a post: camelCase or snake_case keys (the first key holding
    // a value wins), lists and objects also as JSON text, flags only when boolean true. Throws
    // PostFormatError for a missing or unreadable creation time or a value of the wrong kind.
    static Post fromMap(const QJsonObject& map);
    // The map form for the local caches; fromMap reads it back.
    QJsonObject toMap() const;
    Post copyWith(const Changes& changes) const;

    // The maps among linkMeta's "inline_links"; none when there are none.
    std::optional<QList<QJsonObject>> inlineLinks() const;
    // Whether the post is by `signedInUserId` (false without a signed-in user).
    bool isCurrentUserPost(const std::optional<QString>& signedInUserId) const;

    bool operator==(const Post& other) const;
};

// Every row of an answer that fromMap reads, in order; a malformed row is skipped with a debug
// line and counted in `skipped`.
QList<Post> postsFromRows(const QJsonValue& rows, int* skipped = nullptr);

} // namespace halvio
