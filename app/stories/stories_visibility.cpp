/*
 * Provides one process-wide flag holder, built on the first call.
 */
#include "app/stories/stories_visibility.h"

namespace halvio {

StoriesVisibility& StoriesVisibility::instance() {
    static StoriesVisibility visibility;
    return visibility;
}

} // namespace halvio
