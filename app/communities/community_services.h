#pragma once

#include "app/social_graph/picker_user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class AccountsApi;
class CommunitiesApi;
class CommunityInvitesApi;
class CommunityReadsApi;
class OfflineService;
struct PostCardContext;
struct ShareServices;
template <typename T> class Notifier;
namespace media {
class MediaPicker;
}

// What the community screens are handed by the composition root.
struct CommunityServices {
    CommunitiesApi* api = nullptr;          // required
    CommunityInvitesApi* invites = nullptr; // required
    CommunityReadsApi* reads = nullptr;     // required: the listing, posts and search reads
    PostCardContext* cards = nullptr;       // the post cards of the community page
    ShareServices* share = nullptr;         // the share sheet's feed post, clipboard, system share
    // The signed-in user's followers and followed people, for inviting (required: the root's
    // social graph reads).
    std::function<QCoro::Task<QList<PickerUser>>()> fetchFollowersUsers;
    std::function<QCoro::Task<QList<PickerUser>>()> fetchFollowingUsers;
    Notifier<int>* postsRefresh = nullptr; // the community page reloads on it
    media::MediaPicker* picker = nullptr;  // null: the desktop's file dialog
    // The composer for a community target; `onPosted` runs after a publish.
    std::function<void(QWidget* from, QString communityId, QString communityName,
                       std::function<void()> onPosted)>
        openComposer;
    // The community's saved draft strip; empty: none shown.
    std::function<QWidget*(QString communityId, QString communityName,
                           std::function<void()> onPublished)>
        draftsWidget;
    // A new communities hub, shown after leaving or blocking from the page; empty: the page
    // only goes back.
    std::function<QWidget*()> hub;
    // The hub's: the session's accounts, whose profile row of the user it reads (null: none
    // read), and the process's connection watcher and notifiers (null for another client).
    AccountsApi* accounts = nullptr;
    OfflineService* offline = nullptr;
    Notifier<int>* communitiesRefresh = nullptr;
    Notifier<QSet<QString>>* blockedCommunities = nullptr;
};

} // namespace halvio
