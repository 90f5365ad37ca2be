// Memory across pages opened and closed (bench/pages/pages_freed.sh starts the backend): in the
// real root widget of a signed-in user, each round opens another author's profile by its link,
// waits for its posts, goes back, then opens one of that author's posts, waits for its card and
// goes back; then the reader's conversation with that author (its messages listed), the
// author's hashtag, space and community (their posts listed), the author's story (running) and
// the author's group, opened from the chats tab (its messages listed), each closed again. After
// every round it reads the resident memory, the heap in use and the number of live widgets; a
// popped page that stays alive, or what it loaded, shows as growth.
//
// Waits are event-driven (the loop sleeps until the next event), not timed polls.

#include "app/accounts/accounts_api.h"
#include "app/chats/chat_page.h"
#include "app/chats_list/modern_chats_page.h"
#include "app/communities/community_detail_page.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/groups/group_chat_page.h"
#include "app/hashtags/page/hashtag_page.h"
#include "app/home/home_page.h"
#include "app/home/home_slot.h"
#include "app/home/my_app.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/post_card.h"
#include "app/profiles/profile_page.h"
#include "app/spaces/space_details_page.h"
#include "app/stories/story_viewer_page.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/freed_memory.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QMainWindow>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

// A field of /proc/self/status in KiB ("VmRSS", "RssAnon", "RssFile").
long statusKiB(const QByteArray& field) {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = field + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    return -1;
}

