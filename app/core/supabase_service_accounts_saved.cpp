// Saved accounts: records with their session tokens in the protected store, and switching.
#include "app/core/accounts_hooks.h"
#include "app/core/accounts_logging.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// All saved accounts live under this one key as a single JSON array, so each save reads the array,
// changes it and writes it back whole.
const QString storeKey = u"linked_accounts"_s;

// The lists set on linkedAccountsNotifier in this file pass through here first, so the user
// interface gets no session tokens.
QList<QJsonObject> withoutTokens(const QList<QJsonObject>& records) {
    QList<QJsonObject> out;
    out.reserve(records.size());
    for (const QJsonObject& r : records)
        out << SupabaseService::_withoutTokens(r);
    return out;
}

} // namespace

// Works on its own copy; the caller's record keeps the tokens, which are still needed for the
// store.
QJsonObject SupabaseService::_withoutTokens(QJsonObject record) {
    record.remove(u"access_token"_s);
    record.remove(u"refresh_token"_s);
    return record;
}

// Returns the records with their tokens. An empty list alone does not say whether nothing is saved
// or the text could not be understood; the optional flag tells the two apart, and a caller that
// goes on to write must check it.
QCoro::Task<QList<QJsonObject>> SupabaseService::_readLinkedAccounts(bool* readable) {
    // Set to false first, so that an exception from the store or the early return below leaves it
    // false.
    if (readable)
        *readable = false;
    const std::optional<QString> text = co_await SecureStore::instance().read(storeKey);
    QList<QJsonObject> records;
    // No text, or only blanks, means that no account was saved yet, which counts as a readable,
    // empty list.
    if (!text || text->trimmed().isEmpty()) {
        if (readable)
            *readable = true;
        co_return records;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    // Text that is not a JSON array gives no records and leaves the flag false.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        co_return records;
    for (const QJsonValue& v : doc.array()) {
        if (v.isObject())
            records << v.toObject();
    }
    if (readable)
        *readable = true;
    co_return records;
}

// Stores or refreshes the record of the signed-in user. It reports nothing to the caller: without
// a valid session it simply ends, and errors are logged.
QCoro::Task<> SupabaseService::saveCurrentUserAsLinkedAccount() {
    try {
        const auto session = client().auth().currentSession();
        if (!session || !session->user.isValid())
            co_return;
        const supabase::User user = session->user;
        bool readable = false;
        QList<QJsonObject> records = co_await _readLinkedAccounts(&readable);
        // Going on with an unreadable list would write back an array with only this account and
        // lose whatever else the store holds.
        if (!readable)
            co_return;

        // The profile details are for display only. If the profile cannot be read the record is
        // saved with an empty name and picture, since the tokens are what matters.
        QString name, avatar;
        try {
            if (const auto row = co_await fetchProfile(user.id)) {
                name = row->value(u"name"_s).toString();
                if (name.isEmpty())
                    name = row->value(u"full_name"_s).toString();
                avatar = row->value(u"avatar_url"_s).toString();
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
        const auto current = client().auth().currentSession();
        // Example: if A was signed in at the start and B is now, the ids differ and nothing is
        // saved, so B's tokens cannot land in A's record. For the same user the tokens come from
        // the session current now, as a refresh may have replaced the earlier ones. Both must be
        // there because switchToAccount turns down a record lacking either.
        if (!current || current->user.id != user.id || current->accessToken.isEmpty() ||
            current->refreshToken.isEmpty())
            co_return;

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
        // Removing before adding keeps one record per id and moves the saved account to the end:
        // saving A into [A, B] gives [B, A].
        records.removeIf(
            [&](const QJsonObject& r) { return r.value(u"id"_s) == record.value(u"id"_s); });
        records << record;
        QJsonArray array;
        for (const QJsonObject& r : records)
            array << r;
        const bool written = co_await SecureStore::instance().write(
            storeKey, QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
        // The notifier is set only after a successful write, so the list on show does not name an
        // account that was not stored.
        if (!written) {
            qCWarning(lcAccounts) << "saved accounts not written to the protected store";
            co_return;
        }
        linkedAccountsNotifier.set(withoutTokens(records));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "current account not saved:" << e.what();
    }
}

// An empty result stands for no accounts, an unreadable store or an error. In these cases
// linkedAccountsNotifier keeps its value; otherwise it gets the same token-free list that is
// returned.
QCoro::Task<QList<QJsonObject>> SupabaseService::getLinkedAccounts() {
    try {
        bool readable = false;
        const QList<QJsonObject> records = co_await _readLinkedAccounts(&readable);
        if (!readable || records.isEmpty())
            co_return {};
        const QList<QJsonObject> shown = withoutTokens(records);
        linkedAccountsNotifier.set(shown);
        co_return shown;
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "saved accounts not read:" << e.what();
    }
    co_return {};
}

// Changes the session to a saved account, or throws after trying to bring the former session back.
QCoro::Task<> SupabaseService::switchToAccount(const QString& accountId) {
    // The current account is saved first, while its session still exists; otherwise there might be
    // no usable record to switch back to.
    co_await saveCurrentUserAsLinkedAccount();
    // Read after the save, which suspends and may see the session refreshed, so this is the latest
    // refresh token.
    const auto before = client().auth().currentSession();
    const QString previousRefresh = before ? before->refreshToken : QString();

    // co_await is not allowed inside a catch handler, so the error is kept here and the session is
    // restored after the handler has ended.
    std::exception_ptr failure;
    try {
        const QList<QJsonObject> records = co_await _readLinkedAccounts();
        const auto it = std::find_if(records.begin(), records.end(), [&](const QJsonObject& r) {
            return r.value(u"id"_s).toString() == accountId;
        });
        if (it == records.end())
            throw UserFacingError(u"Account not found"_s);
        const QString access = it->value(u"access_token"_s).toString();
        const QString refresh = it->value(u"refresh_token"_s).toString();
        if (access.isEmpty() || refresh.isEmpty())
            throw UserFacingError(u"Tokens missing for this account"_s);

        // The record and its tokens are checked before this point, so a missing account does not
        // run the steps that end a session.
        co_await _beforeSessionEnds();
        const supabase::AuthResponse answer = co_await client().auth().setSession(refresh);
        if (!answer.session)
            throw UserFacingError(u"Session expired, please login again"_s);
        const supabase::User user = answer.user ? *answer.user : answer.session->user;
        // A session for someone else is treated as a failure like any other and leads to the
        // restore below.
        if (user.id != accountId)
            throw UserFacingError(u"Account switch did not complete correctly"_s);

        // The cached rows were read under the former account, so they are dropped before anything
        // is loaded for the new one.
        _clearProfileCache();
        co_await ensureProfileExists(user.toMap());
        // Each block list has its own try: one that fails to load neither stops the other nor
        // undoes a switch that has succeeded.
        try {
            co_await loadBlockedUsersCache();
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "blocked users not reloaded:" << e.what();
        }
        try {
            co_await loadBlockedCommunitiesCache();
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "blocked communities not reloaded:" << e.what();
        }
        // Setting the session can bring new tokens, so the record is written again; the old
        // refresh token may no longer be accepted.
        co_await saveCurrentUserAsLinkedAccount();
        co_await getLinkedAccounts();
        if (AccountsHooks::afterAccountSwitch)
            AccountsHooks::afterAccountSwitch();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    // Bring back the account that was current before; the first failure is what counts.
    if (!previousRefresh.isEmpty()) {
        // If this fails too, it is only logged, and the caller still gets the first error. The
        // cache is cleared again because it may hold rows read under the other account.
        try {
            co_await client().auth().setSession(previousRefresh);
            _clearProfileCache();
        } catch (const std::exception& e) {
            qCWarning(lcAccounts) << "previous session not restored:" << e.what();
        }
    }
    // Called after a failure as well, because the session may have changed and changed back in the
    // meantime.
    if (AccountsHooks::afterAccountSwitch)
        AccountsHooks::afterAccountSwitch();
    std::rethrow_exception(failure);
}

// The order matters: the save and _beforeSessionEnds both run while the session still exists, and
// only then is it forgotten on this device.
QCoro::Task<> SupabaseService::logoutAndAddNewAccount() {
    co_await saveCurrentUserAsLinkedAccount();
    co_await _beforeSessionEnds();
    _clearProfileCache();
    // The server is not told: even a local-scope sign-out ends the session there, and the saved
    // refresh token must stay usable so the account can be returned to from the switcher.
    co_await client().auth().forgetLocalSession();
}

} // namespace halvio
