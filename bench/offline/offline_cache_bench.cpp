// Saves the offline copy of one profile's posts after another, as visiting profiles does, and
// times each save and load from its call to its return; then every copy read back, the oldest
// first, and the sign-out's removal of them all. The same saves go to a preference file for
// comparison.
#include "app/offline/offline_cache_service.h"
#include "platform/store/preference_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Ten posts of a profile page, about as large as the app's own maps of them (30 KB in all).
QJsonValue tenPosts(int profile) {
    QJsonArray posts;
    for (int i = 0; i < 10; ++i)
        posts.append(QJsonObject{{u"id"_s, profile * 100 + i},
                                 {u"user_id"_s, QUuid::createUuid().toString()},
                                 {u"content"_s, QString(1200, QChar(u'ك'))},
                                 {u"created_at"_s, u"2026-12-20T10:00:00Z"_s},
                                 {u"likes_count"_s, i}});
    return posts;
}

double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString profileKey(int profile) {
    return u"profile_posts_"_s + QString::number(profile);
}

// Loads the copy of `profile`'s posts and notes the time it took; false when it did not load.
bool timedLoad(int profile, std::vector<double>& times) {
    QElapsedTimer t;
    t.start();
    const bool loaded = halvio::OfflineCacheService::loadJson(profileKey(profile)).has_value();
    times.push_back(msSince(t));
    if (!loaded)
        std::fprintf(stderr, "the copy of profile %d did not load back\n", profile);
    return loaded;
}

} // namespace

int main(int argc, char** argv) {
    // A home of this run: the boxes and the preference file start empty.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(u"data"_s)));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u"config"_s)));
    QCoreApplication app(argc, argv);
    const int profiles = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
    const int step = std::max(1, profiles / 5);

    halvio::PreferenceStore preferences(home.filePath(u"preferences.json"_s));
    const QString user = QUuid::createUuid().toString(QUuid::WithoutBraces);
    std::printf("%d profiles' posts (10 posts, about 30 KB each), one save of each; ms\n",
                profiles);
    std::printf("%9s  %22s  %22s  %12s\n", "profiles", "save: preference file",
                "save: offline cache", "load: cache");
    std::vector<double> prefSaves, cacheSaves, loads;
    for (int n = 1; n <= profiles; ++n) {
        const QJsonValue posts = tenPosts(n);
        const QString key = profileKey(n);
        QElapsedTimer t;
        t.start();
        preferences.setString(
            halvio::OfflineCacheService::storageKey(key, user),
            QString::fromUtf8(
                QJsonDocument(QJsonObject{{u"v"_s, posts}}).toJson(QJsonDocument::Compact)));
        prefSaves.push_back(msSince(t));
        t.start();
        halvio::OfflineCacheService::saveJson(key, posts);
        cacheSaves.push_back(msSince(t));
        if (!timedLoad(n, loads))
            return 1;
        if (n % step == 0 || n == 1) {
            // The median of the last step's saves, so one slow disk write does not stand for it.
            const auto last = [&](const std::vector<double>& v) {
                const size_t from = v.size() > size_t(step) ? v.size() - size_t(step) : 0;
                return median(std::vector<double>(v.begin() + qsizetype(from), v.end()));
            };
            std::printf("%9d  %22.2f  %22.2f  %12.2f\n", n, last(prefSaves), last(cacheSaves),
                        last(loads));
        }
    }
    // Every copy read back, the oldest first: those long out of SQLite's page cache are read
    // from the file again (as going back to a profile visited early in the session).
    std::vector<double> readBacks;
    for (int n = 1; n <= profiles; ++n) {
        if (!timedLoad(n, readBacks))
            return 1;
    }
    std::printf("all %d read back, the oldest first: median %.2f ms, slowest %.2f ms\n", profiles,
                median(readBacks), *std::max_element(readBacks.begin(), readBacks.end()));
    const double fileMb = double(QFileInfo(home.filePath(u"preferences.json"_s)).size()) / 1e6;
    const QStringList keys = preferences.keys();
    QElapsedTimer t;
    t.start();
    for (const QString& k : keys)
        preferences.remove(k); // the way a sign-out removed them, one write a key
    const double prefClear = msSince(t);
    t.start();
    halvio::OfflineCacheService::clearForUser({});
    const double cacheClear = msSince(t);
    std::printf("sign-out, removing all %d: preference file one key at a time %.0f ms, offline "
                "cache %.1f ms\n",
                profiles, prefClear, cacheClear);
    std::printf("preference file at the end of the saves: %.1f MB\n", fileMb);
    return 0;
}
