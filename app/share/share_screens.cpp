/*
 * Plugs the share options sheet into the PostCardScreens singleton through a callback that
 * captures nothing; registering again just assigns it anew.
 */
#include "app/share/share_screens.h"

#include "app/post_card/post_card.h"
#include "app/post_card/post_card_screens.h"
#include "app/share/share_options_sheet.h"

namespace halvio {

void registerShareScreens() {
    PostCardScreens::instance().share = [](PostCard* card, const Post& post) {
        openShareOptionsSheet(card, post);
    };
}

} // namespace halvio
