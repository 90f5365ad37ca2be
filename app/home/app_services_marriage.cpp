// The marriage area's screens and search section, built on the composition root.
#include "app/core/screen_opener.h"
#include "app/home/app_services.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_page.h"
#include "app/marriage/marriage_profile_details_page.h"
#include "app/marriage/marriage_service.h"
#include "app/search/search_api.h"
#include "app/search/search_results.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QCoro::Task<QList<SearchListingHit>> marriageHits(MarriageService* service, QString text,
                                                  int limit) {
    const QList<MarriageProfile> found = co_await service->searchProfiles(text);
    QList<SearchListingHit> hits;
    for (const MarriageProfile& p : found) {
        if (hits.size() >= limit)
            break;
        hits.append({p.id, p.getDisplayName(false), p.profession + u" · "_s + p.city});
    }
    co_return hits;
}

QCoro::Task<> openProfile(QPointer<QWidget> from, MarriageService* service, QString profileId) {
    const std::optional<MarriageProfile> profile = co_await service->getProfile(profileId);
    if (!from)
        co_return;
    if (!profile) {
        ScreenOpener::showNotAvailable(from, u"الملف غير متاح"_s);
        co_return;
    }
    const bool own = service->currentUserId() == profile->user_id;
    Navigator::of(from).push(new MarriageProfileDetailsPage(*profile, own, *service));
}

} // namespace

SearchApi::Provider marriageSearchProvider(MarriageService* service) {
    return [service](QString text, int limit) {
        return marriageHits(service, std::move(text), limit);
    };
}

QHash<QString, std::function<void(QWidget*, const QString&)>> AppServices::listingOpeners() {
    return {{u"marriage"_s,
             [this](QWidget* from, const QString& id) { openMarriageProfile(from, id); }}};
}

QWidget* AppServices::marriagePage() {
    return keepAliveWith(new MarriagePage(*m_marriage, *m_marriageChats));
}

void AppServices::openMarriageProfile(QWidget* from, const QString& profileId) {
    spawn(openProfile(from, m_marriage.get(), profileId), u"marriage search hit"_s);
}

} // namespace halvio
