/*
 * Flattens the feed's slots into the rows the page shows, markers included. compose builds the
 * list anew from its arguments and keeps nothing between calls, so the caller finds changes by
 * comparing two results through equality and key().
 */
#include "app/feed/page/feed_list_item.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

FeedListItem feedMarker(FeedListItem::Kind kind, int group = -1) {
    FeedListItem item;
    item.kind = kind;
    item.group = group;
    return item;
}

} // namespace

QString FeedListItem::key() const {
    switch (kind) {
    case Kind::Stories:
        return u"stories"_s;
    case Kind::RecentPosters:
        return u"recent_posters"_s;
    case Kind::Drafts:
        return u"drafts"_s;
    case Kind::Reels:
        return u"short_reels"_s;
    case Kind::Suggestions:
        return u"suggestion_"_s + QString::number(group);
    case Kind::Slot:
        break;
    }
    return u"slot_"_s + slot.id;
}

QList<FeedListItem> FeedListItem::compose(const QList<FeedSlot>& slots,
                                          const QSet<QString>& hiddenPostIds,
                                          const QSet<int>& dismissedGroups) {
    QList<FeedListItem> items{feedMarker(Kind::Stories), feedMarker(Kind::RecentPosters),
                              feedMarker(Kind::Drafts)};
    int postsShown = 0;
    bool reelsAdded = false;
    const qsizetype count = slots.size();
    for (qsizetype start = 0, group = 0; start < count; start += kGroupSize, ++group) {
        // Eight slots make groups 0 to 5 and 6 to 7; the short last group gets a suggestions card
        // too.
        const qsizetype end = std::min(count, start + kGroupSize);
        for (qsizetype i = start; i < end; ++i) {
            const FeedSlot& slot = slots.at(i);
            // Skipped inside its group, a hidden post does not move later slots into another
            // group.
            if (!slot.isSkeleton() && hiddenPostIds.contains(slot.post->id))
                continue;
            FeedListItem entry;
            entry.slot = slot;
            items.append(entry);
            if (slot.isSkeleton())
                continue;
            ++postsShown;
            // Skeletons and hidden posts do not count. With slots 0 to 7 filled and slot 2 hidden,
            // the reels row follows slot 7.
            if (postsShown == kPostsBeforeReels && !reelsAdded) {
                items.append(feedMarker(Kind::Reels));
                reelsAdded = true;
            }
        }
        if (!dismissedGroups.contains(int(group)))
            items.append(feedMarker(Kind::Suggestions, int(group)));
    }
    return items;
}

} // namespace halvio
