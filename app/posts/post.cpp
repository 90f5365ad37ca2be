/*
 * Turns JSON maps into posts and posts back into maps. fromMap reads each field through a small
 * helper. The strict helpers throw PostFormatError when a value is there but of the wrong kind,
 * while the lenient ones convert it or give none. Missing fields take defaults, except for the
 * creation time, without which no post is made. The map from toMap also serves as the main part of
 * the equality test, and copyWith yields a changed copy while the post itself stays as it was.
 */
#include "app/posts/post.h"

#include "app/core/json_row.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cmath>
#include <initializer_list>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

using PostKeys = JsonRow::Keys;

// The message names the first key of the list, even if the bad value was found under another one:
// for "userId" and "user_id" it speaks of "userId".
[[noreturn]] void postFieldError(const PostKeys& keys, const char* expected) {
    const QString key = keys.list().isEmpty() ? QString() : keys.list().first().toString();
    throw PostFormatError(QStringLiteral("post field \"%1\" is not %2")
                              .arg(key, QLatin1StringView(expected))
                              .toStdString());
}

// The first key holding a value (present and not null), either spelling.
std::optional<QJsonValue> postFirst(const JsonRow& row, const PostKeys& keys) {
    const QJsonValue v = row.value(keys);
    // JsonRow reports a field without a value as undefined. Turning that into nullopt lets callers
    // tell it from an empty text.
    if (v.isUndefined())
        return std::nullopt;
    return v;
}

// An empty text counts as present and is returned, so a value_or default at the caller replaces
// only a missing field.
std::optional<QString> postText(const JsonRow& row, const PostKeys& keys) {
    const auto found = postFirst(row, keys);
    if (!found)
        return std::nullopt;
    if (!found->isString())
        postFieldError(keys, "text");
    return found->toString();
}

bool postIsWholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return false;
    const double d = v.toDouble();
    // The bound keeps the later cast to int within range. 3.0 passes, while 3.5 and 2147483648 do
    // not.
    return std::isfinite(d) && std::floor(d) == d && std::abs(d) <= 2147483647.0;
}

// A missing count is 0, but a text such as "5" throws here, although postLenientInt would accept
// it.
int postCount(const JsonRow& row, const PostKeys& keys) {
    const auto found = postFirst(row, keys);
    if (!found)
        return 0;
    if (!postIsWholeNumber(*found))
        postFieldError(keys, "an integer");
    return static_cast<int>(found->toDouble());
}

// Stricter than postFlag: a text "true" throws here, whereas postFlag takes it as false.
bool postBool(const JsonRow& row, const PostKeys& keys) {
    const auto found = postFirst(row, keys);
    if (!found)
        return false;
    if (!found->isBool())
        postFieldError(keys, "a boolean");
    return found->toBool();
}

// True only when one of the keys, in either spelling, holds the boolean true.
bool postFlag(const JsonRow& row, const PostKeys& keys) {
    // Each name is looked at, not just the first one with a value, so a false under one spelling
    // does not hide a true under another.
    for (const QStringView key : keys.list()) {
        for (const QString& name : {key.toString(), JsonRow::otherSpelling(key)})
            if (!name.isEmpty() && row.map().value(name) == QJsonValue(true))
                return true;
    }
    return false;
}

// A value's text form, as the converting fields read it.
QString postTextForm(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // 17 significant digits are enough to get the same double back. Whole numbers stay plain, so
    // 42 becomes "42", while 0.1 becomes "0.10000000000000001".
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    if (v.isArray() || v.isObject())
        return QString::fromUtf8(v.isArray()
                                     ? QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact)
                                     : QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined end up as an empty text, which postMediaUrls drops and the number readers
    // refuse.
    return {};
}

