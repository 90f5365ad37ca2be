#pragma once

#include <functional>

class QWidget;

namespace halvio {

class ProfilePage;

// The pieces of the profile screen that other parts of the profile area build: the header card,
// the details card and about tab, the locked view, and the screens the app bar and side panel
// open. Those parts fill their hook once at start-up; an empty builder gives a named placeholder
// and an empty opener leaves its button out. Builders run once per data change of the page.
struct ProfileSlots {
    using Builder = std::function<QWidget*(ProfilePage& page)>;
    using Opener = std::function<void(ProfilePage& page)>;

    Builder card;        // object name of the placeholder: "profileCardSlot"
    Builder detailsCard; // "profileDetailsCardSlot", the first row of the posts tab
    Builder aboutTab;    // "profileAboutSlot"
    Builder lockedView;  // "profileLockedSlot", in place of every tab of a locked profile

    Opener openOptions;      // another user's profile: the options sheet
    Opener openVisitors;     // own profile: the visitors page
    Opener openActivityLog;  // own profile
    Opener openVerification; // own profile
    Opener onEditPressed;    // own profile: the avatar and cover edit entry
    Opener openEditDialog;   // own profile: the details edit dialog ("تعديل التفاصيل")
    Opener openAccountSwitcher;

    static ProfileSlots& instance();
};

} // namespace halvio
