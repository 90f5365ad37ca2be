/*
 * Turns loaded people into what the suggestions card shows: which entries stay, and the texts,
 * pictures and icon counts for its header and tiles. No state is kept here and the current time
 * comes in as an argument, so calls may come in any order. When nobody is shared, upperMutuals
 * falls back to joinDate, while lowerMutuals returns a line marked as not shown.
 */
#include "app/social_graph/follow_suggestions_card_rules.h"

#include "app/social_graph/follow_person.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace halvio::follow_suggestions_card_rules {

QString joinDate(const QString& iso, const QDateTime& now) {
    if (iso.isEmpty())
        return u"غير متوفر"_s;
    QDateTime when = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(iso, Qt::ISODate);
    if (!when.isValid())
        return u"غير صحيح"_s;
    // Counts full 24-hour spans, not calendar days: someone who joined 23 hours ago is still
    // today, even past midnight.
    const qint64 days = std::max<qint64>(0, when.secsTo(now) / 86400);
    if (days == 0)
        return u"انضم اليوم"_s;
    if (days == 1)
        return u"انضم أمس"_s;
    if (days < 7)
        return u"منذ %1 أيام"_s.arg(days);
    // Division drops the remainder, so 29 days read as 4 weeks and 364 days as 12 months.
    if (days < 30)
        return u"منذ %1 أسبوع"_s.arg(days / 7);
    if (days < 365)
        return u"منذ %1 شهر"_s.arg(days / 30);
    return u"منذ %1 سنة"_s.arg(days / 365);
}

QString displayName(const DirectoryUser& user) {
    // A stored name equal to the fallback counts as no name, so the user name is preferred over
    // it.
    const bool named = !user.name.trimmed().isEmpty() && user.name != FollowPerson::fallbackName();
    if (named)
        return user.name;
    if (!user.username.trimmed().isEmpty())
        return user.username;
    return FollowPerson::fallbackName();
}

QString headerText(const QList<DirectoryUser>& suggestions) {
    const qint64 m = suggestions.isEmpty() ? 0 : suggestions.first().mutualFollowers.value_or(0);
    return m < 1 ? u"اقتراحات لك"_s : u"مشتركون معك: %1"_s.arg(m);
}

QString headerChip(int suggestions) {
    return suggestions > kHeaderAvatars ? u"+%1"_s.arg(suggestions - kHeaderAvatars) : QString();
}

UpperMutuals upperMutuals(const DirectoryUser& user, const QDateTime& now) {
    UpperMutuals line;
    const auto& named = user.mutualAvatars;
    // Names win over the count: six named followers give four pictures and "+2", whatever
    // mutualFollowers says.
    if (!named.isEmpty()) {
        line.pictures = named.mid(0, 4);
        if (named.size() > 4)
            line.chip = u"+%1"_s.arg(named.size() - 4);
        return line;
    }
    const qint64 n = user.mutualFollowers.value_or(0);
    if (n > 4) {
        line.chip = n >= 100 ? u"+99+"_s : u"+%1"_s.arg(n);
        line.text = u"مشتركون معك"_s;
    } else if (n > 0) {
        line.icons = int(n);
    } else {
        line.text = joinDate(user.createdAt, now);
    }
    return line;
}

LowerMutuals lowerMutuals(const DirectoryUser& user) {
    LowerMutuals line;
    // A given count wins over the number of avatars, so an explicit 0 hides the line even when
    // avatars exist.
    const qint64 c = user.mutualFollowers ? *user.mutualFollowers : user.mutualAvatars.size();
    if (c <= 0)
        return line;
    line.shown = true;
    if (!user.mutualAvatars.isEmpty())
        line.pictures = user.mutualAvatars.mid(0, 3);
    else
        line.icons = int(std::min<qint64>(c, 3));
    line.text = c < 100 ? u"%1 مشترك معك"_s.arg(c) : u"99+ مشترك معك"_s;
    return line;
}

QList<DirectoryUser> keep(const QList<DirectoryUser>& shuffled, const QStringList& dismissed) {
    const QSet<QString> gone(dismissed.begin(), dismissed.end());
    QList<DirectoryUser> out;
    // The cut comes before the filter, so dismissed people are not replaced from further down: 3
    // dismissed among the first 20 leave 17.
    for (const DirectoryUser& u : shuffled.mid(0, kMaxSuggestions))
        if (!gone.contains(u.id))
            out.append(u);
    return out;
}

} // namespace halvio::follow_suggestions_card_rules
