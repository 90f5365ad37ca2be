/*
 * Builds the card, details, about and locked widgets of a profile page from a ProfileViewState
 * copied out of that page. The copy does not follow later changes, so a changed page needs a new
 * state. Widgets are returned without a parent, and the caller has to place or delete them.
 */
#include "app/profiles/card/profile_card_slots.h"

#include "app/profiles/card/locked_profile_view.h"
#include "app/profiles/card/profile_about_tab.h"
#include "app/profiles/card/profile_card.h"
#include "app/profiles/card/profile_card_api.h"
#include "app/profiles/card/profile_details_card.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_parts.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The phone number is not part of the screen's profile model: the about tab asks for it
// itself, and the backend answers it only when the owner shows it.
QCoro::Task<> slotsAddPhone(QPointer<ProfileAboutTab> tab, ProfileCardApi* api,
                            ProfileViewState state) {
    // The tab can be destroyed during this wait, so it is held by QPointer and tested only
    // afterwards. The state is a by-value copy for the same reason; api is a plain pointer and
    // must outlive the request.
    const ProfileContact contact = co_await api->fetchProfileContact(state.userId);
    if (!tab || contact.phone.isEmpty() || !state.profile)
        co_return;
    state.profile->insert(u"phone"_s, contact.phone);
    tab->setState(state);
}

} // namespace

ProfileViewState profileViewStateOf(const ProfilePage& page) {
    ProfileViewState s;
    s.userId = page.userId();
    s.userName = page.userName();
    if (page.profile())
        s.profile = page.profile()->toMap();
    s.isOwnProfile = page.isOwnProfile();
    s.followsYou = page.followsYou();
    s.profileLocked = page.profileLocked();
    s.isBlockedByMe = page.isBlockedByMe();
    // Counts and sums only the posts the page holds now: three posts with 10, 0 and 5 views add 3
    // posts and 15 views. The page's own stats, when present, are carried separately below.
    s.postsCount = int(page.posts().size());
    for (const Post& post : page.posts())
        s.postsViews += post.viewsCount;
    if (const auto& stats = page.stats())
        s.stats = QJsonObject{{u"followers"_s, double(stats->followers)},
                              {u"posts"_s, double(stats->posts)},
                              {u"views"_s, double(stats->views)}};
    s.showEmail = page.showEmail();
    s.showPhoneNumber = page.showPhoneNumber();
    s.showBirthDate = page.showBirthDate();
    return s;
}

QWidget* ProfileCardSlots::card(ProfilePage& page, ProfileCardApi& api, ProfilesApi& profiles) {
    ProfileCard::Options options;
    options.api = &api;
    options.profiles = &profiles;
    options.cards = &page.cards();
    auto* card = new ProfileCard(options);
    const QSet<QString>& medals = page.awardedMedalKeys();
    // The set has no fixed order, so neither has this list. It goes in before setState because
    // setMedalKeys only stores the keys and does not redraw.
    card->setMedalKeys(QStringList(medals.begin(), medals.end()));
    card->setState(profileViewStateOf(page));
    return card;
}

QWidget* ProfileCardSlots::detailsCard(ProfilePage& page) {
    auto* card = new ProfileDetailsCard;
    card->setState(profileViewStateOf(page));
    QPointer<ProfilePage> shown{&page};
    // Using the card as context ends the connection with the card; the QPointer covers a page that
    // goes first.
    QObject::connect(card, &ProfileDetailsCard::editRequested, card, [shown] {
        if (shown)
            shown->parts().openEditDialog(*shown);
    });
    return card;
}

QWidget* ProfileCardSlots::aboutTab(ProfilePage& page, ProfileCardApi& api) {
    auto* tab = new ProfileAboutTab;
    const ProfileViewState state = profileViewStateOf(page);
    tab->setState(state);
    // Owners get their number even while it is hidden from others; for other viewers no request is
    // made unless it is shown.
    if (state.isOwnProfile || state.showPhoneNumber) {
        QPointer<ProfileAboutTab> guard{tab};
        // The tab is returned at once and the number is filled in later. The context given here
        // guards just the empty callback, so the coroutine needs its own guard.
        QCoro::connect(slotsAddPhone(guard, &api, state), tab, [] {});
    }
    return tab;
}

QWidget* ProfileCardSlots::lockedView(ProfilePage& page) {
    return new LockedProfileView(profileViewStateOf(page));
}

} // namespace halvio
