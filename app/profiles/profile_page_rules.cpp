/*
 * Sorts posts, decides which kinds a post belongs to, and turns file details and medal ids into
 * display text, icon names, openable addresses or keys. The functions hold no state between calls
 * beyond constant tables, and only the sorting changes its argument. The post tests build on each
 * other, with the live test starting from the video test, and they are independent, so one post
 * can pass several of them. Missing or unreadable input yields a plain fallback: false, an empty
 * string, no value or a default icon.
 */
#include "app/profiles/profile_page_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// An absent id, a blank one and the literal text "null" in any letter case all count as no place,
// so a post carrying "NULL" or "  " is not treated as belonging to one.
bool rulesNamesPlace(const std::optional<QString>& id) {
    if (!id)
        return false;
    const QString t = id->trimmed();
    return !t.isEmpty() && t.compare(u"null"_s, Qt::CaseInsensitive) != 0;
}

// Integer ids compare as numbers; others keep their order (greater text first as a tie-break).
bool rulesGreaterId(const QString& a, const QString& b) {
    // Both ids must parse for the numeric comparison: "10" then ranks above "9", which a text
    // comparison would reverse.
    bool okA = false, okB = false;
    const qlonglong na = a.toLongLong(&okA), nb = b.toLongLong(&okB);
    if (okA && okB)
        return na > nb;
    return a > b;
}

} // namespace

// One sign is enough: a flag, a usable id or the source type. A post with its flag unset but a
// community id of "12" still counts.
bool ProfilePageRules::isPlacePost(const Post& post) {
    return post.isCommunityPost || rulesNamesPlace(post.communityId) ||
           post.postSourceType == u"community_post"_s || post.isSpacePost ||
           rulesNamesPlace(post.spaceId) || post.postSourceType == u"space_post"_s;
}

// Each key is consulted only when the ones before it tie, so an old pinned post still precedes a
// new unpinned one. Posts equal in all three keys keep their incoming order because the sort is
// stable.
void ProfilePageRules::orderPosts(QList<Post>& posts) {
    std::stable_sort(posts.begin(), posts.end(), [](const Post& a, const Post& b) {
        if (a.isPinned != b.isPinned)
            return a.isPinned;
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return rulesGreaterId(a.id, b.id);
    });
}

// Searches the whole address rather than its end, so "clip.MP4?token=1" matches in spite of the
// query and the capitals.
bool ProfilePageRules::looksLikeVideoUrl(const QString& url) {
    const QString u = url.toLower();
    for (const auto* ext : {u".mp4", u".mov", u".avi", u".mkv", u".webm"})
        if (u.contains(QStringView(ext)))
            return true;
    return false;
}

bool ProfilePageRules::isStickerUrl(const QString& url) {
    return url.toLower().contains(u"/stickers/"_s);
}

