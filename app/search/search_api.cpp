/*
 * Runs one text through people, posts and the registered listing providers and gathers the hits
 * into a single result. The sections run one after the other, each awaited before the next starts.
 * Posts are fetched once and matched locally, and that one list feeds the posts, videos, spaces
 * and communities. A section that fails with a std::exception is logged and the search goes on, so
 * the caller cannot tell a failed section from one without hits.
 */
#include "app/search/search_api.h"

#include "app/core/error_utils.h"
#include "app/hashtags/hashtags_api.h"
#include "app/posts/post_pages_api.h"
#include "app/search/search_match.h"
#include "app/social_graph/social_graph_api.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcSearch, "halvio.search")

namespace {

// An absent value matches no query.
bool holds(const std::optional<QString>& value, const QString& query) {
    return value && SearchMatch::holds(*value, query);
}

// Adds a place once per id. `at` maps an id to its index in the list, so a second post from the
// same place overwrites the name and avatar and leaves the position alone. The list must not be
// reordered or shortened while `at` is in use.
void addPlace(QList<SearchPlaceHit>& list, QHash<QString, int>& at, const QString& id,
              const QString& name, const QString& avatar) {
    if (const auto it = at.constFind(id); it != at.constEnd()) {
        list[*it].name = name;
        list[*it].avatar = avatar;
        return;
    }
    at.insert(id, int(list.size()));
    list.append({id, name, avatar});
}

} // namespace

SearchApi::SearchApi(Options options)
    : m_options(std::move(options)) {}

void SearchApi::matchPosts(const QList<Post>& posts, const QString& query, int limit,
                           SearchResults& into) {
    QHash<QString, int> spaceAt, communityAt;
    for (const Post& p : posts) {
        const bool matches = SearchMatch::holds(p.content, query) ||
                             SearchMatch::holds(p.userName, query) ||
                             holds(p.postContextText, query) || holds(p.authorName, query);
        if (matches && into.posts.size() < limit)
            into.posts.append(p);
        // Videos have their own count: with a limit of 5, a matching video that comes after five
        // matching posts is left out of posts but still enters videos.
        if (matches && p.type == PostType::Video && into.videos.size() < limit)
            into.videos.append(p);
        // Places match on their own name, whether or not the post itself matched.
        if (p.isSpacePost && p.spaceId && holds(p.spaceName, query))
            addPlace(into.spaces, spaceAt, *p.spaceId, p.spaceName.value_or(QString()),
                     p.spaceAvatar.value_or(QString()));
        if (p.isCommunityPost && p.communityId && holds(p.communityName, query))
            addPlace(into.communities, communityAt, *p.communityId,
                     p.communityName.value_or(QString()), p.communityAvatar.value_or(QString()));
    }
    // Cut only after the loop: the index map needs the full list, and later posts may still update
    // a place already in it.
    into.spaces = into.spaces.mid(0, limit);
    into.communities = into.communities.mid(0, limit);
}

// A second provider under the same key replaces the first. Searches already past their copy of the
// table keep the old one.
void SearchApi::addProvider(const QString& key, Provider provider) {
    m_providers.insert(key, std::move(provider));
}

// False when the kind has no opener, the opener is empty or the id is empty; nothing is opened
// then.
bool SearchApi::openListing(QWidget* from, const QString& kind, const QString& id) const {
    const auto opener = m_options.openers.constFind(kind);
    if (opener == m_options.openers.constEnd() || !*opener || id.isEmpty())
        return false;
    (*opener)(from, id);
    return true;
}

QCoro::Task<SearchResults> SearchApi::searchEverything(QString text, int limit) {
    SearchResults results;
    // Each listing key gets an entry up front, so callers find an empty list for it after a blank
    // text, a missing provider or a failure.
    for (const QString& key : SearchResults::listingKeys())
        results.listings.insert(key, {});
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        co_return results;
    // Copied out: nothing of this object is touched after a wait.
    SocialGraphApi* people = m_options.people;
    PostPagesApi* postsApi = m_options.posts;
    HashtagsApi* hashtags = m_options.hashtags;
    const QHash<QString, Provider> providers = m_providers;
    if (people) {
        try {
            results.users = co_await people->searchUsers(trimmed, limit);
        } catch (const std::exception& e) {
            qCDebug(lcSearch) << "users section failed:" << ErrorUtils::errorText(e);
        }
    }
    if (postsApi) {
        try {
            QList<Post> newest = co_await postsApi->fetchPostsPaginatedWithFilter();
            if (hashtags && !newest.isEmpty()) {
                QStringList ids;
                for (const Post& p : newest)
                    ids << p.id;
                // Muted posts are dropped before matching, so they cannot bring in a space or
                // community either. If this lookup throws, matchPosts is not reached and all four
                // post sections stay empty.
                const QSet<QString> muted = co_await hashtags->postsWithMutedHashtags(ids);
                newest.removeIf([&muted](const Post& p) { return muted.contains(p.id); });
            }
            matchPosts(newest, trimmed, limit, results);
        } catch (const std::exception& e) {
            qCDebug(lcSearch) << "posts sections failed:" << ErrorUtils::errorText(e);
        }
    }
    for (const QString& key : SearchResults::listingKeys()) {
        // A key nobody registered yields an empty function, which must not be called.
        const Provider provider = providers.value(key);
        if (!provider)
            continue;
        try {
            QList<SearchListingHit> hits = co_await provider(trimmed, limit);
            // Cut here as well, so the limit holds even when a provider returns more than it was
            // asked for.
            results.listings[key] = hits.mid(0, limit);
        } catch (const std::exception& e) {
            qCDebug(lcSearch) << key << "section failed:" << ErrorUtils::errorText(e);
        }
    }
    co_return results;
}

} // namespace halvio
