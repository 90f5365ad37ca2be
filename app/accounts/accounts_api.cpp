// Profile row: fetch, cache and update.
#include "app/accounts/accounts_api.h"

#include "app/accounts/accounts_logging.h"
#include "app/core/api_calls.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "app/core/user_settings_api.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/spawn.h"

#include <QJsonArray>
#include <QPointer>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The narrowest list and the last one fetchProfile tries: a column added here that the backend
// refuses makes the whole fetch fail, whereas one added to a wider list only costs another
// attempt.
const QString listA =
    u"id,name,username,avatar_url,cover_url,bio,email,website,gender,country,city,created_at,"
    "followers_count,following_count,is_verified,is_gold_verified,verification_status,"
    "verification_requested_at,gold_verification_status,gold_verification_requested_at,"
    "full_name, birth_date, marital_status, education, work, facebook_url, twitter_url, "
    "linkedin_url, instagram_url, tiktok_url, pinterest_url, other_links"_s;
const QString listB = listA + u",profile_locked"_s;
const QString listC = listA + u",profile_category,interests,languages,profile_locked"_s;
// The widest list, tried first. It builds on listC, which extends listA directly and names
// profile_locked itself, so that column appears once.
const QString listD = listC + u",last_active_at,last_seen_at,last_online_at,last_activity_at"_s;
const QString profilesTable = u"profiles"_s;
const QString profilePrivateTable = u"profile_private"_s;
const QString postsTable = u"posts"_s;
const QString lookupColumns = u"id,name,username,avatar_url,email"_s;
// The leading space separates it from the name put before it. The search pattern in updateProfile
// repeats these words, so the two must change together or old announcements are no longer found.
const QString avatarAnnouncement = u" بتحديث صورة ملفه الشخصي"_s;

// Tells a found row from an empty answer: anything but a JSON object, such as the null of a lookup
// without a match, becomes nullopt.
std::optional<QJsonObject> rowOf(const QJsonValue& data) {
    if (data.isObject())
        return data.toObject();
    return std::nullopt;
}

} // namespace

AccountsApi::AccountsApi(SupabaseService& session)
    : AccountsApi(session, Options{}) {}

// Members are initialised in the order the header declares them: m_profiles and m_saved come
// before the references bound to their contents, and m_session before m_requests, whose
// initialiser calls client(). The saved records are shared as a block with shared ownership, so
// they stay valid even if the API that lent them goes first.
AccountsApi::AccountsApi(SupabaseService& session, Options options)
    : m_session(session)
    , m_options(std::move(options))
    , m_saved(m_options.savedAccountsOf ? m_options.savedAccountsOf->m_saved
                                        : std::make_shared<Saved>())
    , m_listening(std::make_unique<QObject>()) {
    // The accounts area works before any signed-in root exists (sign-in, the saved accounts).
    if (!m_options.settings) {
        m_ownSettings = std::make_unique<UserSettingsApi>(client());
        m_options.settings = m_ownSettings.get();
    }
    // The shared block is already held, so the pointer is dropped; otherwise it would be copied
    // into views and could outlive the API it points to.
    m_options.savedAccountsOf = nullptr;
    // Profiles read for one user are never shown to the next one on the same client.
    auto user = std::make_shared<QString>();
    // The listener captures the shared profiles and the last seen id, not `this`. Sign-in of A, a
    // token refresh for A, sign-out and sign-in of B clear the cache three times: the refresh
    // reports the same id and is skipped, while sign-out counts as a change to the empty id.
    // States carrying an error leave the remembered id alone.
    client().auth().onAuthStateChange(
        m_listening.get(), [profiles = m_profiles, user](const supabase::AuthState& state) {
            if (state.error)
                return;
            const QString now = state.session ? state.session->user.id : QString();
            if (now == *user)
                return;
            *user = now;
            profiles->clear();
        });
}

// Builds a view: caches and saved records are the same objects as in the original, while the
// requests and the settings calls belong to `owner`. m_listening stays null, because the original
// already listens to the client.
AccountsApi::AccountsApi(const AccountsApi& shared, QObject* owner)
    : m_session(shared.m_session)
    , m_options(shared.m_options)
    , m_profiles(shared.m_profiles)
    , m_saved(shared.m_saved)
    , m_ownSettings(shared.settings().ownedBy(owner))
    , m_requests(shared.client(), owner) {
    // The copied options still point at the original's settings calls; redirect them to the ones
    // owned by `owner`.
    m_options.settings = m_ownSettings.get();
}

