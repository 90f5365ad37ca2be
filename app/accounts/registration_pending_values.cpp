/*
 * Carries a birth date and gender across the gap between sign-up and a later sign-in, using
 * preference store entries named by prefix plus address. `keep` writes the entries;
 * `applyOnSignIn` looks them up through `findKey`, sends the usable ones in one profile update,
 * and removes them after that.
 */
#include "app/accounts/registration_pending_values.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/accounts_logging.h"
#include "platform/store/preference_store.h"

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString birthPrefix = u"pending_birthdate_for_"_s;
const QString genderPrefix = u"pending_gender_for_"_s;
const QString followsPrefix = u"pending_follows_"_s;

// The stored key for `prefix` and an address, compared without letter case (the backend keeps
// addresses in lower case, the registration kept them as typed).
QString findKey(const QString& prefix, const QString& email) {
    const QString wanted = (prefix + email).toLower();
    // A direct lookup would miss an address typed in another case, so the keys are scanned. The
    // key comes back as stored, since reading and removing need that exact spelling.
    for (const QString& key : PreferenceStore::instance().keys()) {
        if (key.startsWith(prefix) && key.toLower() == wanted)
            return key;
    }
    return {};
}

} // namespace

// An absent value writes nothing, so an earlier entry for the address stays in place.
void RegistrationPendingValues::keep(const QString& email, const std::optional<QDate>& birthDate,
                                     const std::optional<QString>& gender) {
    auto& store = PreferenceStore::instance();
    if (birthDate) {
        store.setString(birthPrefix + email,
                        birthDate->startOfDay().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s));
    }
    if (gender)
        store.setString(genderPrefix + email, *gender);
}

// `accounts` is held by reference across the `co_await`, so it must outlive the task.
QCoro::Task<> RegistrationPendingValues::applyOnSignIn(AccountsApi& accounts, QString email) {
    auto& store = PreferenceStore::instance();
    const QString email0 = email.trimmed();
    if (email0.isEmpty())
        co_return;
    // Done ahead of the early return below, so this entry goes even when no birth date or gender
    // is kept.
    if (const QString k = findKey(followsPrefix, email0); !k.isEmpty())
        store.remove(k);
    const QString birthKey = findKey(birthPrefix, email0);
    const QString genderKey = findKey(genderPrefix, email0);
    if (birthKey.isEmpty() && genderKey.isEmpty())
        co_return;
    ProfileUpdate update;
    if (!birthKey.isEmpty()) {
        const QDateTime t =
            QDateTime::fromString(store.getString(birthKey).value_or(QString()), Qt::ISODateWithMs);
        // An unreadable date stays unset, yet its entry is still removed below: removal depends on
        // the key being found, not on the value.
        if (t.isValid())
            update.birthDate = t.date();
    }
    if (!genderKey.isEmpty()) {
        const QString g = store.getString(genderKey).value_or(QString());
        if (g == u"male"_s || g == u"female"_s)
            update.gender = g;
    }
    try {
        if (update.birthDate || update.gender)
            co_await accounts.updateProfile(update);
        // Only once written do the kept values go; a failure leaves them for the next sign-in.
        if (!birthKey.isEmpty())
            store.remove(birthKey);
        if (!genderKey.isEmpty())
            store.remove(genderKey);
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "kept registration values not written yet:" << e.what();
    }
}

} // namespace halvio
