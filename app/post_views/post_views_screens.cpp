#include "app/post_views/post_views_screens.h"

#include "app/post_card/post_card.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/post_card_screens.h"
#include "app/post_views/post_detail_page.h"
#include "app/post_views/post_full_view_screen.h"
#include "app/post_views/post_views_context.h"
#include "platform/ui/navigator.h"

#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The GIF sticker picker of the comments area: to be set here once it is built; until then the
// sticker button says stickers are not available.
std::function<QCoro::Task<std::optional<QString>>(QWidget*)> postViewsStickerPicker() {
    return {};
}

// The comments sheet of the comments area: to be set here once it is built; until then the
// full view offers no sheet button.
std::function<void(QWidget*, const Post&)> postViewsCommentsSheet() {
    return {};
}

void postViewsOpenFullView(PostCard* card, const Post& post, bool followCard,
                           PostViewsContext* context) {
    if (!card)
        return;
    PostFullViewScreen::PostUpdated onUpdated;
    if (followCard) {
        QPointer<PostCard> owner{card};
        onUpdated = [owner](const Post& received) {
            if (owner)
                owner->setPost(PostCardRules::mergeVisualStyle(owner->post(), received));
        };
    }
    Navigator::of(card).push(new PostFullViewScreen(post, onUpdated, context));
}

} // namespace

void PostViewsScreens::install(PostViewsContext* given) {
    PostViewsContext& context = given ? *given : PostViewsContext::processDefault();
    if (!context.pickStickerUrl)
        context.pickStickerUrl = postViewsStickerPicker();
    if (!context.openCommentsSheet)
        context.openCommentsSheet = postViewsCommentsSheet();
    PostCardScreens& screens = PostCardScreens::instance();
    PostViewsContext* shared = &context;
    screens.fullView = [shared](PostCard* card, const Post& post) {
        postViewsOpenFullView(card, post, false, shared);
    };
    screens.comments = [shared](PostCard* card, const Post& post) {
        postViewsOpenFullView(card, post, true, shared);
    };
}

bool PostViewsScreens::showCommentsFor(const RouteState& state) {
    const QString flag = state.queryParam(u"comments"_s);
    if (flag == u"1"_s || flag == u"true"_s)
        return true;
    const QVariantMap extra = state.extra.toMap();
    return extra.value(u"showComments"_s).toBool();
}

RouteRow PostViewsScreens::postRoute(PostViewsContext* context) {
    return {Route::Post, u"/post/:id"_s,
            [context](const RouteState& state) -> QWidget* {
                return new PostDetailPage(state.param(u"id"_s), showCommentsFor(state), context);
            },
            true};
}

} // namespace halvio