// Defined here because the header only forward-declares UserSettingsApi, and unique_ptr needs the
// complete type to destroy it.
AccountsApi::~AccountsApi() = default;

std::unique_ptr<AccountsApi> AccountsApi::ownedBy(QObject* owner) const {
    return std::make_unique<AccountsApi>(*this, owner);
}

supabase::SupabaseClient& AccountsApi::client() const {
    return m_session.client();
}

// Never null after construction: each public constructor ends up with either the settings handed
// in or m_ownSettings in the options.
UserSettingsApi& AccountsApi::settings() const {
    return *m_options.settings;
}

// The step of an API gone (an earlier shell's) does nothing.
static QCoro::Task<> saveWhileAlive(QPointer<QObject> alive, AccountsApi* api) {
    if (alive)
        co_await api->saveCurrentUserAsLinkedAccount();
}

// The step is stored in the service, which may outlive this API, so it carries a guard on
// m_listening that turns null when the API is destroyed. A view has no m_listening and its step
// would do nothing: call this on the original.
void AccountsApi::saveAccountsOnSignIn() {
    const QPointer<QObject> alive{m_listening.get()};
    service().setSignedInStep([alive, this] { return saveWhileAlive(alive, this); });
}

// m_listening is the connection's context, so Qt drops the connection with this API and the
// captured `this` is not used later. replaceSavedTokens takes both arguments by value, since the
// signal's references end before the spawned task does.
void AccountsApi::keepSavedTokensFresh() {
    auto& auth = service().client().auth();
    QObject::connect(&auth, &supabase::AuthClient::refreshOutlivedSession, m_listening.get(),
                     [this](const QString& oldRefresh, const supabase::Session& fresh) {
                         spawn(replaceSavedTokens(oldRefresh, fresh), u"saved account tokens"_s);
                     });
}

// Changes a copy of the map and hands it back whole through set. An entry with the same id is
// replaced and the others are kept.
void AccountsApi::cacheProfile(const UserProfile& profile) {
    auto cache = m_profileCache.value();
    cache.insert(profile.id, profile);
    m_profileCache.set(std::move(cache));
}

// The private half of the own row (e-mail, birth date) laid over it.
static QCoro::Task<QJsonObject> withPrivateFields(supabase::RequestScope client, QJsonObject row) {
    try {
        const auto resp = co_await client.from(profilePrivateTable)
                              .select(u"email,birth_date"_s)
                              .eq(u"id"_s, row.value(u"id"_s))
                              .maybeSingle();
        const QJsonObject priv = resp.data.toObject();
        // A missing key reads as Undefined, which isNull does not report, so contains is needed
        // too. A null address therefore leaves the row's own value in place.
        if (!priv.value(u"email"_s).isNull() && priv.contains(u"email"_s))
            row.insert(u"email"_s, priv.value(u"email"_s));
        // Laid over only when the row was read with that column, so no key is added that the
        // caller did not select. Unlike the e-mail, a null here does replace the row's value.
        if (priv.contains(u"birth_date"_s) && row.contains(u"birth_date"_s))
            row.insert(u"birth_date"_s, priv.value(u"birth_date"_s));
    } catch (const std::exception& e) {
        // An aborted read ends the caller too: its owner, and maybe the caller, are gone.
        qCDebug(lcAccounts) << "private profile fields not read:" << e.what();
    }
    co_return row;
}

