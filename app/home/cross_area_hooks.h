#pragma once

namespace halvio {

// Fills the openers one area leaves for screens of another that it cannot link: the comment
// settings of the post menu and the composer's article editor. Called once at start-up.
void installCrossAreaHooks();

} // namespace halvio
