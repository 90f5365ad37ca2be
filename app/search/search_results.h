#pragma once

#include "app/posts/post.h"
#include "app/social_graph/directory_user.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace halvio {

// A space or community named on a post: id, name and picture as the post carries them.
struct SearchPlaceHit {
    QString id;
    QString name;
    QString avatar;
};

// A hit of a listing section (products, properties, job seekers, marriage profiles, notes),
// as the area that owns it words it.
struct SearchListingHit {
    QString id;
    QString title;
    QString subtitle;
};

// The answer of one global search: ten sections, each empty when it found nothing or failed.
struct SearchResults {
    QList<DirectoryUser> users;
    QList<Post> posts;
    QList<Post> videos;
    QList<SearchPlaceHit> spaces;
    QList<SearchPlaceHit> communities;
    // "marketplace", "properties", "jobs", "marriage", "notes".
    QHash<QString, QList<SearchListingHit>> listings;

    // The listing sections, in the order they are shown.
    static QStringList listingKeys();
    bool isEmpty() const;
};

} // namespace halvio
