/*
 * Shapes backend rows into list items in steps that the caller runs in order. usableRows filters
 * and sorts the rows, senderIds tells which profiles to fetch, and shape groups the rows and joins
 * the profiles in. shape takes the first row of a group as its newest, so it depends on the order
 * usableRows leaves. Pass both the same Shaping, since its live flag drops own rows in one and
 * turns on unique ids and new-sender marks in the other. Nothing is kept between calls but
 * constant lists of type names.
 */
#include "app/notifications/notification_feed.h"

#include "app/core/json_row.h"
#include "app/notifications/notifications_logging.h"

#include <QJsonDocument>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Reads a member as text whether the backend sent a string or a whole number, so 42 and "42" give
// the same id and the same group key. Any other kind of value gives an empty string, which callers
// treat as missing.
QString rowText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toInteger());
    return {};
}

QDateTime rowTime(const QJsonObject& row) {
    return JsonRow(row).time(u"created_at");
}

// Kinds whose rows may be merged into one item when several share a target. A kind added here also
// needs a result in foldedType, or it becomes like_multiple.
bool folds(const QString& type) {
    static const QSet<QString> kinds{u"like"_s,       u"reaction"_s,
                                     u"comment"_s,    u"community_reaction"_s,
                                     u"video_like"_s, u"follow"_s};
    return kinds.contains(type);
}

// Comments get their own folded type and follows keep theirs; the remaining foldable kinds,
// reactions and video likes included, all become like_multiple.
QString foldedType(const QString& type) {
    if (type == u"comment")
        return u"comment_multiple"_s;
    if (type == u"follow")
        return type;
    return u"like_multiple"_s;
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may hold on to
// the reference.
const QStringList& NotificationFeed::shownTypes() {
    static const QStringList types{u"like"_s,
                                   u"like_multiple"_s,
                                   u"comment"_s,
                                   u"comment_multiple"_s,
                                   u"comment_reaction"_s,
                                   u"reply"_s,
                                   u"share"_s,
                                   u"follow"_s,
                                   u"follow_multiple"_s,
                                   u"follow_accept"_s,
                                   u"space_invite"_s,
                                   u"space_follow_invite"_s,
                                   u"space_follow"_s,
                                   u"space_comment"_s,
                                   u"space_reaction"_s,
                                   u"community_invite"_s,
                                   u"community_comment"_s,
                                   u"community_reaction"_s,
                                   u"community_join"_s,
                                   u"chat"_s,
                                   u"new_message"_s,
                                   u"app"_s,
                                   u"poll_vote"_s,
                                   u"story_reaction"_s,
                                   u"story_comment"_s,
                                   u"mention"_s,
                                   u"content_report"_s,
                                   u"video_report"_s,
                                   u"new_podcast"_s,
                                   u"new_video"_s,
                                   u"new_post"_s,
                                   u"new_job"_s,
                                   u"new_property"_s,
                                   u"new_marriage_post"_s,
                                   u"new_charity_post"_s,
                                   u"new_job_seeker_post"_s,
                                   u"new_marketplace_product"_s,
                                   u"marketplace_favorite"_s,
                                   u"charity_interest"_s,
                                   u"login_alert"_s};
    return types;
}

const QStringList& NotificationFeed::countedTypes() {
    static const QStringList types = [] {
        // Derived from shownTypes, so a type added there is counted by the badge as well unless it
        // is removed here.
        QStringList out = shownTypes();
        out.removeAll(u"marketplace_favorite"_s);
        out.removeAll(u"charity_interest"_s);
        return out;
    }();
    return types;
}

std::optional<QJsonObject> NotificationFeed::_parseNotificationData(const QJsonValue& value) {
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {
        // Malformed text, or JSON text of an array, yields a document that is no object and
        // therefore gives none.
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return std::nullopt;
}

QList<QJsonObject> NotificationFeed::usableRows(const QJsonArray& rows, const Shaping& shaping) {
    QList<QJsonObject> out;
    out.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        // A value that is no object turns into an empty row, which the check for a type then
        // leaves out.
        const QJsonObject row = value.toObject();
        const QDateTime at = rowTime(row);
        if (rowText(row, u"type"_s).isEmpty() || !at.isValid()) {
            qCDebug(lcNotifications) << "notification row left out:" << rowText(row, u"id"_s);
            continue;
        }
        // The bound itself is inside the window: a row dated exactly windowStart stays.
        if (shaping.windowStart && at < *shaping.windowStart)
            continue;
        // A login alert stays even when its sender is the signed-in user. The test for an empty me
        // matters because rows without a sender would otherwise compare equal to it and disappear.
        if (shaping.live && !shaping.me.isEmpty() && rowText(row, u"sender_id"_s) == shaping.me &&
            rowText(row, u"type"_s) != u"login_alert")
            continue;
        out.append(row);
    }
    // Newest first, whatever order the rows came in; equal times keep theirs.
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return rowTime(a) > rowTime(b);
    });
    return out;
}

