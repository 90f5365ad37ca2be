/*
 * Turns reaction counts and loaded reactors into what the details sheet shows. The functions hold
 * no state: pageKinds orders the pages from the counts, while rows filters the reactors, marks
 * them through isNew and sorts them. The caller passes in the current time, so one call judges its
 * rows against a single moment.
 */
#include "app/comments/controls/reaction_details_rules.h"

#include <algorithm>

namespace halvio {

QList<ReactionType> ReactionDetailsRules::pageKinds(const QMap<ReactionType, int>& counts) {
    QList<ReactionType> kinds = counts.keys();
    // QMap hands out its keys in ascending order, and the stable sort keeps that order among equal
    // counts.
    std::stable_sort(kinds.begin(), kinds.end(), [&counts](ReactionType a, ReactionType b) {
        return counts.value(a) > counts.value(b);
    });
    return kinds;
}

int ReactionDetailsRules::total(const QMap<ReactionType, int>& counts) {
    int sum = 0;
    for (const int c : counts)
        sum += c;
    return sum;
}

bool ReactionDetailsRules::isNew(const QDateTime& reactedAt, const QDateTime& now) {
    if (!reactedAt.isValid())
        return false;
    // Whole days, the difference truncated; a later time than now counts as new.
    const qint64 days = reactedAt.secsTo(now) / 86400;
    // 3 days and 23 hours truncate to 3 and are new; 4 full days are not.
    return days <= 3;
}

QList<ReactionDetailsEntry> ReactionDetailsRules::rows(const ReactorsByKind& loaded,
                                                       std::optional<ReactionType> kind,
                                                       const QDateTime& now) {
    QList<ReactionDetailsEntry> out;
    for (const auto& [k, reactors] : loaded) {
        if (kind && *kind != k)
            continue;
        for (const PostReactor& r : reactors)
            out.append({r, k, isNew(r.reactedAt, now)});
    }
    // Rows equal in both keys stay in loaded order.
    std::stable_sort(out.begin(), out.end(),
                     [](const ReactionDetailsEntry& a, const ReactionDetailsEntry& b) {
                         if (a.isNew != b.isNew)
                             return a.isNew;
                         return a.reactor.person.name < b.reactor.person.name;
                     });
    return out;
}

} // namespace halvio
