#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

namespace halvio::stickers {

// One sticker of the GIF service with the addresses of its renditions.
struct GifSticker {
    QString id;
    QString title;
    QUrl fixedWidthUrl;
    QUrl downsizedUrl;
    QUrl originalUrl;

    // The address a chosen sticker is sent with: the fixed-width rendition, else the downsized
    // one, else the full-size one; empty when none is an http(s) address.
    QString pickUrl() const;
    // The small picture shown in the picker's grid.
    QUrl previewUrl() const;

    // A malformed entry gives a sticker with an empty id.
    static GifSticker fromJson(const QJsonObject& json);
};

// One page of search or trending results.
struct GifStickerPage {
    QList<GifSticker> items;
    int offset = 0;
    int count = 0; // entries the service sent, malformed ones included
    int totalCount = 0;
    int nextOffset() const { return offset + count; }
    bool hasMore() const { return count > 0 && nextOffset() < totalCount; }

    static GifStickerPage fromJson(const QJsonObject& json);
};

} // namespace halvio::stickers
