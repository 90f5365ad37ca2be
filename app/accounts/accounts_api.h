#pragma once

#include "app/accounts/linked_account.h"
#include "app/accounts/profile_update.h"
#include "app/accounts/user_profile.h"
#include "platform/async/generation.h"
#include "platform/async/serial_queue.h"
#include "platform/supabase/request_owner.h"
#include "platform/supabase/session.h"
#include "platform/supabase/user.h"
#include "platform/ui/notifier.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class SupabaseService;
class UserSettingsApi;

// The accounts area's backend calls: the profile row and its cache, sign-in, sign-up and the
// account life states, and the saved accounts with switching between them. Refusals throw
// UserFacingError with the Arabic message; backend failures pass as BackendError.
class AccountsApi {
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // null: settings calls of its own
        // Awaited after a sign-up created a user; a failure is dropped. Empty: skipped.
        std::function<QCoro::Task<>(const QString& userId)> sendWelcomeMessage;
        // Called after a profile update with the changed column names; never fails the update.
        std::function<void(const QString& userId, const QStringList& fields)> recordProfileUpdate;
        // The product site recovery e-mails lead to. Empty: the process's configured site.
        QString webSiteUrl;
        // The saved accounts are the device's: a root's API shares their list and the queue of
        // their writes with the program shell's (`savedAccountsOf`). Null: its own.
        const AccountsApi* savedAccountsOf = nullptr;
    };

    // The answer of a sign-in or sign-up.
    struct AuthResult {
        std::optional<supabase::User> user;
        bool hasSession = false;
        // The account has a second factor: nothing of it is read until `completeSignIn`.
        bool needsCode = false;
        QString userId() const { return user ? user->id : QString(); }
        QString email() const { return user ? user->email : QString(); }
    };

    // `session`: the facade of the client whose accounts it signs in and out. The profile cache
    // is that session's: emptied whenever the client's signed-in user changes.
    explicit AccountsApi(SupabaseService& session);
    AccountsApi(SupabaseService& session, Options options);
    // The same calls with their requests owned by `owner` (a page's reads); the caches, the
    // linked accounts and the queue of their writes stay shared with this one.
    std::unique_ptr<AccountsApi> ownedBy(QObject* owner) const;
    // The facade it signs in through, and its client.
    SupabaseService& session() const { return m_session; }
    supabase::SupabaseClient& client() const;
    AccountsApi(const AccountsApi& shared, QObject* owner);
    ~AccountsApi();

    // ---- Profile row ----

    // The row of `userId` (widest column list the backend accepts), none when there is none.
    // The own row carries the e-mail address and the birth date from profile_private.
    QCoro::Task<std::optional<UserProfile>> fetchProfile(QString userId);
    // Creates a missing row and keeps name and e-mail in step with the auth user. Never fails.
    QCoro::Task<> ensureProfileExists(const supabase::User& authUser);
    // The steps of a sign-in once its session may read the account.
    QCoro::Task<> finishSignIn(supabase::User user);
    // Fills the cache for an id that is neither cached nor being fetched.
    QCoro::Task<> ensureProfileCached(QString userId);
    // Reads the whole row again into the cache; failures keep the old entry.
    QCoro::Task<> refreshUserProfile(QString userId);
    // The lookup columns (id, name, username, avatar_url, email) of one user.
    QCoro::Task<std::optional<UserProfile>> getProfileById(QString userId);
    // By user name (case-insensitive, exact) or else by e-mail address (exact).
    QCoro::Task<std::optional<UserProfile>> findProfileByIdentifier(const QString& identifier);
    // True when no row holds that user name; a failure counts as taken.
    QCoro::Task<bool> isUsernameAvailable(const QString& username);
    // Writes the given fields of the signed-in user's row, then the auth metadata, the cache,
    // the activity record and the picture announcements.
    QCoro::Task<> updateProfile(ProfileUpdate update);
    // user id -> profile row, as last read.
    Notifier<QHash<QString, UserProfile>>& profileCache() { return m_profileCache; }
    // Empties the profile cache (sign-out, account switch).
    void clearProfileCache();

    // ---- Sign-in, sign-up and the account life states ----

    QCoro::Task<AuthResult> signIn(QString email, QString password);
    // The second step of a sign-in that answered `needsCode`: the authenticator's code, then
    // the account-state steps the password alone could not run.
    QCoro::Task<AuthResult> completeSignIn(QString code);
    QCoro::Task<AuthResult> signUp(QString email, QString fullName, QString password,
                                   const QString& username);
    QCoro::Task<> signOut();
    // The same, ending every session of the account on the server too.
    QCoro::Task<> signOutEverywhere();
    QCoro::Task<> cancelAccountDeletion();
    QCoro::Task<> reactivateAccount();
    QCoro::Task<> deleteAccount();
    // A recovery e-mail leading to the product site's "/welcome" page.
    QCoro::Task<> sendPasswordResetEmail(QString email);
    QCoro::Task<> changeEmail(QString newEmail, QString password);
    QCoro::Task<> verifyEmailChangeOtp(const QString& email, const QString& code);
    // A user name for a sign-up without one: the letters, digits, "_" and "." of the name in
    // lower case ("user" when fewer than four remain) and the last five digits of the clock.
    static QString fallbackUsername(const QString& fullName, qint64 nowMs);
    // Arabic-Indic digits to ASCII, everything else but digits dropped.
    static QString normalizeOtpCode(const QString& code);

    // ---- Saved accounts ----

    // The records with their tokens live in the protected store under "linked_accounts" only;
    // the notifier carries them without tokens, in the order of their last save.
    QCoro::Task<> saveCurrentUserAsLinkedAccount();
    QCoro::Task<QList<LinkedAccount>> getLinkedAccounts();
    QCoro::Task<> switchToAccount(QString accountId);
    QCoro::Task<> logoutAndAddNewAccount();
    // Drops the saved record of `accountId` (an account being deleted).
    QCoro::Task<> removeLinkedAccount(const QString& accountId);
    Notifier<QList<LinkedAccount>>& linkedAccounts() { return m_linkedAccounts; }
    // Makes the save of the current account the first step of the facade's signed-in handling,
    // until this API goes or another takes the step (the program shell's does this once).
    void saveAccountsOnSignIn();
    // A refresh that finished after its session was replaced retired the old refresh token on
    // the server: the saved record still holding it takes the fresh tokens (the program shell's
    // does this once).
    void keepSavedTokensFresh();

