/*
 * Opens the full view over an existing window and builds the detail pages that the routes ask for.
 * Both kinds of screen receive a pointer to the caller's context, which therefore has to outlive
 * them.
 */
#include "app/post_views/post_views_screens.h"

#include "app/post_card/post_card.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_views/post_detail_page.h"
#include "app/post_views/post_full_view_screen.h"
#include "app/post_views/post_views_context.h"
#include "platform/ui/navigator.h"

#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace halvio {

void PostViewsScreens::openFullView(QWidget* from, const Post& post, bool followCard,
                                    PostViewsContext& context) {
    if (!from)
        return;
    PostFullViewScreen::PostUpdated onUpdated;
    auto* card = qobject_cast<PostCard*>(from);
    if (followCard && card) {
        // The card can be deleted while the full view is still open. QPointer then turns null and
        // the update is skipped.
        QPointer<PostCard> owner{card};
        onUpdated = [owner](const Post& received) {
            if (owner)
                owner->setPost(PostCardRules::mergeVisualStyle(owner->post(), received));
        };
    }
    // Without a card to follow, onUpdated stays empty.
    Navigator::of(from).push(new PostFullViewScreen(post, onUpdated, &context));
}

bool PostViewsScreens::showCommentsFor(const RouteState& state) {
    const QString flag = state.queryParam(u"comments"_s);
    if (flag == u"1"_s || flag == u"true"_s)
        return true;
    // Any other query value ends up here, so "comments=0" does not override a true extra. An extra
    // that is not a map gives an empty one and thus false.
    const QVariantMap extra = state.extra.toMap();
    return extra.value(u"showComments"_s).toBool();
}

QWidget* PostViewsScreens::postPage(const RouteState& state, PostViewsContext& context) {
    return new PostDetailPage(state.param(u"id"_s), showCommentsFor(state), &context);
}

QWidget* PostViewsScreens::videoPage(const RouteState& state, PostViewsContext& context) {
    auto* page = new PostDetailPage(state.param(u"id"_s), showCommentsFor(state), &context);
    page->setMissingText(u"الفيديو غير موجود"_s);
    return page;
}

} // namespace halvio
