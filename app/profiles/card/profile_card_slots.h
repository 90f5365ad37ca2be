#pragma once

namespace halvio {

class ProfilePage;
struct ProfileViewState;

// Puts the header card, the details card, the about tab and the locked view into the profile
// screen's slots, and the verification opener on its app bar. Called once at start-up.
void registerProfileCardSlots();

// What the card's widgets draw of a profile screen's state.
ProfileViewState profileViewStateOf(const ProfilePage& page);

} // namespace halvio
