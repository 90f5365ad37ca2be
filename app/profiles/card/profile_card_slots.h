#pragma once

class QWidget;

namespace halvio {

class ProfileCardApi;
class ProfilePage;
class ProfilesApi;
struct ProfileViewState;

// The profile screen's pieces this area builds, from the screen's state: the header card, the
// details card (its edit button opens the screen's edit dialog), the about tab and the locked
// view.
class ProfileCardSlots {
public:
    // `api` reads the card's extras; `profiles` the picture posts.
    static QWidget* card(ProfilePage& page, ProfileCardApi& api, ProfilesApi& profiles);
    static QWidget* detailsCard(ProfilePage& page);
    static QWidget* aboutTab(ProfilePage& page, ProfileCardApi& api);
    static QWidget* lockedView(ProfilePage& page);
};

// What the card's widgets draw of a profile screen's state.
ProfileViewState profileViewStateOf(const ProfilePage& page);

} // namespace halvio
