// Profile row: fetch, cache and update.
#include "app/core/accounts_hooks.h"
#include "app/core/accounts_logging.h"
#include "app/core/supabase_service.h"
#include "app/core/user_facing_error.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The four lists are built from one another, so they must stay in this order: within one source
// file such objects are initialised from top to bottom. listB adds the lock flag to listA, listC
// adds that flag with the category, interests and languages, and listD adds four activity times to
// listC. fetchProfile tries them from the widest to the narrowest.
const QString listA =
    u"id,name,username,avatar_url,cover_url,bio,email,website,gender,country,city,created_at,"
    "followers_count,following_count,is_verified,is_gold_verified,verification_status,"
    "verification_requested_at,gold_verification_status,gold_verification_requested_at,"
    "full_name, birth_date, marital_status, education, work, facebook_url, twitter_url, "
    "linkedin_url, instagram_url, tiktok_url, pinterest_url, other_links"_s;
const QString listB = listA + u",profile_locked"_s;
const QString listC = listA + u",profile_category,interests,languages,profile_locked"_s;
const QString listD = listC + u",last_active_at,last_seen_at,last_online_at,last_activity_at"_s;
// Rows read with this short list hold five columns only, so both lookups hand them to the caller
// and do not put them into the profile cache.
const QString lookupColumns = u"id,name,username,avatar_url,email"_s;
// Starts with a space because it is joined straight after a name. updateProfile finds earlier
// announcements by a pattern with these same words, so a change here needs the same change there,
// or a later rename would not find the new posts.
const QString avatarAnnouncement = u" بتحديث صورة ملفه الشخصي"_s;

// A query that may match nothing gives a value that is not an object in that case; turning it into
// nullopt lets callers tell "no such row" from a row with empty fields.
std::optional<QJsonObject> rowOf(const QJsonValue& data) {
    if (data.isObject())
        return data.toObject();
    return std::nullopt;
}

} // namespace

// The private half of the own row (e-mail, birth date) laid over it.
static QCoro::Task<QJsonObject> withPrivateFields(supabase::SupabaseClient& client,
                                                  QJsonObject row) {
    // A failed read leaves the given row as it was, so the caller still gets a usable profile,
    // just without the private values laid over it.
    try {
        const auto resp = co_await client.from(u"profile_private"_s)
                              .select(u"email,birth_date"_s)
                              .eq(u"id"_s, row.value(u"id"_s))
                              .maybeSingle();
        // When there is no private row this is an empty object, both tests below fail and nothing
        // is overlaid.
        const QJsonObject priv = resp.data.toObject();
        // Both tests are needed: a missing key reads as Undefined, for which isNull() is false, so
        // contains() has to rule that case out. A null e-mail does not replace the one already in
        // the row.
        if (!priv.value(u"email"_s).isNull() && priv.contains(u"email"_s))
            row.insert(u"email"_s, priv.value(u"email"_s));
        // The birth date is laid over only where the row already carries that column, while the
        // e-mail is added even if the row had none.
        if (priv.contains(u"birth_date"_s) && row.contains(u"birth_date"_s))
            row.insert(u"birth_date"_s, priv.value(u"birth_date"_s));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "private profile fields not read:" << e.what();
    }
    co_return row;
}

