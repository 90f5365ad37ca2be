#pragma once

#include "app/core/route_table.h"

namespace halvio {

struct PostViewsContext;

// Where the post views enter the application: the post card's full-view and comments openers
// and the "/post/:id" route.
class PostViewsScreens {
public:
    // Fills the post card's openers once, at start-up. The screens use `context` (null: the
    // process's), which outlives them.
    static void install(PostViewsContext* context = nullptr);
    // The detail page of "/post/:id"; "?comments=1" (or a true "showComments" extra) asks it
    // to read the comments as well.
    static RouteRow postRoute(PostViewsContext* context = nullptr);
    static bool showCommentsFor(const RouteState& state);
};

} // namespace halvio
