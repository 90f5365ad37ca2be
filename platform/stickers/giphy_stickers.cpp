/*
 * Runs the choice of a sticker as one coroutine: check the settings, open a bottom sheet with the
 * picker, wait for its result and return the trimmed address. The calling widget is held through a
 * QPointer, because it may be destroyed during the wait, and is tested before each use. Exceptions
 * from opening the sheet or waiting on it are logged and end as an empty result.
 */
#include "platform/stickers/giphy_stickers.h"

#include "platform/stickers/gif_service_client.h"
#include "platform/stickers/sticker_picker_panel.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

namespace halvio::stickers {

bool GiphyStickers::isConfigured() {
    return isConfigured(GifServiceSettings::load());
}

bool GiphyStickers::isConfigured(const GifServiceSettings& settings) {
    // Stricter than GifServiceSettings::isValid(), which does not trim: settings filled in by hand
    // with a key of spaces are turned down here.
    return !settings.url.trimmed().isEmpty() && !settings.apiKey.trimmed().isEmpty();
}

QString GiphyStickers::notConfiguredText(const QString& settingsFile) {
    return QStringLiteral("GIPHY غير مفعّل: ضع API Key في ") + settingsFile;
}

QCoro::Task<std::optional<QString>> GiphyStickers::pickStickerUrl(QWidget* context) {
    auto task = pickStickerUrl(context, GifServiceSettings::load());
    const std::optional<QString> url = co_await std::move(task);
    co_return url;
}

QCoro::Task<std::optional<QString>> GiphyStickers::pickStickerUrl(QWidget* context,
                                                                  GifServiceSettings settings) {
    QPointer<QWidget> guard = context;
    if (!isConfigured(settings)) {
        if (guard) {
            SnackBarOptions options;
            options.background = ThemeData::of(guard).colors.warning;
            showSnackBar(guard, notConfiguredText(), options);
        }
        co_return std::nullopt;
    }
    try {
        if (!guard)
            co_return std::nullopt;
        auto* panel = new QWidget;
        // Created before the picker, which takes it by reference and starts its first search in
        // its constructor. As a child of the panel it is deleted with it. The settings are moved
        // from here and must not be read afterwards.
        auto* client = new GifServiceClient(std::move(settings), panel);
        auto* picker = new StickerPickerPanel(*client, panel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(picker);
        BottomSheetOptions options;
        options.heightFraction = 0.6;
        const PageResult result = showBottomSheet(guard, panel, options);
        const QVariant value = co_await result;
        // An empty or invalid value reads as an empty string, so a sheet closed without a choice
        // ends as nullopt.
        const QString url = value.toString().trimmed();
        if (url.isEmpty())
            co_return std::nullopt;
        co_return url;
    } catch (const std::exception& e) {
        qWarning().noquote() << "GIPHY picker failed: " << e.what();
    }
    // Reached only after an exception, as the other paths through the try block return.
    if (guard) {
        SnackBarOptions options;
        options.background = ThemeData::of(guard).colors.error;
        showSnackBar(guard, QStringLiteral("فشل فتح مكتبة ملصقات GIPHY"), options);
    }
    co_return std::nullopt;
}

} // namespace halvio::stickers
