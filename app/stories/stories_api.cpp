/*
 * Turns story requests into Supabase reads, inserts and RPC calls, and hands uploads,
 * notifications and direct messages to the services given at construction. Calls that act for the
 * reader take the user id from the client at call time, and malformed story ids are refused before
 * a request is made. The coroutines take their arguments by value, so these stay valid across
 * suspensions. Publishing builds a row with storyRow and, if the insert fails, may retry once with
 * what withoutMissingColumns leaves; a stored or deleted story raises the refresh counter. Some
 * calls pass failures on, while others swallow them and return an empty answer.
 */
#include "app/stories/stories_api.h"

#include "app/chats/chats_api.h"
#include "app/core/api_calls.h"
#include "app/core/user_facing_error.h"
#include "app/media/media_api.h"
#include "app/notifications/notifications_api.h"
#include "app/post_card/post_card_api.h"
#include "app/stories/stories_logging.h"
#include "app/stories/stories_stream.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kStories = u"stories"_s;
const QString kViews = u"story_views"_s;
const QString kReactions = u"story_reactions"_s;
const QString kClicks = u"link_clicks"_s;
const QString kProfiles = u"profiles"_s;
// Shared by the single-story and archive reads, which append the joined profile to it. storyRow
// can also write overlay_position, which is not read back here.
const QString kColumns =
    u"id,user_id,type,text,media_url,bg_color,text_color,font_family,font_weight,font_size,"
    u"gradient_colors,pattern,overlay_text,overlay_link,overlay_x,overlay_y,effect,created_at,"
    u"expires_at"_s;
// A fragment of the backend's wording for a column it does not know. It is matched as plain text,
// so a change in that wording would end the broad retry in withoutMissingColumns.
const QString kMissingColumn = u"not find the '"_s;

// The optional columns a retry may leave out, in the order they are dropped.
const QStringList& optionalColumns() {
    static const QStringList list = {
        u"gradient_colors"_s, u"overlay_text"_s, u"overlay_link"_s, u"overlay_position"_s,
        u"overlay_x"_s,       u"overlay_y"_s,    u"effect"_s,       u"font_size"_s,
        u"text_color"_s,      u"font_family"_s,  u"font_weight"_s,  u"bg_color"_s,
        u"space_id"_s,        u"community_id"_s,
    };
    return list;
}

QString nowUtc() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// Also false for the all-zero UUID, because QUuid uses that same null value to report text it
// could not parse.
bool validId(const QString& id) {
    return !QUuid::fromString(id).isNull();
}

// An empty string counts as missing, and so does a value of another JSON type.
QString textOr(const QJsonValue& v, const QString& fallback) {
    return v.isString() && !v.toString().isEmpty() ? v.toString() : fallback;
}

// A numeric id becomes text, such as 42 to "42". A missing id becomes an explicit null, because
// inserting an undefined value into a QJsonObject would drop the key.
QJsonValue idText(const QJsonValue& v) {
    return v.isNull() || v.isUndefined() ? QJsonValue() : QJsonValue(v.toVariant().toString());
}

// An absent value leaves the key out of the row, so the insert does not name that column. An empty
// string that is present is still written.
void add(QJsonObject& row, const QString& key, const std::optional<QString>& v) {
    if (v)
        row.insert(key, *v);
}

void add(QJsonObject& row, const QString& key, const std::optional<double>& v) {
    if (v)
        row.insert(key, *v);
}

} // namespace

StoriesApi::StoriesApi(supabase::SupabaseClient& client, Services services)
    : m_client(client)
    , m_services(std::move(services)) {}

std::optional<QString> StoriesApi::currentUserId() const {
    return api::canonicalUserId(m_client);
}

// The stream is already started when the caller gets it, so only signals emitted after the return
// can reach slots the caller connects.
StoriesStream* StoriesApi::storiesStream(QObject* context) {
    auto* stream = new StoriesStream(*this, context);
    stream->start();
    return stream;
}

