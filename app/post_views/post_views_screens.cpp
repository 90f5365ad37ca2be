#include "app/post_views/post_views_screens.h"

#include "app/comments/sheet/show_comments_sheet.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_rules.h"
#include "app/post_card/post_card_screens.h"
#include "app/post_views/post_detail_page.h"
#include "app/post_views/post_full_view_screen.h"
#include "app/post_views/post_views_context.h"
#include "platform/stickers/giphy_stickers.h"
#include "platform/ui/navigator.h"

#include <QPointer>
#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The GIF sticker picker with this machine's service settings.
std::function<QCoro::Task<std::optional<QString>>(QWidget*)> postViewsStickerPicker() {
    return [](QWidget* context) { return stickers::GiphyStickers::pickStickerUrl(context); };
}

std::function<void(QWidget*, const Post&)> postViewsCommentsSheet() {
    return [](QWidget* context, const Post& post) { showCommentsSheet(context, post); };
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