QCoro::Task<std::optional<UserProfile>> AccountsApi::fetchProfile(QString userId) {
    // Ordered from widest to narrowest. If the backend refuses a column found only in listD, the
    // loop goes on with listC and stops there if that is accepted; a refusal of listA, at index 3,
    // is thrown to the caller.
    const QStringList lists{listD, listC, listB, listA};
    std::optional<QJsonObject> row;
    for (int i = 0; i < lists.size(); ++i) {
        try {
            const auto resp = co_await m_requests->from(profilesTable)
                                  .select(lists[i])
                                  .eq(u"id"_s, userId)
                                  .maybeSingle();
            row = rowOf(resp.data);
            // An accepted query ends the search even without a row: a narrower column list would
            // not find a missing user either.
            break;
        } catch (const supabase::BackendError& e) {
            // Only a refused column list falls back; no connection fails at once.
            if (e.kind != supabase::BackendError::Kind::Rest || i == lists.size() - 1)
                throw;
        }
    }
    if (!row)
        co_return std::nullopt;
    // When nobody is signed in the optional is empty and equals no id, so the private fields are
    // read for the own row only.
    if (service().getCurrentUserId() == userId)
        row = co_await withPrivateFields(m_requests.scope(), *row);
    // Makes sure the key is there as a plain boolean whichever list was accepted: a null becomes
    // false, and a row read through listA, which lacks the column, takes the value from the user's
    // settings.
    if (row->contains(u"profile_locked"_s)) {
        row->insert(u"profile_locked"_s, row->value(u"profile_locked"_s).toBool(false));
    } else {
        bool locked = false;
        try {
            const JsonRow values = co_await settings().fetchSettingsForUser(userId);
            locked = values.flag(u"profile_locked");
        } catch (const std::exception&) {
        }
        row->insert(u"profile_locked"_s, locked);
    }
    co_return UserProfile::fromMap(*row);
}

// Creates the row or updates its name, then syncs the e-mail. The values are copied out of
// `authUser` before the first wait, so the caller's object is not needed after that.
QCoro::Task<> AccountsApi::ensureProfileExists(const supabase::User& authUser) {
    const QString id = authUser.id;
    if (id.isEmpty())
        co_return;
    const QJsonObject meta = authUser.userMetadata;
    const QString email = authUser.email;
    try {
        const auto existing =
            co_await m_requests->from(profilesTable).select(u"id"_s).eq(u"id"_s, id).maybeSingle();
        if (!existing.data.isObject()) {
            const QString name = meta.value(u"name"_s).toString();
            const QJsonObject row{
                {u"id"_s, id},
                {u"name"_s, name.isEmpty() ? u"مستخدم"_s : name},
                {u"avatar_url"_s, meta.value(u"avatar_url"_s).toString()},
                {u"email"_s, email},
            };
            co_await m_requests->from(profilesTable).insert(row);
            // The new row already carries the e-mail, so the sync further down is not needed.
            co_return;
        }
        // Metadata without a text name leaves the stored name untouched instead of overwriting it
        // with nothing.
        if (meta.value(u"name"_s).isString()) {
            const QJsonObject values{{u"name"_s, meta.value(u"name"_s)}};
            co_await m_requests->from(profilesTable).update(values).eq(u"id"_s, id);
        }
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "profile row not ensured:" << e.what();
        co_return;
    }
    // Reached only for an existing row whose read and name update went through. It has its own try
    // block, so a refused e-mail does not undo or hide the name update.
    if (!email.isEmpty()) {
        try {
            const QJsonObject values{{u"email"_s, email}};
            co_await m_requests->from(profilesTable).update(values).eq(u"id"_s, id);
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "profile e-mail not synced:" << e.what();
        }
    }
}

// Skips ids that are cached or already being read, so several widgets asking for the same user
// cause one request. A user without a row is not cached, so a later call asks again.
QCoro::Task<> AccountsApi::ensureProfileCached(QString userId) {
    if (userId.isEmpty() || m_profileCache.value().contains(userId) ||
        m_profileFetchesInFlight.contains(userId))
        co_return;
    m_profileFetchesInFlight.insert(userId);
    // The ticket is taken before the wait. If the signed-in user changes meanwhile, clear()
    // invalidates it and the profile read for the earlier user is discarded.
    const Generation::Ticket session = m_profiles->session.current();
    try {
        const auto profile = co_await fetchProfile(userId);
        if (profile && session.isCurrent())
            cacheProfile(*profile);
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "profile not cached:" << e.what();
    }
    // After a clear the in-flight set has been emptied and may hold the same id again for a newer
    // fetch. Removing it from this outdated one would let a third fetch start beside the newer.
    if (session.isCurrent())
        m_profileFetchesInFlight.remove(userId);
}

// Reads even when the id is cached or being fetched, and selects all columns. The cache is written
// only at the end, so a failure on the way leaves the old entry, and the ticket drops an answer
// that arrives after a user change.
QCoro::Task<> AccountsApi::refreshUserProfile(QString userId) {
    const Generation::Ticket session = m_profiles->session.current();
    try {
        const auto resp =
            co_await m_requests->from(profilesTable).select().eq(u"id"_s, userId).single();
        QJsonObject row = resp.data.toObject();
        if (service().getCurrentUserId() == userId)
            row = co_await withPrivateFields(m_requests.scope(), row);
        if (const auto profile = UserProfile::fromMap(row); profile && session.isCurrent())
            cacheProfile(*profile);
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "profile not refreshed:" << e.what();
    }
}

