// The marriage area's search section and the opener of its hits, on the composition root.
#include "app/home/app_services.h"
#include "app/marriage/marriage_chat_service.h"
#include "app/marriage/marriage_profile_details_page.h"
#include "app/marriage/marriage_service.h"
#include "app/search/search_api.h"
#include "app/search/search_results.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Searches marriage profiles for the global search and opens the chosen one by its id. The service
// call takes no limit, so the cut is made here, in the order the profiles came.
QCoro::Task<QList<SearchListingHit>> marriageHits(MarriageService* service, QString text,
                                                  int limit) {
    const QList<MarriageProfile> found = co_await service->searchProfiles(text);
    QList<SearchListingHit> hits;
    for (const MarriageProfile& p : found) {
        // Tested before adding: with a limit of 3 and ten profiles found, three are added and the
        // fourth pass stops. A limit of 0 gives an empty list.
        if (hits.size() >= limit)
            break;
        hits.append({p.id, p.getDisplayName(false), p.profession + u" · "_s + p.city});
    }
    co_return hits;
}

} // namespace

SearchApi::Provider marriageSearchProvider(MarriageService* service) {
    return [service](QString text, int limit) {
        // The lambda is not a coroutine itself. It passes the pointer and the text as parameters,
        // which the coroutine keeps, so the running search does not depend on this closure
        // surviving.
        return marriageHits(service, std::move(text), limit);
    };
}

QHash<QString, std::function<void(QWidget*, const QString&)>> AppServices::listingOpeners() {
    // The key selects the opener for a kind of hit. The service pointer is taken when the table is
    // built and dereferenced at the click, so the table must not outlive the root.
    return {{u"marriage"_s, [service = m_marriage.get()](QWidget* from, const QString& id) {
                 MarriageProfileDetailsPage::openById(from, *service, id);
             }}};
}

} // namespace halvio
