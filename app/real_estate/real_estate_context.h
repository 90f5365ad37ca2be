#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace halvio {

class PropertyChatService;
class RealEstateService;
namespace media {
class MediaPicker;
}

// What the real-estate screens are handed; the composition root fills it once.
struct RealEstateContext {
    RealEstateService* service = nullptr; // required
    PropertyChatService* chats = nullptr; // required
    media::MediaPicker* picker = nullptr; // null: no photos can be picked
    // Opens an outside address (phone, WhatsApp, map); unset: the screen says it cannot.
    std::function<bool(const QUrl&)> openLink;
    // The system share target with a text and a subject; unset: the screen says it cannot.
    std::function<bool(QString text, QString subject)> shareText;
    // Settings "whatsapp_base_url" and "external_map_host"; empty: those links are not offered.
    QString whatsappBase;
    QString mapHost;
    std::function<void()> playRefreshSound;
    std::function<void()> playSuccessSound;
    std::function<void()> playErrorSound;
    // Whether the device reports no connection; unset: online.
    std::function<bool()> isOffline;
    // Calls the backend for a load with attempts and a time-out, or gives the fallback
    // offline; unset: the call is made once as it is.
    bool useSafeCalls = true;
};

} // namespace halvio
