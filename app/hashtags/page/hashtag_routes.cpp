#include "app/hashtags/page/hashtag_routes.h"

#include "app/comments/thread/comment_thread_links.h"
#include "app/core/navigation.h"
#include "app/core/page_factory.h"
#include "app/hashtags/hashtags_api.h"
#include "app/hashtags/page/hashtag_page.h"
#include "app/post_card/post_card_screens.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

void openHashtagPage(QWidget* from, const QString& tag) {
    // The tag goes in as one path segment: the route table encodes it.
    if (!HashtagsApi::normalizedTag(tag).isEmpty())
        pushRoute(from, Route::Hashtag, {{u"tag"_s, tag}});
}

} // namespace

QList<RouteRow> hashtagRoutes() {
    return {
        {Route::Hashtag, u"/hashtag/:tag"_s,
         [](const RouteState& s) -> QWidget* {
             const QString tag = s.param(u"tag"_s).trimmed();
             if (HashtagsApi::normalizedTag(tag).isEmpty())
                 return emptyPage(u"hashtagMissing"_s);
             return new HashtagPage(tag);
         }},
    };
}

void installHashtagOpeners() {
    CommentThreadLinks::instance().openHashtag = openHashtagPage;
    PostCardScreens::instance().openHashtag = openHashtagPage;
}

} // namespace halvio
