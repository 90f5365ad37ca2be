// The home feed in a real window, used as a reader uses it, against the local backend: a
// comment through a card's quick bar (stored once however often send is pressed), the post's
// full view from its comments button and its detail page by "/post/:id?comments=1", a report
// from the card's menu that reaches the moderators and not the author, and a post hidden from
// its close button that stays out after a reload, and the feed with a post's full view and
// detail page at 900 and 1400 px, light and dark. Each test has users and posts of its own.
#include "app/core/app_theme.h"
#include "app/core/number_format_util.h"
#include "app/core/route_table.h"
#include "app/feed/feed_cache.h"
#include "app/feed/feed_controller.h"
#include "app/feed/page/feed_content.h"
#include "app/post_actions/action_sheet_row.h"
#include "app/post_actions/post_actions_sheet.h"
#include "app/post_actions/post_hide_options_sheet.h"
#include "app/post_actions/report_reason_sheet.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/quick_comment_bar.h"
#include "app/post_card/quick_comment_dialog.h"
#include "app/post_views/post_detail_page.h"
#include "app/post_views/post_full_view_screen.h"
#include "app/post_views/post_view_rules.h"
#include "app/post_views/post_views_context.h"
#include "app/post_views/post_views_screens.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/app/feed/feed_paging.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::FeedContent;
using halvio::Post;
using halvio::PostCard;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// One reader's feed in a window of its own; the cards and the post screens share one context.
struct WindowFeedReader {
    // Members are destroyed in reverse order of declaration, so the client, declared first, goes
    // last: the services built on it, the notifiers and the router are gone before it. Keep that
    // order when adding a member.
    std::unique_ptr<SignedInClient> client;
    std::shared_ptr<halvio::AppServices> root;
    // Points into root, which owns it. It stays null until openFeed has a signed-in client; when
    // openFeed gives up earlier than that, the destructor still runs, hence its null checks.
    halvio::PostViewsContext* views = nullptr;
    // The page is given the addresses of this notifier and the two below, so they must outlive the
    // window. Raising this number is how a test asks the page for a full reload.
    halvio::Notifier<int> postsRefresh{0};
    halvio::Notifier<QSet<QString>> blocked;
    halvio::Notifier<bool> offline{false};
    // The router of a page opened by link; it outlives the window's pages.
    std::unique_ptr<halvio::Router> router;
    std::unique_ptr<QMainWindow> window;
    // Owned by the window once it is the central widget, so this pointer must not be used after
    // the window is reset.
    FeedContent* page = nullptr;

    // Takes the reader down in steps: the window with its page and cards first, then up to 15
    // seconds for the card loader's reads still under way, then the client. Resetting the window
    // by hand matters because the wait needs views and root, which are still alive at this point.
    ~WindowFeedReader() {
        window.reset();
        if (views && views->cards && views->cards->loader)
            waitFor([this] { return views->cards->loader->pendingReads() == 0; }, 15000);
        if (client)
            client->settle();
    }

    // Looks at the posts the controller holds, while rowOf looks at the rows the list shows. A
    // test that a post is gone needs both, since a post could leave one and stay in the other.
    bool lists(const QString& id) const {
        for (const Post& p : page->feed().posts())
            if (p.id == id)
                return true;
        return false;
    }
    // The row of the list showing that post, or -1.
    int rowOf(const QString& id) const {
        const auto& items = page->items();
        // The order of the conditions matters: a row that is no slot has no post to compare, and a
        // skeleton slot has none either, so both are ruled out before the post's id is read.
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).kind == halvio::FeedListItem::Kind::Slot &&
                !items.at(i).slot.isSkeleton() && items.at(i).slot.post->id == id)
                return i;
        return -1;
    }
};

} // namespace