std::optional<int> postLenientInt(const QJsonValue& v, bool truncateReals) {
    if (postIsWholeNumber(v))
        return static_cast<int>(v.toDouble());
    // Truncation goes towards zero: 5.7 gives 5 and -5.7 gives -5. The limit is checked before the
    // cast, because casting a double outside the range of int is undefined behaviour.
    if (truncateReals && v.isDouble() && std::isfinite(v.toDouble()) &&
        std::abs(v.toDouble()) < 2147483648.0)
        return static_cast<int>(std::trunc(v.toDouble()));
    // Texts are read here, so " 7 " gives 7. A fraction that was not truncated also arrives here
    // as text, and 7.5 then gives none.
    bool ok = false;
    const int n = postTextForm(v).trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

std::optional<double> postLenientReal(const QJsonValue& v) {
    if (v.isDouble())
        return v.toDouble();
    bool ok = false;
    const double d = postTextForm(v).trimmed().toDouble(&ok);
    // Qt also reads "inf" and "nan" as numbers, so the result is checked for being finite.
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A list, or non-blank JSON text of a list; anything else gives none.
std::optional<QJsonArray> postListOrJsonText(const QJsonValue& v) {
    if (v.isArray())
        return v.toArray();
    if (v.isString() && !v.toString().trimmed().isEmpty()) {
        // Broken JSON gives a null document, which is not an array, so it ends as none without an
        // exception.
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
        if (doc.isArray())
            return doc.array();
    }
    return std::nullopt;
}

std::optional<QStringList> postMediaUrls(const JsonRow& row) {
    const auto found = postFirst(row, u"mediaUrls");
    if (!found)
        return std::nullopt;
    const auto list = postListOrJsonText(*found);
    if (!list)
        return std::nullopt;
    QStringList out;
    // Entries are converted to text and empty ones dropped: ["a", null, ""] gives ["a"]. If
    // nothing is left, the result is none, so a list that is set has at least one address.
    for (const QJsonValue& e : *list) {
        const QString text = postTextForm(e);
        if (!text.isEmpty())
            out.append(text);
    }
    return out.isEmpty() ? std::nullopt : std::optional<QStringList>(out);
}

// Takes an object or JSON text of one. Anything else gives none, so unreadable link data does not
// cost the whole post.
std::optional<QJsonObject> postLinkMeta(const JsonRow& row) {
    const auto found = postFirst(row, u"linkMeta");
    if (!found)
        return std::nullopt;
    if ((*found).isObject())
        return (*found).toObject();
    if ((*found).isString() && !(*found).toString().trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson((*found).toString().toUtf8());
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
        // Traced with the example above: the blank at index 10 becomes T, and the "+" third from
        // the end shows a zone of hours only, so ":00" is added. The result is
        // "2026-01-01T10:00:00.123+00:00".
        if (fixed.size() > 10 && fixed.at(10) == u' ')
            fixed[10] = u'T';
        if (fixed.size() > 3 &&
            (fixed.at(fixed.size() - 3) == u'+' || fixed.at(fixed.size() - 3) == u'-'))
            fixed += u":00"_s;
        t = QDateTime::fromString(fixed, Qt::ISODateWithMs);
    }
    // A text without a zone is read as local time before it is converted to UTC. Failure comes
    // back as an invalid time, which the callers have to check.
    return t.isValid() ? t.toUTC() : QDateTime();
}

// None is written as null, so the key stays in the map; postFirst treats null as missing when the
// map is read again.
QJsonValue postOpt(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonValue postOptList(const std::optional<QStringList>& v) {
    return v ? QJsonValue(QJsonArray::fromStringList(*v)) : QJsonValue(QJsonValue::Null);
}

} // namespace

// Throws PostFormatError on the first strict field that does not fit, so a caller gets either a
// complete post or none.
Post Post::fromMap(const QJsonObject& map) {
    const JsonRow row(map);
    Post p;
    const auto hasValue = [&](QStringView key) { return row.has(key); };
    const std::optional<QString> sourceType = postText(row, {u"post_source_type"});
    // One sign is enough: the source type, the flag or a space id. A row can show the signs of a
    // space and of a community together; both flags are then set, but the space decides the name
    // and avatar.
    const bool space =
        sourceType == u"space_post"_s || postFlag(row, {u"isSpacePost"}) || hasValue(u"space_id");
    const bool community = sourceType == u"community_post"_s ||
                           postFlag(row, {u"isCommunityPost"}) || hasValue(u"community_id");

    // The override wins, then the first key in the list that holds a value. A community post
    // without a community name thus falls back to the user's name, and then to a fixed word.
    if (const auto name = postText(row, {u"user_name_override"}))
        p.userName = *name;
    else if (space)
        p.userName = postText(row, {u"space_name", u"userName", u"name"}).value_or(u"مساحة"_s);
    else if (community)
        p.userName = postText(row, {u"community_name", u"userName", u"name"}).value_or(u"مجتمع"_s);
    else
        p.userName = postText(row, {u"userName", u"name"}).value_or(u"مستخدم"_s);

    // The test is for presence, so an override that is there but empty wins too and leaves the
    // avatar empty.
    if (const auto avatar = postText(row, {u"user_avatar_override"}))
        p.userAvatar = *avatar;
    else if (space)
        p.userAvatar =
            postText(row, {u"space_avatar", u"userAvatar", u"avatar_url"}).value_or(QString());
    else if (community)
        p.userAvatar =
            postText(row, {u"community_avatar", u"userAvatar", u"avatar_url"}).value_or(QString());
    else
        p.userAvatar = postText(row, {u"userAvatar", u"avatar_url"}).value_or(QString());

    p.id = postText(row, {u"id"}).value_or(QString());
    p.userId = postText(row, {u"userId", u"user_id"}).value_or(QString());
    p.content = postText(row, {u"content"}).value_or(QString());

    const auto created = postFirst(row, {u"createdAt", u"created_at"});
    // A missing creation time and one that is not a text are refused alike. A missing id, in
    // contrast, only leaves the id empty.
    if (!created || !(*created).isString())
        throw PostFormatError("post has no creation time");
    p.createdAt = postParseTime((*created).toString());
    if (!p.createdAt.isValid())
        throw PostFormatError("post creation time is not ISO-8601");

    p.type = postTypeFromBackend(postText(row, {u"type"}).value_or(QString()));
    p.mediaUrl = postText(row, {u"mediaUrl", u"media_url"});
    p.mediaUrls = postMediaUrls(row);
    p.linkUrl = postText(row, {u"linkUrl", u"link_url"});
    p.linkMeta = postLinkMeta(row);

    if (const auto original = postFirst(row, {u"originalPost"})) {
        if (!(*original).isObject())
            postFieldError(u"originalPost", "a map");
        // The original is parsed by the same rules, so a fault in it fails the outer post too. It
        // is held by pointer because a Post cannot contain another Post by value.
        p.originalPost = std::make_shared<const Post>(Post::fromMap((*original).toObject()));
    }

    p.commentsCount = postCount(row, {u"commentsCount", u"comments_count"});
    p.likesCount = postCount(row, {u"likesCount", u"likes_count"});
    p.dislikesCount = postCount(row, {u"dislikesCount", u"dislikes_count"});
    p.sharesCount = postCount(row, {u"sharesCount", u"shares_count"});
    p.copiesCount = postCount(row, {u"copiesCount", u"copies_count"});
    p.viewsCount = postCount(row, {u"viewsCount", u"views_count"});

    if (const auto counts = postFirst(row, {u"reactionCounts"})) {
        if (!(*counts).isObject())
            postFieldError(u"reactionCounts", "a map");
        const QJsonObject object = (*counts).toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            // A single count that is not whole rejects the post; the entry is not skipped.
            if (!postIsWholeNumber(it.value()))
                postFieldError(u"reactionCounts", "a map of integers");
            p.reactionCounts.insert(reactionTypeFromString(it.key()),
                                    static_cast<int>(it.value().toDouble()));
        }
    }

    // The id may be a number or a text, so "7" gives 7. A fraction is not truncated and leaves the
    // id unset.
    if (const auto rid = postFirst(row, {u"reaction_id"}))
        p.reactionId = postLenientInt((*rid), false);
    p.reactionText = postText(row, {u"reaction_text", u"reactionText"});
    p.bgColor = postText(row, {u"bgColor", u"bg_color"});
    p.gradientColors = postText(row, {u"gradientColors", u"gradient_colors"});
    p.pattern = postText(row, {u"pattern"});
    p.currentUserReaction =
        reactionTypeFromString(postText(row, {u"currentUserReaction"}).value_or(QString()));
    p.isSaved = postBool(row, {u"isSaved"});
    p.privacy = postPrivacyFromString(postText(row, {u"privacy"}).value_or(QString()));
    p.commentPermission =
        postText(row, {u"comment_permission", u"commentPermission"}).value_or(u"everyone"_s);

    // Stores the result worked out above, so a row that has just a community id is marked as well.
    p.isCommunityPost = community;
    p.communityId = postText(row, {u"communityId", u"community_id"});
    p.communityName = postText(row, {u"community_name"});
    p.communityAvatar = postText(row, {u"community_avatar"});
    p.isSpacePost = space;
    p.spaceId = postText(row, {u"spaceId", u"space_id"});
    p.spaceName = postText(row, {u"space_name"});
    p.spaceAvatar = postText(row, {u"space_avatar"});

    p.isHidden = postBool(row, {u"isHidden"});
    p.hideReason = postText(row, {u"hideReason"});
    // A post without a hide time is fine, but one that is present and unreadable throws.
    if (const auto hidden = postText(row, {u"hiddenAt"})) {
        p.hiddenAt = postParseTime(*hidden);
        if (!p.hiddenAt->isValid())
            throw PostFormatError("post hide time is not ISO-8601");
    }

    p.isSensitive = postFlag(row, {u"is_sensitive", u"isSensitive"});
    p.sensitivityTitle = postText(row, {u"sensitivity_title", u"sensitivityTitle"});
    p.sensitivityDescription =
        postText(row, {u"sensitivity_description", u"sensitivityDescription"});
    p.postSourceType = sourceType;
    p.authorName = postText(row, {u"author_name"});
    p.authorAvatar = postText(row, {u"author_avatar"});
    // Kept apart from false: without a value in the row, the author's verification stays unset.
    if (const auto verified = postFirst(row, {u"author_is_verified"})) {
        if (!(*verified).isBool())
            postFieldError(u"author_is_verified", "a boolean");
        p.authorIsVerified = (*verified).toBool();
    }
    p.postContextText = postText(row, {u"post_context_text"});

    // Ids may come as numbers or texts and are kept as text, so 12 becomes "12".
    if (const auto loc = postFirst(row, {u"location_id"}))
        p.locationId = postTextForm((*loc));
    p.locationName = postText(row, {u"location_name"});
    // Coordinates are also accepted as text, such as "24.5". One that cannot be read stays unset
    // and does not reject the post.
    if (const auto lat = postFirst(row, {u"location_latitude"}))
        p.locationLatitude = postLenientReal((*lat));
    if (const auto lng = postFirst(row, {u"location_longitude"}))
        p.locationLongitude = postLenientReal((*lng));

    p.customText = postText(row, {u"custom_text", u"customText"});
    p.customBackgroundColor = postText(row, {u"custom_background_color", u"customBackgroundColor"});
    p.customTextColor = postText(row, {u"custom_text_color", u"customTextColor"});
    p.storyMedia = postText(row, {u"story_media", u"storyMedia"});
    p.isStory = postFlag(row, {u"is_story", u"isStory"});
    // Unlike the reaction id, a fractional duration is cut, so 15.9 gives 15.
    if (const auto duration = postFirst(row, {u"story_duration", u"storyDuration"}))
        p.storyDuration = postLenientInt((*duration), true);
    p.beforeImage = postText(row, {u"before_image", u"beforeImage"});
    p.afterImage = postText(row, {u"after_image", u"afterImage"});
    p.isBeforeAfter = postFlag(row, {u"is_before_after", u"isBeforeAfter"});
    // Stricter than the media addresses: JSON text of a list and entries that are not texts throw.
    // Empty entries are kept, and an empty list still sets the field.
    if (const auto slider = postFirst(row, {u"slider_images"})) {
        if (!(*slider).isArray())
            postFieldError(u"slider_images", "a list");
        QStringList images;
        for (const QJsonValue& e : (*slider).toArray()) {
            if (!e.isString())
                postFieldError(u"slider_images", "a list of texts");
            images.append(e.toString());
        }
        p.sliderImages = images;
    }
    p.isSlider = postFlag(row, {u"is_slider", u"isSlider"});
    p.isAnonymous = postFlag(row, {u"is_anonymous", u"isAnonymous"});
    p.anonymousName = postText(row, {u"anonymous_name", u"anonymousName"});
    p.isVerified = postFlag(row, {u"is_verified", u"isVerified"});
    p.isGoldVerified = postFlag(row, {u"is_gold_verified", u"isGoldVerified"});
    p.isPinned = postFlag(row, {u"is_pinned", u"isPinned", u"pinned"});
    return p;
}

// Hide state and location are not part of this map. The keys mix both spellings, which fromMap can
// read because JsonRow looks a key up in either one.
QJsonObject Post::toMap() const {
    QJsonObject counts;
    // JSON keys are texts, so each reaction kind is written by its name, which fromMap turns back
    // with reactionTypeFromString.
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
    // A change that is not set leaves the field alone. One that is set replaces the whole value,
    // so new reaction counts are not merged into the old ones.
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
    // Here the pointer itself is taken over, which take would dereference. Null means no change,
    // so an original post cannot be removed this way.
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
    // Entries that are not objects are skipped. If none remain the result is none, so a caller
    // that gets a list finds at least one link in it.
    for (const QJsonValue& e : links.toArray())
        if (e.isObject())
            out.append(e.toObject());
    return out.isEmpty() ? std::nullopt : std::optional<QList<QJsonObject>>(out);
}

// fromMap leaves userId empty when the row has none. Without the check for an empty reader id,
// such a post would count as the reader's own.
bool Post::isCurrentUserPost(const std::optional<QString>& signedInUserId) const {
    return signedInUserId && !signedInUserId->isEmpty() && userId == *signedInUserId;
}

// Compares by value, the original post through its nested map and not by its pointer. The fields
// that toMap leaves out are compared one by one.
bool Post::operator==(const Post& other) const {
    return toMap() == other.toMap() && createdAt == other.createdAt && isHidden == other.isHidden &&
           hideReason == other.hideReason && hiddenAt == other.hiddenAt &&
           locationId == other.locationId && locationName == other.locationName &&
           locationLatitude == other.locationLatitude &&
           locationLongitude == other.locationLongitude;
}

QList<Post> postsFromRows(const QJsonValue& rows, int* skipped) {
    return listFromRows<Post>(rows, skipped);
}

} // namespace halvio
