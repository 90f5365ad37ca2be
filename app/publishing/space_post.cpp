/*
 * Converts a space post to and from JSON and makes changed copies of it. fromJson() reads through
 * small helpers that share one rule: a missing or null key gives a default, while a value of the
 * wrong kind throws std::invalid_argument or is ignored, depending on the helper. Input may name a
 * field in several ways, such as snake case or camel case, but toJson() writes one name for each.
 * The nulls it writes for unset fields read back as unset.
 */
#include "app/publishing/space_post.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The throw ends fromJson() at the first bad key, so a caller gets a whole post or none. Being
// noreturn, it lets coordinate() end with this call and no return.
[[noreturn]] void wrongKind(const QString& key) {
    throw std::invalid_argument("space post: wrong kind of value for " + key.toStdString());
}

// Null counts as absent, so a row with an explicit null gets the same default as one without the
// key.
bool present(const QJsonObject& m, const QString& key) {
    return m.contains(key) && !m.value(key).isNull() && !m.value(key).isUndefined();
}

// A missing key gives an empty string; only another kind of value throws. An id sent as the number
// 42 is rejected here, though optionalText() would take it.
QString requiredText(const QJsonObject& m, const QString& key) {
    if (!present(m, key))
        return QString();
    const QJsonValue v = m.value(key);
    if (!v.isString())
        wrongKind(key);
    return v.toString();
}

// A number becomes text, with 17 significant digits so that a double keeps its value; 42 gives
// "42". Booleans, arrays and objects count as absent and do not throw.
std::optional<QString> optionalText(const QJsonObject& m, const QString& key) {
    if (!present(m, key))
        return std::nullopt;
    const QJsonValue v = m.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return std::nullopt;
}

// An empty string under the first key is still a value and stops the fallback to the second.
std::optional<QString> firstText(const QJsonObject& m, const QString& a, const QString& b) {
    const std::optional<QString> first = optionalText(m, a);
    return first ? first : optionalText(m, b);
}

int counter(const QJsonObject& m, const QString& key) {
    if (!present(m, key))
        return 0;
    const QJsonValue v = m.value(key);
    const double d = v.toDouble();
    if (!v.isDouble() || std::trunc(d) != d)
        wrongKind(key);
    return int(d);
}

// Takes a number or numeric text, so 24.5 and " 24.5 " give the same result. Text that does not
// parse, the empty string included, falls through to the throw.
std::optional<double> coordinate(const QJsonObject& m, const QString& key) {
    if (!present(m, key))
        return std::nullopt;
    const QJsonValue v = m.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    wrongKind(key);
}

// A missing time becomes the moment of parsing, so reading the same row twice gives different
// values.
QDateTime time(const QJsonObject& m, const QString& key) {
    if (!present(m, key))
        return QDateTime::currentDateTime();
    const QJsonValue v = m.value(key);
    if (!v.isString())
        wrongKind(key);
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!t.isValid())
        wrongKind(key);
    return t;
}

// An absent list gives nullopt and an empty one an empty QStringList. A single item that is not a
// string rejects the whole list.
std::optional<QStringList> textList(const QJsonObject& m, const QString& key) {
    if (!present(m, key))
        return std::nullopt;
    const QJsonValue v = m.value(key);
    if (!v.isArray())
        wrongKind(key);
    QStringList out;
    for (const QJsonValue& item : v.toArray()) {
        if (!item.isString())
            wrongKind(key);
        out.append(item.toString());
    }
    return out;
}

// Only a JSON true counts; 1 and "true" read as false. One true key is enough, even when another
// spelling says false.
bool trueIn(const QJsonObject& m, std::initializer_list<QString> keys) {
    for (const QString& k : keys)
        if (m.value(k).isBool() && m.value(k).toBool())
            return true;
    return false;
}

QJsonValue orNull(const std::optional<QString>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}
QJsonValue orNull(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue();
}

// The author's profile embedded in a `posts` row, under the names the reads give it.
QJsonObject embeddedProfile(const QJsonObject& m) {
    // Each key may hold the profile itself or an array whose first element is the profile. first()
    // of an empty array is undefined, not an object, so the search goes on to the next key.
    for (const QString& key : {u"profiles"_s, u"author"_s, u"user"_s}) {
        const QJsonValue v = m.value(key);
        if (v.isObject())
            return v.toObject();
        if (v.isArray() && v.toArray().first().isObject())
            return v.toArray().first().toObject();
    }
    return {};
}

} // namespace

