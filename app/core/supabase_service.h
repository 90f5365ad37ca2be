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
class SupabaseClient;
} // namespace halvio::supabase

namespace halvio {

class Post;
struct BackendSettings;

// The process-wide facade through which features reach the backend. One instance, created on
// first use and kept until the process ends; it listens to the client's authentication states
// and keeps the shared caches that lists consult synchronously (blocks, mutes, presence,
// profiles). Operations of one area live in that area's API class (MainMenuApi, HomeApi, ...);
// those not moved yet are in supabase_service_<area>.cpp.
class SupabaseService {
public:
    static SupabaseService& instance();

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
    supabase::SupabaseClient& client() const { return *_client; }

    // ---- Shared notifier fields (all start empty / zero) ----

    // user id -> profile row
    Notifier<QHash<QString, QJsonObject>> profileCacheNotifier;
    // saved-account records, in the order of their last save
    Notifier<QList<QJsonObject>> linkedAccountsNotifier;
    // Counters: writers add 1; listeners reload whenever the number moves.
    Notifier<int> postsRefreshNotifier;
    Notifier<int> storiesRefreshNotifier;
    Notifier<int> videosRefreshNotifier;
    Notifier<int> communitiesRefreshNotifier;
    Notifier<QSet<QString>> blockedCommunityIdsNotifier;
    // The post the user created last (null: none yet).
    Notifier<std::shared_ptr<const Post>> lastCreatedPostNotifier;
    // Server creation time of the newest own post minus the device time, both in UTC.
    std::chrono::milliseconds postsServerTimeOffset;
    Notifier<QSet<QString>> pinnedChatIdsNotifier;
    Notifier<QSet<QString>> mutedChatIdsNotifier;
    Notifier<QSet<QString>> hiddenChatIdsNotifier;
    Notifier<QSet<QString>> blockedUserIdsNotifier;
    // content kind ("posts", "stories", "videos") -> muted user ids
    QHash<QString, QSet<QString>> contentMutedUserIdsCache;
    QSet<QString> profileFetchesInFlight;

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

    // The code written into the user's metadata for a device language code: deprecated codes
    // take their current form, then "ar", "fr" and "zh" stay and anything else is "en".
    static QString _languageCodeForDevice(const QString& deviceLanguage);
    // The "lang" value to write for this metadata, none when it already holds the chosen code.
    static std::optional<QString> _languageUpdateFor(const QString& deviceLanguage,
                                                     const QJsonObject& userMetadata);
    // Writes the chosen code into the signed-in user's metadata when it differs.
    QCoro::Task<> _updateUserLanguage();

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
    // Moves on at every state without a session: a cache read begun before it is stale.
    Generation _signedOutGeneration;

    // The first step of the signed-in handling of the authentication listener. Empty: the
    // saved-accounts save. Tests put a failing step here to see that the rest is skipped.
    std::function<QCoro::Task<>()> linkedAccountSaveStep;

    // ---- Accounts: profile, settings, sign-in, saved accounts ----

    // Profile row (accounts_profile.cpp). Rows are string-keyed maps. The e-mail address and a
    // hidden birth date are not in the public table: the own row gets them from
    // profile_private, other users' rows never carry them.

    // The row of `userId` (widest column list the backend accepts), none when there is none.
    QCoro::Task<std::optional<QJsonObject>> fetchProfile(const QString& userId);
    // Creates a missing row and keeps name and e-mail in step with the auth user (its map:
    // id, email, user_metadata). Never fails.
    QCoro::Task<> ensureProfileExists(const QJsonObject& authUser);
    // Fills profileCacheNotifier for an id that is neither cached nor being fetched.
    QCoro::Task<> _ensureProfileCached(const QString& userId);
    // Reads the whole row again into the cache; failures keep the old entry.
    QCoro::Task<> refreshUserProfile(const QString& userId);
    // The five lookup columns (id, name, username, avatar_url, email) of one user.
    QCoro::Task<std::optional<QJsonObject>> _getProfileById(const QString& userId);
    // By user name (case-insensitive, exact) or else by e-mail address (exact).
    QCoro::Task<std::optional<QJsonObject>> _findProfileByIdentifier(const QString& identifier);
    // True when no row holds that user name; a failure counts as taken.
    QCoro::Task<bool> isUsernameAvailable(const QString& username);

