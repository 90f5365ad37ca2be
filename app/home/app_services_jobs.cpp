// The jobs area's part of the composition root: what its screen is handed and its section of
// the global search.
#include "app/charity_jobs/jobs/new_job_seekers_page.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/chats/chat_screens.h"
#include "app/chats/chats_api.h"
#include "app/home/app_services.h"
#include "app/search/search_api.h"

using namespace Qt::StringLiterals;

namespace halvio {

// Hands the job seekers' screen its services and two chat callbacks, and turns a professional
// search into hits for the global search. The first callback holds just the chats pointer, while
// the second holds this root and builds the page from its chat services when called. Both need the
// root to be alive at that moment.
jobs::NewJobSeekersPage::Options AppServices::jobSeekers() {
    jobs::NewJobSeekersPage::Options options;
    options.service = m_jobs.get();
    options.settings = m_settings.get();
    ChatsApi* chats = m_chatsApi.get();
    options.getOrCreateChat = [chats](QString userId) { return chats->getOrCreateChat(userId); };
    options.chatPage = [this](QString chatId, QString userId, QString name, QString avatar) {
        return chatPage(held(*m_chatServices), chatId, userId, name, avatar);
    };
    return options;
}

SearchApi::Provider jobsSearchProvider(jobs::ProfessionalService* service) {
    return [service](QString text, int limit) -> QCoro::Task<QList<SearchListingHit>> {
        // Fields other than the text and the limit keep their defaults. The search object lives in
        // the coroutine, so it outlasts the wait below.
        jobs::ProfileSearch search;
        search.limit = limit;
        search.searchQuery = text;
        // The captured service is read before the coroutine suspends; what follows uses locals
        // alone.
        const QList<jobs::ProfessionalProfile> profiles = co_await service->searchProfiles(search);
        QList<SearchListingHit> hits;
        for (const jobs::ProfessionalProfile& p : profiles)
            hits.append({p.id, p.fullName, p.jobTitle});
        co_return hits;
    };
}

} // namespace halvio
