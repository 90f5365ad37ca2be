#pragma once

#include "app/social_graph/directory_user.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// Pure texts and choices of the suggestions card, computed against a given "now".
namespace halvio::follow_suggestions_card_rules {

inline constexpr int kMaxSuggestions = 20;
inline constexpr int kHeaderAvatars = 7;

// The tile's join line: "انضم اليوم", "انضم أمس", "منذ N أيام", "منذ N أسبوع", "منذ N شهر",
// "منذ N سنة"; "غير متوفر" without a time and "غير صحيح" for one that does not parse. A time
// ahead of now counts as today.
QString joinDate(const QString& iso, const QDateTime& now);

// The display name: the name, else the user name, else "مستخدم".
QString displayName(const DirectoryUser& user);

// The end of the card's header: "اقتراحات لك", or "مشتركون معك: N" after the first
// suggestion's count of mutual followers.
QString headerText(const QList<DirectoryUser>& suggestions);
// "+k" for the suggestions past the header's avatars; empty when all fit.
QString headerChip(int suggestions);

// The line under a tile's name.
struct UpperMutuals {
    QStringList pictures; // one avatar per named mutual follower (at most 4)
    int icons = 0;        // person icons for a count without names (1 to 4)
    QString chip;         // "+k" (names past 4, or a count above 4; "+99+" from 100)
    QString text;         // "مشتركون معك" beside a count chip, else the join line
};
UpperMutuals upperMutuals(const DirectoryUser& user, const QDateTime& now);

// The line at the bottom of a tile; nothing when nobody is shared.
struct LowerMutuals {
    bool shown = false;
    QStringList pictures; // avatars of named mutual followers (at most 3)
    int icons = 0;        // person icons for a count without names (at most 3)
    QString text;         // "N مشترك معك", "99+ مشترك معك"
};
LowerMutuals lowerMutuals(const DirectoryUser& user);

// A loaded list as the card keeps it: the first `kMaxSuggestions` of the (already shuffled)
// list, without the dismissed people.
QList<DirectoryUser> keep(const QList<DirectoryUser>& shuffled, const QStringList& dismissed);

} // namespace halvio::follow_suggestions_card_rules
