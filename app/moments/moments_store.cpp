/*
 * Keeps the moments data as JSON text in the preference store. writeEntry() wraps a payload with
 * the user's id and the save time, and readEntry() checks that wrapper before the public readers
 * decode the payload. The suggestion interval stands outside this scheme as a plain integer.
 * Nothing is cached in the object, so each read goes to the preference store, and
 * clearOnAccountChange() ties the removal of the entries to the client's sign-in events.
 */
#include "app/moments/moments_store.h"

#include "platform/store/preference_store.h"
#include "platform/supabase/supabase_client.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcMomentsStore, "halvio.moments.store")

namespace {

// The keys carry no user id, so a write by one account replaces the entry of another. Renaming a
// key would leave the old entry behind, out of reach of clearAll().
const QString kCache = u"moments_cache"_s;
const QString kAffinity = u"moments_author_affinity"_s;
const QString kInterval = u"moments_suggestion_interval"_s;
const QString kMarkers = u"moments_suggestion_after_ids"_s;

} // namespace

MomentsStore::MomentsStore(QString userId, PreferenceStore* prefs)
    : m_userId(std::move(userId))
    , m_prefs(prefs) {}

PreferenceStore& MomentsStore::prefs() const {
    return m_prefs ? *m_prefs : PreferenceStore::instance();
}

std::optional<QJsonValue> MomentsStore::readEntry(const QString& key, const QDateTime& now) const {
    if (m_userId.isEmpty())
        return std::nullopt;
    const std::optional<QString> text = prefs().getString(key);
    if (!text)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        qCDebug(lcMomentsStore) << "moments entry unreadable:" << key;
        return std::nullopt;
    }
    const QJsonObject entry = doc.object();
    if (entry.value(u"user"_s).toString() != m_userId)
        return std::nullopt;
    // Milliseconds since 1970 fit exactly in a JSON double. A missing saved_at reads as 0, a date
    // in 1970, and so counts as expired.
    const QDateTime saved =
        QDateTime::fromMSecsSinceEpoch(qint64(entry.value(u"saved_at"_s).toDouble()), Qt::UTC);
    // A save time up to one day ahead is accepted, which tolerates a clock that was set back; one
    // further ahead is refused, as it would outlive the normal expiry.
    if (!saved.isValid() || saved.addDays(kExpiryDays) < now || saved > now.addDays(1))
        return std::nullopt;
    return entry.value(u"data"_s);
}

// The save time comes from the system clock, while the readers can be given their own `now`. False
// means there is no user or the store reported failure.
bool MomentsStore::writeEntry(const QString& key, const QJsonValue& payload) const {
    if (m_userId.isEmpty())
        return false;
    const QJsonObject entry{{u"user"_s, m_userId},
                            {u"saved_at"_s, double(QDateTime::currentMSecsSinceEpoch())},
                            {u"data"_s, payload}};
    return prefs().setString(
        key, QString::fromUtf8(QJsonDocument(entry).toJson(QJsonDocument::Compact)));
}

// A stored empty array gives an empty list, which differs from the nullopt of an unusable entry.
std::optional<QList<Post>> MomentsStore::readPosts(const QDateTime& now) const {
    const std::optional<QJsonValue> data = readEntry(kCache, now);
    if (!data || !data->isArray())
        return std::nullopt;
    QList<Post> out;
    for (const QJsonValue& v : data->toArray()) {
        // Skipped values do not count towards the cap, so a broken one does not cost a good one
        // its place.
        if (!v.isObject() || out.size() >= kMaxPosts)
            continue;
        try {
            out.append(Post::fromMap(v.toObject()));
        } catch (const PostFormatError& e) {
            qCDebug(lcMomentsStore) << "cached moment skipped:" << e.what();
        }
    }
    return out;
}

