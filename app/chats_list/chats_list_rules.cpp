/*
 * Holds the small display rules of the chats list as free functions that keep no state: which
 * chats show and in what order, and how counts, times and initials read. Each result depends on
 * the arguments alone, apart from the default current time.
 */
#include "app/chats_list/chats_list_rules.h"

#include "app/core/number_format_util.h"
#include "app/core/time_utils.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio::chats_list_rules {

QList<Chat> visibleChats(const QList<Chat>& chats, const QSet<QString>& hidden) {
    QList<Chat> out;
    for (const Chat& c : chats)
        if (!hidden.contains(c.id))
            out.append(c);
    // A chat without a time sorts as if from 1970, hence after any later one. The sort is stable,
    // so chats with equal times keep their incoming order.
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    std::stable_sort(out.begin(), out.end(), [&](const Chat& a, const Chat& b) {
        return a.lastMessageAt.value_or(epoch) > b.lastMessageAt.value_or(epoch);
    });
    return out;
}

QString unreadBadgeText(int count) {
    if (count <= 0)
        return {};
    return count >= 100 ? u"99+"_s : QString::number(count);
}

bool isQuickLike(const QString& lastMessage) {
    return lastMessage.trimmed() == u"\u2764\uFE0F"_s;
}

QString formatTime(const QDateTime& time, const QDateTime& now) {
    return NumberFormatUtil::toEasternArabicDigits(formatRelativeTime(time, now));
}

bool isSearchable(const QString& query) {
    return !query.trimmed().isEmpty();
}

QString initialOf(const QString& name) {
    return name.isEmpty() ? u"?"_s : name.left(1);
}

} // namespace halvio::chats_list_rules