// Drops the rows of muted authors, reads the remaining authors' profiles in one query and attaches
// each profile to its rows. The order of the rows is kept.
QCoro::Task<QList<Story>> StoriesApi::withProfiles(QJsonArray rows) {
    QSet<QString> muted;
    if (m_services.mutedForStories) {
        try {
            muted = co_await m_services.mutedForStories();
        } catch (const std::exception& e) {
            // With unreadable mutes the set stays empty and every author is kept: a failed mute
            // read must not empty the whole list.
            qCDebug(lcStories) << "story mutes unreadable:" << e.what();
        }
    }
    QJsonArray kept;
    QSet<QString> authors;
    for (const QJsonValue& v : rows) {
        const QString author = v.toObject().value(u"user_id"_s).toString();
        if (!author.isEmpty() && muted.contains(author))
            continue;
        // A row with a malformed author id is kept, but the id stays out of the profile query.
        // Such a row gets an empty profile below.
        if (validId(author))
            authors.insert(author);
        kept.append(v);
    }
    QHash<QString, QJsonObject> people;
    // The set has already merged repeated authors, so ten stories by three people ask for three
    // profiles. With no valid author the query is skipped. A failure here is not caught and
    // reaches the caller, unlike a failure to read the mutes.
    if (!authors.isEmpty()) {
        QJsonArray ids;
        for (const QString& id : authors)
            ids.append(id);
        auto query = m_requests->from(kProfiles).select(u"id,name,avatar_url"_s).in(u"id"_s, ids);
        const auto answer = co_await query;
        for (const QJsonValue& p : answer.data.toArray())
            people.insert(p.toObject().value(u"id"_s).toString(), p.toObject());
    }
    QJsonArray withPeople;
    for (const QJsonValue& v : kept) {
        QJsonObject row = v.toObject();
        const QJsonObject person = people.value(row.value(u"user_id"_s).toString());
        // Uses the key under which the joined reads return their embedded profile, so Story can
        // parse both kinds of row alike. An author without a profile gets an empty object.
        row.insert(kProfiles, person);
        withPeople.append(row);
    }
    co_return Story::listFromRows(withPeople);
}

QCoro::Task<std::optional<Story>> StoriesApi::fetchStoryById(QString storyId) {
    if (!validId(storyId))
        co_return std::nullopt;
    try {
        auto query = m_requests->from(kStories)
                         .select(kColumns + u", profiles!stories_user_id_fkey(name,avatar_url)"_s)
                         .eq(u"id"_s, storyId)
                         .maybeSingle();
        const auto answer = co_await query;
        // maybeSingle gives no object when no row matches, so an unknown story and a hidden one
        // look the same to the caller.
        if (!answer.data.isObject())
            co_return std::nullopt;
        co_return Story::fromMap(answer.data.toObject());
    } catch (const std::exception& e) {
        qCDebug(lcStories) << "fetchStoryById failed:" << e.what();
    }
    co_return std::nullopt;
}

// Applies neither the reader's mutes nor an expiry filter; which rows come back is left to the
// backend. There is no catch, so a failed read cannot be mistaken for an empty archive.
QCoro::Task<QList<Story>> StoriesApi::fetchUserStoriesArchive(QString userId) {
    if (!validId(userId))
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    const supabase::OrderOptions newest{.ascending = false};
    auto query = m_requests->from(kStories)
                     .select(kColumns + u", profiles!stories_user_id_fkey(name,avatar_url)"_s)
                     .eq(u"user_id"_s, userId)
                     .order(u"created_at"_s, newest);
    const auto answer = co_await query;
    co_return Story::listFromRows(answer.data.toArray());
}

QCoro::Task<bool> StoriesApi::userHasActiveStory(QString userId) {
    if (!validId(userId))
        co_return false;
    try {
        // This read sits inside the try, so unreadable mutes answer false here, whereas
        // withProfiles carries on without them.
        if (m_services.mutedForStories) {
            const QSet<QString> muted = co_await m_services.mutedForStories();
            if (muted.contains(userId))
                co_return false;
        }
        // One id is enough to prove that a story exists, hence the limit of 1. The expiry is
        // compared with this device's clock in UTC.
        auto query = m_requests->from(kStories)
                         .select(u"id"_s)
                         .eq(u"user_id"_s, userId)
                         .gt(u"expires_at"_s, nowUtc())
                         .limit(1);
        const auto answer = co_await query;
        co_return !answer.data.toArray().isEmpty();
    } catch (const std::exception& e) {
        qCDebug(lcStories) << "userHasActiveStory failed:" << e.what();
    }
    co_return false;
}