// Gives nullopt when no such profile exists and throws when the backend fails on the last column
// list or for a reason other than a refusal. A returned row has a boolean profile_locked whichever
// list succeeded. The id is held by reference while the coroutine is suspended, so the caller's
// string has to live until the task is done.
QCoro::Task<std::optional<QJsonObject>> SupabaseService::fetchProfile(const QString& userId) {
    const QStringList lists{listD, listC, listB, listA};
    std::optional<QJsonObject> row;
    // Example: if the backend refuses the activity columns, i = 0 fails and i = 1 asks again with
    // listC. A refusal at i = 3 is rethrown, as nothing narrower is left. An answer without a row
    // also ends the loop, because a shorter list would not find one either.
    for (int i = 0; i < lists.size(); ++i) {
        try {
            const auto resp = co_await client()
                                  .from(u"profiles"_s)
                                  .select(lists[i])
                                  .eq(u"id"_s, userId)
                                  .maybeSingle();
            row = rowOf(resp.data);
            break;
        } catch (const supabase::BackendError& e) {
            // Only a refused column list falls back; no connection fails at once.
            if (e.kind != supabase::BackendError::Kind::Rest || i == lists.size() - 1)
                throw;
        }
    }
    if (!row)
        co_return std::nullopt;
    // Private fields are asked for only for the user's own row. When signed out the optional is
    // empty and equals no id, so this step is skipped.
    if (getCurrentUserId() == userId)
        row = co_await withPrivateFields(client(), *row);
    // toBool(false) turns a null or any other non-boolean value into false, so readers need not
    // check the type.
    if (row->contains(u"profile_locked"_s)) {
        row->insert(u"profile_locked"_s, row->value(u"profile_locked"_s).toBool(false));
    } else {
        // Reached when the row came without the column, as with listA. The flag is then taken from
        // the user's settings, and if those cannot be read either it stays false instead of
        // failing the whole fetch.
        bool locked = false;
        try {
            const QJsonObject settings = co_await fetchSettingsForUser(userId);
            locked = settings.value(u"profile_locked"_s).toBool(false);
        } catch (...) {
        }
        row->insert(u"profile_locked"_s, locked);
    }
    co_return row;
}

// Makes sure the account has a row in the profiles table and brings its name and e-mail up to date
// from the account data. Backend errors are logged and not passed on, so switchToAccount carries
// on even when this did not work.
QCoro::Task<> SupabaseService::ensureProfileExists(const QJsonObject& authUser) {
    const QString id = authUser.value(u"id"_s).toString();
    if (id.isEmpty())
        co_return;
    const QJsonObject meta = authUser.value(u"user_metadata"_s).toObject();
    const QString email = authUser.value(u"email"_s).toString();
    try {
        const auto existing =
            co_await client().from(u"profiles"_s).select(u"id"_s).eq(u"id"_s, id).maybeSingle();
        // A new row gets a placeholder name if the metadata has none. It already includes the
        // e-mail, so the coroutine ends here without the separate e-mail step below.
        if (!existing.data.isObject()) {
            const QString name = meta.value(u"name"_s).toString();
            const QJsonObject row{
                {u"id"_s, id},
                {u"name"_s, name.isEmpty() ? u"مستخدم"_s : name},
                {u"avatar_url"_s, meta.value(u"avatar_url"_s).toString()},
                {u"email"_s, email},
            };
            co_await client().from(u"profiles"_s).insert(row);
            co_return;
        }
        // An existing row takes only the name from the metadata; its avatar_url stays as stored.
        // Because the metadata name wins here, updateProfile also writes a changed name into the
        // metadata.
        if (meta.value(u"name"_s).isString()) {
            const QJsonObject values{{u"name"_s, meta.value(u"name"_s)}};
            co_await client().from(u"profiles"_s).update(values).eq(u"id"_s, id);
        }
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "profile row not ensured:" << e.what();
        // If the row could not be read or written, the e-mail step is skipped too, since it would
        // update a row that may not exist.
        co_return;
    }
    // The e-mail is a request of its own, so a refusal here does not undo the name written above.
    if (!email.isEmpty()) {
        try {
            const QJsonObject values{{u"email"_s, email}};
            co_await client().from(u"profiles"_s).update(values).eq(u"id"_s, id);
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "profile e-mail not synced:" << e.what();
        }
    }
}

// Fetches a profile at most once while it is cached or on its way: an empty id, a cached id and an
// id already being fetched all return without a request. Returning early therefore does not mean
// the entry is there yet.
QCoro::Task<> SupabaseService::_ensureProfileCached(const QString& userId) {
    if (userId.isEmpty() || profileCacheNotifier.value().contains(userId) ||
        profileFetchesInFlight.contains(userId))
        co_return;
    // The mark is set before the first suspension. Were it set after the co_await, a second call
    // for the same id could pass the check above and send the same request.
    profileFetchesInFlight.insert(userId);
    try {
        const auto row = co_await fetchProfile(userId);
        if (row) {
            // The map is copied only after the fetch has finished, so entries that other calls
            // added in the meantime are kept. A profile that does not exist is not cached, and the
            // next call asks for it again.
            auto cache = profileCacheNotifier.value();
            cache.insert(userId, *row);
            profileCacheNotifier.set(std::move(cache));
        }
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "profile not cached:" << e.what();
    }
    // Runs after a success, a missing row and a logged error alike. An id left in the set would be
    // turned away by the check at the top until the cache is cleared.
    profileFetchesInFlight.remove(userId);
}

