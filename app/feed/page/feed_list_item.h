#pragma once

#include "app/feed/feed_slot.h"

#include <QList>
#include <QSet>
#include <QString>

namespace halvio {

// One row of the home feed list, rebuilt from the controller's slots at every change.
struct FeedListItem {
    enum class Kind { Stories, RecentPosters, Drafts, Slot, Reels, Suggestions };

    Kind kind = Kind::Slot;
    FeedSlot slot;  // Kind::Slot
    int group = -1; // Kind::Suggestions

    // Stable across rebuilds: "slot_" + slot id for slots.
    QString key() const;
    bool operator==(const FeedListItem& other) const {
        return kind == other.kind && slot == other.slot && group == other.group;
    }

    static constexpr int kGroupSize = 6;
    // The posts shown before the reels card.
    static constexpr int kPostsBeforeReels = 7;

    // The header markers, then the slots in groups of six (a hidden post still counts towards
    // its group but gives no row), the reels card right after the seventh post shown, and the
    // suggestions card after every group unless the reader closed that group's card.
    static QList<FeedListItem> compose(const QList<FeedSlot>& slots,
                                       const QSet<QString>& hiddenPostIds,
                                       const QSet<int>& dismissedGroups);
};

} // namespace halvio
