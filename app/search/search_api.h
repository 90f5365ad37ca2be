#pragma once

#include "app/search/search_results.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class HashtagsApi;
class PostPagesApi;
class SocialGraphApi;

// One search over all sections: people from the backend, posts, videos, spaces and
// communities matched among the newest posts the reader may see (without those of the
// reader's muted hashtags), and the listing sections from the providers their areas register
// (a section without a provider stays empty).
class SearchApi {
public:
    // A listing section's search: the text as typed (trimmed) and the limit.
    using Provider = std::function<QCoro::Task<QList<SearchListingHit>>(QString, int)>;
    // Opens a listing section's hit (by its id) over `from`.
    using Opener = std::function<void(QWidget* from, const QString& id)>;
    struct Options {
        SocialGraphApi* people = nullptr; // null: no people section
        PostPagesApi* posts = nullptr;    // null: no post sections
        HashtagsApi* hashtags = nullptr;  // null: muted hashtags' posts are not left out
        // By the hit's kind ("marriage", ...); a kind without one is not there yet.
        QHash<QString, Opener> openers;
    };

    explicit SearchApi(Options options);

    // The search of one listing section ("notes", ...), registered by the area that owns it.
    void addProvider(const QString& key, Provider provider);
    // Opens a listing hit through its area; false when the area has no opener for the kind.
    bool openListing(QWidget* from, const QString& kind, const QString& id) const;

    // Never fails: a failed section is logged and stays empty. A blank text asks nothing.
    QCoro::Task<SearchResults> searchEverything(QString text, int limit);

    // The post sections of `posts` (newest first) for the text, as `SearchMatch` reads it:
    // matches by text, shown name, context line or author; videos among them; the spaces and
    // communities whose name holds it, once each, in first-seen order with the last post's name.
    static void matchPosts(const QList<Post>& posts, const QString& query, int limit,
                           SearchResults& into);

private:
    Options m_options;
    // The listing sections, by key, as their areas registered them.
    QHash<QString, Provider> m_providers;
};

} // namespace halvio
