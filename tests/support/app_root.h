#pragma once

// For suites that link the home area: the composition root of a test's own signed-in client,
// and the contexts a screen is handed, each keeping the root alive.

#include "app/home/app_services.h"
#include "app/post_card/post_card_context.h"
#include "app/post_views/post_views_context.h"
#include "app/profiles/card/profile_card.h"
#include "app/profiles/profile_page.h"

#include <QCoreApplication>
#include <QObject>

#include <memory>

namespace halvio::test {

inline std::shared_ptr<PostCardContext> cardContextFor(supabase::SupabaseClient& client) {
    const std::shared_ptr<AppServices> root = AppServices::forClient(client);
    return {root, &root->cards()};
}

inline std::shared_ptr<PostViewsContext> postViewsFor(supabase::SupabaseClient& client) {
    const std::shared_ptr<AppServices> root = AppServices::forClient(client);
    return {root, &root->postViews()};
}

// The root of the test program's own client (SupabaseService's), built on first use and ended
// with the application object.
inline AppServices& processRoot() {
    struct Holder : QObject {
        using QObject::QObject;
        std::shared_ptr<AppServices> root = AppServices::forProcess();
    };
    static Holder* holder = new Holder(QCoreApplication::instance());
    return *holder->root;
}

// The options of a profile page on the process's root.
inline ProfilePage::Options processProfileOptions(bool recordVisit = true) {
    ProfilePage::Options options;
    options.api = &processRoot().profiles();
    options.cards = &processRoot().cards();
    options.parts = &processRoot().profileParts();
    options.recordVisit = recordVisit;
    return options;
}

// The options of a profile card on the process's root.
inline ProfileCard::Options processCardOptions() {
    return ProfileCard::Options{.api = &processRoot().profileCard(),
                                .profiles = &processRoot().profiles(),
                                .cards = &processRoot().cards()};
}

} // namespace halvio::test
