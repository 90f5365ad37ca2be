// The home feed page against the local backend, each test with readers and authors of its
// own: posts filling eight skeletons one at a time and further pages on scroll, live posts
// read again through the feed view (a blocked or muted author's and a followers-only post never
// show), live edits merged in place, hiding one post or an author, the recent posters card and
// its page, and screenshots at 900 and 1400 px, light and dark. Other tests write posts into the
// same feed at the same time, so checks look at this test's own posts and their order.
#include "app/core/app_theme.h"
#include "app/feed/feed_controller.h"
#include "app/feed/feed_service.h"
#include "app/feed/page/feed_content.h"
#include "app/feed/page/feed_live_posts.h"
#include "app/feed/page/recent_posters_card.h"
#include "app/feed/page/recent_posters_page.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "platform/async/cancelled_error.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/realtime_client.h"
#include "platform/supabase/request_scope.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/app/feed/feed_paging.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/sent_requests.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/slow_reads.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using halvio::FeedContent;
using halvio::FeedSlot;
using halvio::Post;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// The feed's reads, each page after a read that waits on the server, counting how those ended.
class SlowFeedService : public halvio::FeedService {
public:
    struct Tally {
        int cancelled = 0;
        int resumedAfterTheirOwner = 0;
    };
    SlowFeedService(halvio::supabase::SupabaseClient& client, QObject* owner,
                    std::shared_ptr<Tally> tally)
        : FeedService(client, owner)
        , m_client(client)
        , m_tally(std::move(tally)) {}

    std::unique_ptr<halvio::FeedService> ownedBy(QObject* owner) const override {
        return std::make_unique<SlowFeedService>(m_client, owner, m_tally);
    }

    QCoro::Task<QList<halvio::FeedPageResult>> fetchPages(std::optional<halvio::FeedCursor> before,
                                                          int pageSize, int pages) override {
        const std::shared_ptr<Tally> tally = m_tally;
        const halvio::supabase::RequestScope scope = requests();
        const halvio::supabase::RpcArguments args{{u"ms"_s, 2000}};
        const halvio::supabase::PostgrestFilterBuilder wait =
            scope.rpc(u"rt_slow_feed_read"_s, args);
        try {
            co_await wait;
        } catch (const halvio::CancelledError&) {
            ++tally->cancelled;
            throw;
        }
        if (scope.ended()) {
            ++tally->resumedAfterTheirOwner;
            co_return {};
        }
        auto page = FeedService::fetchPages(std::move(before), pageSize, pages);
        co_return co_await std::move(page);
    }

private:
    halvio::supabase::SupabaseClient& m_client;
    std::shared_ptr<Tally> m_tally;
};

// The feed's reads as they are, counting the reads of each single post (live changes).
class CountingFeedService : public halvio::FeedService {
public:
    CountingFeedService(halvio::supabase::SupabaseClient& client, QObject* owner,
                        std::shared_ptr<QHash<QString, int>> postReads)
        : FeedService(client, owner)
        , m_client(client)
        , m_postReads(std::move(postReads)) {}

    std::unique_ptr<halvio::FeedService> ownedBy(QObject* owner) const override {
        return std::make_unique<CountingFeedService>(m_client, owner, m_postReads);
    }

    QCoro::Task<std::optional<Post>> fetchPost(QString postId) override {
        ++(*m_postReads)[postId];
        auto read = FeedService::fetchPost(std::move(postId));
        co_return co_await std::move(read);
    }

private:
    halvio::supabase::SupabaseClient& m_client;
    std::shared_ptr<QHash<QString, int>> m_postReads;
};

// One reader's feed page in a window of its own, with notifiers of its own.
struct FeedReader {
    // Set: the client's network manager, noting what reached the server.
    std::unique_ptr<halvio::test::SentRequests> sent;
    std::unique_ptr<SignedInClient> client;
    std::unique_ptr<halvio::FeedService> feed; // null: the page's own
    std::shared_ptr<halvio::PostCardContext> cards;
    halvio::Notifier<int> postsRefresh{0};
    halvio::Notifier<QSet<QString>> blocked;
    halvio::Notifier<bool> offline{false};
    int flushes = 0;
    int loads = 0; // full reloads finished
    int refreshSounds = 0;
    std::unique_ptr<QMainWindow> window;
    FeedContent* page = nullptr;

    ~FeedReader() {
        window.reset();
        // Reads still running would resume on a client that is gone.
        if (cards && cards->loader)
            waitFor([this] { return cards->loader->pendingReads() == 0; }, 15000);
    }

    QStringList listedIds() const {
        QStringList ids;
        for (const Post& p : page->feed().posts())
            ids << p.id;
        return ids;
    }
    bool lists(const QString& id) const { return listedIds().contains(id); }
    // Ids of the posts the list shows as rows (hidden ones left out).
    QStringList shownIds() const {
        QStringList ids;
        for (const auto& item : page->items())
            if (item.kind == halvio::FeedListItem::Kind::Slot && !item.slot.isSkeleton())
                ids << item.slot.post->id;
        return ids;
    }
};

} // namespace

class FeedPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void postsFillTheSkeletonsOneByOneThenPageOnScroll() {
        const auto author = harness.createUser(u"feed-author"_s);
        QVERIFY(author.valid());
        QStringList mine; // oldest first
        for (int i = 0; i < 12; ++i)
            mine << insertPost(author.id, u"منشور الصفحة رقم %1"_s.arg(i + 1));
        QVERIFY(!mine.contains(QString()));

        auto reader = openFeed(u"feed-reader"_s, 900, /*show=*/false);
        QVERIFY(reader);
        // Reactions on the newest post (the first page) and the oldest (a later page).
        const auto react = [&](const QString& post, const QString& user, const QString& type) {
            return harness
                .adminRest(
                    "POST", u"/rest/v1/reactions"_s,
                    QJsonObject{{u"post_id"_s, post}, {u"user_id"_s, user}, {u"type"_s, type}})
                .isArray();
        };
        QVERIFY(react(mine.last(), reader->client->userId(), u"love"_s));
        QVERIFY(react(mine.last(), author.id, u"like"_s));
        QVERIFY(react(mine.first(), author.id, u"love"_s));
        // Before anything is read: the header, then eight skeletons in groups of six, each
        // group followed by its suggestions card.
        using Kind = halvio::FeedListItem::Kind;
        QList<Kind> kinds;
        for (const auto& item : reader->page->items())
            kinds << item.kind;
        const QList<Kind> skeletonLayout{
            Kind::Stories, Kind::RecentPosters, Kind::Drafts,     Kind::Slot, Kind::Slot,
            Kind::Slot,    Kind::Slot,          Kind::Slot,       Kind::Slot, Kind::Suggestions,
            Kind::Slot,    Kind::Slot,          Kind::Suggestions};
        QCOMPARE(kinds, skeletonLayout);

        // The posts come one at a time: every published list holds at most one more post.
        int lastFilled = 0;
        bool oneAtATime = true;
        reader->page->feed().slots.listen(reader->page, [&](const QList<FeedSlot>& slots) {
            const int filled = int(std::count_if(
                slots.begin(), slots.end(), [](const FeedSlot& s) { return !s.isSkeleton(); }));
            if (filled > lastFilled + 1)
                oneAtATime = false;
            lastFilled = filled;
        });
        reader->window->show();
        QSignalSpy finished(reader->page, &FeedContent::loadFinished);
        QVERIFY(finished.wait(20000));
        QVERIFY(reader->page->errorText().isEmpty());
        QVERIFY(oneAtATime);
        QVERIFY(waitFor([&] { return !reader->page->feed().isLoadingMore(); }, 15000));
        const int firstScreen = int(reader->page->feed().posts().size());
        QVERIFY(firstScreen >= 5);