bool ProfilePageRules::isProbablyUrl(const QString& content) {
    // Anchored at the start only: "example.com is nice" passes, while "see example.com" fails
    // because a space follows the first word. With Unicode properties on, \w also covers Arabic
    // letters, so such host names match too.
    static const QRegularExpression start(u"^(https?:\\/\\/)?[\\w-]+(\\.[\\w-]+)+"_s,
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QString t = content.trimmed();
    return !t.isEmpty() && start.match(t).hasMatch();
}

bool ProfilePageRules::isImagePost(const Post& post) {
    return post.type == PostType::Image;
}

// The declared type, the single address or one matching entry in the list each suffices, so a post
// of another type with an ".mp4" attachment is also a video.
bool ProfilePageRules::isVideoPost(const Post& post) {
    if (post.type == PostType::Video || (post.mediaUrl && looksLikeVideoUrl(*post.mediaUrl)))
        return true;
    if (post.mediaUrls)
        return std::any_of(post.mediaUrls->begin(), post.mediaUrls->end(), looksLikeVideoUrl);
    return false;
}

// Only the single address is searched for "live", and with exact case; a video known solely
// through its address list never passes.
bool ProfilePageRules::isLivePost(const Post& post) {
    return isVideoPost(post) && post.mediaUrl && post.mediaUrl->contains(u"live"_s);
}

bool ProfilePageRules::isAudioPost(const Post& post) {
    return post.type == PostType::Audio || post.type == PostType::Voice;
}

bool ProfilePageRules::isLinkPost(const Post& post) {
    return post.type == PostType::Link || (post.linkUrl && !post.linkUrl->trimmed().isEmpty()) ||
           isProbablyUrl(post.content);
}

bool ProfilePageRules::isStickerPost(const Post& post) {
    if (post.mediaUrl && isStickerUrl(*post.mediaUrl))
        return true;
    if (post.mediaUrls)
        return std::any_of(post.mediaUrls->begin(), post.mediaUrls->end(), isStickerUrl);
    return false;
}

// The single address wins unless it is absent or empty; then the first list entry is returned
// without checking its extension.
std::optional<QString> ProfilePageRules::videoUrlForPost(const Post& post) {
    if (post.mediaUrl && !post.mediaUrl->isEmpty())
        return post.mediaUrl;
    if (post.mediaUrls && !post.mediaUrls->isEmpty())
        return post.mediaUrls->first();
    return std::nullopt;
}

QString ProfilePageRules::formatFileSize(const QJsonValue& value) {
    double count = 0;
    // The count may arrive as a JSON number, whose fraction is dropped, or as text. Text must be a
    // whole integer after trimming, so "12.5" fails to parse and counts as 0.
    if (value.isDouble())
        count = double(qint64(value.toDouble()));
    else if (value.isString()) {
        bool ok = false;
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        count = ok ? double(parsed) : 0;
    }
    if (count < 1)
        return u"0 B"_s;
    static const std::array<QString, 5> units{u"B"_s, u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s};
    int divisions = 0;
    // Stops at index 4, the last unit, so larger sizes grow in TB instead of running past the
    // array. 1536 is divided once and becomes "1.5 KB"; 1023 is never divided and prints without
    // decimals.
    while (count >= 1024 && divisions < 4) {
        count /= 1024;
        ++divisions;
    }
    const QString number =
        divisions == 0 ? QString::number(qint64(count)) : QString::number(count, 'f', 1);
    return number + u' ' + units[std::size_t(divisions)];
}

QString ProfilePageRules::fileExtension(const QString& fileUrl, const QString& fileName) {
    const auto fromSegment = [](const QString& path) {
        const QString segment = path.section(u'/', -1);
        const qsizetype dot = segment.lastIndexOf(u'.');
        // Position 0 is a leading dot, as in ".profile", and -1 means no dot; neither gives an
        // extension. "archive.tar.gz" gives "gz".
        if (dot <= 0)
            return QString();
        return segment.mid(dot + 1).toLower();
    };
    const QUrl url(fileUrl, QUrl::StrictMode);
    // A valid address decides alone: if its path has no extension the result is empty and the name
    // is not tried. Using the path keeps queries and fragments out of the extension.
    if (url.isValid() && !fileUrl.isEmpty())
        return fromSegment(url.path());
    return fromSegment(fileName);
}

QString ProfilePageRules::iconForFileType(const QString& kind) {
    // Rows are tried from top to bottom and the first fragment contained in the kind wins, so
    // "docx" is caught by "doc" and "application/pdf" by "pdf". A new row's position therefore
    // matters when its fragments overlap others.
    static const std::array<std::pair<QStringList, QString>, 7> table{{
        {{u"pdf"_s}, u"picture_as_pdf"_s},
        {{u"zip"_s, u"rar"_s, u"7z"_s, u"tar"_s, u"gz"_s}, u"folder_zip"_s},
        {{u"apk"_s, u"exe"_s, u"msi"_s, u"dmg"_s, u"deb"_s, u"rpm"_s}, u"android"_s},
        {{u"ppt"_s}, u"slideshow"_s},
        {{u"xls"_s, u"csv"_s}, u"table_chart"_s},
        {{u"doc"_s, u"rtf"_s, u"odt"_s, u"txt"_s}, u"description"_s},
        {{u"json"_s, u"xml"_s, u"html"_s, u"css"_s, u"js"_s, u"ts"_s, u"dart"_s, u"java"_s, u"kt"_s,
          u"cpp"_s, u"py"_s, u"php"_s, u"rb"_s},
         u"code"_s},
    }};
    const QString k = kind.toLower();
    for (const auto& [fragments, icon] : table)
        for (const QString& f : fragments)
            if (k.contains(f))
                return icon;
    return u"insert_drive_file"_s;
}

std::optional<QUrl> ProfilePageRules::openableFileUrl(const QString& fileUrl,
                                                      const QString& storageUrl) {
    const QUrl url(fileUrl.trimmed(), QUrl::StrictMode);
    const QUrl storage(storageUrl);
    if (!url.isValid() || !storage.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"https"_s && scheme != u"http"_s)
        return std::nullopt;
    if (url.host().compare(storage.host(), Qt::CaseInsensitive) != 0 ||
        url.port(scheme == u"https"_s ? 443 : 80) !=
            storage.port(storage.scheme() == u"https"_s ? 443 : 80))
        return std::nullopt;
    // Under the storage root only, after dot segments are resolved.
    QString root = storage.path();
    // The closing slash makes the prefix test stop at a folder boundary: with root "/files/", the
    // path "/files-old/a.pdf" does not match.
    if (!root.endsWith(u'/'))
        root += u'/';
    const QString path = QUrl(url).adjusted(QUrl::NormalizePathSegments).path();
    // path() returns decoded text, so dots written as "%2e%2e" are found as well. The test also
    // refuses a file name that merely contains two dots in a row, such as "a..b.pdf".
    if (!path.startsWith(root) || url.path().contains(u".."_s))
        return std::nullopt;
    return url;
}

QSet<QString> ProfilePageRules::medalKeysFor(const QList<int>& ids) {
    static const std::array<QString, 8> keys{u"gold"_s,    u"silver"_s, u"bronze"_s,
                                             u"creator"_s, u"rising"_s, u"newcomer"_s,
                                             u"manager"_s, u"founder"_s};
    QSet<QString> out;
    // Ids start at 1 and the array at 0, hence the shift by one. The set merges repeats: 1, 1, 8
    // and 9 give "gold" and "founder".
    for (int id : ids)
        if (id >= 1 && id <= int(keys.size()))
            out.insert(keys[std::size_t(id - 1)]);
    return out;
}

} // namespace halvio