void AccountsApi::Profiles::clear() {
    // Tickets are invalidated before the cache is emptied, so no read still under way can put its
    // result into the new, empty map.
    session.invalidate();
    cache.set({});
    fetchesInFlight.clear();
}

void AccountsApi::clearProfileCache() {
    m_profiles->clear();
}

// The result holds the lookup columns only and is not cached, as it would replace a fuller entry.
QCoro::Task<std::optional<UserProfile>> AccountsApi::getProfileById(QString userId) {
    co_return co_await api::maybeOne<UserProfile>(
        m_requests->from(profilesTable).select(lookupColumns).eq(u"id"_s, userId));
}

QCoro::Task<std::optional<UserProfile>>
AccountsApi::findProfileByIdentifier(const QString& identifier) {
    // The trimmed text is a local copy, so the reference parameter is not used after the first
    // wait. Text shaped like a user name is tried as one first and goes on to the e-mail lookup if
    // no row matches; text with an "@" goes there directly.
    const QString text = identifier.trimmed();
    if (text.isEmpty())
        co_return std::nullopt;
    // User names hold only these characters; of them only "_" is special in a pattern.
    static const QRegularExpression usernameShape(u"^[A-Za-z0-9_.]+$"_s);
    if (usernameShape.match(text).hasMatch()) {
        QString pattern = text;
        // Unescaped, "_" matches any single character: "ali_m" would also find "alixm". As
        // `ali\_m`, and with no "%" added, the pattern matches the whole name only, ignoring case.
        pattern.replace(u"_"_s, u"\\_"_s);
        const auto resp = co_await m_requests->from(profilesTable)
                              .select(lookupColumns)
                              .ilike(u"username"_s, pattern)
                              .maybeSingle();
        if (auto row = rowOf(resp.data))
            co_return UserProfile::fromMap(*row);
    }
    // Addresses are private: the backend matches one exactly and never by pattern.
    const supabase::RpcArguments args{{u"p_email"_s, QJsonValue(text)}};
    const auto resp = co_await m_requests->rpc(u"find_profile_by_email"_s, args);
    const QJsonArray rows = resp.data.toArray();
    // Several matches are refused rather than resolved by picking the first, which could be the
    // wrong person.
    if (rows.size() > 1)
        throw supabase::BackendError(supabase::BackendError::Kind::Client, 0,
                                     u"several profiles match"_s);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return UserProfile::fromMap(rows.first().toObject());
}

QCoro::Task<bool> AccountsApi::isUsernameAvailable(const QString& username) {
    if (username.isEmpty())
        co_return false;
    try {
        // A function of the backend, so the registration can ask before any session exists.
        const supabase::RpcArguments args{{u"p_username"_s, QJsonValue(username)}};
        const auto resp = co_await m_requests->rpc(u"is_username_available"_s, args);
        // An answer that is not a boolean counts as taken, like a failed call.
        co_return resp.data.isBool() && resp.data.toBool();
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "user name availability unknown:" << e.what();
        co_return false;
    }
}

