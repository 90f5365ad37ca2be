/*
 * Makes the post cards' reaction details hook open AsyncReactionDetailsSheet with the card's post.
 */
#include "app/comments/controls/comment_controls_screens.h"

#include "app/comments/controls/async_reaction_details_sheet.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_screens.h"

namespace halvio {

void CommentControlsScreens::install() {
    PostCardScreens::instance().reactionDetails = [](PostCard* card, const Post& post) {
        // Looked up at each call, not at install; without a posts API nothing opens.
        PostsApi* posts = PostCardContext::processDefault().posts;
        if (card && posts)
            AsyncReactionDetailsSheet::show(card, *posts, post.id, post.reactionCounts);
    };
}

} // namespace halvio
