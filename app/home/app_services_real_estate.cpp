// Real estate on the composition root: what its screens are handed.
#include "app/home/app_services.h"

#include "app/core/app_config.h"
#include "app/offline/offline_service.h"
#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_service.h"
#include "app/share/share_services.h"
#include "app/social_graph/sound_service.h"
#include "platform/media/media_picker.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

namespace halvio {

// Gathers what the real estate screens need: service pointers owned by the root, two configured
// addresses and small callbacks around process-wide services. The pointers are plain, so the
// context must not be used after the root is gone.
RealEstateContext AppServices::realEstateContext() const {
    RealEstateContext c;
    c.service = m_realEstate.get();
    c.chats = m_propertyChats.get();
    c.picker = m_picker.get();
    // Phone, WhatsApp and map addresses go to the desktop's handlers.
    c.openLink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The callable is taken as it is now, so it has to be set before this context is built.
    c.shareText = m_share->shareText;
    const QJsonObject& settings = AppConfig::instance().raw;
    // A missing key or a value that is not a string gives an empty string, and surrounding spaces
    // are removed.
    c.whatsappBase = settings.value(u"whatsapp_base_url").toString().trimmed();
    c.mapHost = settings.value(u"external_map_host").toString().trimmed();
    c.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    c.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
    c.playErrorSound = [] { SoundService::instance().playErrorSound(); };
    // The state is read at each call, so a screen sees a change of connection without a new
    // context.
    c.isOffline = [] { return OfflineService::instance().isOffline.value(); };
    return c;
}

} // namespace halvio
