/*
 * Turns lists of communities, together with a table of recent posting keyed by community id, into
 * the ordered and filtered lists and the Arabic texts of the hub. Nothing is remembered between
 * calls, so a caller passes the lists, memberships, search and keywords in again whenever one of
 * them changes. Suggestions run in three steps: joined communities are dropped, the category and
 * search filters are applied, and the rest is sorted. Ordering by interests relies on the
 * lower-cased keywords that interestKeywords produces. A community without an entry in the
 * activity table counts as having no posts.
 */
#include "app/communities/community_hub_rules.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A missing text becomes an empty string, which holds no non-empty needle, so callers need no
// separate test for it.
QString lowerOf(const std::optional<QString>& text) {
    return text.value_or(QString()).toLower();
}

// Accepts scalars of different JSON types, so an id sent as 7 and one sent as "7" both read as
// "7". Seventeen significant digits are enough to tell any two doubles apart. Null, arrays,
// objects and missing keys give an empty text.
QString ruleText(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    return {};
}

} // namespace

CommunityPostPreview CommunityPostPreview::fromMap(const QJsonObject& row) {
    CommunityPostPreview p;
    p.id = ruleText(row.value(u"id"_s));
    p.content = ruleText(row.value(u"content"_s));
    // A missing created_at reaches the parser as an empty text and yields an invalid time, so the
    // check below covers absent and malformed values alike.
    p.createdAt = QDateTime::fromString(ruleText(row.value(u"created_at"_s)), Qt::ISODateWithMs);
    if (!p.createdAt.isValid())
        p.createdAt = QDateTime::currentDateTime();
    p.type = ruleText(row.value(u"type"_s));
    // Unlike the other fields, a number or boolean is not turned into text here: the address stays
    // unset. An empty string is kept as it is, which is why previewText tests for both.
    if (row.value(u"media_url"_s).isString())
        p.mediaUrl = row.value(u"media_url"_s).toString();
    return p;
}

// A new option needs an entry here and a case in sortLabel and sortList; without a case there,
// sortList would hand the list back in input order.
QList<CommunityHubRules::SortOption> CommunityHubRules::sortOptions() {
    return {SortOption::MostActive, SortOption::MostMembers, SortOption::Newest,
            SortOption::ClosestInterests};
}

QString CommunityHubRules::sortLabel(SortOption option) {
    switch (option) {
    case SortOption::MostActive:
        return u"الأكثر نشاطًا"_s;
    case SortOption::MostMembers:
        return u"الأكبر أعضاء"_s;
    case SortOption::Newest:
        return u"الأحدث"_s;
    case SortOption::ClosestInterests:
        return u"الأقرب لاهتماماتك"_s;
    }
    return {};
}

CommunityActivity CommunityHubRules::activityOf(const Activity& activity,
                                                const Community& community) {
    // QHash::value gives a default entry for an unknown id, so the result is 0 and 0 rather than
    // an error.
    return activity.value(community.id);
}

// Adds up points over the keywords: 3 for a hit in the category, 2 in the name, 1 in the
// description. With the keyword "music", a community named "Music Lovers" in the category "music"
// and without a description scores 3 + 2 = 5. Keywords must already be lower-cased, because just
// the community's own texts are lowered here.
int CommunityHubRules::interestScore(const Community& community, const QStringList& keywords) {
    if (keywords.isEmpty())
        return 0;
    const QString name = community.name.toLower();
    const QString description = lowerOf(community.description);
    const QString category = lowerOf(community.category);
    int score = 0;
    for (const QString& k : keywords) {
        // Every string contains the empty string, so an empty keyword would add 6 points to any
        // community.
        if (k.isEmpty())
            continue;
        if (category.contains(k))
            score += 3;
        if (name.contains(k))
            score += 2;
        if (description.contains(k))
            score += 1;
    }
    return score;
}

// Works on its own copy of the list. The sorts are stable, so communities that tie on all criteria
// keep their input order and do not swap places between refreshes of the same data.
QList<Community> CommunityHubRules::sortList(QList<Community> list, SortOption option,
                                             const Activity& activity,
                                             const QStringList& keywords) {
    auto act = [&activity](const Community& c) { return activity.value(c.id); };
    switch (option) {
    case SortOption::MostActive:
        std::stable_sort(list.begin(), list.end(), [&](const Community& a, const Community& b) {
            const CommunityActivity x = act(a), y = act(b);
            // The day's count decides first: 5 posts today rank above 4 today, even if the latter
            // has 100 in the week. The week's count and then the members break ties.
            if (x.posts24h != y.posts24h)
                return x.posts24h > y.posts24h;
            if (x.posts7d != y.posts7d)
                return x.posts7d > y.posts7d;
            return a.memberCount > b.memberCount;
        });
        break;
    case SortOption::MostMembers:
        std::stable_sort(list.begin(), list.end(), [](const Community& a, const Community& b) {
            return a.memberCount > b.memberCount;
        });
        break;
    case SortOption::Newest:
        std::stable_sort(list.begin(), list.end(), [](const Community& a, const Community& b) {
            return a.createdAt > b.createdAt;
        });
        break;
    case SortOption::ClosestInterests: {
        // Scores are worked out once per community before sorting, since the comparator runs many
        // times and scoring searches three texts per keyword.
        QHash<QString, int> scores;
        for (const Community& c : std::as_const(list))
            scores.insert(c.id, interestScore(c, keywords));
        std::stable_sort(list.begin(), list.end(), [&](const Community& a, const Community& b) {
            const int x = scores.value(a.id), y = scores.value(b.id);
            if (x != y)
                return x > y;
            // Without keywords all scores are 0, so this order then rests on the day's posts and
            // the member count.
            if (act(a).posts24h != act(b).posts24h)
                return act(a).posts24h > act(b).posts24h;
            return a.memberCount > b.memberCount;
        });
        break;
    }
    }
    return list;
}