private:
    SupabaseService& service() const { return m_session; }
    UserSettingsApi& settings() const;
    // The refusal of an address change by the auth service's code; `text` names any other.
    static QString changeEmailMessage(const QString& code, const QString& text);
    void cacheProfile(const UserProfile& profile);
    // Marks the stored record of `accountId` as needing a new sign-in.
    QCoro::Task<> switchSessionTo(QString accountId);
    QCoro::Task<> markSessionExpired(const QString& accountId);
    QCoro::Task<> replaceSavedTokens(QString oldRefreshToken, supabase::Session fresh);
    QCoro::Task<> _markSessionExpiredNow(QString accountId);
    QCoro::Task<> _removeLinkedAccountNow(QString accountId);
    QCoro::Task<> _saveCurrentUserNow();
    QCoro::Task<> _replaceSavedTokensNow(QString oldRefreshToken, supabase::Session fresh);

    SupabaseService& m_session;
    Options m_options;
    // The session's, shared with its views.
    struct Profiles {
        Notifier<QHash<QString, UserProfile>> cache;
        QSet<QString> fetchesInFlight;
        // Moves on at each emptying: a read begun for the earlier user fills nothing.
        Generation session;
        void clear();
    };
    // The device's saved records, shared with its views and the APIs handed `savedAccountsOf`.
    struct Saved {
        Notifier<QList<LinkedAccount>> linkedAccounts;
        // Changes of the saved records, one after the other.
        SerialQueue writes;
    };
    std::shared_ptr<Profiles> m_profiles = std::make_shared<Profiles>();
    std::shared_ptr<Saved> m_saved;
    Notifier<QHash<QString, UserProfile>>& m_profileCache = m_profiles->cache;
    Notifier<QList<LinkedAccount>>& m_linkedAccounts = m_saved->linkedAccounts;
    QSet<QString>& m_profileFetchesInFlight = m_profiles->fetchesInFlight;
    SerialQueue& m_linkedWrites = m_saved->writes;
    // Its own settings calls when none were handed over, or a view's, owned like its other
    // requests.
    std::unique_ptr<UserSettingsApi> m_ownSettings;
    // Every request it starts belongs to it and ends when it goes.
    supabase::RequestOwner m_requests{client()};
    // The context of its listeners to the client (none for a view, whose original listens).
    std::unique_ptr<QObject> m_listening;
};

} // namespace halvio
