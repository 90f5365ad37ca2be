#pragma once

#include "app/posts/post.h"
#include "app/social_graph/directory_user.h"
#include "app/social_graph/follow_person.h"
#include "app/social_graph/picker_user.h"
#include "app/social_graph/privacy_settings.h"
#include "app/social_graph/social_graph_events.h"
#include "platform/async/serial_queue.h"
#include "platform/supabase/request_owner.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace halvio {

class AccountsApi;
class PreferenceStore;
class SupabaseService;
class UserSettingsApi;

// Where the directory stopped: the last row the backend gave (before any filter), so the next
// page starts right after it whatever was left out or has joined since.
struct DirectoryCursor {
    QString createdAt;
    QString id;
    bool isValid() const { return !id.isEmpty(); }
};

struct DirectoryPage {
    QList<DirectoryUser> users; // after the block filter
    DirectoryCursor next;       // after the last row read
    bool hasMore = false;       // the backend gave a full page
};

// The social graph's backend calls that the facade carries elsewhere: blocks, mutes, the
// locked-profile rule, relation reads, the users directory and follow suggestions. One per
// signed-in client, owned by the composition root and handed to the screens that need it.
class SocialGraphApi {
public:
    struct Options {
        PreferenceStore* preferences = nullptr; // null: the process's store
        UserSettingsApi* settings = nullptr;    // required: an owner's lock switch
    };

    // `session`: the facade of the session whose user it acts for, with its block and mute
    // caches; `accounts`: that session's profile cache, which a block takes the user out of.
    SocialGraphApi(SupabaseService& session, AccountsApi& accounts);
    SocialGraphApi(SupabaseService& session, AccountsApi& accounts, Options options);
    // The same calls with their requests owned by `owner` (a page's reads); the mute cache and
    // the queue of writes stay shared with this one.
    std::unique_ptr<SocialGraphApi> ownedBy(QObject* owner) const;
    SocialGraphApi(const SocialGraphApi& shared, QObject* owner);
    // The facade of its session.
    SupabaseService& session() const { return m_session; }
    // The accounts calls of its session (the profile cache the directory fills).
    AccountsApi& accounts() const { return m_accounts; }

    // The blocks, mutes and follow relations this client changes, said once each; shared with
    // its views.
    SocialGraphEvents& events() const { return m_shared->events; }

    // ---- Blocks ----
    // Whether the signed-in user blocks that person, or that person blocks the signed-in
    // user. An unreadable answer counts as blocked (the screen hides rather than shows).
    QCoro::Task<bool> isBlockedByCurrentUser(QString otherUserId);
    QCoro::Task<bool> isBlockedByOtherUser(QString otherUserId);
    // Membership in the loaded blocked set; no backend call.
    bool isUserBlockedCached(const QString& userId) const;
    // Throws UserFacingError "فشل حظر المستخدم: ..." on failure; the backend also ends the
    // follows of both directions. Updates the blocked set, drops the cached profile and
    // announces the block.
    QCoro::Task<> blockUser(QString userId);
    // Removes the block in both of its layouts and announces it; throws on failure.
    QCoro::Task<> unblockUser(QString userId);
    // The signed-in user's blocks with name and picture; empty when unreadable.
    QCoro::Task<QList<FollowPerson>> fetchBlockedUsers();

    // ---- Mutes ----
    // Content kinds with a table: "posts", "stories", "videos"; "__all__" is the whole user.
    static QString mutesTable(const QString& kind);
    QCoro::Task<QSet<QString>> getMutedUserIds();
    QCoro::Task<QSet<QString>> getContentMutedUserIds(QString kind);
    QCoro::Task<bool> isUserMutedByCurrentUser(QString userId);
    QCoro::Task<bool> isUserContentMuted(QString userId, QString kind);
    // True only when the backend recorded the change; the device copy then follows it and the
    // change is announced.
    QCoro::Task<bool> setUserMutedByCurrentUser(QString userId, bool muted);
    QCoro::Task<bool> setUserContentMuted(QString userId, QString kind, bool muted);

    // ---- Locked profiles and relations ----
    QCoro::Task<bool> isProfileLockedForViewer(QString ownerId);
    // The posts whose author's profile is not locked for the signed-in user, in the order
    // given; every post is tested on its own, and one whose test fails stays.
    QCoro::Task<QList<Post>> filterOutLockedProfilesList(QList<Post> posts);
    // Whether the signed-in user follows that user (accepted); false on failure.
    QCoro::Task<bool> isFollowing(QString otherUserId);
    // Whether that user follows the signed-in user; false signed out or on failure.
    QCoro::Task<bool> isFollowedBy(QString otherUserId);