// Reads the row whether or not it is cached and replaces the entry. It does not go through
// fetchProfile, so profile_locked is not filled in from the settings here. On an error the old
// entry stays.
QCoro::Task<> SupabaseService::refreshUserProfile(const QString& userId) {
    try {
        const auto resp =
            co_await client().from(u"profiles"_s).select().eq(u"id"_s, userId).single();
        QJsonObject row = resp.data.toObject();
        if (getCurrentUserId() == userId)
            row = co_await withPrivateFields(client(), row);
        auto cache = profileCacheNotifier.value();
        cache.insert(userId, row);
        profileCacheNotifier.set(std::move(cache));
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "profile not refreshed:" << e.what();
    }
}

// Emptying the in-flight set as well lets _ensureProfileCached ask again at once for an id whose
// earlier fetch has not finished.
void SupabaseService::_clearProfileCache() {
    profileCacheNotifier.set({});
    profileFetchesInFlight.clear();
}

// Does not touch the cache and does not catch: a backend error reaches the caller, while an
// unknown id gives nullopt.
QCoro::Task<std::optional<QJsonObject>> SupabaseService::_getProfileById(const QString& userId) {
    const auto resp = co_await client()
                          .from(u"profiles"_s)
                          .select(lookupColumns)
                          .eq(u"id"_s, userId)
                          .maybeSingle();
    co_return rowOf(resp.data);
}

// Looks for a user name first and for an e-mail second. A text with "@" does not fit the user name
// shape and goes straight to the e-mail lookup; a text that fits but matches no user name is tried
// there as well. Backend errors are passed on.
QCoro::Task<std::optional<QJsonObject>>
SupabaseService::_findProfileByIdentifier(const QString& identifier) {
    const QString text = identifier.trimmed();
    if (text.isEmpty())
        co_return std::nullopt;
    // User names hold only these characters; of them only "_" is special in a pattern.
    static const QRegularExpression usernameShape(u"^[A-Za-z0-9_.]+$"_s);
    if (usernameShape.match(text).hasMatch()) {
        QString pattern = text;
        // In an ILIKE pattern "_" stands for any one character. With the backslash, "ab_c" is sent
        // as "ab\_c" and no longer matches "abxc", while upper and lower case are still treated
        // alike.
        pattern.replace(u"_"_s, u"\\_"_s);
        const auto resp = co_await client()
                              .from(u"profiles"_s)
                              .select(lookupColumns)
                              .ilike(u"username"_s, pattern)
                              .maybeSingle();
        if (auto row = rowOf(resp.data))
            co_return row;
    }
    // Addresses are private: the backend matches one exactly and never by pattern.
    const supabase::RpcArguments args{{u"p_email"_s, QJsonValue(text)}};
    const auto resp = co_await client().rpc(u"find_profile_by_email"_s, args);
    const QJsonArray rows = resp.data.toArray();
    // Several matches are an error instead of a silent choice of the first, so the caller does not
    // get the wrong person.
    if (rows.size() > 1)
        throw supabase::BackendError(supabase::BackendError::Kind::Client, 0,
                                     u"several profiles match"_s);
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return rows.first().toObject();
}

// False means taken, empty or not known: a failed request counts as not available, so the caller
// cannot tell it from a name in use.
QCoro::Task<bool> SupabaseService::isUsernameAvailable(const QString& username) {
    if (username.isEmpty())
        co_return false;
    try {
        // A function of the backend, so the registration can ask before any session exists.
        const supabase::RpcArguments args{{u"p_username"_s, QJsonValue(username)}};
        const auto resp = co_await client().rpc(u"is_username_available"_s, args);
        // Only a JSON true counts. Any other type, such as null or a text, gives false.
        co_return resp.data.isBool() && resp.data.toBool();
    } catch (const std::exception& e) {
        qCDebug(lcAccounts) << "user name availability unknown:" << e.what();
        co_return false;
    }
}

