/*
 * Keeps one set of openers for the whole process, created on the first call with every opener
 * empty.
 */
#include "app/post_card/post_card_screens.h"

namespace halvio {

PostCardScreens& PostCardScreens::instance() {
    static PostCardScreens screens;
    return screens;
}

} // namespace halvio
