#pragma once

namespace halvio {

// Fills the post card's share screen with the share options sheet. Called once at start-up.
void registerShareScreens();

} // namespace halvio