// Keeps the order of first appearance and skips rows without a sender, so senders 5, 3, 5 give 5,
// 3.
QStringList NotificationFeed::senderIds(const QList<QJsonObject>& rows) {
    QStringList ids;
    QSet<QString> seen;
    for (const QJsonObject& row : rows) {
        const QString sender = rowText(row, u"sender_id"_s);
        if (!sender.isEmpty() && !seen.contains(sender)) {
            seen.insert(sender);
            ids.append(sender);
        }
    }
    return ids;
}

QString NotificationFeed::senderName(const std::optional<QJsonObject>& profile) {
    if (profile)
        for (const QString& key : {u"full_name"_s, u"name"_s, u"username"_s})
            if (profile->value(key).isString())
                return profile->value(key).toString().trimmed();
    return u"مستخدم"_s;
}

QList<AppNotification> NotificationFeed::shape(const QList<QJsonObject>& rows,
                                               const QHash<QString, QJsonObject>& profiles,
                                               const Shaping& shaping) {
    // Groups by kind and target, in the order of their newest row.
    QList<QList<QJsonObject>> groups;
    // Holds positions in groups instead of references, because appending to the list may move its
    // elements.
    QHash<QString, qsizetype> groupOf;
    for (const QJsonObject& row : rows) {
        // Two likes on target 12 share the key "like|12". Rows without a target share a key per
        // type, such as "follow|", so follows that carry no ref_id still fold together.
        const QString key = rowText(row, u"type"_s) + u'|' + rowText(row, u"ref_id"_s);
        const auto it = groupOf.constFind(key);
        if (it == groupOf.constEnd()) {
            groupOf.insert(key, groups.size());
            groups.append({row});
        } else {
            groups[*it].append(row);
        }
    }

    QList<AppNotification> items;
    items.reserve(groups.size());
    for (const QList<QJsonObject>& group : std::as_const(groups)) {
        const QJsonObject& newest = group.first();
        AppNotification n;
        n.type = rowText(newest, u"type"_s);
        // A lone row keeps its own type, so a single like stays like and only two or more become
        // like_multiple.
        const bool folded = group.size() > 1 && folds(n.type);
        if (folded) {
            QSet<QString> seen;
            bool allRead = true;
            // The rows arrive newest first, and so ids and reactorIds come out in that order too.
            // A sender who appears twice adds two ids but one reactor.
            for (const QJsonObject& row : group) {
                n.ids.append(rowText(row, u"id"_s));
                const QString sender = rowText(row, u"sender_id"_s);
                if (!sender.isEmpty() && !seen.contains(sender)) {
                    seen.insert(sender);
                    n.reactorIds.append(sender);
                }
                // One unread row is enough to make the whole folded item unread.
                allRead = allRead && JsonRow(row).flag(u"read");
            }
            // Rows 9, 7 and 4 give the id "9|7|4". A new row in the group changes this id, so it
            // is no lasting key for a folded item.
            n.id = n.ids.join(u'|');
            n.read = allRead;
            n.type = foldedType(n.type);
        } else {
            n.id = rowText(newest, u"id"_s);
            n.ids = {n.id};
            n.read = JsonRow(newest).flag(u"read");
        }
        n.senderId = rowText(newest, u"sender_id"_s);
        // Checked on the raw value because rowText gives an empty string for a missing ref_id,
        // which would look like a target that is present.
        if (newest.value(u"ref_id"_s).isString() || newest.value(u"ref_id"_s).isDouble())
            n.refId = rowText(newest, u"ref_id"_s);
        n.data = _parseNotificationData(newest.value(u"data"_s));
        n.createdAt = rowTime(newest);

        // The profile is that of the newest row's sender, so a folded item shows the name and
        // picture of the person who acted last. Without a profile the name falls back to the
        // default and the picture and flags stay empty.
        std::optional<QJsonObject> profile;
        if (const auto it = profiles.constFind(n.senderId); it != profiles.constEnd())
            profile = *it;
        n.senderName = senderName(profile);
        if (profile) {
            const JsonRow p(*profile);
            n.senderAvatar = p.text(u"avatar_url");
            n.isVerified = p.flag(u"is_verified");
            n.isGoldVerified = p.flag(u"is_gold_verified");
            if (shaping.live) {
                const QDateTime joined = p.time(u"created_at");
                // The limit is 259200 seconds: an account two days old is new, one exactly three
                // days old is not.
                n.senderIsNew = joined.isValid() && joined.secsTo(shaping.now) < 3 * 86400;
            }
        }
        items.append(std::move(n));
    }

    if (shaping.live) {
        // One item per id: the later one stays.
        QHash<QString, qsizetype> at;
        QList<AppNotification> unique;
        for (AppNotification& n : items) {
            const auto it = at.constFind(n.id);
            if (it == at.constEnd()) {
                at.insert(n.id, unique.size());
                unique.append(std::move(n));
            } else if (n.createdAt > unique[*it].createdAt) {
                // Takes over the place of the older item, so the list stays free of duplicates; on
                // equal times the first one is kept.
                unique[*it] = std::move(n);
            }
        }
        items = std::move(unique);
    }
    // Sorts by each item's own time, so the result is newest first even after a replacement above.
    // Equal times keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [](const AppNotification& a, const AppNotification& b) {
                         return a.createdAt > b.createdAt;
                     });
    return items;
}

} // namespace halvio
