#pragma once

#include <array>
#include <optional>

namespace halvio {

// The home shell's page slots, in the order of their indexes (tabs are numbered like them).
enum class HomeSlot : int {
    Moments = 0,
    Videos,
    MySpaces,
    Community,
    Feed,
    Users,
    Marketplace,
    RealEstate,
    JobSeekers,
    Marriage,
    Charity,
    Notes,
    Tables,
    Notifications,
    Settings,
    Search,
    Chats,
    FollowRequests,
};

// The badge counts of the tab strip, in the order of their tabs.
enum class HomeCount : int { NewVideos = 0, UnreadChats, UnreadNotifications };

// What each slot is and how it is selected.
class HomeSlots {
public:
    struct Info {
        HomeSlot slot;
        bool byTab;          // a tab of its number shows it (else the start page shows)
        bool section;        // a section page of the sidebar, opened as an extra section
        bool keepsSelection; // the current index follows it (pages up to the tables)
    };

    static constexpr int count = 18;
    // The pages the swipe gesture moves between, in order.
    static constexpr std::array<HomeSlot, 5> swipeOrder{HomeSlot::Moments, HomeSlot::Videos,
                                                        HomeSlot::Chats, HomeSlot::Notifications,
                                                        HomeSlot::FollowRequests};

    static const std::array<Info, count>& table();
    static const Info& info(HomeSlot slot) { return table()[index(slot)]; }
    static constexpr int index(HomeSlot slot) { return static_cast<int>(slot); }
    // None for an index outside the slots.
    static std::optional<HomeSlot> fromIndex(int index);
};

} // namespace halvio
