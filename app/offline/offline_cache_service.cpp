#include "app/offline/offline_cache_service.h"

#include "platform/store/preference_store.h"
#include "platform/supabase/supabase_client.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio {

Q_LOGGING_CATEGORY(lcOfflineCache, "halvio.offline.cache")

namespace {

PreferenceStore* g_testStore = nullptr;
QString g_watchedUser;

PreferenceStore& store() {
    return g_testStore ? *g_testStore : PreferenceStore::instance();
}

const QString kPrefix = u"offline_cache/"_s;
constexpr qint64 kMaxAgeMicros = 86'400'000'000LL;

QString currentUserId() {
    auto* client = supabase::SupabaseClient::instance();
    if (!client)
        return {};
    const auto session = client->auth().currentSession();
    return session ? session->user.id : QString();
}

} // namespace

QString OfflineCacheService::storageKey(const QString& key, const QString& userId) {
    return kPrefix + (userId.isEmpty() ? u"-"_s : userId) + u'/' + key;
}

void OfflineCacheService::saveJson(const QString& key, const std::optional<QJsonValue>& value) {
    watchSignOut();
    const QString stored = storageKey(key, currentUserId());
    if (!value) {
        store().remove(stored);
        return;
    }
    // Members in this order: "ts" then "v" (a QJsonObject would sort them).
    const QByteArray ts =
        QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s).toUtf8();
    QJsonObject wrapper{{u"v"_s, *value}};
    QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    json = "{\"ts\":\"" + ts + "\"," + json.mid(1);
    store().setString(stored, QString::fromUtf8(json));
}

std::optional<QJsonValue> OfflineCacheService::loadJson(const QString& key) {
    watchSignOut();
    const auto text = store().getString(storageKey(key, currentUserId()));
    if (!text)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    const QJsonValue ts = object.value(u"ts"_s);
    if (!ts.isString())
        return std::nullopt;
    QDateTime written = QDateTime::fromString(ts.toString(), Qt::ISODateWithMs);
    if (!written.isValid())
        return std::nullopt;
    written.setTimeSpec(Qt::LocalTime);
    const qint64 ageMicros = written.msecsTo(QDateTime::currentDateTime()) * 1000;
    if (ageMicros > kMaxAgeMicros)
        return std::nullopt;
    return object.value(u"v"_s);
}

void OfflineCacheService::clearForUser(const QString& userId) {
    const QString prefix = storageKey(QString(), userId);
    const QStringList keys = store().keys();
    for (const QString& k : keys) {
        if (k.startsWith(prefix))
            store().remove(k);
    }
}

void OfflineCacheService::watchSignOut() {
    static bool watching = false;
    auto* client = supabase::SupabaseClient::instance();
    if (watching || !client)
        return;
    watching = true;
    client->auth().onAuthStateChange(client, [](const supabase::AuthState& state) {
        const QString now = state.session ? state.session->user.id : QString();
        if (!g_watchedUser.isEmpty() && g_watchedUser != now) {
            qCDebug(lcOfflineCache) << "clearing the offline copies of the previous user";
            clearForUser(g_watchedUser);
        }
        g_watchedUser = now;
    });
}

void OfflineCacheService::setStoreForTesting(PreferenceStore* store) {
    g_testStore = store;
}

} // namespace halvio