// Keeps "not given" and "given but empty" apart: an unset optional leaves its column out, so the
// stored value stays, while an empty text is written and clears the column.
QJsonObject SupabaseService::_profileUpdateColumns(const ProfileUpdate& u) {
    QJsonObject columns;
    auto text = [&](const char* column, const std::optional<QString>& value) {
        if (value)
            columns.insert(QString::fromLatin1(column), *value);
    };
    text("name", u.name);
    text("bio", u.bio);
    text("avatar_url", u.avatarUrl);
    text("cover_url", u.coverUrl);
    text("username", u.username);
    text("website", u.website);
    text("gender", u.gender);
    text("country", u.country);
    text("city", u.city);
    // The first ten characters are the date alone: "2001-05-09T00:00:00" becomes "2001-05-09", and
    // a text without a time part stays as it is.
    if (u.birthDate)
        columns.insert(u"birth_date"_s, u.birthDate->toString(Qt::ISODate).left(10));
    text("marital_status", u.maritalStatus);
    text("education", u.education);
    text("work", u.work);
    text("facebook_url", u.facebookUrl);
    text("twitter_url", u.twitterUrl);
    text("linkedin_url", u.linkedinUrl);
    text("instagram_url", u.instagramUrl);
    text("tiktok_url", u.tiktokUrl);
    text("pinterest_url", u.pinterestUrl);
    text("profile_category", u.profileCategory);
    // An empty list becomes an empty array and is still written, which removes all entries; only
    // an unset list leaves the column alone.
    if (u.interests)
        columns.insert(u"interests"_s, QJsonArray::fromStringList(*u.interests));
    if (u.languages)
        columns.insert(u"languages"_s, QJsonArray::fromStringList(*u.languages));
    return columns;
}

// Takes its names from the same columns that are written, so both agree on what was changed. A
// column added to _profileUpdateColumns must be added to this list too, or it will be missing from
// the activity record.
QStringList SupabaseService::_profileUpdateFieldNames(const ProfileUpdate& u) {
    // QJsonObject sorts its keys; the activity record keeps the order of the fields.
    static const QStringList order{
        u"name"_s,          u"bio"_s,          u"avatar_url"_s,     u"cover_url"_s,
        u"username"_s,      u"website"_s,      u"gender"_s,         u"country"_s,
        u"city"_s,          u"birth_date"_s,   u"marital_status"_s, u"education"_s,
        u"work"_s,          u"facebook_url"_s, u"twitter_url"_s,    u"linkedin_url"_s,
        u"instagram_url"_s, u"tiktok_url"_s,   u"pinterest_url"_s,  u"profile_category"_s,
        u"interests"_s,     u"languages"_s};
    const QJsonObject columns = _profileUpdateColumns(u);
    QStringList names;
    for (const QString& c : order) {
        if (columns.contains(c))
            names << c;
    }
    return names;
}