    // ---- Directory and suggestions ----
    // One page of other users, newest first, after `after` (none: from the start). Users in a
    // block relation are left out after the read, so a page may be short while more follow.
    // Empty on failure; throws when nobody is signed in. (An overload rather than a default
    // cursor: g++ 12 destroys twice a cursor a default builds in the awaiting statement.)
    QCoro::Task<DirectoryPage> fetchUsersPaginated(int pageSize);
    QCoro::Task<DirectoryPage> fetchUsersPaginated(int pageSize, DirectoryCursor after);
    // Every other user, page by page, new members first; failures reach the caller.
    QCoro::Task<QList<DirectoryUser>> fetchUsers(int maxUsers = 500);
    // Other users whose name or user name holds the text (literally, any case, one leading
    // "@" dropped), at most `limit`: those where it stands first before the others, each
    // marked when the reader follows them; blocked users left out. Failures reach the caller.
    QCoro::Task<QList<DirectoryUser>> searchUsers(QString query, int limit);
    // People the signed-in user may know (backend ranking, or newest profiles not followed);
    // failures reach the caller.
    QCoro::Task<QList<DirectoryUser>> fetchFollowSuggestions();
    // The public list for the registration step, members of the last 30 days first, at most
    // 50; never fails (empty).
    QCoro::Task<QList<DirectoryUser>> getSuggestedUsersForNewUser();

    // The people the signed-in user waved away from the suggestions, oldest first: the
    // backend's list, or the device copy of this user's when it cannot be read.
    QCoro::Task<QStringList> getDismissedSuggestions();
    // Record or take back one dismissal. The device copy changes at once; the backend writes
    // run one after the other in the order asked. True when the backend recorded the change.
    QCoro::Task<bool> dismissSuggestion(QString userId);
    QCoro::Task<bool> undoDismissSuggestion(QString userId);

    // ---- Relation reads for pickers and fan-out ----
    // The followers of a user, each with the follower's profile (its own creation time);
    // failures reach the caller.
    QCoro::Task<QList<PickerUser>> fetchFollowersOf(QString userId);
    // The users the signed-in user follows, and those who follow them. Throws UserFacingError
    // "خطأ في جلب المتابَعين: ..." / "خطأ في جلب المتابعين: ..." on any failure, signed out too.
    QCoro::Task<QList<PickerUser>> fetchFollowingUsers();
    QCoro::Task<QList<PickerUser>> fetchFollowersUsers();
    // People who follow the signed-in user and whom they follow, by name, at most 200; empty
    // signed out or on failure.
    QCoro::Task<QList<PickerUser>> fetchMutualFollowers();
    // What that user lets others know of their settings; only the lock when the switches are
    // unreadable; empty when nothing is known.
    QCoro::Task<PrivacySettings> getOtherUserPrivacySettings(QString userId);

    // Members newer than this are "new" in the directory (48 hours).
    static QDateTime newMemberSince(const QDateTime& now);

private:
    PreferenceStore& preferences() const;
    QCoro::Task<bool> pairExists(QString table, QString firstColumn, QString first,
                                 QString secondColumn, QString second, bool whenUnreadable);
    QCoro::Task<bool> blockExists(QString blocker, QString blocked);
    // The profile row's lock switch; none when the row or the column cannot be read.
    QCoro::Task<std::optional<bool>> profileLockFlag(QString userId);
    QCoro::Task<QSet<QString>> mutedIds(QString kind);
    QCoro::Task<bool> setMuted(QString userId, QString kind, bool muted);
    QCoro::Task<QSet<QString>> currentBlockedSet();
    QCoro::Task<QSet<QString>> followedIds(QString me);
    // Other users whose `column` matches `pattern`, at most `limit`.
    QCoro::Task<QList<DirectoryUser>> usersMatching(QString column, QString pattern, QString me,
                                                    int limit);
    QString deviceMutesKey(const QString& userId) const;
    QStringList deviceDismissals(const QString& userId) const;
    QCoro::Task<bool> writeDismissal(QString me, QString userId, bool dismissed);
    void setDeviceDismissals(const QString& userId, QStringList ids);
    QCoro::Task<QList<PickerUser>> pickerList(bool following);
    QCoro::Task<> gatherIds(QSet<QString>& into, QString table, QString column,
                            QString filterColumn, QString me, bool acceptedOnly);

    // The user whose lists the shared mute cache holds; another user's reads start afresh.
    void ensureMuteCacheOwner(const QString& userId);

    SupabaseService& m_session;
    AccountsApi& m_accounts;
    Options m_options;
    // Shared with its views.
    struct Shared {
        QString muteCacheOwner;
        SerialQueue dismissalWrites;
        SocialGraphEvents events;
    };
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QString& m_muteCacheOwner = m_shared->muteCacheOwner;
    SerialQueue& m_dismissalWrites = m_shared->dismissalWrites;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests;
};

} // namespace halvio
