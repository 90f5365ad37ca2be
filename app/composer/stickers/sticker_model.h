#pragma once

#include <QJsonObject>
#include <QString>

namespace halvio {

// One row of the sticker catalogue: a still picture or an animation file (".json").
struct StickerModel {
    QString id;
    QString name;
    QString url;
    QString type;

    // "file_url" when present and not null, else "url"; absent texts are empty.
    static StickerModel fromJson(const QJsonObject& map);
    bool isAnimated() const;
    bool operator==(const StickerModel&) const = default;
};

} // namespace halvio
