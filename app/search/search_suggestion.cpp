/*
 * Turns the sections of a search answer into uniform card hits and opens the screen behind a hit.
 * The kind string drives it all: it picks the section, label and icon in ofKind(), is stored as
 * the hit's type, and later selects the branch in open(). A new kind therefore needs an entry in
 * kinds(), the label and icon tables, ofKind() and open(), or it falls to the general label, an
 * empty list or the "not available" notice.
 */
#include "app/search/search_suggestion.h"

#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "platform/ui/text_direction.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QString hitOrElse(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

// Line breaks become spaces one for one, so "a\nb" reads "a b" and a blank line leaves two spaces.
QString hitOneLine(QString text) {
    text.replace(u'\n', u' ');
    return text;
}

// Maps a kind to its key in SearchResults::listings. Some differ, such as "property" and
// "properties", so a kind must not be used as the key directly. The values have to match
// SearchResults::listingKeys().
const QHash<QString, QString>& listingSection() {
    static const QHash<QString, QString> keys{{u"marketplace"_s, u"marketplace"_s},
                                              {u"property"_s, u"properties"_s},
                                              {u"job"_s, u"jobs"_s},
                                              {u"marriage"_s, u"marriage"_s},
                                              {u"note"_s, u"notes"_s}};
    return keys;
}

} // namespace

QStringList SearchSuggestion::kinds() {
    return {u"user"_s,        u"post"_s,     u"video"_s, u"space"_s,    u"community"_s,
            u"marketplace"_s, u"property"_s, u"job"_s,   u"marriage"_s, u"note"_s};
}

QString SearchSuggestion::typeLabel(const QString& kind) {
    static const QHash<QString, QString> labels{
        {u"user"_s, u"مستخدم"_s},      {u"post"_s, u"منشور"_s},      {u"video"_s, u"فيديو"_s},
        {u"marketplace"_s, u"منتج"_s}, {u"space"_s, u"مساحة"_s},     {u"community"_s, u"مجتمع"_s},
        {u"property"_s, u"عقار"_s},    {u"job"_s, u"باحث عن عمل"_s}, {u"marriage"_s, u"الزواج"_s},
        {u"note"_s, u"مذكرة"_s}};
    return labels.value(kind, u"نتيجة"_s);
}

QString SearchSuggestion::iconFor(const QString& kind) {
    static const QHash<QString, QString> icons{
        {u"user"_s, u"person"_s},     {u"post"_s, u"article"_s},     {u"video"_s, u"videocam"_s},
        {u"space"_s, u"dashboard"_s}, {u"community"_s, u"groups"_s}, {u"marketplace"_s, u"store"_s},
        {u"property"_s, u"home"_s},   {u"job"_s, u"work"_s},         {u"marriage"_s, u"favorite"_s},
        {u"note"_s, u"note"_s}};
    return icons.value(kind, u"search"_s);
}

// An unknown kind matches no branch and gives an empty list.
QList<SearchSuggestion> SearchSuggestion::ofKind(const SearchResults& r, const QString& kind) {
    QList<SearchSuggestion> out;
    const QString icon = iconFor(kind);
    if (kind == u"user"_s) {
        for (const DirectoryUser& u : r.users) {
            // The title falls back in steps: name, then user name, then the general word for a
            // user. The second line is the handle, isolated so that its "@" keeps its place within
            // right-to-left text, or the bio when there is no user name.
            SearchSuggestion s{kind,
                               hitOrElse(hitOrElse(u.name, u.username), u"مستخدم"_s),
                               u.username.isEmpty() ? u.bio
                                                    : TextDirection::isolate(u"@"_s + u.username),
                               icon,
                               u.id,
                               u.avatarUrl,
                               {},
                               u.isVerified,
                               u.isGoldVerified};
            out.append(s);
        }
    } else if (kind == u"post"_s || kind == u"video"_s) {
        const QString fallback = kind == u"post"_s ? u"منشور"_s : u"فيديو"_s;
        for (const Post& p : kind == u"post"_s ? r.posts : r.videos) {
            const QString name = hitOrElse(p.userName, p.authorName.value_or(QString()));
            // The posts section may hold videos. Such a hit gets the type and icon of a video but
            // stays in its section, and a missing author name still falls back to the word for a
            // post.
            const QString postKind = p.type == PostType::Video ? u"video"_s : kind;
            out.append({postKind,
                        hitOrElse(name, fallback),
                        hitOneLine(p.content),
                        iconFor(postKind),
                        p.id,
                        {},
                        p,
                        p.isVerified,
                        p.isGoldVerified});
        }
    } else if (kind == u"space"_s || kind == u"community"_s) {
        for (const SearchPlaceHit& h : kind == u"space"_s ? r.spaces : r.communities)
            out.append({kind, hitOrElse(h.name, typeLabel(kind)), {}, icon, h.id, h.avatar, {}});
    } else if (listingSection().contains(kind)) {
        // A section missing from the answer reads as an empty list. value() returns a temporary,
        // which the range-for keeps alive for the whole loop.
        for (const SearchListingHit& h : r.listings.value(listingSection().value(kind)))
            out.append({kind,
                        hitOrElse(h.title, typeLabel(kind)),
                        hitOneLine(h.subtitle),
                        icon,
                        h.id,
                        {},
                        {}});
    }
    return out;
}

// The conditions test what each screen needs. A post needs the whole post, so a hit with just a
// refId does not open here. Job seekers open as a list, whatever the id. Marriage hits, and hits
// of other kinds without their id, end in the notice.
void SearchSuggestion::open(QWidget* from, const SearchSuggestion& s) {
    if (s.type == u"user"_s && !s.refId.isEmpty()) {
        ScreenOpener::of(from).openProfile(from, s.refId, s.title);
    } else if ((s.type == u"post"_s || s.type == u"video"_s) && !s.post.id.isEmpty()) {
        ScreenOpener::of(from).openPostFullView(from, s.post, false);
    } else if ((s.type == u"space"_s || s.type == u"community"_s) && !s.refId.isEmpty()) {
        const Route route = s.type == u"space"_s ? Route::Space : Route::Community;
        if (!pushRoute(from, route, {{u"id"_s, s.refId}}))
            ScreenOpener::showNotAvailable(from, s.title);
    } else if (s.type == u"note"_s && !s.refId.isEmpty()) {
        ScreenOpener::of(from).openNote(from, s.refId, s.title);
    } else if (s.type == u"job"_s) {
        ScreenOpener::of(from).openJobSeekers(from);
    } else if (s.type == u"property"_s && !s.refId.isEmpty()) {
        ScreenOpener::of(from).openProperty(from, s.refId);
    } else if (s.type == u"marketplace"_s && !s.refId.isEmpty()) {
        ScreenOpener::of(from).openProduct(from, s.refId);
    } else {
        // The other listing areas are not there yet.
        ScreenOpener::showNotAvailable(from, typeLabel(s.type));
    }
}

} // namespace halvio
