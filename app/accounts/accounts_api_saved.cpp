// Saved accounts: records with their session tokens in the protected store, and switching.
#include "app/accounts/accounts_api.h"

#include "app/accounts/accounts_logging.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "platform/async/cancelled_error.h"
#include "platform/store/secure_store.h"
#include "platform/store/secure_store_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/session.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One store entry holds the whole list as a JSON array, so changing a single account means
// rewriting all of them.
const QString linkedAccountsKey = u"linked_accounts"_s;

// The records as the switcher shows them: no token leaves the protected store.
QList<LinkedAccount> shownAccounts(const QList<QJsonObject>& records) {
    QList<LinkedAccount> out;
    out.reserve(records.size());
    for (const QJsonObject& r : records) {
        // A record that fromMap cannot turn into an account is left out of the shown list only;
        // the stored records are not touched.
        if (auto account = LinkedAccount::fromMap(r))
            out << std::move(*account);
    }
    return out;
}

// The stored records, tokens included (for the switch); `readable` false when the store could
// not be read or holds something else, so that nothing is written over it.
QCoro::Task<QList<QJsonObject>> readLinkedAccounts(bool* readable = nullptr) {
    // Cleared first, so that each early exit on an error reports unreadable. Callers that write
    // must check it, because an empty list alone could mean either nothing saved or a failed read.
    if (readable)
        *readable = false;
    const SecureRead read = co_await SecureStore::instance().readEntry(linkedAccountsKey);
    QList<QJsonObject> records;
    if (read.isError()) {
        // A locked or refused keyring says nothing about what is saved.
        qCWarning(lcAccounts) << "saved accounts not readable:" << read.error;
        co_return records;
    }
    // Nothing stored yet is a good read of zero records; without this the first account could
    // never be saved.
    if (read.isAbsent() || read.value.trimmed().isEmpty()) {
        if (readable)
            *readable = true;
        co_return records;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(read.value.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        co_return records;
    for (const QJsonValue& v : doc.array()) {
        // Array elements that are not objects are skipped, so they disappear with the next write
        // of the list.
        if (v.isObject())
            records << v.toObject();
    }
    if (readable)
        *readable = true;
    co_return records;
}

} // namespace

// Every change of the saved records is a read, a change and a write of the whole list: one at a
// time, or a save started at sign-in writes back its older copy over a mark made meanwhile.
QCoro::Task<> AccountsApi::markSessionExpired(const QString& accountId) {
    // The step may have to wait for its turn, so it holds its own copy of the id instead of the
    // caller's reference. A cancelled step ends quietly, and the caller is not told whether the
    // mark was written.
    const QString id = accountId;
    auto step = [this, id] { return _markSessionExpiredNow(id); };
    try {
        co_await m_linkedWrites.run(std::move(step));
    } catch (const CancelledError&) {
    }
}

QCoro::Task<> AccountsApi::saveCurrentUserAsLinkedAccount() {
    auto step = [this] { return _saveCurrentUserNow(); };
    try {
        co_await m_linkedWrites.run(std::move(step));
    } catch (const CancelledError&) {
    }
}

QCoro::Task<> AccountsApi::replaceSavedTokens(QString oldRefreshToken, supabase::Session fresh) {
    // Both values are captured by copy, since the step may run after other queued writes. The old
    // token identifies the record as it was when the refresh happened.
    auto step = [this, oldRefreshToken, fresh] {
        return _replaceSavedTokensNow(oldRefreshToken, fresh);
    };
    try {
        co_await m_linkedWrites.run(std::move(step));
    } catch (const CancelledError&) {
    }
}

QCoro::Task<> AccountsApi::removeLinkedAccount(const QString& accountId) {
    const QString id = accountId;
    auto step = [this, id] { return _removeLinkedAccountNow(id); };
    try {
        co_await m_linkedWrites.run(std::move(step));
    } catch (const CancelledError&) {
    }
}

// Must run through m_linkedWrites, as removeLinkedAccount does. The id is taken by value so that
// it lives in the coroutine's own frame across the awaits.
QCoro::Task<> AccountsApi::_removeLinkedAccountNow(QString accountId) {
    try {
        bool readable = false;
        QList<QJsonObject> records = co_await readLinkedAccounts(&readable);
        if (!readable)
            co_return;
        const qsizetype removed = records.removeIf(
            [&](const QJsonObject& r) { return r.value(u"id"_s).toString() == accountId; });
        if (removed == 0)
            co_return;
        QJsonArray array;
        for (const QJsonObject& r : records)
            array << r;
        const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
        const bool written = co_await SecureStore::instance().write(linkedAccountsKey, text);
        // The shown list follows the store: it changes only once the write has succeeded.
        if (written)
            m_linkedAccounts.set(shownAccounts(records));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "saved account not removed:" << e.what();
    }
}

// The mark stays on the record until _saveCurrentUserNow replaces that record with one that lacks
// it, which happens after the account is signed in again.
QCoro::Task<> AccountsApi::_markSessionExpiredNow(QString accountId) {
    try {
        bool readable = false;
        QList<QJsonObject> records = co_await readLinkedAccounts(&readable);
        if (!readable)
            co_return;
        bool changed = false;
        QJsonArray array;
        for (QJsonObject& r : records) {
            // A record already marked does not count as a change, so repeated calls cause no
            // further writes.
            if (r.value(u"id"_s).toString() == accountId &&
                !r.value(LinkedAccount::sessionExpiredKey).toBool()) {
                r.insert(LinkedAccount::sessionExpiredKey, true);
                changed = true;
            }
            array << r;
        }
        if (!changed)
            co_return;
        if (co_await SecureStore::instance().write(
                linkedAccountsKey,
                QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))))
            m_linkedAccounts.set(shownAccounts(records));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "expired saved account not marked:" << e.what();
    }
}