// Each test writes its users and posts through the harness, opens a window with openFeed, pages
// with listAll until its posts are listed, and then works the widgets with mouse clicks. Results
// are checked on screen and, where something is stored, also in the backend's rows. Nearly
// everything arrives asynchronously, so checks poll with waitFor, and widgets the list may rebuild
// are looked up again rather than kept.
class FeedWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Test mode sends Qt's standard paths to separate test folders and the secure store stays
        // in memory, so a run does not touch the data of an installed app.
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // A failure here makes Qt Test skip all the test functions, so they can use the harness
        // without checking it again.
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void aCommentThroughTheQuickBarThenTheFullViewAndTheDetailPage() {
        const auto author = harness.createUser(u"win-author"_s);
        QVERIFY(author.valid());
        const QString postId = insertPost(author.id, u"منشور نعلق عليه من الخلاصة"_s);
        QVERIFY(!postId.isEmpty());
        auto reader = openFeed(u"win-commenter"_s);
        QVERIFY(reader);
        QVERIFY(listAll(*reader, {postId}));
        // A QPointer because the list may destroy the card when it builds the row again; it then
        // reads as null instead of dangling.
        QPointer<PostCard> card = cardOf(*reader, postId);
        QVERIFY(card);

        halvio::QuickCommentBar* bar = card->quickCommentBar();
        QVERIFY(bar);
        // The bar has more than one form, and the field is clicked after the bar has reached the
        // form that this test uses.
        QVERIFY(waitFor([&] { return bar->form() == halvio::QuickCommentBar::Form::Bar; }));
        QTest::mouseClick(findByName(bar, u"quickCommentField"_s), Qt::LeftButton);
        halvio::QuickCommentDialog* dialog = nullptr;
        QVERIFY(waitFor(
            [&] { return (dialog = halvio::QuickCommentDialog::shownOn(card)) != nullptr; }));
        auto* text = findByName<QPlainTextEdit>(dialog, u"quickCommentText"_s);
        auto* send = findByName<QPushButton>(dialog, u"quickCommentSend"_s);
        QVERIFY(text && send);
        QVERIFY(waitFor([&] { return send->isVisible(); }));
        text->setPlainText(u"تعليق من الخلاصة"_s);
        // The spy has to exist before the click, or a signal sent early would go uncounted.
        QSignalSpy sent(dialog, &halvio::QuickCommentDialog::sent);
        QTest::mouseClick(send, Qt::LeftButton);
        // While it is on its way the button is off: pressing again sends nothing more.
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        // QSignalSpy::wait looks for a signal that comes after the call, so this relies on the
        // send finishing later than the two clicks. The total is compared below, once the dialog
        // has closed, so a second signal would show as 2.
        QVERIFY(sent.wait(15000));
        QVERIFY(waitFor([&] { return halvio::QuickCommentDialog::shownOn(card) == nullptr; }));
        QCOMPARE(sent.size(), 1);
        // Counted in the backend rather than on screen: a second insert would give two rows even
        // if the dialog had reported one send.
        QCOMPARE(commentRows(postId, u"تعليق من الخلاصة"_s).size(), 1);
        // The card and the feed's own copy both count it.
        // The list may build the row again meanwhile: the card is looked up afresh.
        QVERIFY(waitFor([&] { return listedCopy(*reader, postId).commentsCount == 1; }, 20000));
        QVERIFY(waitFor(
            [&] {
                PostCard* shown = cardOf(*reader, postId);
                return shown && shown->post().commentsCount == 1;
            },
            20000));
        halvio::test::saveScreenshot(reader->window.get(), u"feed_window_quick_comment_900"_s);

        // The comments button opens the full view over the feed, with the stored comment.
        QVERIFY(clickOnCard(*reader, postId, u"commentButton"_s));
        halvio::PostFullViewScreen* screen = shownFullView(*reader);
        QVERIFY(screen);
        QCOMPARE(screen->post().id, postId);
        QVERIFY(waitFor([&] { return storedWithText(screen->comments(), u"تعليق من الخلاصة"_s); },
                        15000));
        halvio::test::saveScreenshot(reader->window.get(), u"feed_window_full_view_900"_s);
        // The detail page is pushed on this same navigator next, so the test first waits until the
        // full view is no longer the current page.
        halvio::Navigator::of(reader->page).pop();
        QVERIFY(waitFor([&] {
            return !qobject_cast<halvio::PostFullViewScreen*>(
                halvio::Navigator::of(reader->page).currentPage());
        }));

        // The link a notification opens: the detail page with its comments.
        halvio::PostDetailPage* detail = openByLink(*reader, postId);
        QVERIFY(detail);
        QVERIFY(waitFor([&] { return storedWithText(detail->comments(), u"تعليق من الخلاصة"_s); },
                        15000));
        QVERIFY(detail->card());
        QCOMPARE(detail->post()->commentsCount, 1);
        QVERIFY(halvio::test::findByText(detail, u"التعليقات (1)"_s));
    }

    // What another user does on a listed post reaches the card without a reload: the reaction
    // summary and the comments count of the card, and the open full view's header.
    void anotherUsersReactionAndCommentShowLive() {
        // This user never signs in here. The harness writes rows under their id, which to the
        // reader's window looks like someone else acting elsewhere.
        const auto author = harness.createUser(u"live-author"_s);
        const auto other = harness.createUser(u"live-other"_s);
        QVERIFY(author.valid() && other.valid());
        const QString postId = insertPost(author.id, u"منشور يتفاعل معه غيرك"_s);
        QVERIFY(!postId.isEmpty());
        auto reader = openFeed(u"live-reader"_s);
        QVERIFY(reader);
        QVERIFY(listAll(*reader, {postId}));
        QVERIFY(cardOf(*reader, postId));

        // Written after the card is on screen, so the count of 1 cannot have come with the first
        // load: it has to arrive as a live change.
        harness.adminRest(
            "POST", u"/rest/v1/reactions"_s,
            QJsonObject{{u"post_id"_s, postId}, {u"user_id"_s, other.id}, {u"type"_s, u"love"_s}});
        QVERIFY(waitFor(
            [&] {
                return listedCopy(*reader, postId)
                           .reactionCounts.value(halvio::ReactionType::Love) == 1;
            },
            20000));
        QVERIFY(waitFor(
            [&] {
                PostCard* shown = cardOf(*reader, postId);
                auto* total = shown ? findByName<QLabel>(shown, u"reactionTotal"_s) : nullptr;
                // Compared with the app's own formatting of 1, so the test does not depend on
                // which digits or short forms that formatting uses.
                return total && total->text() == halvio::NumberFormatUtil::prettyCount(1);
            },
            20000));

        QVERIFY(clickOnCard(*reader, postId, u"commentButton"_s));
        halvio::PostFullViewScreen* screen = shownFullView(*reader);
        QVERIFY(screen);
        // The header must be seen at 0 before the comment is written; otherwise the 1 expected
        // below could have been there from the start.
        QVERIFY(waitFor([&] { return halvio::test::findByText(screen, u"التعليقات (0)"_s); }));
        harness.adminRest("POST", u"/rest/v1/comments"_s,
                          QJsonObject{{u"post_id"_s, postId},
                                      {u"user_id"_s, other.id},
                                      {u"content"_s, u"تعليق من غيرك"_s}});
        QVERIFY(
            waitFor([&] { return storedWithText(screen->comments(), u"تعليق من غيرك"_s); }, 20000));
        // The header counts what the list shows, and so does the card under the view.
        QVERIFY(
            waitFor([&] { return halvio::test::findByText(screen, u"التعليقات (1)"_s); }, 20000));
        QVERIFY(waitFor([&] { return listedCopy(*reader, postId).commentsCount == 1; }, 20000));
        // A reaction changed by someone else while the view is open shows on its card as well.
        harness.adminRest(
            "PATCH", u"/rest/v1/reactions?post_id=eq."_s + postId + u"&user_id=eq."_s + other.id,
            QJsonObject{{u"type"_s, u"like"_s}});
        // A changed reaction has to move the count, not add to it. The summary goes from one Love
        // to one Like, and Love must be gone as a key, so a leftover entry of zero fails too.
        QVERIFY(waitFor(
            [&] {
                const Post shown = screen->post();
                return shown.reactionCounts.value(halvio::ReactionType::Like) == 1 &&
                       !shown.reactionCounts.contains(halvio::ReactionType::Love);
            },
            20000));
    }

    void aReportFromTheCardMenuReachesModeratorsOnly() {
        const auto author = harness.createUser(u"win-reported"_s);
        const auto moderator = harness.createUser(u"win-moderator"_s);
        QVERIFY(author.valid() && moderator.valid());
        // The answer holds the rows that were changed. An empty array means no profile matched,
        // and without a moderator the notification check at the end would mean nothing.
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + moderator.id,
                                QJsonObject{{u"is_admin"_s, true}})
                     .toArray()
                     .isEmpty());
        const QString postId = insertPost(author.id, u"منشور يبلغ عنه من الخلاصة"_s);
        auto reader = openFeed(u"win-reporter"_s);
        QVERIFY(reader);
        QVERIFY(listAll(*reader, {postId}));
        QVERIFY(clickOnCard(*reader, postId, u"postMoreButton"_s));
        auto* menu = sheetOn<halvio::PostActionsSheet>(*reader);
        QVERIFY(menu);
        QVERIFY(menu->rowFor(u"report"_s));
        // The reader did not write this post, so the menu must offer the report and leave out
        // deletion.
        QVERIFY(!menu->rowFor(u"delete"_s));
        QTest::mouseClick(menu->rowFor(u"report"_s), Qt::LeftButton);
        auto* sheet = sheetOn<halvio::ReportReasonSheet>(*reader);
        QVERIFY(sheet);
        QTest::mouseClick(findByName<QRadioButton>(sheet, u"reportReason_spam"_s), Qt::LeftButton);
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        // A second press right after the first. The check for exactly one stored report below is
        // what shows that it sent nothing more.
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        QVERIFY(
            waitFor([&] { return snackText(*reader) == u"تم إرسال البلاغ، شكراً لك"_s; }, 15000));

        const QJsonArray reports =
            harness
                .adminRest("GET",
                           u"/rest/v1/post_reports?select=reporter_id&post_id=eq."_s + postId)
                .toArray();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first()[u"reporter_id"_s].toString(), reader->client->userId());
        // The author hears of no report and of no reporter; the moderator does.
        const auto noticesFor = [&](const QString& userId) {
            // Filters by type, post and receiver together, so notifications about other posts or
            // of other kinds do not count. The harness reads with admin rights and so sees the
            // rows of either user.
            return harness
                .adminRest("GET",
                           u"/rest/v1/notifications?select=sender_id&type=eq.content_report"_s
                           u"&ref_id=eq."_s +
                               postId + u"&receiver_id=eq."_s + userId)
                .toArray();
        };
        QVERIFY(noticesFor(author.id).isEmpty());
        // Read once and without polling, so the notification has to be stored by the time the
        // reader sees the confirmation.
        QCOMPARE(noticesFor(moderator.id).size(), 1);
        SignedInClient authorClient(harness, author);
        QVERIFY(authorClient.ok());
        // Read under the author's own session. The request has to succeed and return an empty
        // list: the report's row is filtered out for the author, and the request itself is not
        // refused.
        const auto seen = await(authorClient->from(u"post_reports"_s)
                                    .select(u"reporter_id"_s)
                                    .eq(u"post_id"_s, postId)
                                    .execute());
        QVERIFY(seen.ok());
        QVERIFY(seen.value->data.toArray().isEmpty());
    }

    void aPostHiddenFromItsCloseButtonStaysOut() {
        const auto author = harness.createUser(u"win-hidden"_s);
        QVERIFY(author.valid());
        // Two posts by one author, so that hiding one can be told apart from hiding everything the
        // author wrote. The one to keep is inserted first and is therefore the older.
        const QString keep = insertPost(author.id, u"منشور يبقى في الخلاصة"_s);
        const QString hide = insertPost(author.id, u"منشور يخفى من الخلاصة"_s);
        auto reader = openFeed(u"win-hider"_s);
        QVERIFY(reader);
        QVERIFY(listAll(*reader, {keep, hide}));
        QVERIFY(clickOnCard(*reader, hide, u"postHideButton"_s));
        auto* sheet = sheetOn<halvio::PostHideOptionsSheet>(*reader);
        QVERIFY(sheet);
        QTest::mouseClick(findByName(sheet, u"hideReason_notInterested"_s), Qt::LeftButton);
        QTest::mouseClick(findByName(sheet, u"hideConfirm"_s), Qt::LeftButton);
        QVERIFY(waitFor([&] { return reader->rowOf(hide) < 0; }, 15000));
        QVERIFY(reader->rowOf(keep) >= 0);
        // The card leaves at once, the stored hide follows: the reload below must come after it.
        QVERIFY(waitFor(
            [&] {
                return !harness
                            .adminRest("GET", u"/rest/v1/hidden_posts?select=id&post_id=eq."_s +
                                                  hide + u"&user_id=eq."_s +
                                                  reader->client->userId())
                            .toArray()
                            .isEmpty();
            },
            20000));

        // A full reload reads the feed again: the hidden post is left out by the backend.
        QSignalSpy finished(reader->page, &FeedContent::loadFinished);
        reader->postsRefresh.set(reader->postsRefresh.value() + 1);
        QVERIFY(finished.wait(20000));
        // Pages on until the kept post is listed. The feed runs from new to old and the hidden
        // post is the newer of the two, so it would have been listed by now; its absence below is
        // then real and not a page still unread.
        QVERIFY(listAll(*reader, {keep}));
        QVERIFY(!reader->lists(hide));
        QVERIFY(reader->rowOf(hide) < 0);
        // Only this post: the author's other posts stay.
        QVERIFY(harness
                    .adminRest("GET", u"/rest/v1/mute_post_users?select=id&user_id=eq."_s +
                                          reader->client->userId())
                    .toArray()
                    .isEmpty());
    }

    // The feed, a post's full view over it and its detail page by link, at both widths and in
    // both themes, from one reader's window.
    // The feed's cached posts leave the disk when the reader signs out.
    void signingOutClearsTheCachedFeed() {
        const auto author = harness.createUser(u"win-cached-author"_s);
        QVERIFY(author.valid());
        const QString postId = insertPost(author.id, u"منشور يبقى في ذاكرة الخلاصة"_s);
        QVERIFY(!postId.isEmpty());
        auto reader = openFeed(u"win-signs-out"_s);
        QVERIFY(reader);
        QVERIFY(listAll(*reader, {postId}));
        const halvio::FeedCache cache(reader->client->userId());
        // The cache must be seen holding posts first. Otherwise the empty read after signing out
        // would also pass for a cache that was never written.
        QVERIFY(waitFor([&] { return !cache.read().isEmpty(); }));
        // The client is passed as an argument and not captured: a coroutine copies its arguments
        // into its own frame, while captures stay in the lambda object and are lost with it.
        QVERIFY(await([](halvio::supabase::SupabaseClient* c) -> QCoro::Task<> {
                    co_await c->auth().signOut();
                }(&reader->client->client()))
                    .ok());
        QVERIFY(waitFor([&] { return cache.read().isEmpty(); }));
    }

    void thePostScreensFromTheFeed_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("900 light") << 900 << false;
        QTest::newRow("900 dark") << 900 << true;
        QTest::newRow("1400 light") << 1400 << false;
        QTest::newRow("1400 dark") << 1400 << true;
    }
    void thePostScreensFromTheFeed() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        const auto author =
            harness.createUser(u"win-shot-author"_s, QJsonObject{{u"name"_s, u"سارة الكاتبة"_s}});
        QVERIFY(author.valid());
        const QString postId = insertPost(author.id, u"منشور الخلاصة مع تعليق للعرض"_s);
        QVERIFY(!postId.isEmpty());
        // Stored before the feed opens, so the card can show a count of 1 from its first load and
        // the screenshots do not depend on a live update.
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/comments"_s,
                                QJsonObject{{u"post_id"_s, postId},
                                            {u"user_id"_s, author.id},
                                            {u"content"_s, u"تعليق الكاتبة الأول"_s},
                                            {u"type"_s, u"text"_s}})
                     .toArray()
                     .isEmpty());
        // Applied before the window is built, so the feed and the screens opened from it are
        // created in this theme.
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        // Width 1400 with the dark theme gives "1400_dark", and so the files
        // feed_window_1400_dark, feed_window_full_view_1400_dark and feed_window_detail_1400_dark.
        // The four data rows therefore do not overwrite each other's pictures.
        const QString suffix = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        auto reader = openFeed(u"win-shooter"_s, width);
        QVERIFY(reader);
        QVERIFY(listAll(*reader, {postId}));
        QVERIFY(waitFor(
            [&] {
                PostCard* card = cardOf(*reader, postId);
                return card && card->post().commentsCount == 1;
            },
            15000));
        // The data is there by now; this keeps the event loop running a little longer so that
        // pending layout and painting get done before the picture is taken.
        QTest::qWait(300);
        halvio::test::saveScreenshot(reader->window.get(), u"feed_window_"_s + suffix);

        QVERIFY(clickOnCard(*reader, postId, u"commentButton"_s));
        halvio::PostFullViewScreen* screen = shownFullView(*reader);
        QVERIFY(screen);
        QVERIFY(waitFor(
            [&] { return storedWithText(screen->comments(), u"تعليق الكاتبة الأول"_s); }, 15000));
        // The overflow button sits whole over the card, its dots drawn.
        QWidget* more = findByName(screen, u"fullViewMore"_s);
        QVERIFY(more && more->isVisible());
        QVERIFY(more->width() >= 24 && more->height() >= 24);
        QTest::qWait(300);
        halvio::test::saveScreenshot(reader->window.get(), u"feed_window_full_view_"_s + suffix);
        halvio::Navigator::of(reader->page).pop();

        halvio::PostDetailPage* detail = openByLink(*reader, postId);
        QVERIFY(detail);
        QVERIFY(waitFor(
            [&] { return storedWithText(detail->comments(), u"تعليق الكاتبة الأول"_s); }, 15000));
        QTest::qWait(300);
        halvio::test::saveScreenshot(reader->window.get(), u"feed_window_detail_"_s + suffix);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