QJsonObject StoriesApi::storyRow(const NewStory& story, const QString& userId,
                                 const std::optional<QString>& mediaUrl) {
    QJsonObject row;
    row.insert(u"user_id"_s, userId);
    row.insert(u"type"_s, Story::toString(story.type));
    // text and media_url are written even when absent, as explicit nulls. The fields passed to
    // add() are left out instead, which also leaves withoutMissingColumns less to remove.
    row.insert(u"text"_s, story.text ? QJsonValue(*story.text) : QJsonValue());
    row.insert(u"media_url"_s, mediaUrl ? QJsonValue(*mediaUrl) : QJsonValue());
    add(row, u"bg_color"_s, story.bgColor);
    add(row, u"text_color"_s, story.textColor);
    add(row, u"font_family"_s, story.fontFamily);
    add(row, u"font_weight"_s, story.fontWeight);
    add(row, u"font_size"_s, story.fontSize);
    add(row, u"overlay_text"_s, story.overlayText);
    add(row, u"overlay_link"_s, story.overlayLink);
    add(row, u"overlay_position"_s, story.overlayPosition);
    add(row, u"overlay_x"_s, story.overlayX);
    add(row, u"overlay_y"_s, story.overlayY);
    add(row, u"effect"_s, story.effect);
    return row;
}

// Picks the columns to drop by searching the error text. A message such as 'column "font_size"
// does not exist' removes font_size alone, while one containing kMissingColumn removes every
// optional column in the row, since createStory has only one retry to succeed with. user_id, type,
// text and media_url are not in the optional list and therefore stay. Returns nothing when the row
// would be unchanged.
std::optional<QJsonObject> StoriesApi::withoutMissingColumns(const QJsonObject& row,
                                                             const QString& error) {
    const bool anyMissing = error.contains(kMissingColumn);
    QJsonObject reduced = row;
    bool removed = false;
    for (const QString& column : optionalColumns()) {
        if (!reduced.contains(column))
            continue;
        if (anyMissing || (error.contains(u"column"_s) && error.contains(column))) {
            reduced.remove(column);
            removed = true;
        }
    }
    if (!removed)
        return std::nullopt;
    return reduced;
}

