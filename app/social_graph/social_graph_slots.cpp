/*
 * Fills shell slots with social graph pages on demand and supplies the registration wizard's
 * follow callbacks. `install` leaves an event filter on the slot; the slot's first Show event
 * makes that filter build the page, wire its profile signal and delete itself. The badge, by
 * contrast, is built at once.
 */
#include "app/social_graph/social_graph_slots.h"

#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/follow_requests_badge.h"
#include "app/social_graph/follow_requests_screen.h"
#include "app/social_graph/follow_suggestions_page.h"
#include "app/social_graph/users_page.h"
#include "platform/ui/navigator.h"

#include <QEvent>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace halvio {

SocialGraphSlots::SocialGraphSlots(Page page, Sources sources,
                                   std::function<void(const QString&)> openProfile, QWidget* slot)
    : QObject(slot)
    , m_page(page)
    , m_sources(sources)
    , m_openProfile(std::move(openProfile)) {}

void SocialGraphSlots::install(QWidget* slot, Page page, Sources sources,
                               std::function<void(const QString&)> openProfile) {
    if (!slot)
        return;
    auto* filler = new SocialGraphSlots(page, sources, std::move(openProfile), slot);
    slot->installEventFilter(filler);
}

void SocialGraphSlots::installBadge(QWidget* box, Sources sources) {
    if (!box)
        return;
    auto* badge = new FollowRequestsBadge(sources.follows, sources.social, box);
    // The size is read once and no layout is involved, so `box` needs its final size before this
    // call.
    badge->setFixedSize(box->size());
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    badge->move(0, 0);
    badge->show();
}

namespace {

// The service is taken by value so that the coroutine frame holds a reference until the request
// finishes, even if the caller lets go of its own.
QCoro::Task<> slotsSendFollowRequest(std::shared_ptr<FollowRequestService> follows,
                                     QString userId) {
    co_await follows->sendFollowRequest(userId);
}

} // namespace

RegisterWizardPage::Options
SocialGraphSlots::wizardOptions(std::function<std::shared_ptr<SocialGraphApi>()> social,
                                std::function<std::shared_ptr<FollowRequestService>()> follows) {
    RegisterWizardPage::Options options;
    // `follows` is called at each request rather than captured as a result, so a session change
    // between two requests is picked up.
    options.sendFollowRequest = [follows](QString userId) {
        return slotsSendFollowRequest(follows(), std::move(userId));
    };
    options.showFollowSuggestions = [social](QWidget* wizard, std::function<void(QStringList)> done,
                                             std::function<void()> skip) {
        if (Navigator* navigator = Navigator::maybeOf(wizard))
            navigator->push(new FollowSuggestionsPage(social(), std::move(done), std::move(skip)));
        else if (skip)
            skip();
    };
    return options;
}

bool SocialGraphSlots::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show)
        return false;
    auto* slot = static_cast<QWidget*>(watched);
    // Removed before building, so later Show events cannot add a second page.
    slot->removeEventFilter(this);
    if (!slot->layout())
        new QVBoxLayout(slot);
    // Copied out of the member because the page's signal outlives this object, which is deleted
    // after the first show.
    auto open = m_openProfile;
    auto forward = [open](const QString& id, const QString&) {
        if (open)
            open(id);
    };
    if (m_page == Page::Users) {
        auto* page = new UsersPage(
            UsersPage::Options{.api = m_sources.social, .follows = m_sources.follows}, slot);
        connect(page, &UsersPage::profileRequested, slot, forward);
        slot->layout()->addWidget(page);
    } else {
        auto* page = new FollowRequestsScreen(
            FollowRequestsScreen::Options{.follows = m_sources.follows, .api = m_sources.social},
            slot);
        connect(page, &FollowRequestsScreen::profileRequested, slot, forward);
        slot->layout()->addWidget(page);
    }
    // Deferred because this object's own method is still running; returning false then lets the
    // slot handle its Show event normally.
    deleteLater();
    return false;
}

} // namespace halvio
