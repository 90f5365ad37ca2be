/*
 * Holds the table names, select lists and small row helpers with which the posts API builds its
 * requests and reads the answers. A posts row becomes a light record in apiLightPost, which takes
 * the embedded author from apiProfileOf, flattens it into the row and hands the result to
 * Post::fromMap. The other helpers turn JSON ids, exceptions and mention names into plain texts or
 * yes/no answers that callers branch on. None of them keeps state between calls; signedInUserId
 * reads the session anew each time.
 */
#include "app/posts/posts_api_rows.h"

#include "app/core/text_parser.h"
#include "app/core/text_snippet.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcPostsApi, "halvio.posts.api")

namespace posts_rows {

// A session whose user id is empty counts as signed out, so a caller that got a value can filter
// on it without a second check.
std::optional<QString> signedInUserId(supabase::SupabaseClient& client) {
    const auto session = client.auth().currentSession();
    if (!session || session->user.id.isEmpty())
        return std::nullopt;
    return session->user.id;
}

const QString kPostsTable = u"posts"_s;
const QString kFeedView = u"posts_feed"_s;
const QString kReactionsTable = u"reactions"_s;
const QString kHiddenTable = u"hidden_posts"_s;
const QString kSavedTable = u"saved_posts"_s;
const QString kWatchLaterTable = u"video_watch_later"_s;
const QString kHiddenLocalKey = u"hidden_posts_local"_s;
// The hint after "profiles!" names the foreign key to embed through, so the author arrives as a
// nested object. The compiler joins the pieces, hence the comma at the end of the first one.
const QString kSharedSourceColumns =
    u"id,user_id,content,created_at,type,media_url,media_urls,link_url,link_meta,bg_color,"
    "profiles!posts_user_id_fkey(name,avatar_url)"_s;
const QString kFullPostColumns =
    u"id,user_id,content,media_url,media_urls,type,created_at,updated_at,likes_count,"
    "comments_count,shares_count,views_count,copies_count,comment_permission,is_pinned,pinned,"
    "bg_color,gradient_colors,pattern,custom_text,custom_background_color,custom_text_color,"
    "before_image,after_image,is_before_after,is_anonymous,anonymous_name,space_id,community_id,"
    "story_media,is_story,story_duration,link_url,link_meta,location_id,location_name,"
    "location_latitude,location_longitude,shared_post_id,posts_privacy,is_sensitive,"
    "sensitivity_title,sensitivity_description,slider_images,is_slider,reaction_id,reaction_text,"
    "dislikes_count,post_context_text,community_name,community_avatar,space_name,space_avatar"_s;
const QString kLightPostColumns =
    u"id,user_id,content,created_at,type,media_url,story_media,is_story,story_duration,media_urls,"
    "link_url,link_meta,bg_color,posts_privacy,likes_count,shares_count,comments_count,"
    "comment_permission,is_pinned,pinned,community_id,space_id,community_name,community_avatar,"
    "space_name,space_avatar,is_anonymous,anonymous_name,"
    "profiles!posts_user_id_fkey(name,avatar_url,posts_privacy,is_verified,is_gold_verified)"_s;

QString apiText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    // Seventeen significant digits keep a whole-number id in plain form: with the default of six,
    // 1234567 would become 1.23457e+06 and match no row.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    return {};
}

QString apiSnippet(const QString& text) {
    return TextSnippet::of(text);
}

QString apiErrorText(const std::exception& e) {
    // An empty backend message would leave a log line or a thrown text without a cause, so what()
    // stands in for it.
    if (const auto* b = dynamic_cast<const supabase::BackendError*>(&e))
        return b->message.isEmpty() ? QString::fromUtf8(b->what()) : b->message;
    return QString::fromUtf8(e.what());
}

// The backend lacks a column the row names: PostgreSQL's undefined_column, or the schema
// cache's PGRST204 of the query interface.
bool isUnknownColumn(const std::exception& e) {
    const auto* b = dynamic_cast<const supabase::BackendError*>(&e);
    return b && (b->code == u"42703"_s || b->code == u"PGRST204"_s);
}

QStringList apiMentionTokens(const QString& text) {
    return TextParser::extractMentions(text);
}

bool apiStartsWithLetter(const QString& name) {
    if (name.isEmpty())
        return false;
    const QChar c = name.at(0);
    // Only ASCII Latin and Arabic letters pass; a digit, an underscore or an accented letter such
    // as é does not.
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    return c.isLetter() && c.script() == QChar::Script_Arabic;
}

QJsonObject apiProfileOf(const QJsonObject& row) {
    for (const QString& key : {u"profiles"_s, u"profiles:posts_user_id_fkey"_s})
        if (row.value(key).isObject())
            return row.value(key).toObject();
    return {};
}

// A light record of a posts row with its embedded author (originals, single light reads).
Post apiLightPost(const QJsonObject& row) {
    QJsonObject map = row;
    const QJsonObject author = apiProfileOf(row);
    map.remove(u"profiles"_s);
    // Inserting an undefined value removes the key, so a select list without the verified flags,
    // such as kSharedSourceColumns, leaves them out of the map.
    map.insert(u"name"_s, author.value(u"name"_s));
    map.insert(u"avatar_url"_s, author.value(u"avatar_url"_s));
    map.insert(u"is_verified"_s, author.value(u"is_verified"_s));
    map.insert(u"is_gold_verified"_s, author.value(u"is_gold_verified"_s));
    if (row.value(u"posts_privacy"_s).isString())
        map.insert(u"privacy"_s, row.value(u"posts_privacy"_s));
    for (const QString& key : {u"reactionCounts"_s, u"currentUserReaction"_s, u"originalPost"_s})
        map.remove(key);
    // A light record names its writer, not the place.
    map.insert(u"user_name_override"_s, author.value(u"name"_s).isString()
                                            ? author.value(u"name"_s)
                                            : QJsonValue(u"مستخدم"_s));
    map.insert(u"user_avatar_override"_s, author.value(u"avatar_url"_s).isString()
                                              ? author.value(u"avatar_url"_s)
                                              : QJsonValue(QString()));
    Post p = Post::fromMap(map);
    if (!p.bgColor)
        p.bgColor = u"#FFFFFF"_s;
    // Written after parsing so the author fields hold the writer of a community or space post,
    // whatever fromMap chose.
    if (p.communityId || p.spaceId) {
        p.authorName = author.value(u"name"_s).toString();
        p.authorAvatar = author.value(u"avatar_url"_s).toString();
        p.authorIsVerified = author.value(u"is_verified"_s).toBool();
    }
    // The space wins when a post carries both ids.
    p.postSourceType = p.spaceId       ? u"space_post"_s
                       : p.communityId ? u"community_post"_s
                                       : u"user_post"_s;
    return p;
}

// Whether a row describes a re-share that lacks its original.
bool apiLacksOriginal(const QJsonObject& row) {
    if (row.value(u"type"_s).toString() != u"shared")
        return false;
    // Missing, null and an empty array all count as no original; an object or a filled array
    // counts as one.
    const QJsonValue original = row.value(u"original"_s);
    return original.isUndefined() || original.isNull() ||
           (original.isArray() && original.toArray().isEmpty());
}

} // namespace posts_rows

} // namespace halvio