// Works in a fixed order: check the input, upload the media, insert the row, then either raise the
// refresh counter or remove the upload. The upload comes first because the row stores its URL.
QCoro::Task<> StoriesApi::createStory(NewStory story) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    if (story.type == StoryType::text && (!story.text || story.text->trimmed().isEmpty()) &&
        !story.mediaBytes)
        throw UserFacingError(u"اكتب نص القصة أولاً"_s);
    std::optional<QString> mediaUrl;
    QString storagePath;
    // Bytes without an extension are not uploaded, and the row then carries a null media_url.
    if (story.mediaBytes && story.mediaExtension && !story.mediaBytes->isEmpty()) {
        if (!m_services.media)
            throw UserFacingError(u"رفع الوسائط غير متاح"_s);
        const qint64 limit = story.type == StoryType::video ? kMaxVideoBytes : kMaxImageBytes;
        // The shift turns bytes back into the megabytes shown to the reader: 15 << 20 is 15728640,
        // which prints as 15. A file of exactly the limit passes.
        if (story.mediaBytes->size() > limit)
            throw UserFacingError(u"الملف أكبر من الحد المسموح (%1 ميغابايت)"_s.arg(limit >> 20));
        // Keeps only letters and digits, so the extension cannot add a slash or a dot to the
        // storage path. ".JPEG" becomes "jpeg"; "image/png" becomes "imagepng", which is longer
        // than 5 characters and falls back to "jpg", or to "mp4" for a video.
        QString extension = story.mediaExtension->toLower();
        extension.remove(QRegularExpression(u"[^a-z0-9]"_s));
        if (extension.isEmpty() || extension.size() > 5)
            extension = story.type == StoryType::video ? u"mp4"_s : u"jpg"_s;
        // The folder is the reader's own id and the name is the time in milliseconds. The path is
        // kept outside this block because the cleanup after a failed insert needs it.
        storagePath = u"stories/"_s + *me + u"/"_s +
                      QString::number(QDateTime::currentMSecsSinceEpoch()) + u"."_s + extension;
        const QByteArray bytes = *story.mediaBytes;
        mediaUrl = co_await m_services.media->uploadMedia(bytes, storagePath);
    }
    QJsonObject row = storyRow(story, *me, mediaUrl);
    qCDebug(lcStories) << "story payload:" << row;
    // Holds the insert error until the loop is over, because C++ does not allow co_await inside a
    // catch handler and removing the upload has to be awaited.
    std::exception_ptr failure;
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            auto insert = m_requests->from(kStories).insert(row);
            co_await insert;
            failure = nullptr;
            break;
        } catch (const supabase::BackendError& e) {
            failure = std::current_exception();
            qCDebug(lcStories) << "story insert failed:" << e.what();
            // The column name may stand in any of the three parts, so they are searched as one
            // text.
            const QString text = e.message + u" "_s + e.details + u" "_s + e.hint;
            // Only a missing column is worth another try, without it.
            const std::optional<QJsonObject> reduced =
                attempt == 0 ? withoutMissingColumns(row, text) : std::nullopt;
            if (!reduced)
                break;
            // Only the first attempt can reach this line. A second failure leaves reduced empty
            // and ends the loop with that later error in failure.
            row = *reduced;
        }
    }
    if (!failure) {
        if (m_services.refresh)
            m_services.refresh->set(m_services.refresh->value() + 1);
        co_return;
    }
    if (!storagePath.isEmpty() && m_services.media) {
        // A failed removal is only logged, so that the caller still receives the insert error
        // rethrown below.
        try {
            const QStringList uploaded{storagePath};
            co_await m_services.media->removeMedia(uploaded);
        } catch (const std::exception& e) {
            qCDebug(lcStories) << "story upload not removed:" << e.what();
        }
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> StoriesApi::deleteStory(QString storyId) {
    if (!validId(storyId))
        throw UserFacingError(u"القصة غير موجودة"_s);
    auto remove = m_requests->from(kStories).remove().eq(u"id"_s, storyId);
    co_await remove;
    // Listeners react to the change of value, not to the number itself. An exception from the
    // delete skips this step.
    if (m_services.refresh)
        m_services.refresh->set(m_services.refresh->value() + 1);
}

QCoro::Task<> StoriesApi::incrementStoryView(QString storyId) {
    const auto me = currentUserId();
    // Without a signed-in reader or a valid id the view is silently not counted; a failed RPC
    // still throws.
    if (!me || !validId(storyId))
        co_return;
    const supabase::RpcArguments args{{u"p_story_id"_s, storyId}, {u"p_user_id"_s, *me}};
    auto call = m_requests->rpc(u"increment_story_view"_s, args);
    co_await call;
}

QCoro::Task<StoriesApi::Stats> StoriesApi::getStoryStats(QString storyId) {
    // Without the cards service the answer is zeros, which a caller cannot tell from a story
    // nobody has seen.
    if (!m_services.cards || !validId(storyId))
        co_return Stats{};
    const PostCardApi::StoryStats s = co_await m_services.cards->getStoryStats(storyId);
    co_return Stats{s.views, s.likes};
}

QCoro::Task<bool> StoriesApi::isStoryLiked(QString storyId) {
    const auto me = currentUserId();
    if (!me || !validId(storyId))
        co_return false;
    auto query = m_requests->from(kReactions)
                     .select(u"type"_s)
                     .eq(u"story_id"_s, storyId)
                     .eq(u"user_id"_s, *me)
                     .maybeSingle();
    const auto answer = co_await query;
    // With no reaction row the data converts to an empty object and the comparison is false. A
    // reaction of another type is also not a like.
    co_return answer.data.toObject().value(u"type"_s).toString() == u"like"_s;
}

// Failures up to and including the RPC reach the caller; from then on the toggle is stored and
// errors are only logged.
QCoro::Task<> StoriesApi::toggleStoryReaction(QString storyId) {
    const auto me = currentUserId();
    if (!me)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    if (!validId(storyId))
        throw UserFacingError(u"القصة غير موجودة"_s);
    const supabase::RpcArguments args{
        {u"p_story_id"_s, storyId}, {u"p_user_id"_s, *me}, {u"p_type"_s, u"like"_s}};
    auto call = m_requests->rpc(u"toggle_story_reaction"_s, args);
    co_await call;
    // Telling the author never undoes the like.
    try {
        // The RPC's answer is not used, so the new state is read back. After a second tap, which
        // takes the like away, this is false and no notice goes out.
        const bool liked = co_await isStoryLiked(storyId);
        if (!liked || !m_services.notifications)
            co_return;
        auto author =
            m_requests->from(kStories).select(u"user_id"_s).eq(u"id"_s, storyId).maybeSingle();
        const auto answer = co_await author;
        const QString owner = answer.data.toObject().value(u"user_id"_s).toString();
        // Readers who like their own story are not notified.
        if (!owner.isEmpty() && owner != *me)
            co_await m_services.notifications->notifyStoryReaction(u"like"_s, *me, storyId, owner);
    } catch (const std::exception& e) {
        qCDebug(lcStories) << "story like not told:" << e.what();
    }
}

// Renames the RPC's visitor fields to the keys that getStoryReactions also uses, so one list view
// can show either result.
QCoro::Task<QList<QJsonObject>> StoriesApi::getStoryViewers(QString storyId) {
    QList<QJsonObject> out;
    if (!validId(storyId))
        co_return out;
    try {
        const supabase::RpcArguments args{
            {u"p_story_id"_s, storyId}, {u"p_limit"_s, kListLimit}, {u"p_offset"_s, 0}};
        auto call = m_requests->rpc(u"get_story_viewers"_s, args);
        const auto answer = co_await call;
        for (const QJsonValue& v : answer.data.toArray()) {
            const QJsonObject r = v.toObject();
            out.append(QJsonObject{{u"id"_s, idText(r.value(u"visitor_id"_s))},
                                   {u"name"_s, textOr(r.value(u"visitor_name"_s), u"مستخدم"_s)},
                                   {u"avatar_url"_s, textOr(r.value(u"visitor_avatar"_s), {})},
                                   {u"viewed_at"_s, r.value(u"viewed_at"_s)}});
            // Holds the limit even if the backend returns more rows than p_limit asked for.
            if (out.size() >= kListLimit)
                break;
        }
    } catch (const std::exception& e) {
        qCDebug(lcStories) << "story viewers unreadable:" << e.what();
        // Drops rows already converted, so a failure gives an empty list and not a partial one.
        out.clear();
    }
    co_return out;
}

QCoro::Task<QList<QJsonObject>> StoriesApi::getStoryReactions(QString storyId) {
    QList<QJsonObject> out;
    if (!validId(storyId))
        co_return out;
    try {
        const supabase::RpcArguments args{{u"p_story_id"_s, storyId},
                                          {u"p_type"_s, u"like"_s},
                                          {u"p_limit"_s, kListLimit},
                                          {u"p_offset"_s, 0}};
        auto call = m_requests->rpc(u"get_story_reactions"_s, args);
        const auto answer = co_await call;
        for (const QJsonValue& v : answer.data.toArray()) {
            const QJsonObject r = v.toObject();
            // A reader without a name gets the same placeholder as in getStoryViewers, and an
            // avatar that is not text becomes an empty string.
            out.append(QJsonObject{{u"id"_s, idText(r.value(u"user_id"_s))},
                                   {u"name"_s, textOr(r.value(u"user_name"_s), u"مستخدم"_s)},
                                   {u"avatar_url"_s, textOr(r.value(u"user_avatar"_s), {})},
                                   {u"type"_s, textOr(r.value(u"type"_s), {})},
                                   {u"reacted_at"_s, r.value(u"reacted_at"_s)}});
            if (out.size() >= kListLimit)
                break;
        }
    } catch (const std::exception& e) {
        qCDebug(lcStories) << "story likers unreadable:" << e.what();
        out.clear();
    }
    co_return out;
}

QCoro::Task<> StoriesApi::trackLinkClick(QString link) {
    // Cuts the stored link to 2048 characters; a link of only spaces is not recorded.
    const QString tag = link.trimmed().left(2048);
    if (tag.isEmpty())
        co_return;
    try {
        auto insert = m_requests->from(kClicks).insert(
            QJsonObject{{u"tag"_s, tag}, {u"clicked_at"_s, nowUtc()}});
        co_await insert;
    } catch (const std::exception&) {
    }
}

QCoro::Task<> StoriesApi::replyToStory(Story story, QString text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // The limit applies to the trimmed reply, so 2000 characters pass and 2001 do not. The prefix
    // added below is not counted.
    if (trimmed.size() > kMaxReplyLength)
        throw UserFacingError(u"الرد طويل جدًا"_s);
    if (!m_services.chats)
        throw UserFacingError(u"المحادثات غير متاحة"_s);
    // The chat must come first, since the message is addressed by its id. A failure in either step
    // reaches the caller.
    const QString chatId = co_await m_services.chats->getOrCreateChat(story.userId);
    const QString content = u"↩️ رد على قصتك: "_s + trimmed;
    co_await m_services.chats->sendMessage(chatId, content, MediaType::Text);
}

} // namespace halvio
