/*
 * Maps the hashtag path to a page. The tag is trimmed and handed to the builder otherwise
 * unchanged; its normalized form only decides whether an empty page is shown instead.
 */
#include "app/hashtags/page/hashtag_routes.h"

#include "app/core/page_factory.h"
#include "app/hashtags/hashtags_api.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

QList<RouteRow> hashtagRoutes(std::function<QWidget*(const QString& tag)> page) {
    return {
        {Route::Hashtag, u"/hashtag/:tag"_s,
         [page](const RouteState& s) -> QWidget* {
             const QString tag = s.param(u"tag"_s).trimmed();
             if (HashtagsApi::normalizedTag(tag).isEmpty())
                 return emptyPage(u"hashtagMissing"_s);
             return page(tag);
         }},
    };
}

} // namespace halvio
