#pragma once

#include "app/core/route_table.h"

class QWidget;

namespace halvio {

class Post;
struct PostViewsContext;

// Where the post views enter the application: the full view of a card's post and the
// "/post/:id" page.
class PostViewsScreens {
public:
    // The full view of `post` over the window of `from`. When `from` is a post card and
    // `followCard` holds, what the full view changes shows on the card too.
    static void openFullView(QWidget* from, const Post& post, bool followCard,
                             PostViewsContext& context);
    // The detail page of "/post/:id"; "?comments=1" (or a true "showComments" extra) asks it
    // to read the comments as well.
    static QWidget* postPage(const RouteState& state, PostViewsContext& context);
    // The same page for "/video/:id", with the video's not-found text.
    static QWidget* videoPage(const RouteState& state, PostViewsContext& context);
    static bool showCommentsFor(const RouteState& state);
};

} // namespace halvio
