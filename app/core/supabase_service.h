#pragma once

#include "platform/async/generation.h"
#include "platform/supabase/realtime_channel.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace halvio::supabase {
class RequestOwner;
class SupabaseClient;
class Session;
} // namespace halvio::supabase

namespace halvio {

struct BackendSettings;

// The facade of one backend client: it listens to the client's authentication states and
// keeps the session's caches that lists consult synchronously (blocks, mutes), cleared when the
// session ends. The process's client has one, created on first use and kept until the process
// ends (start-up builds it before any root, and the process's root is handed it); the root of
// another client owns one of its own. Operations of one area live in that area's API class
// (AccountsApi, MainMenuApi, HomeApi, ...); the blocks are in supabase_service_blocks.cpp.
class SupabaseService {
public:
    // Process-wide: the facade of the process's one client and its sign-in steps (push,
    // account saving); its caches are that session's.
    static SupabaseService& instance();
    // The facade of another client (a second account's root, a test's).
    explicit SupabaseService(supabase::SupabaseClient& client);
    ~SupabaseService();

    SupabaseService(const SupabaseService&) = delete;
    SupabaseService& operator=(const SupabaseService&) = delete;

    // ---- Backend client of the process ----

    // Builds the process's backend client from the settings and restores its stored session.
    // The client exists once this returns, even when the restore failed (a stored session that
    // cannot be used only leaves the user signed out). Call once, before instance().
    static QCoro::Task<> initializeClient(const BackendSettings& settings);
    // Whether initializeClient has built the client.
    static bool hasClient();
    // The one backend client of the process (also held by feature services).
    supabase::SupabaseClient& client() const { return *m_client; }

    // ---- Shared notifier fields (all start empty / zero) ----

    // Counters: writers add 1; listeners reload whenever the number moves.
    Notifier<int> storiesRefreshNotifier;
    Notifier<int> communitiesRefreshNotifier;
    Notifier<QSet<QString>> blockedCommunityIdsNotifier;
    // Server creation time of the newest own post minus the device time, both in UTC.
    std::chrono::milliseconds postsServerTimeOffset;
    // The chats the user hid from the list.
    Notifier<QSet<QString>> hiddenChatIdsNotifier;
    Notifier<QSet<QString>> blockedUserIdsNotifier;
    // content kind ("posts", "stories", "videos") -> muted user ids
    QHash<QString, QSet<QString>> contentMutedUserIdsCache;

    // ---- Conversion helpers ----

    // The id of the user of the client's current session; none when signed out.
    std::optional<QString> getCurrentUserId() const;
    // A server timestamp moved onto the device clock (UTC minus postsServerTimeOffset); an
    // invalid time comes back as its plain UTC form.
    QDateTime adjustServerTime(const QDateTime& time) const;
    // none for none; integers as is; reals truncated toward zero; anything else parsed as a
    // decimal integer text (none when that fails).
    static std::optional<qint64> _parseInt(const QJsonValue& value);
    static std::optional<qint64> _parseInt(const QVariant& value);
    // Booleans as is; numbers true when non-zero; none false; texts true only for
    // "true", "t", "1", "yes", "y" after trimming and lower-casing.
    static bool _asBool(const QJsonValue& value);
    static bool _asBool(const QVariant& value);
    // A locally made id: epoch milliseconds followed by 1000 + (microsecond part % 9000).
    static QString _generateUuid();
    static QString _generateUuid(std::chrono::system_clock::time_point now);

    // ---- Language of the account metadata ----

    // The "lang" value to write for this metadata, none when it already holds the chosen code:
    // deprecated codes take their current form, then "ar", "fr" and "zh" stay and anything
    // else is "en".
    static std::optional<QString> _languageUpdateFor(const QString& deviceLanguage,
                                                     const QJsonObject& userMetadata);

    // ---- Sign-in links ----

    // Completes a sign-in link: the text is the code of a sign-in flow that this installation
    // started (PKCE), exchanged with the backend together with the locally kept verifier.
    // Tokens carried in a link never become a session. Throws UserFacingError
    // "فشل استرجاع جلسة OAuth: ..." on failure.
    QCoro::Task<> completeOAuthWithTokens(const QString& code);

    // ---- Blocked users and communities ----

    // Every user in a block relation with the signed-in user, either direction, without
    // duplicates; a failed read adds nothing.
    QCoro::Task<QStringList> blockedUserIds();
    // Replaces blockedUserIdsNotifier with blockedUserIds(); a failure keeps the old set.
    QCoro::Task<> loadBlockedUsersCache();
    // The communities the signed-in user blocked; empty when every read fails.
    QCoro::Task<QStringList> blockedCommunityIds();
    // Replaces blockedCommunityIdsNotifier with blockedCommunityIds(); never fails.
    QCoro::Task<> loadBlockedCommunitiesCache();

    // The first step of the signed-in handling of the authentication listener (the accounts
    // area saves the account there); a failure skips the rest of that event. Empty: none.
    void setSignedInStep(std::function<QCoro::Task<>()> step);

    // Steps around the end of a session, filled by the presence area. `before` is awaited while
    // the session can still write (sign-out, a switch to another saved account, an add-account
    // sign-out) and is bounded in time by whoever sets it; `after` runs once a switch is over,
    // whether it succeeded or the earlier account was restored. Empty: none.
    void setSessionEndSteps(std::function<QCoro::Task<>()> before, std::function<void()> after);
    // The `before` step when set; its failure is only logged.
    QCoro::Task<> beforeSessionEnds();
    // The `after` step when set.
    void afterAccountSwitch();

    // While held, a session that appears is not saved among the saved accounts: the password
    // reset signs in by code only to set the new password and signs out again, and that
    // session ends with it. Holds nest; each hold is released once.
    void holdAccountSaving();
    void releaseAccountSaving();
    bool accountSavingHeld() const { return m_accountSavingHolds > 0; }

private:
    SupabaseService();
    void listenToAuthStates();

    // The code written into the user's metadata for a device language code.
    static QString _languageCodeForDevice(const QString& deviceLanguage);
    // Writes the chosen code into the signed-in user's metadata when it differs.
    QCoro::Task<> _updateUserLanguage();
    // Runs for every authentication state; looks only at whether it carries a session.
    QCoro::Task<> _onAuthStateChange(bool hasSession);
    void _clearBlockCaches();

    supabase::SupabaseClient* m_client = nullptr;
    std::unique_ptr<QObject> m_listenerContext;
    // The cache reads belong to the facade and end with it.
    std::unique_ptr<supabase::RequestOwner> m_requests;
    std::function<QCoro::Task<>()> m_signedInStep;
    int m_accountSavingHolds = 0;
    std::function<QCoro::Task<>()> m_beforeSessionEnds;
    std::function<void()> m_afterAccountSwitch;
    // Moves on at every state without a session: a cache read begun before it is stale.
    Generation m_signedOutGeneration;
    // One ticket per authentication event: a handling overtaken by a newer event (or whose
    // facade went with its root) leaves the rest.
    Generation m_authEvents;
    // The user whose session the caches hold (empty: none).
    QString m_sessionUser;
    // The process's facade also starts push and writes the account's language at sign-in.
    bool m_processWide = false;
};

} // namespace halvio