long heapInUseKiB() {
    const struct mallinfo2 info = ::mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Sleeps in the event loop until the next event, until `done` holds or the time is up.
bool waitUntil(const std::function<bool()>& done, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                        int(std::min<qint64>(100, deadline.remainingTime())));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

template <typename T> T* shown(QWidget* window) {
    for (T* w : window->findChildren<T*>())
        if (w->isVisible())
            return w;
    return nullptr;
}

// The heap Qt's pixmap cache held: what emptying it gives back. Qt counts the cache only in whole
// MiB, so it is weighed this way, after the first round and after the last (the pictures of the
// first round are drawn again in the second).
long pixmapCacheKiB() {
    const long before = heapInUseKiB();
    QPixmapCache::clear();
    return before - heapInUseKiB();
}

// The heap SQLite holds (its page caches, schemas and statements), in KiB.
long sqliteKiB() {
    sqlite3_int64 current = 0;
    sqlite3_int64 highest = 0;
    if (sqlite3_status64(SQLITE_STATUS_MEMORY_USED, &current, &highest, 0) != SQLITE_OK)
        return -1;
    return long(current / 1024);
}

struct Reading {
    long rss = 0;
    long anon = 0; // resident memory of the process's own, not of mapped files
    long heap = 0;
    long sqlite = 0; // of the heap, SQLite's
    int widgets = 0;
};

Reading read() {
    return {statusKiB("VmRSS"), statusKiB("RssAnon"), heapInUseKiB(), sqliteKiB(),
            int(QApplication::allWidgets().size())};
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QStandardPaths::setTestModeEnabled(true);
    halvio::PreferenceStore::instance().clear();
    halvio::SecureStore::useInMemoryBackend();
    halvio::AppTheme::apply(app, halvio::AppTheme::getLightTheme(u"default"_s));
    const int rounds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 50;

    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr,
                     "no backend: set HALVIO_TEST_BACKEND_DIR (bench/pages/pages_freed.sh)\n");
        return 2;
    }
    const auto reader = harness.createUser(u"bench-pages-reader"_s);
    const QList<halvio::test::BackendHarness::User> authors =
        harness.createUsers(u"bench-pages-author"_s, rounds);
    if (!reader.valid())
        return 2;
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(8);
    constexpr int kMessages = 30;
    constexpr int kPlacePosts = 5;
    QStringList names, postIds, tags, spaceIds, communityIds, groupIds;
    // One row through the admin key; its id, empty when it was refused.
    const auto insert = [&](const QString& table, const QJsonObject& row) {
        const QJsonArray made = harness.adminRest("POST", u"/rest/v1/"_s + table, row).toArray();
        return made.isEmpty() ? QString() : made.first()[u"id"_s].toString();
    };
    // kMessages rows of a conversation from `start` on, `a` and `b` writing in turn.
    const auto conversation = [&](const QString& table, const QString& idKey, const QString& id,
                                  const QString& a, const QString& b, const QDateTime& start) {
        QJsonArray rows;
        for (int m = 0; m < kMessages; ++m)
            rows.append(
                QJsonObject{{idKey, id},
                            {u"sender_id"_s, m % 2 ? b : a},
                            {u"content"_s, u"رسالة %1"_s.arg(m)},
                            {u"created_at"_s, start.addSecs(m).toString(Qt::ISODateWithMs)}});
        return harness.adminRest("POST", u"/rest/v1/"_s + table, rows).isArray();
    };
    for (int i = 0; i < authors.size(); ++i) {
        if (!authors[i].valid())
            return 2;
        const QString name = u"pages_%1_%2"_s.arg(suffix).arg(i);
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + authors[i].id,
                          QJsonObject{{u"username"_s, name}});
        const QString tag = u"pages%1t%2x"_s.arg(suffix).arg(i);
        QJsonArray rows;
        for (int p = 0; p < 10; ++p)
            rows.append(
                QJsonObject{{u"user_id"_s, authors[i].id},
                            {u"content"_s, u"منشور %1 للكاتب %2 #%3"_s.arg(p).arg(i).arg(tag)}});
        const QJsonArray made = harness.adminRest("POST", u"/rest/v1/posts"_s, rows).toArray();
        if (made.isEmpty())
            return 2;
        // The reader's conversation with the author, the author writing every other message.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-kMessages - 60);
        const QString chatId =
            insert(u"chats"_s, QJsonObject{{u"user1"_s, reader.id}, {u"user2"_s, authors[i].id}});
        if (chatId.isEmpty() ||
            !conversation(u"messages"_s, u"chat_id"_s, chatId, authors[i].id, reader.id, start))
            return 2;
        // A public space and a public community of the author's, with posts in each.
        const QString spaceId = insert(u"spaces"_s, QJsonObject{{u"owner_id"_s, authors[i].id},
                                                                {u"name"_s, u"مساحة %1"_s.arg(i)}});
        const QString communityId =
            insert(u"communities"_s,
                   QJsonObject{{u"owner_id"_s, authors[i].id}, {u"name"_s, u"مجتمع %1"_s.arg(i)}});
        if (spaceId.isEmpty() || communityId.isEmpty())
            return 2;
        QJsonArray placed;
        for (int p = 0; p < kPlacePosts; ++p) {
            placed.append(QJsonObject{{u"user_id"_s, authors[i].id},
                                      {u"space_id"_s, spaceId},
                                      {u"community_id"_s, QJsonValue::Null},
                                      {u"content"_s, u"منشور %1 في المساحة"_s.arg(p)}});
            placed.append(QJsonObject{{u"user_id"_s, authors[i].id},
                                      {u"space_id"_s, QJsonValue::Null},
                                      {u"community_id"_s, communityId},
                                      {u"content"_s, u"منشور %1 في المجتمع"_s.arg(p)}});
        }
        if (!harness.adminRest("POST", u"/rest/v1/posts"_s, placed).isArray())
            return 2;
        // A group of the author's with the reader in it, and its conversation; a member reads
        // what was written after joining.
        const QString groupId =
            insert(u"groups_chat"_s,
                   QJsonObject{{u"owner_id"_s, authors[i].id}, {u"name"_s, u"مجموعة %1"_s.arg(i)}});
        if (groupId.isEmpty() ||
            insert(u"group_members"_s,
                   QJsonObject{{u"group_id"_s, groupId},
                               {u"user_id"_s, reader.id},
                               {u"joined_at"_s, start.addSecs(-60).toString(Qt::ISODateWithMs)}})
                .isEmpty() ||
            !conversation(u"group_messages"_s, u"group_id"_s, groupId, authors[i].id, reader.id,
                          start))
            return 2;
        // A text story of the author's.
        if (insert(u"stories"_s, QJsonObject{{u"user_id"_s, authors[i].id},
                                             {u"type"_s, u"text"_s},
                                             {u"text"_s, u"قصة %1"_s.arg(i)},
                                             {u"bg_color"_s, u"#3366ff"_s}})
                .isEmpty())
            return 2;
        names << name;
        postIds << made.first()[u"id"_s].toString();
        tags << tag;
        spaceIds << spaceId;
        communityIds << communityId;
        groupIds << groupId;
    }
    halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    if (!halvio::test::await(halvio::SupabaseService::initializeClient(settings)).ok())
        return 2;
    if (!halvio::test::await(halvio::test::processAccounts().signIn(reader.email, reader.password))
             .ok())
        return 2;

    QMainWindow window;
    window.setLayoutDirection(Qt::RightToLeft);
    auto* root = new halvio::MyApp;
    window.setCentralWidget(root);
    window.resize(1100, 820);
    window.show();
    auto* nav = window.findChild<halvio::Navigator*>(u"rootNavigator"_s);
    if (!nav || !waitUntil([&] { return shown<halvio::HomePage>(&window) != nullptr; }))
        return 2;

    QList<Reading> readings;
    int stayedAlive = 0;
    int released = halvio::FreedMemory::releases();
    long firstPixmaps = 0;
    long lastPixmaps = 0;
    std::printf("%6s %10s %10s %10s %11s %8s\n", "round", "rss KiB", "anon KiB", "heap KiB",
                "sqlite KiB", "widgets");
    // Opens a page from the home page, waits until the shown page of its kind has loaded, goes
    // back and counts the page when it outlives going back by 5 s; false when it did not load.
    const auto visit = [&]<typename Page>(const std::function<void(halvio::HomePage*)>& open,
                                          const std::function<bool(Page*)>& loaded) {
        halvio::HomePage* home = shown<halvio::HomePage>(&window);
        if (!home)
            return false;
        open(home);
        Page* page = nullptr;
        if (!waitUntil([&] { return (page = shown<Page>(&window)) && loaded(page); }))
            return false;
        QPointer<Page> guard = page;
        nav->goBack();
        if (!waitUntil([&] { return !guard; }, 5000))
            ++stayedAlive;
        return true;
    };
    for (int round = 0; round < rounds; ++round) {
        // A profile by its link, as a tapped name opens it.
        const bool profile = visit.operator()<halvio::ProfilePage>(
            [&](halvio::HomePage* home) {
                halvio::pushRoute(home, halvio::Route::Username, {{u"username"_s, names[round]}});
            },
            [](halvio::ProfilePage* page) {
                return page->completedLoads() > 0 && page->posts().size() == 10;
            });
        // One of that author's posts by its link.
        const bool post =
            profile &&
            visit.operator()<halvio::PostCard>(
                [&](halvio::HomePage* home) {
                    halvio::pushRoute(home, halvio::Route::Post, {{u"id"_s, postIds[round]}});
                },
                [](halvio::PostCard*) { return true; });
        // The conversation with the author, as the profile's message button opens it.
        const bool chat =
            post &&
            visit.operator()<halvio::ChatPage>(
                [&](halvio::HomePage* home) {
                    halvio::ScreenOpener::of(home).openChat(home, authors[round].id, names[round],
                                                            QString());
                },
                [&](halvio::ChatPage* page) { return page->messages().size() >= kMessages; });
        // The author's hashtag, space and community by their links.
        const bool hashtag =
            chat &&
            visit.operator()<halvio::HashtagPage>(
                [&](halvio::HomePage* home) {
                    halvio::pushRoute(home, halvio::Route::Hashtag, {{u"tag"_s, tags[round]}});
                },
                [](halvio::HashtagPage* page) {
                    return !page->isLoading() && page->posts().size() == 10;
                });
        const bool space =
            hashtag &&
            visit.operator()<halvio::SpaceDetailsPage>(
                [&](halvio::HomePage* home) {
                    halvio::pushRoute(home, halvio::Route::Space, {{u"id"_s, spaceIds[round]}});
                },
                [&](halvio::SpaceDetailsPage* page) {
                    return !page->isLoading() && page->posts().size() == kPlacePosts;
                });
        const bool community =
            space && visit.operator()<halvio::CommunityDetailPage>(
                         [&](halvio::HomePage* home) {
                             halvio::pushRoute(home, halvio::Route::Community,
                                               {{u"id"_s, communityIds[round]}});
                         },
                         [&](halvio::CommunityDetailPage* page) {
                             return page->postsLoaded() && page->allPosts().size() == kPlacePosts;
                         });
        // The author's story, as a tapped ring opens it.
        const bool story =
            community &&
            visit.operator()<halvio::StoryViewerPage>(
                [&](halvio::HomePage* home) {
                    halvio::ScreenOpener::of(home).openStoryViewer(home, authors[round].id);
                },
                [](halvio::StoryViewerPage* page) {
                    return page->stories().size() == 1 && page->isRunning();
                });
        // The author's group, tapped in the chats tab's groups (circles while they are few, a
        // list after).
        const bool group =
            story &&
            visit.operator()<halvio::GroupChatPage>(
                [&](halvio::HomePage* home) {
                    home->handleTabSelection(halvio::HomeSlots::index(halvio::HomeSlot::Chats));
                    QPushButton* tap = nullptr;
                    if (waitUntil([&] {
                            auto* chats = shown<halvio::ModernChatsPage>(&window);
                            if (!chats)
                                return false;
                            chats->setCurrentTab(1);
                            for (const QString& name : {u"groupCircle_"_s, u"groupTile_"_s})
                                if ((tap =
                                         chats->findChild<QPushButton*>(name + groupIds[round])) &&
                                    tap->isVisible())
                                    return true;
                            return false;
                        }))
                        tap->click();
                },
                [&](halvio::GroupChatPage* page) {
                    return page->shownMessages().size() >= kMessages;
                });
        if (!group) {
            const char* what = !profile     ? "profile"
                               : !post      ? "post"
                               : !chat      ? "conversation"
                               : !hashtag   ? "hashtag"
                               : !space     ? "space"
                               : !community ? "community"
                               : !story     ? "story"
                                            : "group";
            std::fprintf(stderr, "round %d: the %s did not load\n", round, what);
            return 1;
        }
        // The closed pages' last replies land and the freed memory goes back to the system once
        // the interface is quiet.
        if (!waitUntil([&] { return halvio::FreedMemory::releases() > released; }, 10000))
            std::fprintf(stderr, "round %d: no memory released\n", round);
        released = halvio::FreedMemory::releases();
        const Reading now = read();
        readings.append(now);
        if (round == 0)
            firstPixmaps = pixmapCacheKiB();
        if (round == rounds - 1)
            lastPixmaps = pixmapCacheKiB();
        if (round == 0 || (round + 1) % 10 == 0 || round == rounds - 1)
            std::printf("%6d %10ld %10ld %10ld %11ld %8d\n", round + 1, now.rss, now.anon, now.heap,
                        now.sqlite, now.widgets);
        std::fflush(stdout);
    }
    const Reading first = readings.first();
    const Reading last = readings.last();
    long peak = first.rss;
    for (const Reading& r : readings)
        peak = std::max(peak, r.rss);
    std::printf(
        "after %d profiles, post pages, conversations, hashtags, spaces, communities, stories and "
        "groups each opened and closed (growth since round 1):\n",
        rounds);
    std::printf("resident memory: %+ld KiB (highest %+ld KiB)\n", last.rss - first.rss,
                peak - first.rss);
    std::printf("  of it anonymous: %+ld KiB\n", last.anon - first.anon);
    std::printf("heap in use:     %+ld KiB\n", last.heap - first.heap);
    const long pixmaps = lastPixmaps - firstPixmaps;
    const long sqlite = last.sqlite - first.sqlite;
    std::printf("  of it Qt's pixmap cache: %+ld KiB (%ld KiB after round 1, %ld at the end; its "
                "limit %d KiB)\n",
                pixmaps, firstPixmaps, lastPixmaps, QPixmapCache::cacheLimit());
    std::printf("  of it SQLite's:          %+ld KiB\n", sqlite);
    std::printf("  net of both caches:      %+ld KiB\n", last.heap - first.heap - pixmaps - sqlite);
    std::printf("live widgets:    %+d\n", last.widgets - first.widgets);
    std::printf("pages still alive after going back: %d\n", stayedAlive);
    window.setCentralWidget(nullptr);
    return 0;
}