    // The editable fields of updateProfile; an unset field leaves its column untouched.
    struct ProfileUpdate {
        std::optional<QString> name, bio, avatarUrl, coverUrl, username, website, gender, country,
            city, maritalStatus, education, work, facebookUrl, twitterUrl, linkedinUrl,
            instagramUrl, tiktokUrl, pinterestUrl, profileCategory;
        std::optional<QDate> birthDate;
        std::optional<QStringList> interests, languages;
    };
    // Writes the given fields of the signed-in user's row, then the auth metadata, the cache,
    // the activity record and the picture announcements.
    QCoro::Task<> updateProfile(ProfileUpdate update);
    // The columns and values an update writes, in the order of the fields above.
    static QJsonObject _profileUpdateColumns(const ProfileUpdate& update);
    static QStringList _profileUpdateFieldNames(const ProfileUpdate& update);
    // Empties the profile cache (sign-out, account switch).
    void _clearProfileCache();

    // User settings (accounts_settings.cpp). Reads never fail: defaults, the backend row, and
    // the device copy of the same user only when the backend cannot be reached.
    static QJsonObject _getDefaultSettings();
    QCoro::Task<QJsonObject> fetchSettings();
    QCoro::Task<QJsonObject> fetchSettingsForUser(const QString& userId);
    QCoro::Task<> updateSettings(QJsonObject changes);

    // Sign-in, sign-up and account lifecycle (accounts_auth.cpp). Refusals throw
    // UserFacingError with the Arabic message; backend failures pass as BackendError.
    struct AccountAuthResponse {
        std::optional<QJsonObject> user; // the auth user's map (id, email, user_metadata, ...)
        bool hasSession = false;
        QString userId() const;
        QString email() const;
    };
    QCoro::Task<AccountAuthResponse> signIn(const QString& email, const QString& password);
    QCoro::Task<AccountAuthResponse> signUp(const QString& email, const QString& fullName,
                                            const QString& password, const QString& username);
    // Runs AccountsHooks::beforeSessionEnds first, while the session can still write.
    QCoro::Task<> signOut();
    // AccountsHooks::beforeSessionEnds when set; its failure is only logged.
    static QCoro::Task<> _beforeSessionEnds();
    QCoro::Task<> cancelAccountDeletion();
    QCoro::Task<> reactivateAccount();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> sendPasswordResetEmail(const QString& email);
    QCoro::Task<> changeEmail(const QString& newEmail, const QString& password);
    QCoro::Task<> verifyEmailChangeOtp(const QString& email, const QString& code);
    // The product site whose "/welcome" page a recovery e-mail leads to.
    QString webSiteUrl = QStringLiteral("https://halvio.app");
    // A user name for a sign-up without one: the letters, digits, "_" and "." of the name in
    // lower case ("user" when fewer than four remain) and the last five digits of the clock.
    static QString _fallbackUsername(const QString& fullName, qint64 nowMs);
    // Arabic-Indic digits to ASCII, everything else but digits dropped.
    static QString _normalizeOtpCode(const QString& code);
    static QString _changeEmailMessage(const QString& failureText);

    // Saved accounts (accounts_saved.cpp). The records with their tokens live in SecureStore
    // under "linked_accounts" only; linkedAccountsNotifier carries them without tokens.
    QCoro::Task<> saveCurrentUserAsLinkedAccount();
    QCoro::Task<QList<QJsonObject>> getLinkedAccounts();
    QCoro::Task<> switchToAccount(const QString& accountId);
    QCoro::Task<> logoutAndAddNewAccount();
    // The stored records, tokens included (for the switch); empty when unreadable.
    QCoro::Task<QList<QJsonObject>> _readLinkedAccounts(bool* readable = nullptr);
    static QJsonObject _withoutTokens(QJsonObject record);

private:
    SupabaseService();

    // Runs for every authentication state; looks only at whether it carries a session.
    QCoro::Task<> _onAuthStateChange(bool hasSession);
    void _clearBlockCaches();
    QCoro::Task<> _saveAccountForListener();

    supabase::SupabaseClient* _client = nullptr;
    std::unique_ptr<QObject> _listenerContext;
};

} // namespace halvio
