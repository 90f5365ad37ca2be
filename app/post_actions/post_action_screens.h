#pragma once

namespace halvio {

// Fills the post cards' action-menu and hide openers with this area's sheets. Called once at
// start-up.
void registerPostActionScreens();

} // namespace halvio
