#include "app/posts/post.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cmath>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcPostModel, "halvio.posts.model")

namespace {

using PostKeys = std::initializer_list<QLatin1StringView>;

[[noreturn]] void postFieldError(QLatin1StringView key, const char* expected) {
    throw PostFormatError(QStringLiteral("post field \"%1\" is not %2")
                              .arg(key, QLatin1StringView(expected))
                              .toStdString());
}

// The first key holding a value (present and not null), with its name.
std::optional<std::pair<QLatin1StringView, QJsonValue>> postFirst(const QJsonObject& map,
                                                                  PostKeys keys) {
    for (QLatin1StringView key : keys) {
        const auto it = map.constFind(key);
        if (it != map.constEnd() && !it->isNull() && !it->isUndefined())
            return std::make_pair(key, *it);
    }
    return std::nullopt;
}

std::optional<QString> postText(const QJsonObject& map, PostKeys keys) {
    const auto found = postFirst(map, keys);
    if (!found)
        return std::nullopt;
    if (!found->second.isString())
        postFieldError(found->first, "text");
    return found->second.toString();
}

bool postIsWholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    return std::isfinite(d) && std::floor(d) == d && std::abs(d) <= 2147483647.0;
}

int postCount(const QJsonObject& map, PostKeys keys) {
    const auto found = postFirst(map, keys);
    if (!found)
        return 0;
    if (!postIsWholeNumber(found->second))
        postFieldError(found->first, "an integer");
    return static_cast<int>(found->second.toDouble());
}

bool postBool(const QJsonObject& map, PostKeys keys) {
    const auto found = postFirst(map, keys);
    if (!found)
        return false;
    if (!found->second.isBool())
        postFieldError(found->first, "a boolean");
    return found->second.toBool();
}

// True only when one of the keys holds the boolean true.
bool postFlag(const QJsonObject& map, PostKeys keys) {
    for (QLatin1StringView key : keys)
        if (map.value(key) == QJsonValue(true))
            return true;
    return false;
}

