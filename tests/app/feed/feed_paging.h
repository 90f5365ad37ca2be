#pragma once

#include "app/feed/feed_controller.h"
#include "app/feed/page/feed_content.h"
#include "platform/ui/spawn.h"
#include "tests/support/test_support.h"

#include <QStringList>

#include <algorithm>

namespace halvio::test {

// Other suites post into the same feed meanwhile, so a test's own posts can sit past the first
// page: read further pages until every one of `ids` is listed.
inline bool pageUntilListed(FeedContent* page, const QStringList& ids, int timeoutMs = 30000) {
    const auto listed = [page](const QString& id) {
        const QList<Post> posts = page->feed().posts();
        return std::any_of(posts.begin(), posts.end(), [&](const Post& p) { return p.id == id; });
    };
    return waitFor(
        [&] {
            const bool all = std::all_of(ids.begin(), ids.end(), listed);
            if (!all && !page->isLoading() && !page->feed().isLoadingMore() &&
                page->feed().hasMore())
                halvio::spawn(page->_loadMore(), QStringLiteral("test paging"));
            return all;
        },
        timeoutMs);
}

} // namespace halvio::test
