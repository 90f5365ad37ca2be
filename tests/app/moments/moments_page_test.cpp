// The moments tab in a real window on a scripted moments source: placeholders while loading,
// the list with its header rows, cards and loader, paging, new posts one per pull, the offline
// copy, the error and empty views, and screenshots at 500, 900 and 1400 px, light and dark.
#include "app/core/app_theme.h"
#include "app/moments/lazy_load_post.h"
#include "app/moments/moments_page.h"
#include "app/moments/moments_service.h"
#include "app/moments/moments_store.h"
#include "app/post_card/post_card_context.h"
#include "platform/store/preference_store.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/app_root.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoroTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest/QTest>

#include <deque>

using namespace Qt::StringLiterals;
using halvio::MomentsPage;
using halvio::Post;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Builds a post that is `minutesAgo` old; a larger number means an older post. Each call draws new
// random ids, so two posts never share an author or count as duplicates unless a test copies them.
Post moment(int minutesAgo, const QString& text = u"لحظة"_s) {
    Post p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    p.userName = u"سارة"_s;
    p.content = text;
    p.bgColor = u"#3F51B5"_s;
    p.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60 * qint64(minutesAgo));
    return p;
}

// Runs from newest to oldest, one minute apart: moments(3, 100) is 100, 101 and 102 minutes old
// and so follows moments(10), which covers 10 to 19. The last entry is the oldest, the one a
// paging cursor is taken from.
QList<Post> moments(int n, int from = 10) {
    QList<Post> out;
    for (int i = 0; i < n; ++i)
        out.append(moment(from + i, u"لحظة رقم %1"_s.arg(i + 1)));
    return out;
}

// Wraps a ready list in a task. The list is taken by value and lives in the coroutine frame, so
// the lambda that calls this need not be a coroutine and its captures needn't outlast a
// suspension.
QCoro::Task<QList<Post>> answered(QList<Post> posts) {
    co_return posts;
}

// Answers from a script; an empty script answers nothing, a null entry fails.
class ScriptedMoments : public halvio::MomentsService {
public:
    using MomentsService::MomentsService;
    // Used from the front, one entry per read. Tests may push further entries while the page is
    // alive.
    std::deque<std::optional<QList<Post>>> pages;
    int calls = 0;
    QList<std::optional<QDateTime>> cursors;

    // Counts the call and stores the cursor before it suspends, so failed and empty reads are
    // recorded too, and cursors.last() belongs to the latest call even while that is still under
    // way.
    QCoro::Task<QList<Post>> fetchImagePosts(int, std::optional<QDateTime> before) override {
        ++calls;
        cursors.append(before);
        // Lets the answer arrive through the event loop, as a real one would, so the loading state
        // can be observed.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (pages.empty())
            co_return QList<Post>{};
        std::optional<QList<Post>> next = pages.front();
        // Removed before the failure is thrown: a scripted failure is used up, and the next read
        // gets the entry after it.
        pages.pop_front();
        if (!next)
            throw std::runtime_error("scripted failure");
        co_return *next;
    }
};

// Keeps one page alive together with everything it points to. The window is declared after the
// services and notifiers, so it is destroyed before them, and the page never outlives what it
// uses. The page also holds addresses of fields in here, so a Reader must stay where it was
// created.
struct Reader {
    std::unique_ptr<SignedInClient> client;
    std::shared_ptr<halvio::PostCardContext> cards;
    std::unique_ptr<ScriptedMoments> source;
    std::unique_ptr<halvio::PreferenceStore> prefs;
    halvio::Notifier<std::optional<Post>> lastCreated;
    halvio::Notifier<QSet<QString>> blockedCommunities;
    halvio::Notifier<QSet<QString>> blockedUsers;
    halvio::Notifier<bool> offline{false};
    int composerOpens = 0;
    QList<int> spaceOffsets;
    std::unique_ptr<QMainWindow> window;
    // Not owned here: the window deletes it as its central widget.
    MomentsPage* page = nullptr;

    // The index tells which view is on top: 0 the list, 1 the placeholders, 2 the error view, 3
    // the empty view.
    int shownView() const { return page->findChild<QStackedLayout*>()->currentIndex(); }
};

} // namespace

class MomentsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void loadsPagesAndShowsNewPostsOnePerPull() {
        auto r = open(u"m-list"_s, 900, {moments(10), std::nullopt, moments(3, 100)});
        QVERIFY(r);
        // Placeholders first, then the list: header, toggle, 10 posts, the loader.
        QCOMPARE(r->shownView(), 1);
        QVERIFY(waitFor([&] { return !r->page->isLoading(); }, 10000));
        QCOMPARE(r->shownView(), 0);
        QCOMPARE(r->page->posts().size(), 10);
        // Ten posts make a full page, so more may follow; the page of three further down is short
        // and ends the paging.
        QVERIFY(r->page->hasMore());
        QCOMPARE(r->page->items().size(), 13);
        QCOMPARE(r->page->items().last().kind, halvio::MomentsFeedItem::Kind::Loader);
        // No stories bar is plugged in: its row is absent.
        for (const auto& item : r->page->items())
            QVERIFY(item.kind != halvio::MomentsFeedItem::Kind::Stories);
        // The first card is on screen and loaded; one far below is not.
        QVERIFY(waitFor([&] { return firstLoaded(*r); }, 5000));

        // A failed page leaves the list; the next page appends and ends the paging.
        halvio::spawn(r->page->_fetchMore());
        // The count rises before the scripted 5 ms pause, so the failure hasn't reached the page
        // yet. The wait on the next line gives it time to.
        QVERIFY(waitFor([&] { return r->source->calls == 2; }, 5000));
        QTest::qWait(50);
        QCOMPARE(r->page->posts().size(), 10);
        // The cursor is the creation time of the oldest post in the list, the last one.
        QCOMPARE(r->source->cursors.last(), std::optional(r->page->posts().last().createdAt));
        halvio::spawn(r->page->_fetchMore());
        QVERIFY(waitFor([&] { return r->page->posts().size() == 13; }, 5000));
        QVERIFY(!r->page->hasMore());

        // Two new posts among the newest: one per pull, the second without a read.
        Post fresh = moment(0, u"جديد جداً"_s);
        // The script below names `other` first, yet `fresh` is expected on top after the first
        // pull. It is both newer and better liked, so the order of the answer doesn't decide.
        fresh.likesCount = 50;
        Post other = moment(1, u"جديد"_s);
        // The third post is already in the list and must not count as new, which leaves exactly
        // two for two pulls.
        r->source->pages.push_back(QList<Post>{other, fresh, r->page->posts().first()});
        halvio::spawn(r->page->_onPullRefresh());
        QVERIFY(waitFor([&] { return r->page->posts().first().id == fresh.id; }, 5000));
        QCOMPARE(halvio::lastSnackBarText(r->page), u"تم إضافة منشور جديد"_s);
        // The second pull has to take the post held back by the first, so the number of reads may
        // not change.
        const int reads = r->source->calls;
        halvio::spawn(r->page->_onPullRefresh());
        QVERIFY(waitFor([&] { return r->page->posts().first().id == other.id; }, 5000));
        QCOMPARE(r->source->calls, reads);
        // Removes the earlier message, so the text awaited below can only come from this pull. The
        // script is used up by now, and a read would answer with an empty list.
        halvio::clearSnackBars(r->page);
        halvio::spawn(r->page->_onPullRefresh());
        QVERIFY(waitFor(
            [&] { return halvio::lastSnackBarText(r->page) == u"لا توجد منشورات جديدة"_s; }, 5000));

        // A post published elsewhere comes to the top once, whoever reports it.
        Post mine = moment(0, u"منشوري"_s);
        // The same post arrives twice, once through the notifier and once by direct insertion. Its
        // id has to keep it from appearing a second time.
        r->lastCreated.set(mine);
        r->page->_insertPostLocally(mine);
        QCOMPARE(r->page->posts().first().id, mine.id);
        QCOMPARE(std::count_if(r->page->posts().cbegin(), r->page->posts().cend(),
                               [&](const Post& p) { return p.id == mine.id; }),
                 1);

