/*
 * Gives the listing section keys in display order and tells whether an answer holds no hit; a
 * listing key mapped to an empty list counts as nothing.
 */
#include "app/search/search_results.h"

using namespace Qt::StringLiterals;

namespace halvio {

QStringList SearchResults::listingKeys() {
    return {u"marketplace"_s, u"properties"_s, u"jobs"_s, u"marriage"_s, u"notes"_s};
}

bool SearchResults::isEmpty() const {
    if (!users.isEmpty() || !posts.isEmpty() || !videos.isEmpty() || !spaces.isEmpty() ||
        !communities.isEmpty())
        return false;
    for (const auto& list : listings)
        if (!list.isEmpty())
            return false;
    return true;
}

} // namespace halvio
