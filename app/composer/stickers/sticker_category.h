#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace halvio {

// One row of the sticker categories.
struct StickerCategory {
    QString id;
    QString name;
    std::optional<QString> iconUrl;

    static StickerCategory fromJson(const QJsonObject& map);
};

} // namespace halvio
