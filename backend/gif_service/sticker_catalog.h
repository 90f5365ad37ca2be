#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace halvio::gifservice {

// One sticker of the stand-in: its words and its three renditions as PNG bytes, drawn at
// start-up (nothing here comes from another service).
struct StandinSticker {
    QString id;
    QString title;
    QStringList tags;
    QByteArray fixedWidth; // 200 px wide
    QByteArray downsized;  // 120 px wide
    QByteArray original;   // 320 px wide
};

// The stickers the stand-in serves, with search and paging in the shape of the hosted service:
//   {"data": [{"id", "title", "images": {"fixed_width": {"url", "width", "height"},
//    "downsized": {...}, "original": {...}}}], "pagination": {"total_count", "count",
//    "offset"}, "meta": {"status", "msg"}}
class StickerCatalog {
public:
    StickerCatalog();

    const QList<StandinSticker>& stickers() const { return m_stickers; }
    // Stickers whose title or a tag contains `query` (case-folded); all of them for an empty
    // query, in catalogue order.
    QList<const StandinSticker*> search(const QString& query) const;
    // One page of `matches` as the service's JSON body; media addresses start with `baseUrl`.
    static QJsonObject page(const QList<const StandinSticker*>& matches, int offset, int limit,
                            const QString& baseUrl);
    // The PNG of one rendition ("fixed_width", "downsized", "original"); empty when unknown.
    QByteArray media(const QString& id, const QString& rendition) const;

private:
    QList<StandinSticker> m_stickers;
};

} // namespace halvio::gifservice
