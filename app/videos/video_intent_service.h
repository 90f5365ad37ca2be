#pragma once

#include "platform/ui/notifier.h"

#include <QString>

#include <optional>

namespace halvio {

// An open request for the videos tab: the post to show and whether it starts with sound. The
// reels card writes it and moves the shell to the tab; the tab reads it and clears both.
class VideoIntentService {
public:
    static Notifier<std::optional<QString>>& openPostId();
    static Notifier<std::optional<bool>>& openPostUnmute();
};

} // namespace halvio
