#pragma once

#include "platform/stickers/gif_service_settings.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace halvio::stickers {

// Opens the sticker library of the GIF service over the window of `context` and gives the
// address of the chosen sticker, or nothing when the user closes it. Without configured
// settings it shows a notice; a failure is logged and shown. It never throws.
class GiphyStickers {
public:
    // Whether the settings name a service and a key (trimmed, not empty).
    static bool isConfigured();
    static bool isConfigured(const GifServiceSettings& settings);
    // The notice shown without settings; it names the settings file to fill.
    static QString
    notConfiguredText(const QString& settingsFile = GifServiceSettings::defaultFilePath());
    // With the settings of this machine (GifServiceSettings::load()).
    static QCoro::Task<std::optional<QString>> pickStickerUrl(QWidget* context);
    static QCoro::Task<std::optional<QString>> pickStickerUrl(QWidget* context,
                                                              GifServiceSettings settings);
};

} // namespace halvio::stickers