bool MomentsStore::writePosts(const QList<Post>& posts) const {
    QJsonArray list;
    // The cut is by position, so the caller's order decides which posts are dropped.
    for (qsizetype i = 0; i < posts.size() && i < kMaxPosts; ++i)
        list.append(posts.at(i).toMap());
    return writeEntry(kCache, list);
}

QHash<QString, double> MomentsStore::readAffinity(const QDateTime& now) const {
    QHash<QString, double> out;
    const std::optional<QJsonValue> data = readEntry(kAffinity, now);
    if (!data || !data->isObject())
        return out;
    const QJsonObject map = data->toObject();
    for (auto it = map.begin(); it != map.end() && out.size() < kMaxAuthors; ++it) {
        bool ok = false;
        // A number kept as text is accepted: "2.5" gives 2.5. Text that is no number gives 0, and
        // the author stays in the map.
        double value = it->isDouble() ? it->toDouble() : it->toVariant().toString().toDouble(&ok);
        if (!it->isDouble() && !ok)
            value = 0;
        if (std::isfinite(value))
            out.insert(it.key(), value);
    }
    return out;
}

bool MomentsStore::writeAffinity(const QHash<QString, double>& affinity) const {
    QList<std::pair<double, QString>> ranked;
    for (auto it = affinity.begin(); it != affinity.end(); ++it)
        ranked.append({it.value(), it.key()});
    // Pairs compare by value and then by id, so the authors kept at the cap do not depend on the
    // hash's iteration order.
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a > b; });
    QJsonObject map;
    for (qsizetype i = 0; i < ranked.size() && i < kMaxAuthors; ++i)
        map.insert(ranked.at(i).second, ranked.at(i).first);
    return writeEntry(kAffinity, map);
}

// A stored value is returned unchecked; MomentsRanking::suggestionMarkers() places no new cards
// for one below 1.
int MomentsStore::suggestionInterval() const {
    return prefs().getInt(kInterval).value_or(kDefaultInterval);
}

QSet<QString> MomentsStore::readMarkers() const {
    QSet<QString> out;
    const std::optional<QJsonValue> data = readEntry(kMarkers, QDateTime::currentDateTimeUtc());
    if (!data)
        return out;
    // A payload that is not an array converts to an empty one, so the result is simply empty.
    for (const QJsonValue& v : data->toArray())
        if (v.isString())
            out.insert(v.toString());
    return out;
}

bool MomentsStore::writeMarkers(const QSet<QString>& markers) const {
    QJsonArray list;
    for (const QString& id : markers)
        list.append(id);
    return writeEntry(kMarkers, list);
}

void MomentsStore::clearAll(PreferenceStore* prefs) {
    PreferenceStore& store = prefs ? *prefs : PreferenceStore::instance();
    // Entries go whoever they belong to; the interval stays, as it is tied to no user.
    for (const QString& key : {kCache, kAffinity, kMarkers})
        store.remove(key);
}

void MomentsStore::clearOnAccountChange(supabase::SupabaseClient& client, PreferenceStore* prefs) {
    // The mark on the client keeps a second call from adding another listener, so the `prefs` of
    // the first call stays in use. The listener holds that pointer, so a store passed in must
    // outlive it.
    const char* mark = "halvio.momentsStoreWatched";
    if (client.property(mark).toBool())
        return;
    client.setProperty(mark, true);
    auto lastUser = std::make_shared<std::optional<QString>>();
    client.auth().onAuthStateChange(&client, [lastUser, prefs](const supabase::AuthState& state) {
        const std::optional<QString> user =
            state.session ? std::optional<QString>(state.session->user.id) : std::nullopt;
        // Going from user A to B or to nobody clears the entries. Going from nobody to A does not,
        // so the first sign-in seen after a start keeps the stored data, and a repeated event for
        // A changes nothing.
        if (lastUser->has_value() && *lastUser != user)
            MomentsStore::clearAll(prefs);
        *lastUser = user;
    });
}

} // namespace halvio