// Runs in a fixed order: read the old pictures, write the row, then metadata, cache, activity
// record and announcements. A backend failure in the first two reaches the caller; the backend
// calls after the write catch theirs and log it, since the profile is already saved.
QCoro::Task<> AccountsApi::updateProfile(ProfileUpdate update) {
    const auto uid = service().getCurrentUserId();
    if (!uid)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    // Fixed before the first wait, so the queries below keep addressing this user's rows even if
    // the session changes meanwhile.
    const QString userId = *uid;

    QJsonObject old;
    // Has to run before the update, which overwrites the addresses that the announcements at the
    // end are compared with.
    if (update.avatarUrl || update.coverUrl) {
        const auto resp = co_await m_requests->from(profilesTable)
                              .select(u"avatar_url,cover_url"_s)
                              .eq(u"id"_s, userId)
                              .maybeSingle();
        old = resp.data.toObject();
    }

    const QJsonObject columns = update.columns();
    // The trailing select returns the row as written, so the cache and the names used below come
    // from the stored values and need no second read.
    const auto resp = co_await m_requests->from(profilesTable)
                          .update(columns)
                          .eq(u"id"_s, userId)
                          .select()
                          .single();
    QJsonObject row = co_await withPrivateFields(m_requests.scope(), resp.data.toObject());

    // These test whether a field was given, not whether it has text: an empty picture address is
    // passed on as well, which is how a removed picture reaches the metadata.
    if (update.name || update.avatarUrl || update.coverUrl) {
        QJsonObject meta;
        if (update.name)
            meta.insert(u"name"_s, *update.name);
        if (update.avatarUrl)
            meta.insert(u"avatar_url"_s, *update.avatarUrl);
        if (update.coverUrl)
            meta.insert(u"cover_url"_s, *update.coverUrl);
        if (update.username)
            meta.insert(u"username"_s, *update.username);
        try {
            supabase::UserAttributes attributes;
            attributes.data = meta;
            co_await service().client().auth().updateUser(attributes);
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "account metadata not updated:" << e.what();
        }
    }

    if (const auto profile = UserProfile::fromMap(row))
        cacheProfile(*profile);

    // The recorder is optional, and calling an empty std::function would throw, so it is checked
    // first.
    if (const QStringList fields = update.fieldNames();
        !fields.isEmpty() && m_options.recordProfileUpdate) {
        try {
            m_options.recordProfileUpdate(userId, fields);
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "profile update not recorded:" << e.what();
        }
    }

    // Earlier picture announcements carry the name inside their text, so a rename has to rewrite
    // them. The whole text of a matching post is replaced, one request per post; a failure stops
    // the loop and leaves those already changed.
    if (update.name && !update.name->isEmpty()) {
        try {
            const auto posts = co_await m_requests->from(postsTable)
                                   .select(u"id,content"_s)
                                   .eq(u"user_id"_s, userId)
                                   .eq(u"type"_s, u"image"_s)
                                   .like(u"content"_s, u"%بتحديث صورة ملفه الشخصي%"_s);
            const QString content = u"قام "_s + *update.name + avatarAnnouncement;
            for (const QJsonValue& p : posts.data.toArray()) {
                const QJsonObject values{{u"content"_s, content}};
                co_await m_requests->from(postsTable)
                    .update(values)
                    .eq(u"id"_s, p.toObject().value(u"id"_s));
            }
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "picture announcements not renamed:" << e.what();
        }
    }

    const QString rowName = row.value(u"name"_s).toString();
    // The profile is already written: a failed announcement is logged, not reported as a
    // failed update.
    auto announce = [&](const QString& content, const QString& mediaUrl) -> QCoro::Task<> {
        // The lambda captures locals by reference and takes references to temporaries. That holds
        // because both calls below are awaited on the spot, which keeps the locals and temporaries
        // alive until it ends; it must not be spawned.
        try {
            const QJsonObject post{
                {u"user_id"_s, userId},
                {u"content"_s, content},
                {u"type"_s, u"image"_s},
                {u"media_url"_s, mediaUrl},
            };
            co_await m_requests->from(postsTable).insert(post);
        } catch (const std::exception& e) {
            qCWarning(lcAccounts) << "picture announcement not posted:" << e.what();
        }
    };
    // Posts only for a real change: with "a.png" stored, sending "a.png" again or an empty address
    // posts nothing, while "b.png" posts one announcement. A null or missing old value reads as an
    // empty string, so a first picture counts as a change.
    if (update.avatarUrl && !update.avatarUrl->isEmpty() &&
        *update.avatarUrl != old.value(u"avatar_url"_s).toString()) {
        const QString name = update.name          ? *update.name
                             : !rowName.isEmpty() ? rowName
                                                  : u"مستخدم"_s;
        co_await announce(u"قام "_s + name + avatarAnnouncement, *update.avatarUrl);
    }
    if (update.coverUrl && !update.coverUrl->isEmpty() &&
        *update.coverUrl != old.value(u"cover_url"_s).toString()) {
        // The written row already holds a name given in this update, so no separate look at
        // `update.name` is needed here.
        const QString name = !rowName.isEmpty() ? rowName : u"مستخدم"_s;
        co_await announce(u"قام "_s + name + u" بتحديث صورة الغلاف"_s, *update.coverUrl);
    }
}

} // namespace halvio
