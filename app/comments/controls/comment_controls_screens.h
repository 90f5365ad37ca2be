#pragma once

namespace halvio {

// Registers the screens of the comment controls that post cards open (who reacted); called
// once at start-up.
class CommentControlsScreens {
public:
    static void install();
};

} // namespace halvio
