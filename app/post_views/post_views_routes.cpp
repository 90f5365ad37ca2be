/*
 * Ties the post and video addresses to their page builders, with both rows drawing on the same
 * context.
 */
#include "app/post_views/post_views_routes.h"

#include "app/post_views/post_views_screens.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> postViewsRoutes(CurrentOf<PostViewsContext> context) {
    return {
        rowOn(context, Route::Post, u"/post/:id"_s, &PostViewsScreens::postPage, true),
        rowOn(context, Route::Video, u"/video/:id"_s, &PostViewsScreens::videoPage, true),
    };
}

} // namespace halvio