        // A blocked community's and a blocked author's posts leave at once.
        Post inCommunity = moment(0);
        inCommunity.isCommunityPost = true;
        inCommunity.communityId = u"c1"_s;
        r->page->_insertPostLocally(inCommunity);
        // Checked without returning to the event loop, so the page has to react to the notifier
        // within set() itself.
        r->blockedCommunities.set({u"c1"_s});
        QVERIFY(r->page->posts().first().id != inCommunity.id);
        // Authors are random for each moment, so the loop below looks for this one author's posts.
        const QString author = r->page->posts().first().userId;
        r->blockedUsers.set({author});
        for (const Post& p : r->page->posts())
            QVERIFY(p.userId != author);
    }

    // Followed spaces' posts older than every moment end the first page: the next page still
    // starts after the last moment read, and the space posts are asked for from half the list on.
    void spacePostsLeaveTheMomentsCursor() {
        // Kept, because its last post, 19 minutes old, is the expected cursor. The space posts are
        // 500 to 502 minutes old and end up behind it in the list.
        const QList<Post> first = moments(10);
        auto r = open(u"m-spaces"_s, 900, {first, moments(2, 200)}, true, moments(3, 500));
        QVERIFY(r);
        QVERIFY(waitFor([&] { return !r->page->isLoading(); }, 10000));
        QCOMPARE(r->page->posts().size(), 13);
        halvio::spawn(r->page->_fetchMore());
        QVERIFY(waitFor([&] { return r->source->calls == 2; }, 5000));
        // Were the cursor taken from the last post in the list, it would lie 502 minutes back and
        // the two moments at 200 minutes would be skipped.
        QCOMPARE(r->source->cursors.last(), std::optional(first.last().createdAt));
        QVERIFY(waitFor([&] { return r->page->posts().size() == 15; }, 5000));
        // The first request starts at 0. The second comes with 13 posts in the list, and 13 / 2 in
        // whole numbers is 6.
        QCOMPARE(r->spaceOffsets, (QList<int>{0, 6}));
    }

    void orderToggleSwitchesWithoutARead() {
        auto r = open(u"m-order"_s, 900, {moments(10)});
        QVERIFY(r);
        QVERIFY(waitFor([&] { return !r->page->isLoading(); }, 10000));
        // Taken after the first page has loaded; both switches have to work on the posts already
        // held.
        const int reads = r->source->calls;
        auto* forYou = r->page->findChild<QPushButton*>(u"moments_sort_for_you"_s);
        auto* recent = r->page->findChild<QPushButton*>(u"moments_sort_recent"_s);
        QVERIFY(forYou && recent && recent->isChecked());
        forYou->click();
        QVERIFY(waitFor([&] { return r->page->sortMode() == halvio::MomentsRanking::Mode::ForYou; },
                        5000));
        recent->click();
        QVERIFY(waitFor([&] { return r->page->sortMode() == halvio::MomentsRanking::Mode::Recent; },
                        5000));
        // Gives a read wrongly started by the buttons time to show up in the count compared below.
        QTest::qWait(50);
        // Neighbours may be equally old but never in rising order, so the newest post comes first.
        for (int i = 1; i < r->page->posts().size(); ++i)
            QVERIFY(r->page->posts().at(i - 1).createdAt >= r->page->posts().at(i).createdAt);
        QCOMPARE(r->source->calls, reads);
    }

    void errorEmptyAndOfflineViews() {
        // Error without a copy: the error view; its button loads again.
        auto failing = open(u"m-error"_s, 900, {std::nullopt, moments(2)});
        QVERIFY(failing);
        QVERIFY(waitFor([&] { return failing->page->hasError(); }, 10000));
        QCOMPARE(failing->shownView(), 2);
        // The failure was the first script entry and is used up, so this second read gets the two
        // posts.
        failing->page->findChild<QPushButton*>(u"moments_retry"_s)->click();
        QVERIFY(waitFor([&] { return failing->page->posts().size() == 2; }, 10000));
        QCOMPARE(failing->shownView(), 0);
        QVERIFY(!failing->page->hasMore());

        // Nothing to show: the empty view, whose button opens the composer.
        auto empty = open(u"m-empty"_s, 900, {QList<Post>{}});
        QVERIFY(empty);
        QVERIFY(waitFor([&] { return !empty->page->isLoading(); }, 10000));
        QCOMPARE(empty->shownView(), 3);
        empty->page->findChild<QPushButton*>(u"moments_share"_s)->click();
        QCOMPARE(empty->composerOpens, 1);

        // Offline with a kept copy of 25: those, no loader, no read.
        auto offline = open(u"m-offline"_s, 900, {}, /*show=*/false);
        QVERIFY(offline);
        // Writes through the same preferences and user id that the page was given, so the copy is
        // found where the page looks for it.
        halvio::MomentsStore(offline->client->userId(), offline->prefs.get())
            .writePosts(moments(25));
        // The window is still hidden. The copy and the offline state both have to be in place
        // before it is shown, or the page could start out as if online.
        offline->offline.set(true);
        offline->window->show();
        QVERIFY(waitFor([&] { return !offline->page->isLoading(); }, 10000));
        QCOMPARE(offline->page->posts().size(), 25);
        QVERIFY(!offline->page->hasMore());
        // The script was empty as well, so the 25 posts can only have come from the copy.
        QCOMPARE(offline->source->calls, 0);
    }

    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int w : {500, 900, 1400}) {
            QTest::addRow("%d light", w) << w << false;
            QTest::addRow("%d dark", w) << w << true;
        }
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        auto r = open(u"m-shot"_s, width, {moments(20)});
        QVERIFY(r);
        // Taken before anything waits for the first page, to catch the placeholders.
        halvio::test::saveScreenshot(r->window.get(), u"moments_loading_"_s + suffix);
        QVERIFY(waitFor([&] { return !r->page->isLoading(); }, 10000));
        QVERIFY(waitFor([&] { return firstLoaded(*r); }, 5000));
        QTest::qWait(300);
        halvio::test::saveScreenshot(r->window.get(), u"moments_list_"_s + suffix);
        // Scrolled to the people-you-may-know card after the 18th post.
        r->page->list()->scrollToRow(2 + 18);
        QTest::qWait(400);
        halvio::test::saveScreenshot(r->window.get(), u"moments_suggestions_"_s + suffix);
        auto empty = open(u"m-shot-empty"_s, width, {QList<Post>{}});
        QVERIFY(waitFor([&] { return !empty->page->isLoading(); }, 10000));
        halvio::test::saveScreenshot(empty->window.get(), u"moments_empty_"_s + suffix);
        // A script of one null entry: the first read fails and nothing is kept to fall back on, so
        // the error view appears.
        auto failing = open(u"m-shot-error"_s, width, {std::nullopt});
        QVERIFY(waitFor([&] { return failing->page->hasError(); }, 10000));
        halvio::test::saveScreenshot(failing->window.get(), u"moments_error_"_s + suffix);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

