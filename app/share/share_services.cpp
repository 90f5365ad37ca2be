/*
 * Builds a post's web link from the configured site and the app's route, dropping trailing slashes
 * from the site so that the joint has just one.
 */
#include "app/share/share_services.h"

#include "app/core/route_table.h"

using namespace Qt::StringLiterals;

namespace halvio {

QString ShareServices::postWebLink(const QString& postId) const {
    QString site = webSiteUrl;
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + routes::post(postId);
}

} // namespace halvio
