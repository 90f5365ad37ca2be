/*
 * Maps log entries to what the screen shows: title, icon, subtitle, time, the post to open, error
 * text and filter chips. The functions keep no state besides one constant lookup table, so they
 * can be called in any order. Missing or unknown data gives a fallback or an empty optional, not
 * an error.
 */
#include "app/studio/activity_log_rules.h"

#include "app/core/error_utils.h"
#include "platform/supabase/backend_error.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

struct TypeLook {
    QString title;
    QString icon;
};

const QHash<QString, TypeLook>& looks() {
    // Built once, on the first call, and handed out by reference. The lookups below call looks()
    // twice and compare iterators, which is valid because both calls return the same table.
    static const QHash<QString, TypeLook> table{
        {u"create_post"_s, {u"نشرت منشوراً"_s, u"edit_note"_s}},
        {u"update_post"_s, {u"عدّلت منشوراً"_s, u"edit_note"_s}},
        {u"delete_post"_s, {u"حذفت منشوراً"_s, u"delete_outline"_s}},
        {u"create_comment"_s, {u"علّقت على منشور"_s, u"chat_bubble_outline"_s}},
        {u"reply_comment"_s, {u"رددت على تعليق"_s, u"chat_bubble_outline"_s}},
        {u"delete_comment"_s, {u"حذفت تعليقاً"_s, u"chat_bubble_outline"_s}},
        {u"like_post"_s, {u"أعجبت بمنشور"_s, u"favorite_border"_s}},
        {u"unlike_post"_s, {u"أزلت الإعجاب"_s, u"heart_broken"_s}},
        {u"share_post"_s, {u"شاركت منشوراً"_s, u"share"_s}},
        {u"upload_video"_s, {u"رفعت فيديو"_s, u"video_library"_s}},
        {u"delete_video"_s, {u"حذفت فيديو"_s, u"delete_outline"_s}},
        {u"watch_video"_s, {u"شاهدت فيديو"_s, u"play_circle_outline"_s}},
        {u"update_profile"_s, {u"حدّثت الملف الشخصي"_s, u"person_outline"_s}},
    };
    return table;
}

} // namespace

// A type without a row in the table is shown as it stands: "pin_post" gives the title "pin_post"
// and, in iconForType, the icon "history".
QString ActivityLogRules::titleForType(const QString& type) {
    const auto it = looks().constFind(type);
    return it == looks().cend() ? type : it->title;
}

QString ActivityLogRules::iconForType(const QString& type) {
    const auto it = looks().constFind(type);
    return it == looks().cend() ? u"history"_s : it->icon;
}

std::optional<QString> ActivityLogRules::subtitle(const ActivityLogEntry& entry) {
    if (!entry.extraData)
        return std::nullopt;
    const QJsonValue snippet = entry.extraData->value(u"snippet"_s);
    // A snippet that is not a string counts as empty, and so does one of spaces alone; the card
    // then leaves the line out.
    const QString text = snippet.isString() ? snippet.toString().trimmed() : QString();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QString ActivityLogRules::formatTime(const ActivityLogEntry& entry) {
    // Entries from fromMap have a valid time. One built by hand may not, and then yields an empty
    // text.
    const QDateTime local = entry.createdAt.toLocalTime();
    if (!local.isValid())
        return entry.createdAt.toString(Qt::ISODateWithMs);
    return local.toString(u"yyyy/MM/dd  HH:mm"_s);
}

std::optional<QString> ActivityLogRules::postIdToOpen(const ActivityLogEntry& entry) {
    // The extra data goes first because the target need not be a post: with target "c3" and
    // post_id "p7", the entry opens "p7". An empty or non-string post_id falls through to the
    // target.
    if (entry.extraData) {
        const QJsonValue post = entry.extraData->value(u"post_id"_s);
        if (post.isString() && !post.toString().isEmpty())
            return post.toString();
    }
    if (entry.type == u"update_profile")
        return std::nullopt; // its target is a user
    if (entry.targetId && !entry.targetId->isEmpty())
        return entry.targetId;
    return std::nullopt;
}

QString ActivityLogRules::friendlyErrorMessage(const std::exception& error) {
    // Only backend errors carry a code to compare; other exceptions go straight to the general
    // wording below.
    if (const auto* b = dynamic_cast<const supabase::BackendError*>(&error)) {
        // The table is missing on this backend: said plainly, without naming it.
        if (b->code == u"42P01"_s || b->code == u"PGRST205"_s || b->code == u"PGRST204"_s)
            return u"ميزة سجل النشاطات غير مفعلة على الخادم بعد."_s;
    }
    return ErrorUtils::userFriendlyMessage(error, u"حدث خطأ غير متوقع. حاول مرة أخرى."_s);
}

// The order matters to the screen, which pairs its chips with this list by index.
QList<std::pair<QString, std::optional<QString>>> ActivityLogRules::filters() {
    return {{u"الكل"_s, std::nullopt},    {u"منشورات"_s, u"post"_s},
            {u"تعليقات"_s, u"comment"_s}, {u"فيديوهات"_s, u"video"_s},
            {u"قصص"_s, u"story"_s},       {u"الملف الشخصي"_s, u"profile"_s}};
}

} // namespace halvio