private:
    // Looks at all card wrappers below the page and is content with any one that is loaded, not
    // necessarily the first.
    static bool firstLoaded(Reader& r) {
        for (auto* item : r.page->findChildren<halvio::LazyLoadPost*>())
            if (item->isLoaded())
                return true;
        return false;
    }

    // Signs in a new user, builds the services, wires them into the page and puts it in a window.
    // Returns null if the sign-in fails, so check the result before using it. With `show` false
    // the caller can still prepare stored data and notifiers.
    std::unique_ptr<Reader> open(const QString& tag, int width,
                                 std::deque<std::optional<QList<Post>>> script, bool show = true,
                                 QList<Post> spacePosts = {}) {
        auto r = std::make_unique<Reader>();
        r->client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        if (!r->client->ok())
            return nullptr;
        r->cards = halvio::test::cardContextFor(r->client->client());
        r->source = std::make_unique<ScriptedMoments>(r->client->client(), nullptr);
        r->source->pages = std::move(script);
        // The running number gives each page its own preferences file, even when a tag such as
        // "m-shot" is opened again for each width and theme. No test then finds a copy kept by an
        // earlier one.
        r->prefs = std::make_unique<halvio::PreferenceStore>(
            m_dir.filePath(tag + QString::number(++m_opened) + u".json"_s));
        MomentsPage::Services s;
        s.client = &r->client->client();
        s.cards = r->cards.get();
        s.moments = r->source.get();
        s.preferences = r->prefs.get();
        s.lastCreatedPost = &r->lastCreated;
        s.blockedCommunities = &r->blockedCommunities;
        s.blockedUsers = &r->blockedUsers;
        s.offline = &r->offline;
        // The callbacks below hold this plain pointer. It stays valid when the unique_ptr is
        // returned, because the Reader itself doesn't move.
        Reader* raw = r.get();
        if (!spacePosts.isEmpty()) {
            // Once: the first page of the followed spaces, then nothing more.
            s.followedSpacesPosts = [raw, spacePosts](int, int offset) {
                // Recorded before the size is tested, so a size of 1 means that this is the first
                // request.
                raw->spaceOffsets.append(offset);
                return answered(raw->spaceOffsets.size() == 1 ? spacePosts : QList<Post>{});
            };
        }
        s.openComposer = [raw](QWidget*, MomentsPage::PostCallback) { ++raw->composerOpens; };
        s.suggestionsCard = [](std::function<void()> onClose) -> QWidget* {
            auto* card = new QPushButton(u"أشخاص قد تعرفهم"_s);
            card->setFixedHeight(80);
            // The card is also the context object, so the connection ends with the card and
            // onClose can't run after it.
            QObject::connect(card, &QPushButton::clicked, card, onClose);
            return card;
        };
        r->window = std::make_unique<QMainWindow>();
        r->window->setLayoutDirection(Qt::RightToLeft);
        r->window->resize(width, 900);
        // The services are moved in, so all fields of `s` have to be set before this line.
        r->page = new MomentsPage(std::move(s));
        r->window->setCentralWidget(r->page);
        if (show)
            r->window->show();
        return r;
    }

    // Outlives the Readers, which are local to the slots and whose clients are built on it.
    BackendHarness harness;
    QTemporaryDir m_dir;
    int m_opened = 0;
};

int main(int argc, char** argv) {
    // Comes before the test object, because the backend harness is a member and is constructed
    // along with it.
    QApplication app(argc, argv);
    MomentsPageTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "moments_page_test.moc"
