// Real estate on the composition root: what its screens are handed and how they open.
#include "app/home/app_services.h"

#include "app/core/app_config.h"
#include "app/notifications/outcome_message.h"
#include "app/offline/offline_service.h"
#include "app/real_estate/property_details_page.h"
#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_page.h"
#include "app/real_estate/real_estate_service.h"
#include "app/share/share_services.h"
#include "app/social_graph/sound_service.h"
#include "platform/media/media_picker.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QDesktopServices>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QCoro::Task<> openDetails(QPointer<QWidget> from, AppServices* root, QString propertyId) {
    RealEstateService* service = &root->realEstate();
    std::optional<RealEstateProperty> listing;
    try {
        listing = co_await service->getProperty(propertyId);
    } catch (const std::exception&) {
        listing.reset();
    }
    if (!from)
        co_return;
    if (!listing) {
        showOutcome(from, u"العقار غير متاح"_s);
        co_return;
    }
    Navigator::of(from).push(
        root->keepAliveWith(new PropertyDetailsPage(root->realEstateContext(), *listing)));
}

} // namespace

RealEstateContext AppServices::realEstateContext() const {
    RealEstateContext c;
    c.service = m_realEstate.get();
    c.chats = m_propertyChats.get();
    c.picker = m_picker.get();
    // Phone, WhatsApp and map addresses go to the desktop's handlers.
    c.openLink = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    c.shareText = m_share->shareText;
    const QJsonObject& settings = AppConfig::instance().raw;
    c.whatsappBase = settings.value(u"whatsapp_base_url").toString().trimmed();
    c.mapHost = settings.value(u"external_map_host").toString().trimmed();
    c.playRefreshSound = [] { SoundService::instance().playRefreshSound(); };
    c.playSuccessSound = [] { SoundService::instance().playSuccessSound(); };
    c.playErrorSound = [] { SoundService::instance().playErrorSound(); };
    c.isOffline = [] { return OfflineService::instance().isOffline.value(); };
    return c;
}

QWidget* AppServices::realEstatePage() {
    return keepAliveWith(new RealEstatePage(realEstateContext()));
}

void AppServices::openPropertyDetails(QWidget* from, const QString& propertyId) {
    spawn(openDetails(from, this, propertyId), u"listing from search"_s);
}

} // namespace halvio