// Saves or refreshes the record of the signed-in user. It returns without writing if there is no
// valid session, the store is unreadable or the user changes on the way; errors are logged, not
// thrown.
QCoro::Task<> AccountsApi::_saveCurrentUserNow() {
    try {
        const auto session = service().client().auth().currentSession();
        if (!session || !session->user.isValid())
            co_return;
        const supabase::User user = session->user;
        bool readable = false;
        QList<QJsonObject> records = co_await readLinkedAccounts(&readable);
        if (!readable)
            co_return;

        QString name, avatar;
        // Profile details are only for display. If they cannot be fetched, the account is still
        // saved, with an empty name and avatar.
        try {
            if (const auto profile = co_await fetchProfile(user.id)) {
                name = profile->name.isEmpty() ? profile->fullName : profile->name;
                avatar = profile->avatarUrl;
            }
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "saved account without profile details:" << e.what();
        }
        QString provider = u"supabase"_s;
        if (!user.identities.isEmpty()) {
            const QString p = user.identities.first().toObject().value(u"provider"_s).toString();
            if (!p.isEmpty())
                provider = p;
        }
        // The session may have changed while the profile was read: save the one current now.
        const auto current = service().client().auth().currentSession();
        // If another user is current by now, the profile read above belongs to someone else and
        // nothing is saved. For the same user the tokens come from this newer session, as a
        // refresh during the wait may have replaced the earlier ones.
        if (!current || current->user.id != user.id || current->accessToken.isEmpty() ||
            current->refreshToken.isEmpty())
            co_return;

        // Built from scratch without the expired mark, so saving a working session also clears a
        // mark left on the old record.
        const QJsonObject record{
            {u"id"_s, user.id},
            {u"name"_s, name},
            {u"email"_s, user.email},
            {u"avatar_url"_s, avatar},
            {u"provider"_s, provider},
            {u"access_token"_s, current->accessToken},
            {u"refresh_token"_s, current->refreshToken},
            {u"last_active"_s, QDateTime::currentMSecsSinceEpoch()},
        };
        // Removing before appending keeps one record per id and moves the account just saved to
        // the end of the list.
        records.removeIf(
            [&](const QJsonObject& r) { return r.value(u"id"_s) == record.value(u"id"_s); });
        records << record;
        QJsonArray array;
        for (const QJsonObject& r : records)
            array << r;
        const bool written = co_await SecureStore::instance().write(
            linkedAccountsKey,
            QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        if (!written) {
            qCWarning(lcAccounts) << "saved accounts not written to the protected store";
            co_return;
        }
        m_linkedAccounts.set(shownAccounts(records));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "current account not saved:" << e.what();
    }
}

// Also publishes the list to m_linkedAccounts, but only when there are records. An unreadable
// store gives the caller an empty list and leaves the published one as it was.
QCoro::Task<QList<LinkedAccount>> AccountsApi::getLinkedAccounts() {
    try {
        bool readable = false;
        const QList<QJsonObject> records = co_await readLinkedAccounts(&readable);
        if (!readable || records.isEmpty())
            co_return {};
        const QList<LinkedAccount> shown = shownAccounts(records);
        m_linkedAccounts.set(shown);
        co_return shown;
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "saved accounts not read:" << e.what();
    }
    co_return {};
}

// The switch itself; it throws what went wrong, and its caller brings the earlier session back.
QCoro::Task<> AccountsApi::switchSessionTo(QString accountId) {
    bool readable = false;
    const QList<QJsonObject> records = co_await readLinkedAccounts(&readable);
    if (!readable)
        throw SecureStoreError(u"saved accounts"_s);
    const auto it = std::find_if(records.begin(), records.end(), [&](const QJsonObject& r) {
        return r.value(u"id"_s).toString() == accountId;
    });
    if (it == records.end())
        throw UserFacingError(u"Account not found"_s);
    const QString access = it->value(u"access_token"_s).toString();
    const QString refresh = it->value(u"refresh_token"_s).toString();
    // Both tokens must be present for a record to be usable, although only the refresh token is
    // passed to setSession.
    if (access.isEmpty() || refresh.isEmpty())
        throw UserFacingError(u"Tokens missing for this account"_s);

    // Has to come before setSession, while requests still run as the account being left.
    co_await service().beforeSessionEnds();
    supabase::AuthResponse answer;
    bool refused = false;
    try {
        answer = co_await service().client().auth().setSession(refresh);
    } catch (const supabase::BackendError& e) {
        // Only the backend's refusal of the stored token; a network failure stays as it is.
        if (e.kind != supabase::BackendError::Kind::Auth)
            throw;
        // Only a flag is set, because marking the record needs co_await, which a catch block does
        // not allow.
        refused = true;
    }
    if (refused || !answer.session) {
        // The record can only be used again after a sign-in with the password: say so on it.
        co_await markSessionExpired(accountId);
        throw UserFacingError(u"Session expired, please login again"_s);
    }
    const supabase::User user = answer.user ? *answer.user : answer.session->user;
    // Guards against a record whose token belongs to a different user than its id says; going on
    // would show one account under the name of another.
    if (user.id != accountId)
        throw UserFacingError(u"Account switch did not complete correctly"_s);

    // The cached profile is still that of the account just left.
    clearProfileCache();
    co_await ensureProfileExists(user);
    // Each block list loads on its own, so a failure in one neither skips the other nor undoes a
    // switch that has already happened.
    try {
        co_await service().loadBlockedUsersCache();
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "blocked users not reloaded:" << e.what();
    }
    try {
        co_await service().loadBlockedCommunitiesCache();
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "blocked communities not reloaded:" << e.what();
    }
    // Refreshing a session can replace the refresh token, so the record must take the new one or
    // the next switch to this account would use a spent token.
    co_await saveCurrentUserAsLinkedAccount();
    co_await getLinkedAccounts();
    service().afterAccountSwitch();
}

QCoro::Task<> AccountsApi::switchToAccount(QString accountId) {
    // Saved first so that the account being left can be chosen again later, with its latest
    // tokens.
    co_await saveCurrentUserAsLinkedAccount();
    const auto before = service().client().auth().currentSession();
    const QString previousRefresh = before ? before->refreshToken : QString();

    // The failure is carried out of the handler because restoring the session needs co_await,
    // which is not allowed inside one.
    std::exception_ptr failure;
    try {
        co_await switchSessionTo(accountId);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // Bring back the account that was current before; the first failure is what counts.
    if (!previousRefresh.isEmpty()) {
        try {
            co_await service().client().auth().setSession(previousRefresh);
            clearProfileCache();
        } catch (const std::exception& e) {
            qCWarning(lcAccounts) << "previous session not restored:" << e.what();
        }
    }
    // Listeners are told on this path too, since the session may have changed and changed back; on
    // success switchSessionTo has already done it.
    service().afterAccountSwitch();
    std::rethrow_exception(failure);
}

QCoro::Task<> AccountsApi::_replaceSavedTokensNow(QString oldRefreshToken,
                                                  supabase::Session fresh) {
    try {
        bool readable = false;
        QList<QJsonObject> records = co_await readLinkedAccounts(&readable);
        // An empty old token would match records that have no token, since a missing value also
        // reads as an empty string.
        if (!readable || oldRefreshToken.isEmpty())
            co_return;
        bool changed = false;
        for (QJsonObject& r : records) {
            // Token and id must both match. A record that meanwhile got newer tokens is left alone
            // and not overwritten with these.
            if (r.value(u"refresh_token"_s).toString() != oldRefreshToken ||
                r.value(u"id"_s).toString() != fresh.user.id)
                continue;
            r.insert(u"access_token"_s, fresh.accessToken);
            r.insert(u"refresh_token"_s, fresh.refreshToken);
            changed = true;
        }
        if (!changed)
            co_return;
        QJsonArray array;
        for (const QJsonObject& r : std::as_const(records))
            array << r;
        // The published list needs no update here, because only tokens changed and the shown
        // accounts do not carry them.
        if (!co_await SecureStore::instance().write(
                linkedAccountsKey,
                QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))))
            qCWarning(lcAccounts) << "fresh tokens of a saved account not written";
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "fresh tokens of a saved account not kept:" << e.what();
    }
}

// The order matters: the save needs the current session's tokens, and beforeSessionEnds needs a
// session that can still write; only then is the session dropped locally.
QCoro::Task<> AccountsApi::logoutAndAddNewAccount() {
    co_await saveCurrentUserAsLinkedAccount();
    co_await service().beforeSessionEnds();
    clearProfileCache();
    // The server is not told: even a local-scope sign-out ends the session there, and the saved
    // refresh token must stay usable so the account can be returned to from the switcher.
    co_await service().client().auth().forgetLocalSession();
}

} // namespace halvio