private:
    // Returns the new post's id, or an empty string when the backend gave no row back. The row
    // carries no creation time, so the backend sets it, and posts inserted one after another are
    // listed in the reverse order.
    QString insertPost(const QString& authorId, const QString& content) {
        const QJsonObject row{{u"user_id"_s, authorId}, {u"content"_s, content}};
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, row).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }

    // The text is percent-encoded because it goes into the query string and holds Arabic letters
    // and spaces. The match is on the whole content, not on a part of it.
    QJsonArray commentRows(const QString& postId, const QString& content) {
        return harness
            .adminRest("GET", u"/rest/v1/comments?select=id&post_id=eq."_s + postId +
                                  u"&content=eq."_s +
                                  QString::fromUtf8(QUrl::toPercentEncoding(content)))
            .toArray();
    }

    // True when a comment with this text, at any depth of replies, has an id that is not a pending
    // one. A comment shown before the backend has stored it does not count, but its replies are
    // still searched.
    static bool storedWithText(const QList<halvio::Comment>& list, const QString& text) {
        for (const halvio::Comment& c : list)
            if ((c.content == text && !halvio::PostViewRules::isPendingId(c.id)) ||
                storedWithText(c.replies, text))
                return true;
        return false;
    }

    // The full view the card's comments button put over the feed.
    static halvio::PostFullViewScreen* shownFullView(WindowFeedReader& reader) {
        halvio::PostFullViewScreen* screen = nullptr;
        waitFor([&] {
            screen = qobject_cast<halvio::PostFullViewScreen*>(
                halvio::Navigator::of(reader.page).currentPage());
            return screen != nullptr;
        });
        return screen;
    }

    // The link a notification about a comment opens, over the feed.
    static halvio::PostDetailPage* openByLink(WindowFeedReader& reader, const QString& postId) {
        halvio::RouteTable table;
        // Copied into a local pointer so that the route's builder can capture it by value; the
        // builder is kept by the router and runs after the table is set up.
        halvio::PostViewsContext* views = reader.views;
        table.add({{halvio::Route::Post, u"/post/:id"_s,
                    [views](const halvio::RouteState& state) {
                        return halvio::PostViewsScreens::postPage(state, *views);
                    },
                    true}});
        reader.router = std::make_unique<halvio::Router>();
        reader.router->setRoutes(table.routerRoutes());
        auto* view = new halvio::RouterView(reader.router.get());
        halvio::Navigator::of(reader.page).push(view);
        reader.router->go(halvio::routes::post(postId) + u"?comments=1"_s);
        // Read straight after go() without waiting, so it relies on the page being built during
        // that call. If the current page is of another type, the cast gives null and the caller's
        // check fails.
        return qobject_cast<halvio::PostDetailPage*>(view->currentPage());
    }

    // Returns a default Post when the id is not listed. Callers poll a count on the result, so a
    // post missing for a moment counts as not yet there instead of crashing the test.
    static Post listedCopy(const WindowFeedReader& reader, const QString& id) {
        for (const Post& p : reader.page->feed().posts())
            if (p.id == id)
                return p;
        return {};
    }

    bool listAll(WindowFeedReader& reader, const QStringList& ids) {
        return halvio::test::pageUntilListed(reader.page, ids);
    }

    // The card of that post, scrolled into view and ready to comment.
    PostCard* cardOf(WindowFeedReader& reader, const QString& id) {
        PostCard* card = nullptr;
        waitFor(
            [&] {
                // Looked up again on each round, because a live update or a reload can shift the
                // rows between two polls.
                const int row = reader.rowOf(id);
                if (row < 0)
                    return false;
                // The list builds its rows lazily, so a card far down may not exist until its row
                // is scrolled to. Only then can the lookup by object name, "post_" and the post's
                // id, find it.
                reader.page->list()->scrollToRow(row);
                card = findByName<PostCard>(reader.page->list(), u"post_"_s + id);
                // canComment is optional and stays without a value until the answer is known.
                // Waiting for a value, whichever it is, keeps a test from clicking a card that is
                // still loading its state.
                return card && card->isVisible() && card->canComment().has_value();
            },
            15000);
        return card;
    }

    // The list may build a row again at any time: the card is looked up afresh for each click.
    bool clickOnCard(WindowFeedReader& reader, const QString& id, const QString& child) {
        // The list may build the card again (a theme change, a live update): look it up afresh
        // until its part is on screen.
        QWidget* target = nullptr;
        if (!waitFor([&] {
                PostCard* card = cardOf(reader, id);
                target = card ? findByName(card, child) : nullptr;
                return target && target->isVisible();
            }))
            return false;
        QTest::mouseClick(target, Qt::LeftButton);
        return true;
    }

    // Waits until the topmost modal route holds a sheet of the wanted type. When one sheet leads
    // to another, as the menu does to the report reasons, the old one may still be on top; the
    // cast then gives null and the wait goes on.
    template <typename Content> Content* sheetOn(WindowFeedReader& reader) {
        Content* found = nullptr;
        waitFor([&] {
            halvio::ModalRoute* route = halvio::ModalRoute::topmost(reader.window.get());
            found = route ? qobject_cast<Content*>(route->content()) : nullptr;
            return found != nullptr;
        });
        return found;
    }

    static QString snackText(WindowFeedReader& reader) {
        // No snack bar reads as an empty text, so a caller can poll for the message before a bar
        // exists.
        halvio::SnackBar* bar = halvio::currentSnackBar(reader.window.get());
        return bar ? bar->text() : QString();
    }

    // Signs in a new user, builds the services on that client and shows the feed in a window.
    // Returns null when the sign-in fails or the window is not exposed in time; the half-built
    // reader is then cleaned up by its destructor.
    std::unique_ptr<WindowFeedReader> openFeed(const QString& tag, int width = 900) {
        auto reader = std::make_unique<WindowFeedReader>();
        const QJsonObject metadata{{u"name"_s, QString(u"قارئ "_s + tag)}};
        reader->client =
            std::make_unique<SignedInClient>(harness, harness.createUser(tag, metadata));
        if (!reader->client->ok())
            return nullptr;
        reader->root = halvio::AppServices::forClient(reader->client->client());
        reader->views = &reader->root->postViews();
        FeedContent::Services services;
        services.client = &reader->client->client();
        // The page uses the same card context as the post screens, so a comment or reaction made
        // in a full view can reach the card under it.
        services.cards = reader->views->cards;
        services.postsRefresh = &reader->postsRefresh;
        services.blockedUsers = &reader->blocked;
        services.offline = &reader->offline;
        // Completes at once: the reader stays online in these tests, so there are no waiting
        // writes to send.
        services.flushPending = []() -> QCoro::Task<> { co_return; };
        reader->window = std::make_unique<QMainWindow>();
        reader->window->setLayoutDirection(Qt::RightToLeft);
        // The height is fixed and the width varies. The default of 900 is the one named in the
        // screenshots of the tests that pass no width.
        reader->window->resize(width, 900);
        reader->root->attachTo(reader->window.get());
        reader->page = new FeedContent(std::move(services));
        reader->window->setCentralWidget(reader->page);
        reader->window->show();
        // Visibility checks, simulated clicks and screenshots need a window that is really on
        // screen, so a reader is handed out after that point and not before.
        if (!QTest::qWaitForWindowExposed(reader->window.get()))
            return nullptr;
        return reader;
    }

    // One backend connection for the whole class. The tests share the feed behind it, so each one
    // looks for its own post ids and makes no assumption about what else is listed.
    BackendHarness harness;
};

HALVIO_REGISTER_TEST(FeedWindowTest)
#include "feed_window_test.moc"
