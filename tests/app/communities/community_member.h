#pragma once

#include "app/communities/communities_api.h"
#include "app/communities/community_invites_api.h"
#include "app/communities/community_reads_api.h"
#include "app/notifications/notifications_api.h"
#include "platform/ui/notifier.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"

#include <QJsonObject>

#include <memory>

namespace halvio::test {

// One signed-in user with the communities' APIs on a client of its own, its blocked set and
// refresh counters.
struct CommunityMember {
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<halvio::test::TestPosts> posts;
    std::unique_ptr<NotificationsApi> notifications;
    Notifier<QSet<QString>> blocked{{}};
    Notifier<int> communitiesRefresh{0};
    Notifier<int> postsRefresh{0};
    std::unique_ptr<CommunityInvitesApi> invites;
    std::unique_ptr<CommunitiesApi> api;
    std::unique_ptr<CommunityReadsApi> reads;

    CommunityMember(const BackendHarness& harness, const QString& tag);
    bool ok() const { return user && user->ok(); }
    const QString& id() const { return user->userId(); }
    QString email() const { return user->user().email; }
    // Lets others find this user by its exact address.
    void showEmail(const BackendHarness& harness);
    // The newest notification of `type` this user received (waits for it); empty when none came.
    QJsonObject waitForNotification(const QString& type);
};

} // namespace halvio::test