SpacePost SpacePost::fromJson(const QJsonObject& m) {
    SpacePost p;
    p.id = requiredText(m, u"id"_s);
    p.spaceId = requiredText(m, u"space_id"_s);
    p.spaceName = requiredText(m, u"space_name"_s);
    p.spaceAvatar = optionalText(m, u"space_avatar"_s);
    // Rows of `posts` name their author in user_id; the name comes from the profile embed.
    p.authorId = present(m, u"author_id"_s) ? requiredText(m, u"author_id"_s)
                                            : requiredText(m, u"user_id"_s);
    if (present(m, u"author_name"_s)) {
        p.authorName = requiredText(m, u"author_name"_s);
    } else {
        const QJsonObject profile = embeddedProfile(m);
        // toString() turns a missing or non-text name into an empty string, which leads on to the
        // username; with neither, the author name stays empty.
        p.authorName = profile.value(u"name"_s).toString();
        if (p.authorName.isEmpty())
            p.authorName = profile.value(u"username"_s).toString();
    }
    p.content = requiredText(m, u"content"_s);
    // A media_urls list wins even when it is empty; media_url is read only when the list is
    // missing or null.
    if (const auto list = textList(m, u"media_urls"_s))
        p.mediaUrls = *list;
    else if (const auto one = optionalText(m, u"media_url"_s); one && !one->isEmpty())
        p.mediaUrls = {*one}; // a post with one medium keeps it in media_url alone
    p.linkUrl = optionalText(m, u"link_url"_s);
    // toObject() gives an empty object when link_meta is missing or of another kind, so the
    // lookups below find nothing. It only fills in for flat link_ keys that gave no value.
    const QJsonObject meta = m.value(u"link_meta"_s).toObject();
    const auto metaText = [&meta](const QString& key) { return optionalText(meta, key); };
    p.linkTitle = optionalText(m, u"link_title"_s);
    if (!p.linkTitle)
        p.linkTitle = metaText(u"label"_s) ? metaText(u"label"_s) : metaText(u"title"_s);
    p.linkDescription = optionalText(m, u"link_description"_s);
    if (!p.linkDescription)
        p.linkDescription = metaText(u"description"_s);
    p.linkImage = optionalText(m, u"link_image"_s);
    if (!p.linkImage)
        p.linkImage = metaText(u"image"_s);
    p.locationId = optionalText(m, u"location_id"_s);
    p.locationName = optionalText(m, u"location_name"_s);
    p.locationLatitude = coordinate(m, u"location_latitude"_s);
    p.locationLongitude = coordinate(m, u"location_longitude"_s);
    p.bgColor = optionalText(m, u"bg_color"_s);
    p.beforeImage = optionalText(m, u"before_image"_s);
    p.afterImage = optionalText(m, u"after_image"_s);
    p.isBeforeAfter = trueIn(m, {u"is_before_after"_s});
    p.sliderImages = textList(m, u"slider_images"_s);
    p.isSlider = trueIn(m, {u"is_slider"_s, u"isSlider"_s});
    p.isAnonymous = trueIn(m, {u"is_anonymous"_s, u"isAnonymous"_s});
    p.anonymousName = firstText(m, u"anonymous_name"_s, u"anonymousName"_s);
    p.customText = firstText(m, u"custom_text"_s, u"customText"_s);
    p.customBackgroundColor =
        firstText(m, u"custom_background_color"_s, u"customBackgroundColor"_s);
    p.customTextColor = firstText(m, u"custom_text_color"_s, u"customTextColor"_s);
    p.likesCount = counter(m, u"likes_count"_s);
    p.commentsCount = counter(m, u"comments_count"_s);
    p.sharesCount = counter(m, u"shares_count"_s);
    p.viewsCount = counter(m, u"views_count"_s);
    if (present(m, u"current_user_reaction"_s)) {
        // An unknown reaction name leaves the field unset, but a value that is not text throws.
        const ReactionType r = reactionTypeFromString(requiredText(m, u"current_user_reaction"_s));
        if (r != ReactionType::None)
            p.currentUserReaction = r;
    }
    if (present(m, u"reaction_counts"_s)) {
        const QJsonValue counts = m.value(u"reaction_counts"_s);
        if (!counts.isObject())
            wrongKind(u"reaction_counts"_s);
        const QJsonObject map = counts.toObject();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // A name the catalogue does not know is left out: it says nothing about any kind.
            const ReactionType r = reactionTypeFromString(it.key());
            if (r == ReactionType::None)
                continue;
            // A count that is not a whole number becomes 0 here, where counter() would throw.
            p.reactionCounts.insert(r, it.value().isDouble() ? it.value().toInt() : 0);
        }
    }
    p.createdAt = time(m, u"created_at"_s);
    p.updatedAt = time(m, u"updated_at"_s);
    p.isAuthorVerified = trueIn(m, {u"is_author_verified"_s});
    p.isSpaceGoldVerified = trueIn(
        m, {u"is_space_gold_verified"_s, u"space_is_gold_verified"_s, u"is_gold_verified"_s});
    return p;
}

