#pragma once

#include "app/chats/chat.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace halvio::chats_list_rules {

// The chats not hidden, newest last message first; chats without a time last.
QList<Chat> visibleChats(const QList<Chat>& chats, const QSet<QString>& hidden);
// "" for none, the count up to 99, "99+" from 100.
QString unreadBadgeText(int count);
// Whether a last message is the quick like: the red heart with its variation selector.
bool isQuickLike(const QString& lastMessage);
// The relative time in Eastern Arabic digits.
QString formatTime(const QDateTime& time, const QDateTime& now = QDateTime::currentDateTimeUtc());
// Whether a query is worth sending: not blank.
bool isSearchable(const QString& query);
// The first character of a name, "?" for an empty one.
QString initialOf(const QString& name);

} // namespace halvio::chats_list_rules
