/*
 * Holds the fixed table of how each home slot behaves and turns raw indexes into slots. Lookups go
 * by position, so the table, the enum and `count` must change together.
 */
#include "app/home/home_slot.h"

namespace halvio {

const std::array<HomeSlots::Info, HomeSlots::count>& HomeSlots::table() {
    // Rows must stand in enum order, because info() reads row index(slot): Notes is 11, so its row
    // is the twelfth. A missing row would still compile and leave a zeroed entry at the end.
    static const std::array<Info, count> slots{{
        {HomeSlot::Moments, true, false, true},
        {HomeSlot::Videos, true, false, true},
        {HomeSlot::MySpaces, true, false, true},
        {HomeSlot::Community, true, false, true},
        {HomeSlot::Feed, false, false, true},
        {HomeSlot::Users, true, false, true},
        {HomeSlot::Marketplace, true, true, true},
        {HomeSlot::RealEstate, true, true, true},
        {HomeSlot::JobSeekers, true, true, true},
        {HomeSlot::Marriage, true, true, true},
        {HomeSlot::Charity, true, true, true},
        {HomeSlot::Notes, true, true, true},
        {HomeSlot::Tables, true, true, true},
        {HomeSlot::Notifications, false, false, false},
        {HomeSlot::Settings, false, false, false},
        {HomeSlot::Search, true, false, false},
        {HomeSlot::Chats, true, false, false},
        {HomeSlot::FollowRequests, true, false, false},
    }};
    return slots;
}

std::optional<HomeSlot> HomeSlots::fromIndex(int index) {
    // With 18 slots, 17 gives FollowRequests, while 18 and -1 give none.
    if (index < 0 || index >= count)
        return std::nullopt;
    return static_cast<HomeSlot>(index);
}

} // namespace halvio
