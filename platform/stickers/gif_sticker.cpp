/*
 * Converts the service's JSON into stickers and pages. Each rendition passes one filter that
 * blanks unusable addresses; a sticker gets its id only if an address is left, and the page drops
 * entries without an id. Paging still counts what the service sent, so dropped entries do not
 * shift the next request.
 */
#include "platform/stickers/gif_sticker.h"

#include <QJsonArray>

namespace halvio::stickers {

namespace {

// Only web addresses are kept: an entry naming a local file or another scheme is not shown.
QUrl webUrlOf(const QJsonObject& images, const char* rendition) {
    const QString text = images.value(QLatin1String(rendition))
                             .toObject()
                             .value(QStringLiteral("url"))
                             .toString()
                             .trimmed();
    // Strict parsing makes a malformed address invalid instead of repairing it. A missing
    // rendition gives an empty text, which has no host and is turned away below.
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

} // namespace

QString GifSticker::pickUrl() const {
    for (const QUrl* u : {&fixedWidthUrl, &downsizedUrl, &originalUrl}) {
        const QString text = u->toString().trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

// Prefers the downsized rendition where pickUrl() prefers the fixed-width one, so a sticker may be
// shown from one address and sent with another.
QUrl GifSticker::previewUrl() const {
    if (!downsizedUrl.isEmpty())
        return downsizedUrl;
    return fixedWidthUrl.isEmpty() ? originalUrl : fixedWidthUrl;
}

GifSticker GifSticker::fromJson(const QJsonObject& json) {
    GifSticker s;
    const QJsonObject images = json.value(QStringLiteral("images")).toObject();
    s.fixedWidthUrl = webUrlOf(images, "fixed_width");
    s.downsizedUrl = webUrlOf(images, "downsized");
    s.originalUrl = webUrlOf(images, "original");
    s.title = json.value(QStringLiteral("title")).toString();
    // The renditions must be read before this, as pickUrl() looks at them.
    if (!s.pickUrl().isEmpty())
        s.id = json.value(QStringLiteral("id")).toString();
    return s;
}

GifStickerPage GifStickerPage::fromJson(const QJsonObject& json) {
    GifStickerPage page;
    const QJsonArray data = json.value(QStringLiteral("data")).toArray();
    for (const auto& v : data) {
        GifSticker s = GifSticker::fromJson(v.toObject());
        if (!s.id.isEmpty())
            page.items.append(s);
    }
    const QJsonObject p = json.value(QStringLiteral("pagination")).toObject();
    page.offset = p.value(QStringLiteral("offset")).toInt();
    // Without a count the raw array size is used, not the kept items: at offset 48, 24 entries
    // with 2 dropped still make the next offset 72.
    page.count = p.value(QStringLiteral("count")).toInt(int(data.size()));
    // Needs offset and count set first. Without a total it equals nextOffset(), so hasMore() is
    // false and paging ends.
    page.totalCount = p.value(QStringLiteral("total_count")).toInt(page.nextOffset());
    return page;
}

} // namespace halvio::stickers