QList<Community> CommunityHubRules::applyFilters(const QList<Community>& communities,
                                                 const QString& category, const QString& search) {
    const QString needle = search.toLower();
    QList<Community> out;
    for (const Community& c : communities) {
        // An exact, case-sensitive match against the trimmed value, the same form in which
        // categories() lists it.
        if (category != kAll && c.category.value_or(QString()).trimmed() != category)
            continue;
        if (!needle.isEmpty() && !c.name.toLower().contains(needle) &&
            !lowerOf(c.description).contains(needle) && !lowerOf(c.category).contains(needle))
            continue;
        out.append(c);
    }
    return out;
}

QStringList CommunityHubRules::categories(const QList<Community>& communities) {
    QStringList found;
    for (const Community& c : communities) {
        const QString cat = c.category.value_or(QString()).trimmed();
        if (!cat.isEmpty() && !found.contains(cat))
            found.append(cat);
    }
    std::sort(found.begin(), found.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    // Added after the sort, so that it stays first whatever its place in code-unit order would be.
    found.prepend(kAll);
    return found;
}

QList<Community> CommunityHubRules::activeNowItems(const QList<Community>& communities,
                                                   const Activity& activity) {
    QList<Community> out;
    for (const Community& c : communities)
        if (activity.value(c.id).posts24h > 0)
            out.append(c);
    // Equal counts keep their input order.
    std::stable_sort(out.begin(), out.end(), [&activity](const Community& a, const Community& b) {
        return activity.value(a.id).posts24h > activity.value(b.id).posts24h;
    });
    return out;
}

QList<Community> CommunityHubRules::suggestedItems(const QList<Community>& communities,
                                                   const QSet<QString>& memberships,
                                                   const QString& category, const QString& search,
                                                   SortOption option, const Activity& activity,
                                                   const QStringList& keywords) {
    QList<Community> notJoined;
    for (const Community& c : communities)
        if (!memberships.contains(c.id))
            notJoined.append(c);
    // Filtering comes first, so that communities which will not be shown are neither scored nor
    // sorted.
    return sortList(applyFilters(notJoined, category, search), option, activity, keywords);
}

// Gathers raw texts first, then lowers and deduplicates them together. A category "Art" with the
// interests "Music; Art,,music" gives "art", "music": the empty piece is dropped and the later
// repeats are skipped.
QStringList CommunityHubRules::interestKeywords(const QJsonObject& profile) {
    QStringList raw;
    const QString category = ruleText(profile.value(u"profile_category"_s)).trimmed();
    if (!category.isEmpty())
        raw.append(category);
    const QJsonValue interests = profile.value(u"interests"_s);
    if (interests.isArray()) {
        for (const QJsonValue& v : interests.toArray()) {
            const QString t = ruleText(v);
            if (!t.isEmpty())
                raw.append(t);
        }
    } else if (interests.isString() && !interests.toString().trimmed().isEmpty()) {
        static const QRegularExpression separators(u"[,;]"_s);
        for (const QString& piece : interests.toString().split(separators)) {
            const QString t = piece.trimmed();
            if (!t.isEmpty())
                raw.append(t);
        }
    }
    QStringList out;
    for (const QString& k : std::as_const(raw)) {
        // Lowered before the lookup, so that spellings differing in case count as one keyword and
        // do not score twice.
        const QString lower = k.toLower();
        if (!out.contains(lower))
            out.append(lower);
    }
    return out;
}

// Integer division rounds down: 90 seconds read as 1 minute and 7199 seconds as 1 hour. A time in
// the future gives a negative difference and so falls under the first case. From exactly 7 days
// on, the date is shown, with month and day padded to two digits.
QString CommunityHubRules::formatPreviewTime(const QDateTime& createdAt, const QDateTime& now) {
    const qint64 seconds = createdAt.secsTo(now);
    if (seconds < 60)
        return u"الآن"_s;
    if (seconds < 3600)
        return u"قبل "_s + QString::number(seconds / 60) + u" دقيقة"_s;
    if (seconds < 86400)
        return u"قبل "_s + QString::number(seconds / 3600) + u" ساعة"_s;
    if (seconds < 7 * 86400)
        return u"قبل "_s + QString::number(seconds / 86400) + u" يوم"_s;
    const QDate d = createdAt.date();
    return QString::number(d.year()) + u'/' + QString::number(d.month()).rightJustified(2, u'0') +
           u'/' + QString::number(d.day()).rightJustified(2, u'0');
}

QString CommunityHubRules::previewText(const CommunityPostPreview& preview) {
    if (!preview.content.isEmpty())
        return preview.content;
    if (preview.mediaUrl && !preview.mediaUrl->isEmpty())
        return u"منشور وسائط"_s;
    return u"منشور بدون نص"_s;
}

QString CommunityHubRules::joinLabel(bool member, bool pending) {
    // Tested before membership, so a pending request decides the label even when both flags are
    // set.
    if (pending)
        return u"قيد المراجعة"_s;
    if (member)
        return u"غادر"_s;
    return u"انضمام"_s;
}

QString CommunityHubRules::initialOf(const QString& name) {
    if (name.isEmpty())
        return u"M"_s;
    return name.left(1).toUpper();
}

} // namespace halvio