// Unset optionals are written as null and not left out, so the set of keys is the same for each
// post. link_meta is not rebuilt, as its texts already sit in the link_ fields.
QJsonObject SpacePost::toJson() const {
    QJsonObject counts;
    // These names must be ones reactionTypeFromString() knows, or fromJson() drops the counts.
    for (auto it = reactionCounts.begin(); it != reactionCounts.end(); ++it)
        counts.insert(toString(it.key()), it.value());
    QJsonObject m;
    m.insert(u"id"_s, id);
    m.insert(u"space_id"_s, spaceId);
    m.insert(u"space_name"_s, spaceName);
    m.insert(u"space_avatar"_s, orNull(spaceAvatar));
    m.insert(u"author_id"_s, authorId);
    m.insert(u"author_name"_s, authorName);
    m.insert(u"content"_s, content);
    m.insert(u"media_urls"_s, QJsonArray::fromStringList(mediaUrls));
    m.insert(u"link_url"_s, orNull(linkUrl));
    m.insert(u"link_title"_s, orNull(linkTitle));
    m.insert(u"link_description"_s, orNull(linkDescription));
    m.insert(u"link_image"_s, orNull(linkImage));
    m.insert(u"location_id"_s, orNull(locationId));
    m.insert(u"location_name"_s, orNull(locationName));
    m.insert(u"location_latitude"_s, orNull(locationLatitude));
    m.insert(u"location_longitude"_s, orNull(locationLongitude));
    m.insert(u"bg_color"_s, orNull(bgColor));
    m.insert(u"likes_count"_s, likesCount);
    m.insert(u"comments_count"_s, commentsCount);
    m.insert(u"shares_count"_s, sharesCount);
    m.insert(u"views_count"_s, viewsCount);
    m.insert(u"current_user_reaction"_s,
             currentUserReaction ? QJsonValue(toString(*currentUserReaction)) : QJsonValue());
    m.insert(u"reaction_counts"_s, counts);
    m.insert(u"created_at"_s, createdAt.toString(Qt::ISODateWithMs));
    m.insert(u"updated_at"_s, updatedAt.toString(Qt::ISODateWithMs));
    m.insert(u"is_author_verified"_s, isAuthorVerified);
    m.insert(u"is_space_gold_verified"_s, isSpaceGoldVerified);
    m.insert(u"before_image"_s, orNull(beforeImage));
    m.insert(u"after_image"_s, orNull(afterImage));
    m.insert(u"is_before_after"_s, isBeforeAfter);
    // Null for an unset list and [] for an empty one keep the difference that textList() makes
    // when reading.
    m.insert(u"slider_images"_s,
             sliderImages ? QJsonValue(QJsonArray::fromStringList(*sliderImages)) : QJsonValue());
    m.insert(u"is_anonymous"_s, isAnonymous);
    m.insert(u"anonymous_name"_s, orNull(anonymousName));
    m.insert(u"is_slider"_s, isSlider);
    m.insert(u"custom_text"_s, orNull(customText));
    m.insert(u"custom_background_color"_s, orNull(customBackgroundColor));
    m.insert(u"custom_text_color"_s, orNull(customTextColor));
    return m;
}

// Works on a copy and leaves this post alone. The test is whether Changes holds a value, not what
// the value is, so a likesCount of 0 is applied. Nothing is derived: new reactionCounts do not
// adjust likesCount, and updatedAt moves only when it is given.
SpacePost SpacePost::copyWith(const Changes& c) const {
    SpacePost p = *this;
    if (c.spaceName)
        p.spaceName = *c.spaceName;
    if (c.spaceAvatar)
        p.spaceAvatar = *c.spaceAvatar;
    if (c.createdAt)
        p.createdAt = *c.createdAt;
    if (c.updatedAt)
        p.updatedAt = *c.updatedAt;
    if (c.currentUserReaction)
        p.currentUserReaction = *c.currentUserReaction;
    if (c.reactionCounts)
        p.reactionCounts = *c.reactionCounts;
    if (c.likesCount)
        p.likesCount = *c.likesCount;
    if (c.isSpaceGoldVerified)
        p.isSpaceGoldVerified = *c.isSpaceGoldVerified;
    if (c.customText)
        p.customText = *c.customText;
    if (c.customBackgroundColor)
        p.customBackgroundColor = *c.customBackgroundColor;
    if (c.customTextColor)
        p.customTextColor = *c.customTextColor;
    if (c.authorId)
        p.authorId = *c.authorId;
    if (c.authorName)
        p.authorName = *c.authorName;
    return p;
}

} // namespace halvio
