// The marketplace on the composition root: what its screens are handed and the global search's
// product section.
#include "app/accounts/login_page.h"
#include "app/chats/chat_screens.h"
#include "app/core/app_config.h"
#include "app/home/app_services.h"
#include "app/marketplace/marketplace_context.h"
#include "app/marketplace/marketplace_service.h"
#include "app/search/search_api.h"
#include "app/share/share_api.h"
#include "app/share/share_services.h"
#include "platform/media/media_picker.h"

using namespace Qt::StringLiterals;

namespace halvio {

// Builds the marketplace screens' context and turns a product search into hits for the global
// search. Callbacks that make or hold on to a page go through a weak pointer to the root, so a
// stored context does not keep the root alive. The chat and share callbacks hold raw pointers
// instead and need the root to be alive when called.
MarketplaceContext AppServices::marketplaceContext() {
    MarketplaceContext context;
    context.service = m_marketplace.get();
    ShareApi* share = m_shareApi.get();
    context.getOrCreateChat = [share](QString userId) { return share->getOrCreateChat(userId); };
    // This works only on a root owned by a shared pointer; otherwise the weak pointer is empty and
    // the page callbacks return null.
    const std::weak_ptr<AppServices> weak = weak_from_this();
    context.chatPage = [weak](QString chatId, QString userId, QString name,
                              QString avatar) -> QWidget* {
        // The local shared pointer keeps the root from being destroyed while the page is being
        // built.
        const std::shared_ptr<AppServices> root = weak.lock();
        return root ? chatPage(root->held(root->chatServices()), chatId, userId, name, avatar)
                    : nullptr;
    };
    context.picker = m_picker.get();
    ShareServices* shared = m_share.get();
    // The share target is read at each call, and an empty one gives false.
    context.shareText = [shared](QString text, QString subject) {
        return shared->shareText && shared->shareText(text, subject);
    };
    context.webSiteUrl = AppConfig::instance().webSiteUrl;
    context.whatsAppUrl = AppConfig::instance().whatsAppChatUrl;
    context.loginPage = [weak]() -> QWidget* {
        const std::shared_ptr<AppServices> root = weak.lock();
        return root ? root->keepAliveWith(new LoginPage(root->accounts())) : nullptr;
    };
    context.keepAlive = [weak](QWidget* page) -> QWidget* {
        const std::shared_ptr<AppServices> root = weak.lock();
        // Unlike the page builders, this one is given a page that exists already, so with the root
        // gone it returns that page unchanged rather than null.
        return root ? root->keepAliveWith(page) : page;
    };
    return context;
}

SearchApi::Provider marketplaceSearchProvider(MarketplaceService* service) {
    return [service](QString text, int limit) -> QCoro::Task<QList<SearchListingHit>> {
        // Default filters leave the search to the text and the limit. They are a named local
        // because the object must still exist while the coroutine waits.
        const ProductFilters none;
        const QList<MarketplaceProduct> found =
            co_await service->searchProducts(text, limit, none, 0);
        QList<SearchListingHit> hits;
        for (const MarketplaceProduct& p : found)
            hits.append({p.id, p.title, p.formattedPrice() + u" · "_s + p.city});
        co_return hits;
    };
}

} // namespace halvio
