/*
 * Keeps the open request in two function-local statics, each created empty on first use and shared
 * by all callers.
 */
#include "app/videos/video_intent_service.h"

namespace halvio {

Notifier<std::optional<QString>>& VideoIntentService::openPostId() {
    static Notifier<std::optional<QString>> n(std::nullopt);
    return n;
}

Notifier<std::optional<bool>>& VideoIntentService::openPostUnmute() {
    static Notifier<std::optional<bool>> n(std::nullopt);
    return n;
}

} // namespace halvio