        // Scrolling to the end reads further pages until this test's posts are all listed.
        halvio::LazyList* list = reader->page->list();
        const auto allListed = [&] {
            const QStringList ids = reader->listedIds();
            return std::all_of(mine.begin(), mine.end(),
                               [&](const QString& id) { return ids.contains(id); });
        };
        for (int round = 0; round < 80 && !allListed(); ++round) {
            list->setScrollOffset(list->contentExtent());
            QTest::qWait(60);
            waitFor([&] { return !reader->page->feed().isLoadingMore(); }, 10000);
        }
        QVERIFY(allListed());
        QVERIFY(reader->page->feed().posts().size() > firstScreen);
        // Newest first, none twice.
        const QStringList ids = reader->listedIds();
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        for (int i = 1; i < mine.size(); ++i)
            QVERIFY(ids.indexOf(mine.at(i)) < ids.indexOf(mine.at(i - 1)));
        // Each page's posts come with their reactions and the reader's own.
        const auto listed = [&](const QString& id) {
            for (const Post& p : reader->page->feed().posts())
                if (p.id == id)
                    return p;
            return Post{};
        };
        const Post newest = listed(mine.last());
        QVERIFY(newest.currentUserReaction == halvio::ReactionType::Love);
        QCOMPARE(newest.reactionCounts.value(halvio::ReactionType::Love), 1);
        QCOMPARE(newest.reactionCounts.value(halvio::ReactionType::Like), 1);
        const Post oldest = listed(mine.first());
        QVERIFY(oldest.currentUserReaction == halvio::ReactionType::None);
        QCOMPARE(oldest.reactionCounts.value(halvio::ReactionType::Love), 1);
        // The cards are real rows of the list.
        list->scrollToRow(3);
        QVERIFY(waitFor([&] { return halvio::test::findByName(list, u"post_"_s + ids.first()); }));
        // Scrolled through again, every card comes in as it is: only a skeleton on screen when
        // its post arrives fades, so none of these paints through an effect.
        list->setScrollOffset(0);
        for (int offset = 0; offset < list->contentExtent(); offset += list->viewport()->height()) {
            list->setScrollOffset(offset);
            for (int row : list->builtRows())
                if (QWidget* widget = list->rowWidget(row))
                    for (auto* card : widget->findChildren<halvio::PostCard*>())
                        QVERIFY2(!card->graphicsEffect(), qPrintable(card->objectName()));
        }
    }

    void livePostsAreReadThroughTheFeedView() {
        auto reader = openFeed(u"live-reader"_s, 900);
        QVERIFY(reader);
        SignedInClient friendly(harness, harness.createUser(u"live-friend"_s));
        SignedInClient blocked(harness, harness.createUser(u"live-blocked"_s));
        SignedInClient stranger(harness, harness.createUser(u"live-stranger"_s));
        SignedInClient muted(harness, harness.createUser(u"live-muted"_s));
        QVERIFY(friendly.ok() && blocked.ok() && stranger.ok() && muted.ok());
        // The reader chose to see no more posts of this author (hide sheet).
        QVERIFY(harness
                    .adminRest("POST", u"/rest/v1/mute_post_users"_s,
                               QJsonObject{{u"user_id"_s, reader->client->userId()},
                                           {u"muted_user_id"_s, muted.userId()}})
                    .isArray());
        QVERIFY(harness
                    .adminRest("POST", u"/rest/v1/blocks"_s,
                               QJsonObject{{u"blocker_id"_s, reader->client->userId()},
                                           {u"blocked_id"_s, blocked.userId()},
                                           {u"blocked_type"_s, u"user"_s}})
                    .isArray());
        QVERIFY(waitFor([&] { return reader->loads >= 1; }, 20000));
        QVERIFY(waitFor([&] { return reader->page->livePosts()->isJoined(); }, 15000));
        const QStringList before = reader->listedIds();

        QSignalSpy handled(reader->page->livePosts(), &halvio::FeedLivePosts::rowHandled);
        const QString hiddenByBlock = insertAs(blocked, u"من محظور"_s);
        const QString followersOnly =
            insertAs(stranger, u"للمتابعين فقط"_s, {{u"posts_privacy"_s, u"followers"_s}});
        const QString fromMuted = insertAs(muted, u"من كاتب مكتوم"_s);
        const QString fresh = insertAs(friendly, u"منشور جديد مباشر"_s);
        QVERIFY(!hiddenByBlock.isEmpty() && !followersOnly.isEmpty() && !fromMuted.isEmpty() &&
                !fresh.isEmpty());
        const auto wasHandled = [&](const QString& id) {
            return std::any_of(handled.begin(), handled.end(),
                               [&](const QList<QVariant>& args) { return args.value(0) == id; });
        };
        QVERIFY(waitFor([&] { return wasHandled(fresh) && reader->lists(fresh); }, 15000));
        // The two written before it came first or not at all; neither is shown.
        halvio::FeedLivePosts* live = reader->page->livePosts();
        QVERIFY(waitFor([&] { return live->pendingReads() == 0; }));
        QVERIFY(!reader->lists(hiddenByBlock));
        QVERIFY(!reader->lists(followersOnly));
        QVERIFY(!reader->lists(fromMuted));

        // Whatever the socket lets through is read again as the reader may see it.
        const auto row = [](const QString& id, const QString& userId) {
            return QJsonObject{
                {u"id"_s, id},
                {u"user_id"_s, userId},
                {u"content"_s, u"من المقبس"_s},
                {u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
        };
        QVERIFY(await(live->_onInsert(row(hiddenByBlock, blocked.userId()))).ok());
        QVERIFY(await(live->_onInsert(row(followersOnly, stranger.userId()))).ok());
        QVERIFY(await(live->_onInsert(row(fromMuted, muted.userId()))).ok());
        QVERIFY(!reader->lists(hiddenByBlock));
        QVERIFY(!reader->lists(followersOnly));
        QVERIFY(!reader->lists(fromMuted));
        // A space's post never enters, not even read.
        QJsonObject spaceRow =
            row(QUuid::createUuid().toString(QUuid::WithoutBraces), friendly.userId());
        spaceRow.insert(u"space_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        QVERIFY(await(live->_onInsert(spaceRow)).ok());
        QVERIFY(!reader->lists(spaceRow.value(u"id"_s).toString()));
        // The same row twice adds nothing.
        QVERIFY(await(live->_onInsert(row(fresh, friendly.userId()))).ok());
        // At the top: above every post listed before it came.
        const QStringList now = reader->listedIds();
        for (const QString& id : before)
            if (now.contains(id))
                QVERIFY(now.indexOf(fresh) < now.indexOf(id));

        // The same row again adds nothing.
        const qsizetype count = now.count(fresh);
        QCOMPARE(count, 1);

        // An edit of a listed post by its author's client is merged in place: the fields past
        // a page's columns that the card shows come in too, with the post's reactions, and what
        // only this reader's reads put in the listed copy stays.
        const auto slotOf = [&](const QString& id) {
            for (const FeedSlot& s : reader->page->feed().slots.value())
                if (s.post && s.post->id == id)
                    return s;
            return FeedSlot{};
        };
        Post marked = *slotOf(fresh).post;
        marked.isSaved = true;
        reader->page->feed().upsertPost(marked);
        // The reader's stored reaction comes with the read of the edited post.
        QVERIFY(harness
                    .adminRest("POST", u"/rest/v1/reactions"_s,
                               QJsonObject{{u"post_id"_s, fresh},
                                           {u"user_id"_s, reader->client->userId()},
                                           {u"type"_s, u"love"_s}})
                    .isArray());
        const QString slotId = slotOf(fresh).id;
        const QStringList aroundEdit = reader->listedIds();
        const QJsonObject linkMeta{{u"title"_s, u"عنوان الرابط المضاف"_s}};
        auto edit = await(friendly->from(u"posts"_s)
                              .update(QJsonObject{{u"content"_s, u"منشور معدّل"_s},
                                                  {u"link_url"_s, u"https://example.org/a"_s},
                                                  {u"link_meta"_s, linkMeta},
                                                  {u"comment_permission"_s, u"none"_s},
                                                  {u"location_name"_s, u"عمّان"_s}})
                              .eq(u"id"_s, fresh)
                              .execute());
        QVERIFY2(edit.ok(), qPrintable(edit.describe()));
        QVERIFY(waitFor([&] { return slotOf(fresh).post->content == u"منشور معدّل"_s; }, 15000));
        const Post merged = *slotOf(fresh).post;
        QCOMPARE(slotOf(fresh).id, slotId);
        QCOMPARE(merged.linkUrl.value_or(QString()), u"https://example.org/a"_s);
        QCOMPARE(merged.linkMeta.value_or(QJsonObject()), linkMeta);
        QCOMPARE(merged.commentPermission, u"none"_s);
        QCOMPARE(merged.locationName.value_or(QString()), u"عمّان"_s);
        QCOMPARE(merged.userName, slotOf(fresh).post->userName);
        QVERIFY(!merged.userName.isEmpty());
        QVERIFY(merged.isSaved);
        QVERIFY(merged.currentUserReaction == halvio::ReactionType::Love);
        QCOMPARE(merged.reactionCounts.value(halvio::ReactionType::Love), 1);
        // It stays where it was among the posts listed before the edit; the suite's other
        // tests may publish meanwhile, and their posts arrive above it.
        const QStringList afterEdit = reader->listedIds();
        for (const QString& id : aroundEdit) {
            if (id == fresh || !afterEdit.contains(id))
                continue;
            const bool wasAbove = aroundEdit.indexOf(id) < aroundEdit.indexOf(fresh);
            QCOMPARE(afterEdit.indexOf(id) < afterEdit.indexOf(fresh), wasAbove);
        }
        // The card on screen shows the link that came with the edit.
        int freshRow = -1;
        for (int i = 0; i < reader->page->items().size(); ++i)
            if (reader->page->items().at(i).kind == halvio::FeedListItem::Kind::Slot &&
                !reader->page->items().at(i).slot.isSkeleton() &&
                reader->page->items().at(i).slot.post->id == fresh)
                freshRow = i;
        QVERIFY(freshRow >= 0);
        reader->page->list()->scrollToRow(freshRow);
        QVERIFY(waitFor([&] {
            auto* card = halvio::test::findByName<halvio::PostCard>(reader->page->list(),
                                                                    u"post_"_s + fresh);
            auto* title = card ? card->findChild<QLabel*>(u"linkPreviewTitle"_s)
                               : static_cast<QLabel*>(nullptr);
            return title && title->text() == u"عنوان الرابط المضاف"_s &&
                   card->post().commentPermission == u"none"_s;
        }));

        // An edit that clears them clears them in the list as well.
        auto cleared = await(friendly->from(u"posts"_s)
                                 .update(QJsonObject{{u"link_url"_s, QJsonValue::Null},
                                                     {u"link_meta"_s, QJsonValue::Null},
                                                     {u"location_name"_s, QJsonValue::Null}})
                                 .eq(u"id"_s, fresh)
                                 .execute());
        QVERIFY2(cleared.ok(), qPrintable(cleared.describe()));
        QVERIFY(waitFor([&] { return !slotOf(fresh).post->linkUrl.has_value(); }, 15000));
        QVERIFY(!slotOf(fresh).post->locationName.has_value());
        QCOMPARE(slotOf(fresh).post->content, u"منشور معدّل"_s);
        QVERIFY(slotOf(fresh).post->isSaved);

        // Once the reader has muted the author, the author's next edit takes the post out: the
        // feed view no longer gives it to this reader.
        QVERIFY(harness
                    .adminRest("POST", u"/rest/v1/mute_post_users"_s,
                               QJsonObject{{u"user_id"_s, reader->client->userId()},
                                           {u"muted_user_id"_s, friendly.userId()}})
                    .isArray());
        auto late = await(friendly->from(u"posts"_s)
                              .update(QJsonObject{{u"content"_s, u"تعديل بعد الكتم"_s}})
                              .eq(u"id"_s, fresh)
                              .execute());
        QVERIFY2(late.ok(), qPrintable(late.describe()));
        QVERIFY(waitFor([&] { return !reader->lists(fresh); }, 15000));
    }

    // A post that changes many times while its read is out is read once more, not once a
    // change: every change is answered, and the list shows the newest.
    void aBurstOfChangesToAPostIsReadOnceMore() {
        const auto postReads = std::make_shared<QHash<QString, int>>();
        auto reader = openFeed(u"burst-reader"_s, 900, true, {}, postReads);
        QVERIFY(reader);
        SignedInClient author(harness, harness.createUser(u"burst-author"_s));
        QVERIFY(author.ok());
        QVERIFY(waitFor([&] { return reader->loads >= 1; }, 20000));
        const QString id = insertAs(author, u"منشور يتغير كثيراً"_s);
        QVERIFY(!id.isEmpty());
        halvio::FeedLivePosts* live = reader->page->livePosts();
        QVERIFY(waitFor([&] { return reader->lists(id) && !live->isReadingChange(id); }, 15000));

        QSignalSpy handled(live, &halvio::FeedLivePosts::rowHandled);
        const QJsonObject row{{u"id"_s, id}};
        constexpr int burst = 20;
        // Other tests' posts change too; only this post's reads count.
        const auto readsOf = [&] { return postReads->value(id); };
        const int readsBefore = readsOf();
        for (int i = 0; i < burst; ++i)
            halvio::spawn(live->_onUpdate(row), u"test burst"_s);
        QCOMPARE(readsOf() - readsBefore, 1);
        // A change that lands while the first read is out is in the read that follows it.
        auto edit = await(author->from(u"posts"_s)
                              .update(QJsonObject{{u"content"_s, u"آخر تعديل في الدفعة"_s}})
                              .eq(u"id"_s, id)
                              .execute());
        QVERIFY2(edit.ok(), qPrintable(edit.describe()));
        halvio::spawn(live->_onUpdate(row), u"test burst"_s);
        const auto answered = [&] {
            return std::count_if(handled.begin(), handled.end(),
                                 [&](const QList<QVariant>& a) { return a.value(0) == id; });
        };
        // The socket brings the edit too; at least every change sent here is answered.
        QVERIFY(
            waitFor([&] { return answered() >= burst + 1 && !live->isReadingChange(id); }, 15000));
        const auto shown = [&] {
            for (const FeedSlot& slot : reader->page->feed().slots.value())
                if (slot.post && slot.post->id == id)
                    return slot.post->content;
            return QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(shown(), u"آخر تعديل في الدفعة"_s, 15000);
    }

    void leavingThePageClosesItsChannelsAndListeners() {
        auto reader = openFeed(u"leave-reader"_s, 900, /*show=*/false);
        QVERIFY(reader);
        auto& client = reader->client->client();
        const qsizetype before = client.realtime().channels().size();
        reader->window->show();
        QVERIFY(waitFor([&] { return reader->page->livePosts()->isJoined(); }, 15000));
        QCOMPARE(client.realtime().channels().size(), before + 2);
        // Shown again: the same two channels.
        reader->window->hide();
        reader->window->show();
        QVERIFY(waitFor([&] { return reader->loads >= 1; }, 20000));
        QCOMPARE(client.realtime().channels().size(), before + 2);
        QVERIFY(reader->postsRefresh.listenerCount() > 0);

        reader->window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(client.realtime().channels().size(), before);
        QCOMPARE(reader->postsRefresh.listenerCount(), 0);
        QCOMPARE(reader->blocked.listenerCount(), 0);
        QCOMPARE(reader->offline.listenerCount(), 0);
        // Changes after it went reach nothing.
        reader->postsRefresh.set(7);
        reader->offline.set(true);
        reader->offline.set(false);
        QCOMPARE(reader->flushes, 0);
    }

    // The page goes while its reads wait on the server, though the service it reads through
    // stays: each read ends cancelled there, and none comes back into the page.
    void closingThePageCancelsItsReads() {
        auto tally = std::make_shared<SlowFeedService::Tally>();
        auto reader = openFeed(u"close-reader"_s, 900, /*show=*/false, tally);
        QVERIFY(reader);
        halvio::test::SlowReads slow(harness, reader->client->userId(), 0);
        const qint64 mark = slow.cancelledMark();
        reader->window->show();
        const QString slowPath = u"/rest/v1/rpc/rt_slow_feed_read"_s;
        QVERIFY(waitFor([&] { return reader->sent->sentTo(slowPath) == 1; }, 20000));
        QPointer<FeedContent> page = reader->page;
        reader->window.reset();
        QVERIFY(!page);
        QVERIFY(waitFor([&] { return tally->cancelled == 1; }, 10000));
        int seen = 0;
        QVERIFY2(waitFor(
                     [&] {
                         seen = slow.cancelledSince(mark, slowPath);
                         return seen >= 1;
                     },
                     30000),
                 "the server did not count the page's read as cancelled");
        QCOMPARE(seen, 1);
        QVERIFY(halvio::test::staysTrue([&] { return slow.waiting() == 0; }, 1500ms));
        QCOMPARE(tally->cancelled, 1);
        QCOMPARE(tally->resumedAfterTheirOwner, 0);
        QCOMPARE(reader->loads, 0);
    }

    void failedLoadShowsTheErrorAndRetries() {
        // A client without a session may not read the feed: every load fails.
        std::unique_ptr<halvio::supabase::SupabaseClient> anonymous = harness.makeClient();
        QVERIFY(anonymous);
        FeedReader reader;
        reader.cards = halvio::test::cardContextFor(*anonymous);
        FeedContent::Services services;
        services.client = anonymous.get();
        services.cards = reader.cards.get();
        reader.window = std::make_unique<QMainWindow>();
        reader.window->resize(900, 900);
        reader.page = new FeedContent(std::move(services));
        QObject::connect(reader.page, &FeedContent::loadFinished, reader.page,
                         [&reader] { ++reader.loads; });
        reader.window->setCentralWidget(reader.page);
        reader.window->show();
        QVERIFY(waitFor([&] { return reader.loads >= 1; }, 20000));
        QCOMPARE(reader.page->errorText(), u"تعذر تحميل المنشورات حالياً"_s);
        QWidget* error = halvio::test::findByName(reader.page, u"feed_error"_s);
        QVERIFY(error && error->isVisible());
        QVERIFY(!reader.page->list()->isVisible());

        // A pull that fails again: the error stays and no success message.
        auto pulled = await(reader.page->_onRefresh());
        QVERIFY(pulled.ok());
        QCOMPARE(reader.loads, 2);
        QVERIFY(error->isVisible());
        QVERIFY(!halvio::currentSnackBar(reader.page));

        auto* retry =
            qobject_cast<QPushButton*>(halvio::test::findByName(reader.page, u"feed_retry"_s));
        QVERIFY(retry);
        QCOMPARE(retry->text(), u"إعادة المحاولة"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        QVERIFY(waitFor([&] { return reader.loads >= 3; }, 20000));
        QVERIFY(error->isVisible());
        reader.window.reset();
    }

    void pullToRefreshReloadsAndSaysSo() {
        auto reader = openFeed(u"pull-reader"_s, 900);
        QVERIFY(reader);
        QVERIFY(waitFor([&] { return reader->loads >= 1; }, 20000));
        QVERIFY(waitFor([&] { return !reader->page->feed().isLoadingMore(); }, 15000));
        const auto author = harness.createUser(u"pull-author"_s);
        // The live channel may list this post before the pull (the write waits in the event
        // loop); the pull is shown by its reload, its sound and its message.
        const QString later = insertPost(author.id, u"منشور بعد السحب"_s);
        const int loadsBefore = reader->loads;
        QCOMPARE(reader->refreshSounds, 0);
        // Two wheel notches up at the top of the list.
        QWidget* viewport = reader->page->list()->viewport();
        for (int i = 0; i < 2; ++i) {
            QWheelEvent wheel(QPointF(100, 100), viewport->mapToGlobal(QPointF(100, 100)), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(viewport, &wheel);
        }
        QVERIFY(waitFor([&] { return reader->loads > loadsBefore; }, 20000));
        QVERIFY(reader->refreshSounds >= 1);
        QVERIFY(halvio::test::pageUntilListed(reader->page, {later}));
        QVERIFY(waitFor([&] {
            auto* bar = halvio::currentSnackBar(reader->page);
            return bar && bar->text() == u"تم تحديث المحتوى"_s;
        }));
    }

    // A publish that ends while the first page is still loading asks for a refresh: it runs
    // once that load is over instead of being dropped.
    void refreshDuringALoadRunsAfterIt() {
        auto reader = openFeed(u"busy-reader"_s, 900);
        QVERIFY(reader);
        QVERIFY(waitFor([&] { return reader->page->isLoading(); }, 15000));
        reader->postsRefresh.set(reader->postsRefresh.value() + 1);
        QVERIFY(waitFor([&] { return reader->loads >= 2; }, 30000));
        QVERIFY(halvio::test::staysTrue([&] { return reader->loads == 2; },
                                        std::chrono::milliseconds(500)));
    }

    void hidingAPostOrAnAuthorKeepsThemOut() {
        const auto author = harness.createUser(u"hide-author"_s);
        const auto other = harness.createUser(u"hide-other"_s);
        QVERIFY(author.valid() && other.valid());
        const QString a1 = insertPost(author.id, u"أول منشور للمؤلف"_s);
        const QString a2 = insertPost(author.id, u"ثاني منشور للمؤلف"_s);
        const QString keep = insertPost(other.id, u"منشور يبقى"_s);
        const QString hide = insertPost(other.id, u"منشور سيخفى"_s);
        auto reader = openFeed(u"hide-reader"_s, 900);
        QVERIFY(reader);
        QVERIFY(halvio::test::pageUntilListed(reader->page, {hide, a1}));

        auto hidden = await(reader->page->_hidePostPermanently(hide));
        QVERIFY(hidden.ok());
        // Out of the list at once; a page read still running may hand the post back to the
        // controller, and the list keeps it out.
        QVERIFY(!reader->shownIds().contains(hide));
        QVERIFY(reader->page->hiddenPostIds().contains(hide));
        QCOMPARE(halvio::lastSnackBarText(reader->page), u"تم إخفاء المنشور بنجاح"_s);

        reader->page->_hidePostsByUser(author.id);
        QVERIFY(!reader->shownIds().contains(a1) && !reader->shownIds().contains(a2));

        // A reload reads them again from the backend: the hidden post is gone there, the
        // author's posts come back to the controller but stay out of the list.
        QSignalSpy finished(reader->page, &FeedContent::loadFinished);
        reader->postsRefresh.set(1);
        QVERIFY(finished.wait(20000));
        QVERIFY(halvio::test::pageUntilListed(reader->page, {keep}));
        QVERIFY(!reader->lists(hide));
        QVERIFY(!reader->shownIds().contains(a1) && !reader->shownIds().contains(a2));

        // Blocking drops every listed post of that author at once.
        reader->blocked.set({other.id});
        QVERIFY(!reader->lists(keep));
        QVERIFY(reader->page->hiddenPostIds().contains(keep));
    }

    void offlineAndBackReloadsOnceAndReplays() {
        auto reader = openFeed(u"offline-reader"_s, 900);
        QVERIFY(reader);
        QSignalSpy finished(reader->page, &FeedContent::loadFinished);
        QVERIFY(finished.wait(20000));
        reader->offline.set(true);
        QTest::qWait(50);
        QCOMPARE(finished.size(), 1);
        reader->offline.set(false);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 2);
        QCOMPARE(reader->flushes, 1);
    }

    void headerFollowsTheScrollDirection_data() {
        QTest::addColumn<QList<int>>("offsets");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("2 px down keeps it") << QList<int>{2} << QList<bool>{true};
        QTest::newRow("3 px down hides it") << QList<int>{3} << QList<bool>{false};
        QTest::newRow("3 px up shows it again") << QList<int>{100, 97} << QList<bool>{false, true};
        QTest::newRow("small steps never change it")
            << QList<int>{2, 4, 6, 8, 10, 8} << QList<bool>{true, true, true, true, true, true};
    }
    void headerFollowsTheScrollDirection() {
        QFETCH(QList<int>, offsets);
        QFETCH(QList<bool>, shown);
        auto reader = openFeed(u"scroll-reader"_s, 900, /*show=*/false);
        QVERIFY(reader);
        for (int i = 0; i < offsets.size(); ++i) {
            reader->page->_onScroll(offsets.at(i));
            QCOMPARE(reader->page->showHeader(), shown.at(i));
        }
    }

    void suggestionCardsCloseByGroup() {
        auto reader = openFeed(u"suggest-reader"_s, 900, /*show=*/false);
        QVERIFY(reader);
        const auto groups = [&] {
            QList<int> out;
            for (const auto& item : reader->page->items())
                if (item.kind == halvio::FeedListItem::Kind::Suggestions)
                    out << item.group;
            return out;
        };
        QCOMPARE(groups(), (QList<int>{0, 1}));
        reader->window->show();
        QVERIFY(waitFor([&] { return reader->loads >= 1; }, 20000));
        QVERIFY(waitFor([&] { return !reader->page->feed().isLoadingMore(); }, 15000));
        QVERIFY(groups().contains(1));
        halvio::LazyList* list = reader->page->list();
        int row = -1;
        for (int i = 0; i < reader->page->items().size(); ++i)
            if (reader->page->items().at(i).kind == halvio::FeedListItem::Kind::Suggestions &&
                reader->page->items().at(i).group == 1)
                row = i;
        list->scrollToRow(row);
        QPushButton* close = nullptr;
        QVERIFY(waitFor([&] {
            close =
                qobject_cast<QPushButton*>(halvio::test::findByName(list, u"feed_suggestions_1"_s));
            return close && close->isVisible();
        }));
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(waitFor([&] { return !groups().contains(1); }));
        QVERIFY(groups().contains(0));
        QVERIFY(reader->page->dismissedSuggestionGroups().contains(1));
    }

    void recentPostersCardOpensTheirPosts() {
        QList<BackendHarness::User> authors;
        QStringList ids, posts;
        for (int i = 0; i < 7; ++i) {
            authors << harness.createUser(u"recent-%1"_s.arg(i));
            QVERIFY(authors.last().valid());
            ids << authors.last().id;
        }
        // An older post of the first author: not recent, yet on the page.
        const QString older =
            insertPost(ids.first(), u"منشور قديم"_s,
                       {{u"created_at"_s,
                         QDateTime::currentDateTimeUtc().addDays(-5).toString(Qt::ISODateWithMs)}});
        for (int i = 0; i < 7; ++i)
            posts << insertPost(ids.at(i), u"منشور حديث %1"_s.arg(i + 1));
        auto reader = openFeed(u"recent-reader"_s, 900);
        QVERIFY(reader);
        // Other suites post at the same time: page on until all of these are listed.
        QVERIFY(waitFor(
            [&] {
                const QStringList listed = reader->listedIds();
                const bool all = std::all_of(posts.begin(), posts.end(), [&](const QString& id) {
                    return listed.contains(id);
                });
                if (!all && !reader->page->isLoading() && !reader->page->feed().isLoadingMore() &&
                    reader->page->feed().hasMore())
                    halvio::spawn(reader->page->_loadMore(), u"test paging"_s);
                return all;
            },
            30000));
        halvio::RecentPostersCard* card = reader->page->recentPostersCard();
        QVERIFY(card);
        QVERIFY(card->isShown());
        QStringList recent;
        for (const Post& p : card->authors())
            recent << p.userId;
        for (const QString& id : ids)
            QVERIFY(recent.contains(id));
        QVERIFY(card->isVisible());
        halvio::test::saveScreenshot(reader->window.get(), u"feed_recent_posters_900_light"_s);

        QSignalSpy opened(card, &halvio::RecentPostersCard::pageOpened);
        QWidget* pill = halvio::test::findByName(card, u"recent_posters_pill"_s);
        QVERIFY(pill);
        QTest::mouseClick(card, Qt::LeftButton, {}, pill->geometry().center());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toStringList(), recent);
        auto* page = qobject_cast<halvio::RecentPostersPage*>(
            halvio::Navigator::of(reader->page).currentPage());
        QVERIFY(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }, 20000));
        QStringList shown;
        for (const Post& p : page->posts())
            if (ids.contains(p.userId))
                shown << p.id;
        QStringList expected = posts;
        std::reverse(expected.begin(), expected.end());
        expected << older;
        QCOMPARE(shown, expected);
        for (int i = 1; i < page->posts().size(); ++i)
            QVERIFY(page->posts().at(i - 1).createdAt >= page->posts().at(i).createdAt);
        halvio::test::saveScreenshot(reader->window.get(), u"feed_recent_posters_page_900_light"_s);
    }

    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("900 light") << 900 << false;
        QTest::newRow("900 dark") << 900 << true;
        QTest::newRow("1400 light") << 1400 << false;
        QTest::newRow("1400 dark") << 1400 << true;
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const auto author =
            harness.createUser(u"shot-author"_s, QJsonObject{{u"name"_s, u"نور الهدى"_s}});
        QVERIFY(author.valid());
        insertPost(author.id, u"صباح الخير من الصفحة الرئيسية"_s);
        const QString last = insertPost(author.id, u"منشور يظهر في أعلى الصفحة الرئيسية"_s);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        auto reader = openFeed(u"shot-reader"_s, width);
        QVERIFY(reader);
        QVERIFY(halvio::test::pageUntilListed(reader->page, {last}));
        QVERIFY(waitFor([&] { return !reader->page->feed().isLoadingMore(); }, 15000));
        QTest::qWait(400);
        const QString name = u"feed_page_%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        QVERIFY(!halvio::test::saveScreenshot(reader->window.get(), name).isEmpty());
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

private:
    QString insertPost(const QString& authorId, const QString& content, QJsonObject extra = {}) {
        extra.insert(u"user_id"_s, authorId);
        extra.insert(u"content"_s, content);
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, extra).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }

    // A post written by that user's own client, as the app writes one.
    QString insertAs(SignedInClient& who, const QString& content, QJsonObject extra = {}) {
        extra.insert(u"user_id"_s, who.userId());
        extra.insert(u"content"_s, content);
        extra.insert(u"post_source_type"_s, u"user_post"_s);
        auto done = await(who->from(u"posts"_s).insert(extra).select(u"id"_s).execute());
        if (!done.ok() || !done.value->data.isArray())
            return {};
        return done.value->data.toArray().first().toObject().value(u"id"_s).toString();
    }

    // `slowFeed`: the page reads through a SlowFeedService the reader holds.
    // `postReads`: the page reads through a service that counts its reads of single posts.
    std::unique_ptr<FeedReader> openFeed(const QString& tag, int width, bool show = true,
                                         std::shared_ptr<SlowFeedService::Tally> slowFeed = {},
                                         std::shared_ptr<QHash<QString, int>> postReads = {}) {
        auto reader = std::make_unique<FeedReader>();
        if (slowFeed) {
            reader->sent = std::make_unique<halvio::test::SentRequests>();
            auto options = harness.clientOptions();
            options.networkAccessManager = reader->sent.get();
            const auto user = harness.createUser(tag);
            auto client = harness.makeClient(options);
            QString error = halvio::test::signInClient(*client, user);
            reader->client =
                std::make_unique<SignedInClient>(user, std::move(client), std::move(error));
        } else {
            reader->client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        }
        if (!reader->client->ok())
            return nullptr;
        reader->cards = halvio::test::cardContextFor(reader->client->client());
        FeedContent::Services services;
        services.client = &reader->client->client();
        if (slowFeed) {
            reader->feed =
                std::make_unique<SlowFeedService>(reader->client->client(), nullptr, slowFeed);
            services.feed = reader->feed.get();
        } else if (postReads) {
            reader->feed =
                std::make_unique<CountingFeedService>(reader->client->client(), nullptr, postReads);
            services.feed = reader->feed.get();
        }
        services.cards = reader->cards.get();
        services.postsRefresh = &reader->postsRefresh;
        services.blockedUsers = &reader->blocked;
        services.offline = &reader->offline;
        FeedReader* raw = reader.get();
        services.playRefreshSound = [raw] { ++raw->refreshSounds; };
        services.flushPending = [raw]() -> QCoro::Task<> {
            ++raw->flushes;
            co_return;
        };
        // A stand-in for the suggestions strip: its one button closes it.
        services.suggestionsCard = [](std::function<void()> onClose) -> QWidget* {
            auto* card = new QPushButton(u"أشخاص قد تعرفهم"_s);
            card->setFixedHeight(60);
            QObject::connect(card, &QPushButton::clicked, card, onClose);
            return card;
        };
        reader->window = std::make_unique<QMainWindow>();
        reader->window->setLayoutDirection(Qt::RightToLeft);
        reader->window->resize(width, 900);
        reader->page = new FeedContent(std::move(services));
        QObject::connect(reader->page, &FeedContent::loadFinished, reader->page,
                         [raw] { ++raw->loads; });
        reader->window->setCentralWidget(reader->page);
        if (show)
            reader->window->show();
        return reader;
    }

    BackendHarness harness;
};

HALVIO_REGISTER_TEST(FeedPageTest)
#include "feed_page_test.moc"
