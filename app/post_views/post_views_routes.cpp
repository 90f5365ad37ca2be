#include "app/post_views/post_views_routes.h"

#include "app/post_views/post_views_screens.h"

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> postViewsRoutes(CurrentOf<PostViewsContext> context) {
    const auto onContext = [context](Route id, const QString& pattern,
                                     QWidget* (*build)(const RouteState&, PostViewsContext&)) {
        return RouteRow{id, pattern,
                        [context, build](const RouteState& state) {
                            const std::shared_ptr<PostViewsContext> current = context();
                            return keepAliveWith(build(state, *current), current);
                        },
                        true};
    };
    return {
        onContext(Route::Post, u"/post/:id"_s, &PostViewsScreens::postPage),
        onContext(Route::Video, u"/video/:id"_s, &PostViewsScreens::videoPage),
    };
}

} // namespace halvio
