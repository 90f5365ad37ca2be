// The settings page's theme switch and text-size save over the window's shell, against a
// running halvio-backend (bench/settings/settings.sh starts one): the signed-in window with
// another user's profile and the conversation with them open (as the program opens them), a
// feed of 200 post cards pushed on them and the general settings page on top. The feed holds its
// cards as the home feed does, in a LazyList scrolled to its middle (the cards near the viewport
// are alive, the others are dropped); `--all-alive` holds all 200 alive in a scroll area instead,
// as no screen of the program does. Each round flips the night mode through the page, then saves
// another text size, and times each from the tap to the whole window restyled and painted (the
// pages under the top one restyle too).

#include "app/accounts/accounts_api.h"
#include "app/chats/chat_page.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/core/user_settings_api.h"
#include "app/home/app_services.h"
#include "app/home/my_app.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/profiles/profile_page.h"
#include "app/settings/general_settings_page.h"
#include "platform/store/secure_store.h"
#include "platform/ui/interface_thread_painting.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kCards = 200;
constexpr int kProfilePosts = 10;
constexpr int kMessages = 30;

double percentile(QList<double> ms, double p) {
    if (ms.isEmpty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms.at(qsizetype(p * double(ms.size() - 1) + 0.5));
}

// Cards of three shapes; their pictures sit on a closed port and fail at once.
halvio::Post benchPost(int index) {
    QJsonObject row{
        {u"id"_s, u"00000000-0000-4000-8000-%1"_s.arg(index, 12, 10, QChar(u'0'))},
        {u"user_id"_s, u"10000000-0000-4000-8000-%1"_s.arg(index % 40, 12, 10, QChar(u'0'))},
        {u"name"_s, u"مستخدم %1"_s.arg(index % 40)},
        {u"created_at"_s, u"2026-12-01T10:00:00Z"_s},
        {u"likes_count"_s, index % 17},
        {u"comments_count"_s, index % 5}};
    switch (index % 3) {
    case 0:
        row.insert(u"content"_s, u"منشور قصير رقم %1 مع #وسم"_s.arg(index));
        break;
    case 1:
        row.insert(u"content"_s, u"نص طويل يمتد على عدة أسطر ويحمل @ذكر. "_s.repeated(6));
        break;
    default:
        row.insert(u"content"_s, u"صورة"_s);
        row.insert(u"type"_s, u"image"_s);
        row.insert(u"media_urls"_s,
                   QJsonArray{QJsonValue(u"http://127.0.0.1:9/media/p%1.jpg"_s.arg(index))});
        break;
    }
    return halvio::Post::fromMap(row);
}

template <typename T> T* shown(QWidget* window) {
    for (T* w : window->findChildren<T*>())
        if (w->isVisible())
            return w;
    return nullptr;
}

template <typename F> bool waitUntil(F done, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    halvio::InterfaceThreadPainting::enable();
    // Each figure shows as it is taken, also when a run is cut short.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QStandardPaths::setTestModeEnabled(true);
    halvio::SecureStore::useInMemoryBackend();
    QStringList args = app.arguments().mid(1);
    const bool allAlive = args.removeAll(u"--all-alive"_s) > 0;
    const int rounds = args.isEmpty() ? 20 : std::max(1, args.first().toInt());
    halvio::test::BackendHarness harness;
    if (!harness.valid()) {
        std::fprintf(stderr, "no backend: run bench/settings/settings.sh\n");
        return 1;
    }
    const auto user = harness.createUser(u"bench-settings"_s);
    // Another user with posts of their own and a conversation with the bench's user.
    const auto author = harness.createUser(u"bench-settings-author"_s);
    if (!user.valid() || !author.valid())
        return 1;
    {
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + author.id,
                          QJsonObject{{u"username"_s, QString(u"restyle_"_s + author.id.left(8))}});
        QJsonArray posts;
        for (int p = 0; p < kProfilePosts; ++p)
            posts.append(QJsonObject{{u"user_id"_s, author.id},
                                     {u"content"_s, u"منشور %1 مع #وسم و @ذكر"_s.arg(p)}});
        const QJsonArray chat =
            harness
                .adminRest("POST", u"/rest/v1/chats"_s,
                           QJsonObject{{u"user1"_s, user.id}, {u"user2"_s, author.id}})
                .toArray();
        if (!harness.adminRest("POST", u"/rest/v1/posts"_s, posts).isArray() || chat.isEmpty())
            return 1;
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-kMessages - 60);
        QJsonArray messages;
        for (int m = 0; m < kMessages; ++m)
            messages.append(
                QJsonObject{{u"chat_id"_s, chat.first()[u"id"_s]},
                            {u"sender_id"_s, m % 2 ? user.id : author.id},
                            {u"content"_s, u"رسالة %1"_s.arg(m)},
                            {u"created_at"_s, start.addSecs(m).toString(Qt::ISODateWithMs)}});
        if (!harness.adminRest("POST", u"/rest/v1/messages"_s, messages).isArray())
            return 1;
    }
    halvio::BackendSettings settings;
    settings.url = harness.backend().url;
    settings.anonKey = harness.backend().anonKey;
    settings.local = true;
    if (!halvio::test::await(halvio::SupabaseService::initializeClient(settings)).ok() ||
        !halvio::test::await(halvio::test::processAccounts().signIn(user.email, user.password))
             .ok())
        return 1;

    halvio::MyApp window;
    window.resize(900, 900);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    // The profile, then the conversation, each opened as a tap on the name or on the message
    // button opens it, and left open under what follows.
    halvio::ScreenOpener::of(&window).openProfile(&window, author.id, u"كاتب"_s);
    if (!waitUntil([&] {
            const auto* profile = shown<halvio::ProfilePage>(&window);
            return profile && profile->completedLoads() > 0;
        })) {
        std::fprintf(stderr, "the profile did not load\n");
        return 1;
    }
    // Its posts come in after the profile itself.
    (void)waitUntil(
        [&] { return shown<halvio::ProfilePage>(&window)->posts().size() == kProfilePosts; },
        10000);
    const qsizetype profilePosts = shown<halvio::ProfilePage>(&window)->posts().size();
    halvio::ScreenOpener::of(&window).openChat(&window, author.id, u"كاتب"_s, QString());
    if (!waitUntil([&] {
            const auto* chat = shown<halvio::ChatPage>(&window);
            return chat && chat->messages().size() >= kMessages;
        })) {
        std::fprintf(stderr, "the conversation did not load\n");
        return 1;
    }
    halvio::PostCardContext& cards = window.services()->cards();
    halvio::LazyList* list = nullptr;
    if (allAlive) {
        auto* feed = new QScrollArea;
        feed->setWidgetResizable(true);
        auto* column = new QWidget;
        auto* rows = new QVBoxLayout(column);
        for (int i = 0; i < kCards; ++i)
            rows->addWidget(new halvio::PostCard(benchPost(i), {}, cards));
        feed->setWidget(column);
        window.navigator().push(feed);
    } else {
        list = new halvio::LazyList(halvio::LazyList::Mode::Vertical);
        list->setEstimatedExtent(420);
        list->setDelegate([] { return kCards; },
                          [&cards](int index) -> QWidget* {
                              return new halvio::PostCard(benchPost(index), {}, cards);
                          });
        window.navigator().push(list);
        QApplication::processEvents();
        list->setScrollOffset(list->contentExtent() / 2);
        QApplication::processEvents();
        // The rows released on the way are deleted later, which a running event loop does at
        // once; this one does not run, so they would stay (hidden) and restyle with the rest.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    auto* page = new halvio::GeneralSettingsPage({.settings = &window.services()->settings()});
    window.navigator().push(page);
    if (!waitUntil([&] { return !page->isLoading(); }))
        return 1;
    QApplication::processEvents();
    const auto load = [] {
        QFile f(u"/proc/loadavg"_s);
        return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ')
                                           : QByteArray("?");
    };
    std::printf("restyle: a profile of %d posts, a chat of %d messages and %d post cards (%s) "
                "under the general settings page, 900 x 900, load average %s\n",
                int(profilePosts), kMessages, kCards,
                allAlive ? "all alive"
                         : qPrintable(u"in a lazy list, %1 alive"_s.arg(list->builtRows().size())),
                load().constData());

    {
        // What one pass of the application's style sheet costs here, and over how many widgets.
        QElapsedTimer clock;
        clock.start();
        qApp->setStyleSheet(qApp->styleSheet() + u" "_s);
        QApplication::processEvents();
        std::printf("one style sheet pass: %.1f ms over %lld widgets (sheet of %lld characters, "
                    "%lld widgets with a sheet of their own)\n",
                    double(clock.nsecsElapsed()) / 1e6,
                    qlonglong(QApplication::allWidgets().size()),
                    qlonglong(qApp->styleSheet().size()), qlonglong([] {
                        qsizetype own = 0;
                        for (QWidget* w : QApplication::allWidgets())
                            own += !w->styleSheet().isEmpty();
                        return own;
                    }()));
        clock.restart();
        QApplication::setFont(QApplication::font());
        QFont f = QApplication::font();
        f.setPointSizeF(f.pointSizeF() + 0.5);
        QApplication::setFont(f);
        QApplication::processEvents();
        std::printf("one application font change: %.1f ms\n", double(clock.nsecsElapsed()) / 1e6);
    }
    QList<double> themes, sizes;
    bool dark = false;
    const QStringList textSizes{u"large"_s, u"medium"_s};
    for (int round = 0; round < rounds; ++round) {
        dark = !dark;
        QElapsedTimer clock;
        clock.start();
        page->_toggleDarkMode(dark);
        QApplication::processEvents();
        // What the switch let go is deleted as a running event loop would delete it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.repaint();
        themes.append(double(clock.nsecsElapsed()) / 1e6);

        QSignalSpy stored(page, &halvio::GeneralSettingsPage::stored);
        page->_changeFontScale(textSizes.at(round % 2));
        clock.restart();
        halvio::spawn(page->_saveFontScaleChanges(), u"bench text size"_s);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.repaint();
        sizes.append(double(clock.nsecsElapsed()) / 1e6);
        // The next round starts once the write came back.
        if (!waitUntil([&] { return !stored.isEmpty(); }))
            return 1;
        std::printf("round %d: theme %.1f ms, text size %.1f ms, %lld widgets\n", round + 1,
                    themes.last(), sizes.last(), qlonglong(QApplication::allWidgets().size()));
    }
    std::printf("theme switch: median %.1f ms, p95 %.1f ms (goal 150)\n", percentile(themes, 0.5),
                percentile(themes, 0.95));
    std::printf("text size save: median %.1f ms, p95 %.1f ms (goal 150)\n", percentile(sizes, 0.5),
                percentile(sizes, 0.95));
    std::printf("load average %s\n", load().constData());
    halvio::themeModeNotifier().set(halvio::ThemeMode::Light);
    return 0;
}