// The write of the profile row is the dividing line: an error before it or in it reaches the
// caller, while the steps after it log theirs, because the profile is already changed by then. The
// update is taken by value so that it stays alive across the suspensions.
QCoro::Task<> SupabaseService::updateProfile(ProfileUpdate update) {
    const auto uid = getCurrentUserId();
    if (!uid)
        throw UserFacingError(u"المستخدم غير مسجل الدخول"_s);
    const QString userId = *uid;

    QJsonObject old;
    // The old pictures must be read before the row is written. Read afterwards they would equal
    // the new ones, and the comparison at the end would find no change to announce.
    if (update.avatarUrl || update.coverUrl) {
        const auto resp = co_await client()
                              .from(u"profiles"_s)
                              .select(u"avatar_url,cover_url"_s)
                              .eq(u"id"_s, userId)
                              .maybeSingle();
        old = resp.data.toObject();
    }

    const QJsonObject columns = _profileUpdateColumns(update);
    // The update returns the row as the backend stored it; the cache entry and the name used in
    // announcements come from this answer and not from the values sent.
    const auto resp =
        co_await client().from(u"profiles"_s).update(columns).eq(u"id"_s, userId).select().single();
    QJsonObject row = co_await withPrivateFields(client(), resp.data.toObject());

    // The account metadata keeps its own copy of these values. ensureProfileExists writes the
    // metadata name over the row, so an old name left there would come back at a later account
    // switch.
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
            co_await client().auth().updateUser(attributes);
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "account metadata not updated:" << e.what();
        }
    }

    // The cache is copied here, after the awaits above, so that profiles cached in the meantime
    // are not lost.
    auto cache = profileCacheNotifier.value();
    cache.insert(userId, row);
    profileCacheNotifier.set(std::move(cache));

    // The hook may be unset, so it is tested before the call. An update without any field is not
    // recorded.
    if (const QStringList fields = _profileUpdateFieldNames(update);
        !fields.isEmpty() && AccountsHooks::recordProfileUpdate) {
        try {
            AccountsHooks::recordProfileUpdate(userId, fields);
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "profile update not recorded:" << e.what();
        }
    }

    // Earlier picture announcements hold the user's name inside their text, so a new name has to
    // be written into each of them.
    if (update.name && !update.name->isEmpty()) {
        try {
            const auto posts = co_await client()
                                   .from(u"posts"_s)
                                   .select(u"id,content"_s)
                                   .eq(u"user_id"_s, userId)
                                   .eq(u"type"_s, u"image"_s)
                                   .like(u"content"_s, u"%بتحديث صورة ملفه الشخصي%"_s);
            // The whole text is built anew instead of replacing the old name in it, so the old
            // name need not be known. This runs before the new announcements below, which use the
            // right name from the start.
            const QString content = u"قام "_s + *update.name + avatarAnnouncement;
            for (const QJsonValue& p : posts.data.toArray()) {
                const QJsonObject values{{u"content"_s, content}};
                co_await client()
                    .from(u"posts"_s)
                    .update(values)
                    .eq(u"id"_s, p.toObject().value(u"id"_s));
            }
        } catch (const std::exception& e) {
            qCDebug(lcAccounts) << "picture announcements not renamed:" << e.what();
        }
    }

    // This is the name after the update. It serves when the update itself did not bring a name.
    const QString rowName = row.value(u"name"_s).toString();
    // The profile is already written: a failed announcement is logged, not reported as a
    // failed update.
    auto announce = [&](const QString& content, const QString& mediaUrl) -> QCoro::Task<> {
        // The lambda is a coroutine that uses its captures by reference, so each call has to be
        // awaited at once, while the locals of updateProfile still exist.
        try {
            const QJsonObject post{
                {u"user_id"_s, userId},
                {u"content"_s, content},
                {u"type"_s, u"image"_s},
                {u"media_url"_s, mediaUrl},
            };
            co_await client().from(u"posts"_s).insert(post);
        } catch (const std::exception& e) {
            qCWarning(lcAccounts) << "picture announcement not posted:" << e.what();
        }
    };
    // Only a picture that is set and differs is announced. With "a.png" stored, sending "a.png"
    // again or an empty text posts nothing, and "b.png" posts once. Without a stored picture the
    // old value reads as empty, so any new one counts as a change.
    if (update.avatarUrl && !update.avatarUrl->isEmpty() &&
        *update.avatarUrl != old.value(u"avatar_url"_s).toString()) {
        const QString name = update.name          ? *update.name
                             : !rowName.isEmpty() ? rowName
                                                  : u"مستخدم"_s;
        co_await announce(u"قام "_s + name + avatarAnnouncement, *update.avatarUrl);
    }
    // Independent of the test above: an update that changes both pictures makes two posts, the
    // profile picture first.
    if (update.coverUrl && !update.coverUrl->isEmpty() &&
        *update.coverUrl != old.value(u"cover_url"_s).toString()) {
        const QString name = !rowName.isEmpty() ? rowName : u"مستخدم"_s;
        co_await announce(u"قام "_s + name + u" بتحديث صورة الغلاف"_s, *update.coverUrl);
    }
}

} // namespace halvio
