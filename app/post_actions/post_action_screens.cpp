/*
 * Stores two openers in the shared PostCardScreens instance; the menu one goes through spawn
 * because openMenu returns a coroutine task that this plain callback cannot await, while
 * showHideOptions is an ordinary call.
 */
#include "app/post_actions/post_action_screens.h"

#include "app/post_actions/post_action_menu.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_screens.h"
#include "platform/ui/spawn.h"

using namespace Qt::StringLiterals;

namespace halvio {

void registerPostActionScreens() {
    PostCardScreens& screens = PostCardScreens::instance();
    screens.actionMenu = [](PostCard* card, const Post&) {
        spawn(PostActionMenu::openMenu(card), u"post action menu"_s);
    };
    screens.hideOptions = [](PostCard* card, const Post&) {
        PostActionMenu::showHideOptions(card);
    };
}

} // namespace halvio