// A value's text form, as the converting fields read it.
QString postTextForm(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    if (v.isArray() || v.isObject())
        return QString::fromUtf8(v.isArray()
                                     ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return {};
}

std::optional<int> postLenientInt(const QJsonValue& v, bool truncateReals) {
    if (postIsWholeNumber(v))
        return static_cast<int>(v.toDouble());
    if (truncateReals && v.isDouble() && std::isfinite(v.toDouble()) &&
        std::abs(v.toDouble()) < 2147483648.0)
        return static_cast<int>(std::trunc(v.toDouble()));
    bool ok = false;
    const int n = postTextForm(v).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<double> postLenientReal(const QJsonValue& v) {
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = postTextForm(v).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A list, or non-blank JSON text of a list; anything else gives none.
std::optional<QJsonArray> postListOrJsonText(const QJsonValue& v) {
    if (v.isArray())
        return v.toArray();
    if (v.isString() && !v.toString().trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
        if (doc.isArray())
            return doc.array();
    }
    return std::nullopt;
}

std::optional<QStringList> postMediaUrls(const QJsonObject& map) {
    const auto found = postFirst(map, {"mediaUrls"_L1, "media_urls"_L1});
    if (!found)
        return std::nullopt;
    const auto list = postListOrJsonText(found->second);
    if (!list)
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : *list) {
        const QString text = postTextForm(e);
        if (!text.isEmpty())
            out.append(text);
    }
    return out.isEmpty() ? std::nullopt : std::optional<QStringList>(out);
}

std::optional<QJsonObject> postLinkMeta(const QJsonObject& map) {
    const auto found = postFirst(map, {"linkMeta"_L1, "link_meta"_L1});
    if (!found)
        return std::nullopt;
    if (found->second.isObject())
        return found->second.toObject();
    if (found->second.isString() && !found->second.toString().trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(found->second.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return std::nullopt;
}

QDateTime postParseTime(const QString& text) {
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        // PostgreSQL writes "2026-01-01 10:00:00.123+00"; ISO-8601 wants the T and full zone.
        QString fixed = text;
        if (fixed.size() > 10 && fixed.at(10) == u' ')
            fixed[10] = u'T';
        if (fixed.size() > 3 &&
            (fixed.at(fixed.size() - 3) == u'+' || fixed.at(fixed.size() - 3) == u'-'))
            fixed += u":00"_s;
        t = QDateTime::fromString(fixed, Qt::ISODateWithMs);
    }
    return t.isValid() ? t.toUTC() : QDateTime();
}

QJsonValue postOpt(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue postOptList(const std::optional<QStringList>& v) {
    return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue(QJsonValue::Null);
}

} // namespace

Post Post::fromMap(const QJsonObject& map) {
    Post p;
    const auto hasValue = [&](QLatin1StringView key) {
        const QJsonValue v = map.value(key);
        return !v.isNull() && !v.isUndefined();
    };
    const std::optional<QString> sourceType = postText(map, {"post_source_type"_L1});
    const bool space = sourceType == u"space_post"_s || postFlag(map, {"isSpacePost"_L1}) ||
                       hasValue("space_id"_L1);
    const bool community = sourceType == u"community_post"_s ||
                           postFlag(map, {"isCommunityPost"_L1}) || hasValue("community_id"_L1);

    if (const auto name = postText(map, {"user_name_override"_L1}))
        p.userName = *name;
    else if (space)
        p.userName =
            postText(map, {"space_name"_L1, "userName"_L1, "name"_L1}).value_or(u"مساحة"_s);
    else if (community)
        p.userName =
            postText(map, {"community_name"_L1, "userName"_L1, "name"_L1}).value_or(u"مجتمع"_s);
    else
        p.userName = postText(map, {"userName"_L1, "name"_L1}).value_or(u"مستخدم"_s);

    if (const auto avatar = postText(map, {"user_avatar_override"_L1}))
        p.userAvatar = *avatar;
    else if (space)
        p.userAvatar = postText(map, {"space_avatar"_L1, "userAvatar"_L1, "avatar_url"_L1})
                           .value_or(QString());
    else if (community)
        p.userAvatar = postText(map, {"community_avatar"_L1, "userAvatar"_L1, "avatar_url"_L1})
                           .value_or(QString());
    else
        p.userAvatar = postText(map, {"userAvatar"_L1, "avatar_url"_L1}).value_or(QString());

    p.id = postText(map, {"id"_L1}).value_or(QString());
    p.userId = postText(map, {"userId"_L1, "user_id"_L1}).value_or(QString());
    p.content = postText(map, {"content"_L1}).value_or(QString());

    const auto created = postFirst(map, {"createdAt"_L1, "created_at"_L1});
    if (!created || !created->second.isString())
        throw PostFormatError("post has no creation time");
    p.createdAt = postParseTime(created->second.toString());
    if (!p.createdAt.isValid())
        throw PostFormatError("post creation time is not ISO-8601");

    p.type = postTypeFromBackend(postText(map, {"type"_L1}).value_or(QString()));
    p.mediaUrl = postText(map, {"mediaUrl"_L1, "media_url"_L1});
    p.mediaUrls = postMediaUrls(map);
    p.linkUrl = postText(map, {"linkUrl"_L1, "link_url"_L1});
    p.linkMeta = postLinkMeta(map);

    if (const auto original = postFirst(map, {"originalPost"_L1})) {
        if (!original->second.isObject())
            postFieldError(original->first, "a map");
        p.originalPost = std::make_shared<const Post>(Post::fromMap(original->second.toObject()));
    }

    p.commentsCount = postCount(map, {"commentsCount"_L1, "comments_count"_L1});
    p.likesCount = postCount(map, {"likesCount"_L1, "likes_count"_L1});
    p.dislikesCount = postCount(map, {"dislikesCount"_L1, "dislikes_count"_L1});
    p.sharesCount = postCount(map, {"sharesCount"_L1, "shares_count"_L1});
    p.copiesCount = postCount(map, {"copiesCount"_L1, "copies_count"_L1});
    p.viewsCount = postCount(map, {"viewsCount"_L1, "views_count"_L1});

    if (const auto counts = postFirst(map, {"reactionCounts"_L1})) {
        if (!counts->second.isObject())
            postFieldError(counts->first, "a map");
        const QJsonObject object = counts->second.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            if (!postIsWholeNumber(it.value()))
                postFieldError("reactionCounts"_L1, "a map of integers");
            p.reactionCounts.insert(reactionTypeFromString(it.key()),
                                    static_cast<int>(it.value().toDouble()));
        }
    }

    if (const auto rid = postFirst(map, {"reaction_id"_L1}))
        p.reactionId = postLenientInt(rid->second, false);
    p.reactionText = postText(map, {"reaction_text"_L1, "reactionText"_L1});
    p.bgColor = postText(map, {"bgColor"_L1, "bg_color"_L1});
    p.gradientColors = postText(map, {"gradientColors"_L1, "gradient_colors"_L1});
    p.pattern = postText(map, {"pattern"_L1});
    p.currentUserReaction =
        reactionTypeFromString(postText(map, {"currentUserReaction"_L1}).value_or(QString()));
    p.isSaved = postBool(map, {"isSaved"_L1});
    p.privacy = postPrivacyFromString(postText(map, {"privacy"_L1}).value_or(QString()));
    p.commentPermission =
        postText(map, {"comment_permission"_L1, "commentPermission"_L1}).value_or(u"everyone"_s);

    p.isCommunityPost = community;
    p.communityId = postText(map, {"communityId"_L1, "community_id"_L1});
    p.communityName = postText(map, {"community_name"_L1});
    p.communityAvatar = postText(map, {"community_avatar"_L1});
    p.isSpacePost = space;
    p.spaceId = postText(map, {"spaceId"_L1, "space_id"_L1});
    p.spaceName = postText(map, {"space_name"_L1});
    p.spaceAvatar = postText(map, {"space_avatar"_L1});

    p.isHidden = postBool(map, {"isHidden"_L1});
    p.hideReason = postText(map, {"hideReason"_L1});
    if (const auto hidden = postText(map, {"hiddenAt"_L1})) {
        p.hiddenAt = postParseTime(*hidden);
        if (!p.hiddenAt->isValid())
            throw PostFormatError("post hide time is not ISO-8601");
    }

    p.isSensitive = postFlag(map, {"is_sensitive"_L1, "isSensitive"_L1});
    p.sensitivityTitle = postText(map, {"sensitivity_title"_L1, "sensitivityTitle"_L1});
    p.sensitivityDescription =
        postText(map, {"sensitivity_description"_L1, "sensitivityDescription"_L1});
    p.postSourceType = sourceType;
    p.authorName = postText(map, {"author_name"_L1});
    p.authorAvatar = postText(map, {"author_avatar"_L1});
    if (const auto verified = postFirst(map, {"author_is_verified"_L1})) {
        if (!verified->second.isBool())
            postFieldError(verified->first, "a boolean");
        p.authorIsVerified = verified->second.toBool();
    }
    p.postContextText = postText(map, {"post_context_text"_L1});

    if (const auto loc = postFirst(map, {"location_id"_L1}))
        p.locationId = postTextForm(loc->second);
    p.locationName = postText(map, {"location_name"_L1});
    if (const auto lat = postFirst(map, {"location_latitude"_L1}))
        p.locationLatitude = postLenientReal(lat->second);
    if (const auto lng = postFirst(map, {"location_longitude"_L1}))
        p.locationLongitude = postLenientReal(lng->second);

    p.customText = postText(map, {"custom_text"_L1, "customText"_L1});
    p.customBackgroundColor =
        postText(map, {"custom_background_color"_L1, "customBackgroundColor"_L1});
    p.customTextColor = postText(map, {"custom_text_color"_L1, "customTextColor"_L1});
    p.storyMedia = postText(map, {"story_media"_L1, "storyMedia"_L1});
    p.isStory = postFlag(map, {"is_story"_L1, "isStory"_L1});
    if (const auto duration = postFirst(map, {"story_duration"_L1, "storyDuration"_L1}))
        p.storyDuration = postLenientInt(duration->second, true);
    p.beforeImage = postText(map, {"before_image"_L1, "beforeImage"_L1});
    p.afterImage = postText(map, {"after_image"_L1, "afterImage"_L1});
    p.isBeforeAfter = postFlag(map, {"is_before_after"_L1, "isBeforeAfter"_L1});
    if (const auto slider = postFirst(map, {"slider_images"_L1})) {
        if (!slider->second.isArray())
            postFieldError(slider->first, "a list");
        QStringList images;
        for (const QJsonValue& e : slider->second.toArray()) {
            if (!e.isString())
                postFieldError(slider->first, "a list of texts");
            images.append(e.toString());
        }
        p.sliderImages = images;
    }
    p.isSlider = postFlag(map, {"is_slider"_L1, "isSlider"_L1});
    p.isAnonymous = postFlag(map, {"is_anonymous"_L1, "isAnonymous"_L1});
    p.anonymousName = postText(map, {"anonymous_name"_L1, "anonymousName"_L1});
    p.isVerified = postFlag(map, {"is_verified"_L1, "isVerified"_L1});
    p.isGoldVerified = postFlag(map, {"is_gold_verified"_L1, "isGoldVerified"_L1});
    p.isPinned = postFlag(map, {"is_pinned"_L1, "isPinned"_L1, "pinned"_L1});
    return p;
}

QJsonObject Post::toMap() const {
    QJsonObject counts;
    for (auto it = reactionCounts.constBegin(); it != reactionCounts.constEnd(); ++it)
        counts.insert(toString(it.key()), it.value());
    return QJsonObject{
        {u"id"_s, id},
        {u"userId"_s, userId},
        {u"userName"_s, userName},
        {u"userAvatar"_s, userAvatar},
        {u"content"_s, content},
        {u"createdAt"_s, createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {u"type"_s, toString(type)},
        {u"mediaUrl"_s, postOpt(mediaUrl)},
        {u"mediaUrls"_s, postOptList(mediaUrls)},
        {u"linkUrl"_s, postOpt(linkUrl)},
        {u"linkMeta"_s, linkMeta ? QJsonValue(*linkMeta) : QJsonValue(QJsonValue::Null)},
        {u"originalPost"_s,
         originalPost ? QJsonValue(originalPost->toMap()) : QJsonValue(QJsonValue::Null)},
        {u"commentsCount"_s, commentsCount},
        {u"likesCount"_s, likesCount},
        {u"dislikesCount"_s, dislikesCount},
        {u"sharesCount"_s, sharesCount},
        {u"copiesCount"_s, copiesCount},
        {u"viewsCount"_s, viewsCount},
        {u"reactionCounts"_s, counts},
        {u"reaction_id"_s, reactionId ? QJsonValue(*reactionId) : QJsonValue(QJsonValue::Null)},
        {u"reaction_text"_s, postOpt(reactionText)},
        {u"bgColor"_s, postOpt(bgColor)},
        {u"gradientColors"_s, postOpt(gradientColors)},
        {u"pattern"_s, postOpt(pattern)},
        {u"currentUserReaction"_s, toString(currentUserReaction)},
        {u"isSaved"_s, isSaved},
        {u"privacy"_s, toString(privacy)},
        {u"comment_permission"_s, commentPermission},
        {u"is_pinned"_s, isPinned},
        {u"is_verified"_s, isVerified},
        {u"is_gold_verified"_s, isGoldVerified},
        {u"community_name"_s, postOpt(communityName)},
        {u"community_avatar"_s, postOpt(communityAvatar)},
        {u"community_id"_s, postOpt(communityId)},
        {u"isCommunityPost"_s, isCommunityPost},
        {u"space_name"_s, postOpt(spaceName)},
        {u"space_avatar"_s, postOpt(spaceAvatar)},
        {u"space_id"_s, postOpt(spaceId)},
        {u"isSpacePost"_s, isSpacePost},
        {u"post_source_type"_s, postOpt(postSourceType)},
        {u"author_name"_s, postOpt(authorName)},
        {u"author_avatar"_s, postOpt(authorAvatar)},
        {u"author_is_verified"_s,
         authorIsVerified ? QJsonValue(*authorIsVerified) : QJsonValue(QJsonValue::Null)},
        {u"post_context_text"_s, postOpt(postContextText)},
        {u"custom_text"_s, postOpt(customText)},
        {u"custom_background_color"_s, postOpt(customBackgroundColor)},
        {u"custom_text_color"_s, postOpt(customTextColor)},
        {u"before_image"_s, postOpt(beforeImage)},
        {u"after_image"_s, postOpt(afterImage)},
        {u"is_before_after"_s, isBeforeAfter},
        {u"slider_images"_s, postOptList(sliderImages)},
        {u"is_slider"_s, isSlider},
        {u"is_anonymous"_s, isAnonymous},
        {u"anonymous_name"_s, postOpt(anonymousName)},
        {u"is_sensitive"_s, isSensitive},
        {u"sensitivity_title"_s, postOpt(sensitivityTitle)},
        {u"sensitivity_description"_s, postOpt(sensitivityDescription)},
        {u"story_media"_s, postOpt(storyMedia)},
        {u"is_story"_s, isStory},
        {u"story_duration"_s,
         storyDuration ? QJsonValue(*storyDuration) : QJsonValue(QJsonValue::Null)},
    };
}

Post Post::copyWith(const Changes& c) const {
    Post p = *this;
    const auto take = [](auto& field, const auto& change) {
        if (change)
            field = *change;
    };
    take(p.authorAvatar, c.authorAvatar);
    take(p.authorIsVerified, c.authorIsVerified);
    take(p.authorName, c.authorName);
    take(p.bgColor, c.bgColor);
    take(p.commentPermission, c.commentPermission);
    take(p.commentsCount, c.commentsCount);
    take(p.communityAvatar, c.communityAvatar);
    take(p.communityId, c.communityId);
    take(p.communityName, c.communityName);
    take(p.currentUserReaction, c.currentUserReaction);
    take(p.customBackgroundColor, c.customBackgroundColor);
    take(p.customText, c.customText);
    take(p.customTextColor, c.customTextColor);
    take(p.dislikesCount, c.dislikesCount);
    take(p.gradientColors, c.gradientColors);
    take(p.hiddenAt, c.hiddenAt);
    take(p.hideReason, c.hideReason);
    take(p.isCommunityPost, c.isCommunityPost);
    take(p.isHidden, c.isHidden);
    take(p.isPinned, c.isPinned);
    take(p.isSaved, c.isSaved);
    take(p.isSpacePost, c.isSpacePost);
    take(p.likesCount, c.likesCount);
    if (c.originalPost)
        p.originalPost = c.originalPost;
    take(p.pattern, c.pattern);
    take(p.postSourceType, c.postSourceType);
    take(p.reactionCounts, c.reactionCounts);
    take(p.spaceAvatar, c.spaceAvatar);
    take(p.spaceName, c.spaceName);
    take(p.viewsCount, c.viewsCount);
    return p;
}

std::optional<QList<QJsonObject>> Post::inlineLinks() const {
    if (!linkMeta)
        return std::nullopt;
    const QJsonValue links = linkMeta->value(u"inline_links"_s);
    if (!links.isArray())
        return std::nullopt;
    QList<QJsonObject> out;
    for (const QJsonValue& e : links.toArray())
        if (e.isObject())
            out.append(e.toObject());
    return out.isEmpty() ? std::nullopt : std::optional<QList<QJsonObject>>(out);
}

bool Post::isCurrentUserPost(const std::optional<QString>& signedInUserId) const {
    return signedInUserId && !signedInUserId->isEmpty() && userId == *signedInUserId;
}

bool Post::operator==(const Post& other) const {
    return toMap() == other.toMap() && createdAt == other.createdAt && isHidden == other.isHidden &&
           hideReason == other.hideReason && hiddenAt == other.hiddenAt &&
           locationId == other.locationId && locationName == other.locationName &&
           locationLatitude == other.locationLatitude &&
           locationLongitude == other.locationLongitude;
}

QList<Post> postsFromRows(const QJsonValue& rows, int* skipped) {
    QList<Post> out;
    int bad = 0;
    for (const QJsonValue& row : rows.toArray()) {
        if (!row.isObject()) {
            ++bad;
            continue;
        }
        try {
            out.append(Post::fromMap(row.toObject()));
        } catch (const PostFormatError& e) {
            ++bad;
            qCDebug(lcPostModel) << "post row skipped:" << e.what()
                                 << row.toObject().value(u"id"_s).toString();
        }
    }
    if (skipped)
        *skipped = bad;
    return out;
}

} // namespace halvio
