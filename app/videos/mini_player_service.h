#pragma once

#include <QPointer>

#include <functional>

namespace halvio {

class MiniPlayerWidget;
class Navigator;

namespace media {
class VideoPlayer;
}

// Shows a running video in the floating player above every page of the window, so it goes on
// while the user moves elsewhere. At most one floating player exists. The caller keeps owning
// the player; when the caller lets go of it while it floats (adopt), the floating player takes
// it over and frees it when it closes.
class MiniPlayerService {
public:
    static constexpr int kStartX = 12;
    static constexpr int kStartY = 400;

    // `navigator`: the window's navigator (null: the application's). Nothing shows without one.
    static void showMiniPlayer(media::VideoPlayer* player, std::function<void()> expand,
                               Navigator* navigator = nullptr);
    static void hideMiniPlayer();

    // The floating player now shown, or null.
    static MiniPlayerWidget* current();
    // Whether `player` is the one floating now.
    static bool isShowing(const media::VideoPlayer* player);
    // The owner of `player` lets go of it: a floating `player` becomes the floating player's
    // own; any other is deleted with the caller as before (false).
    static bool adopt(media::VideoPlayer* player);
};

} // namespace halvio
