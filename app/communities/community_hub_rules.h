#pragma once

#include "app/communities/model/community.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

// A community's recent posting: posts of the last 24 hours and of the last 7 days.
struct CommunityActivity {
    int posts24h = 0;
    int posts7d = 0;
    bool operator==(const CommunityActivity&) const = default;
};

// One recent post of a community as its hub card lists it.
struct CommunityPostPreview {
    QString id;
    QString content;
    QDateTime createdAt;
    QString type;
    std::optional<QString> mediaUrl;
    // A missing or unreadable time is the time of building.
    static CommunityPostPreview fromMap(const QJsonObject& row);
};

// The hub's pure rules: ordering, scoring, filtering, the derived lists and the texts of a card.
class CommunityHubRules {
public:
    enum class SortOption { MostActive, MostMembers, Newest, ClosestInterests };
    static QList<SortOption> sortOptions();
    static QString sortLabel(SortOption option);

    static inline const QString kAll = QStringLiteral("الكل");

    using Activity = QHash<QString, CommunityActivity>;

    static CommunityActivity activityOf(const Activity& activity, const Community& community);
    static int interestScore(const Community& community, const QStringList& keywords);
    // A sorted copy; every order descending.
    static QList<Community> sortList(QList<Community> communities, SortOption option,
                                     const Activity& activity, const QStringList& keywords);
    // The communities whose trimmed category equals `category` ("الكل": any) and whose name,
    // description or category holds `search` (lower-cased; empty: any), in input order.
    static QList<Community> applyFilters(const QList<Community>& communities,
                                         const QString& category, const QString& search);
    // "الكل", then the distinct trimmed non-empty categories in code-unit order.
    static QStringList categories(const QList<Community>& communities);
    // Communities with a post in the last 24 hours, busiest first.
    static QList<Community> activeNowItems(const QList<Community>& communities,
                                           const Activity& activity);
    static QList<Community> suggestedItems(const QList<Community>& communities,
                                           const QSet<QString>& memberships,
                                           const QString& category, const QString& search,
                                           SortOption option, const Activity& activity,
                                           const QStringList& keywords);
    // The keywords of a profile row: its profile_category, then its interests (a list, or a
    // text split at "," and ";"), lower-cased, without repeats, in first-seen order.
    static QStringList interestKeywords(const QJsonObject& profile);
    // "الآن", "قبل N دقيقة", "قبل N ساعة", "قبل N يوم", else yyyy/MM/dd.
    static QString formatPreviewTime(const QDateTime& createdAt, const QDateTime& now);
    // The preview line's text.
    static QString previewText(const CommunityPostPreview& preview);
    // The join button's label: pending, member, or neither.
    static QString joinLabel(bool member, bool pending);
    // The letter of a community without pictures.
    static QString initialOf(const QString& name);
};

} // namespace halvio
