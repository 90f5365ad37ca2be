// The post's full view and detail page against the local backend, each test with users and
// rows of its own: opening the full view from a card, a comment shown at once with its pending
// copy and replaced by the stored one (and never written twice), a failed send that keeps the
// text, the comment permission refused on the device and by the backend, "/post/:id" for an
// existing, a missing, a malformed, a deleted, a followers-only and a blocked author's post,
// and screenshots light and dark at 900 and
// 1400 px.
#include "app/comments/comment_stream.h"
#include "app/core/app_theme.h"
#include "app/core/route_table.h"
#include "app/media/chat_directory.h"
#include "app/media/media_api.h"
#include "app/media/send_in_chat_dialog.h"
#include "app/offline/offline_queue_service.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_views/comment_list_view.h"
#include "app/post_views/full_view_comment_composer.h"
#include "app/post_views/post_detail_page.h"
#include "app/post_views/post_full_view_screen.h"
#include "app/post_views/post_view_rules.h"
#include "app/post_views/post_views_context.h"
#include "app/post_views/post_views_screens.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "platform/ui/router_view.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/post_views/prepared_picker.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Comment;
using halvio::Post;
using halvio::PostDetailPage;
using halvio::PostFullViewScreen;
using halvio::PostViewRules;
using halvio::PostViewsContext;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// One reader: a signed-in client and the views' context built on it.
struct ViewsReader {
    // Members are destroyed in reverse order, so the client, declared first, outlives the services
    // built on it. Keep it above root.
    std::unique_ptr<SignedInClient> client;
    std::shared_ptr<halvio::AppServices> root;
    // Points into root and is not owned. It stays null when the sign-in failed, so tests check
    // client->ok() before they use it.
    PostViewsContext* context = nullptr;
    // The screens are gone by now; their reads still land before the APIs they resume into go.
    ~ViewsReader() {
        // The destructor's body runs before the members go, so the loader is still there to be
        // waited for. The null tests cover a reader whose sign-in failed and who has no context.
        if (context && context->cards && context->cards->loader)
            waitFor([this] { return context->cards->loader->pendingReads() == 0; }, 15000);
        if (client)
            client->settle();
    }
    // Needs client to be set, which reader() does on both of its paths.
    QString id() const { return client->userId(); }
};

// A send that ends without waiting (a refusal on the device) has signalled already.
bool ended(QSignalSpy& spy) {
    // QSignalSpy::wait only counts a signal that comes after the call. Without the first test, a
    // refusal signalled during the click would cost the full 15 seconds and then count as a
    // failure.
    return !spy.isEmpty() || spy.wait(15000);
}

bool viewsHasPending(const QList<Comment>& list) {
    return !PostViewRules::collectPendingTempComments(list).isEmpty();
}

// Stored comments (at any depth) with this text.
int viewsStoredWithText(const QList<Comment>& list, const QString& text) {
    // The pending copy has the same text, so it is told apart by its id. A result of 1 therefore
    // means one stored copy, however many pending ones stand beside it.
    int n = 0;
    for (const Comment& c : list) {
        if (c.content == text && !PostViewRules::isPendingId(c.id))
            ++n;
        n += viewsStoredWithText(c.replies, text);
    }
    return n;
}

// Fetches with a network manager of its own, without any reader's session. An error gives empty
// bytes, so callers test for that before they compare contents.
QByteArray viewsDownload(const QString& address) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address)));
    waitFor([reply] { return reply->isFinished(); }, 10000);
    const QByteArray bytes =
        reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    delete reply;
    return bytes;
}

} // namespace

// Most tests follow one path: reader() makes users with their own clients and services,
// insertPost() writes the post through the harness, a view opens in a window, and the result is
// checked both on the screen and in the backend's rows. Readers are declared before the window, so
// the window and its screens are destroyed first and the contexts they use are still alive at that
// moment.
class PostViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The test paths and the in-memory store are chosen before the
    // first client is made, so nothing is read from or written to the user's own data.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // A failure here makes QtTest skip the test functions, so a missing backend shows up as
        // one clear message instead of a failure in every test.
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void theCardOpensItsFullViewWithLiveComments() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور يفتح كاملا"_s);
        QVERIFY(!postId.isEmpty());

        auto window = mainWindow(900);
        alice->root->attachTo(window.get());
        auto loaded = await(alice->context->cards->posts->reads.getPostByIdWithReactions(postId));
        // Two things are tested: that the read succeeded, and that its optional post holds a
        // value.
        QVERIFY(loaded.ok() && *loaded.value);
        auto* card = new halvio::PostCard(**loaded.value, {}, *alice->context->cards);
        window->centralWidget()->layout()->addWidget(card);
        // canComment() has no value until the right is known, and a click before that would test a
        // card that is not ready.
        QVERIFY(waitFor([card] { return card->canComment().has_value() && card->isVisible(); }));

        QWidget* commentButton = findByName(card, u"commentButton"_s);
        QVERIFY(commentButton);
        QTest::mouseClick(commentButton, Qt::LeftButton);
        PostFullViewScreen* screen = nullptr;
        // The click returns nothing, so the navigator is asked until its current page is the full
        // view. The cast gives null as long as another page is on top.
        QVERIFY(waitFor([&] {
            screen = qobject_cast<PostFullViewScreen*>(halvio::Navigator::of(card).currentPage());
            return screen != nullptr;
        }));
        QCOMPARE(screen->post().id, postId);
        // Empty differs from Loading: it is reached only when the first read is done and brought
        // no comments, as is right for a post just inserted.
        QVERIFY(waitFor([&] {
            return screen->commentList()->state() == halvio::CommentListView::State::Empty;
        }));
        QVERIFY(findByText(screen, u"لا توجد تعليقات بعد"_s));
        // The title holds the author's display name, which reader() builds from the tag: "author"
        // becomes "قارئ author".
        QCOMPARE(findByName<QLabel>(screen, u"fullViewTitle"_s)->text(), u"منشور قارئ author"_s);

        // A comment written elsewhere arrives on the open screen, with the count.
        QVERIFY(!insertComment(postId, author->id(), u"تعليق من الكاتب"_s).isEmpty());
        QVERIFY(waitFor(
            [&] { return viewsStoredWithText(screen->comments(), u"تعليق من الكاتب"_s) == 1; },
            15000));
        QCOMPARE(screen->commentList()->state(), halvio::CommentListView::State::Listed);
        // The refresh reads the tree again and says so.
        QSignalSpy refreshed(screen, &PostFullViewScreen::refreshFinished);
        // The spy is set up before the click, since a signal sent during the click would otherwise
        // be missed.
        QTest::mouseClick(findByName<QWidget>(screen, u"fullViewRefresh"_s), Qt::LeftButton);
        QVERIFY(ended(refreshed));
        // Still one: reading the tree again replaces what is shown and does not add to it.
        QCOMPARE(viewsStoredWithText(screen->comments(), u"تعليق من الكاتب"_s), 1);
        QVERIFY(
            waitFor([&] { return findByText(window.get(), u"تم تحديث التعليقات"_s) != nullptr; }));
    }

    // Follows one comment from the press to the stored row, then a reply to it. The order of the
    // checks matters, since the pending state lasts only until the backend's answer and the live
    // tree arrive.
    void aSentCommentShowsAtOnceAndOnceStoredOnlyOnce() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور للتعليق"_s);
        QVERIFY(!postId.isEmpty());
        auto window = mainWindow(900);
        // Collects the count from each call of the screen's update callback. The test only asks
        // that 1 is among them, as further updates may tell the same or another count.
        QList<int> countsTold;
        PostFullViewScreen* screen = openFullView(
            *window, *alice, postId, [&](const Post& p) { countsTold << p.commentsCount; });
        QVERIFY(screen);

        const QString text = u"تعليق أليس الأول"_s;
        screen->composer()->setText(text);
        QPushButton* send = screen->composer()->sendButton();
        QVERIFY(send->isEnabled());
        QSignalSpy finished(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(send, Qt::LeftButton);
        // While it runs the button is off and a second press (or Enter) writes nothing more.
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        // A disabled button ignores the click by itself, but Return reaches the send through the
        // field, so that way in needs a guard of its own.
        QTest::keyClick(screen->composer()->field(), Qt::Key_Return);
        // Has to come before the wait for the finished signal: once the send is over, the stored
        // copy may already have replaced the pending one.
        QVERIFY(waitFor([&] { return viewsHasPending(screen->comments()); }));
        QVERIFY(screen->composer()->text().isEmpty());
        QVERIFY(ended(finished));
        QCOMPARE(finished.first().first().toBool(), true);
        // One signal for three presses: the two extra ones started no send.
        QCOMPARE(finished.size(), 1);
        QCOMPARE(screen->post().commentsCount, 1);

        // The stored copy takes the pending one's place, once.
        QVERIFY(waitFor(
            [&] {
                // Both conditions are needed together. The first alone would accept a lost
                // comment, the second alone a stored copy standing beside its pending one.
                return !viewsHasPending(screen->comments()) &&
                       viewsStoredWithText(screen->comments(), text) == 1;
            },
            15000));
        QCOMPARE(backendComments(postId, text).size(), 1);
        QVERIFY(countsTold.contains(1));

        // A reply through the row's reply button: under its parent, depth 1, banner gone.
        QWidget* replyButton = nullptr;
        // The button is looked up again on each pass, because the rows may be rebuilt as live data
        // comes in and a kept pointer could then be stale.
        QVERIFY(waitFor([&] {
            replyButton = findByName(screen->commentList(), u"commentReplyButton"_s);
            return replyButton && replyButton->isVisible();
        }));
        QTest::mouseClick(replyButton, Qt::LeftButton);
        QVERIFY(waitFor([&] { return screen->replyingTo().has_value(); }));
        QVERIFY(findByText(screen, u"رد على قارئ alice"_s));
        QCOMPARE(screen->composer()->field()->placeholderText(), u"اكتب ردا..."_s);
        // Taken before the send, which clears replyingTo().
        const QString parentId = screen->replyingTo()->id;
        screen->composer()->setText(u"رد أليس"_s);
        // A new spy, because the earlier one already holds a signal and ended() would return at
        // once.
        QSignalSpy replied(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(send, Qt::LeftButton);
        // Checked without waiting: the reply state is gone by the time the click returns, not when
        // the answer arrives.
        QVERIFY(!screen->replyingTo());
        QVERIFY(ended(replied));
        QVERIFY(replied.first().first().toBool());
        QVERIFY(waitFor(
            [&] {
                // The pending reply also makes replies.size() 1, so its id is tested too and the
                // wait goes on until the stored reply is there. The depth of 1 is one below its
                // top-level parent.
                for (const Comment& c : screen->comments())
                    if (c.id == parentId && c.replies.size() == 1 &&
                        !PostViewRules::isPendingId(c.replies[0].id))
                        return c.replies[0].content == u"رد أليس"_s && c.replies[0].depth == 1;
                return false;
            },
            15000));
        const QJsonArray rows = backendComments(postId, u"رد أليس"_s);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toObject().value(u"parent_id"_s).toString(), parentId);
    }

    // The post is deleted behind the open screen, so the device still allows the comment and the
    // refusal comes from the backend. The screen must then undo what it showed early: the pending
    // copy, the count and the emptied field.
    void aFailedSendKeepsTheTextAndTheCount() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور سيحذف"_s);
        QVERIFY(!postId.isEmpty());
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        // The post goes while the screen is open: the backend refuses the comment.
        QVERIFY(!harness.adminRest("DELETE", u"/rest/v1/posts?id=eq."_s + postId).isNull());

        const QString text = u"تعليق لن يحفظ"_s;
        screen->composer()->setText(text);
        QSignalSpy finished(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(screen->composer()->sendButton(), Qt::LeftButton);
        QVERIFY(ended(finished));
        // From here up to the button check there is no waiting, so the screen has to finish its
        // rollback before it signals the end of the send.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(screen->composer()->text(), text);
        QVERIFY(!viewsHasPending(screen->comments()));
        QCOMPARE(screen->post().commentsCount, 0);
        QVERIFY(screen->composer()->sendButton()->isEnabled());
        QVERIFY(waitFor(
            [&] { return findByText(window.get(), u"Failed to add comment"_s) != nullptr; }));
        // The backend is asked as well, since a screen that looks right says nothing about a row
        // left behind.
        QCOMPARE(backendComments(postId, text).size(), 0);
    }

    // The backend stores the comment but its answer is cut: until then the copy says it is
    // sending, never "posted"; the text comes back, stays for a page opened again, and the next
    // press finds it stored instead of storing it twice.
    void aCommentWhoseAnswerIsLostIsStoredOnce() {
        auto author = reader(u"author"_s);
        // Declared before alice so that it outlives her client, which keeps using it until the
        // client is destroyed.
        halvio::test::UnreachableNetwork network;
        auto alice = reader(u"alice"_s, &network);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور والرد يضيع"_s);
        QVERIFY(!postId.isEmpty());
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        // Set only after the view has opened, so that the first reads get their answers. The path
        // aims the cut at the comments.
        network.setMode(halvio::test::UnreachableNetwork::Mode::AnswerLost, u"/rest/v1/comments"_s,
                        true);
        // Holding the answer keeps the send open. Otherwise it could end before the checks on the
        // pending copy below.
        network.holdAnswers(true);
        const QString text = u"حفظ ولم يصل الجواب"_s;
        screen->composer()->setText(text);
        QSignalSpy finished(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(screen->composer()->sendButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return findByText(screen, u"جاري الإرسال..."_s) != nullptr; }));
        QVERIFY(viewsHasPending(screen->comments()));
        QVERIFY(!findByText(screen->commentList(), u"الآن"_s));
        // This read goes through the harness and not through alice's network, so it sees the
        // stored row while her own answer is still held.
        QVERIFY(waitFor([&] { return backendComments(postId, text).size() == 1; }, 20000));
        network.holdAnswers(false);
        // The send ends as failed although the row exists: without an answer the screen can't know
        // that it was stored.
        QVERIFY(ended(finished));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(screen->composer()->text(), text);

        // Opened again, as after a restart: the text is back and goes under the same id.
        delete screen;
        // Answers must flow again before the page is reopened, since both loading the post and
        // sending need them.
        network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
        // The helper accepts exactly one row with this text. One is already stored from the first
        // press, so a second press under a new id would make two and return null.
        screen = sendKeptTextAgain(*window, *alice, postId, text);
        QVERIFY(screen);
        QVERIFY(waitFor([&] { return viewsStoredWithText(screen->comments(), text) == 1; }, 15000));
        delete screen;
        screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        // The kept text is dropped once its send succeeded; otherwise each new opening would offer
        // the same comment again.
        QVERIFY(screen->composer()->text().isEmpty());
    }

    // The page closed while its comment was on the way and the answer never came: the comment
    // goes to the replay queue under its id, and the queue's replay leaves it stored once.
    void aCommentLeftByItsPageIsQueued() {
        auto author = reader(u"author"_s);
        halvio::test::UnreachableNetwork network;
        auto alice = reader(u"alice"_s, &network);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور تغلق صفحته"_s);
        QVERIFY(!postId.isEmpty());
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        // The queue is the signed-in user's: the program's client is this reader's.
        halvio::supabase::SupabaseClient* before = halvio::supabase::SupabaseClient::instance();
        // The guard below puts the former client back. It is declared after alice and so runs
        // before she is destroyed, which keeps the program's client from pointing at hers after
        // she is gone.
        halvio::supabase::SupabaseClient::setInstance(&alice->client->client());
        const auto restore =
            qScopeGuard([before] { halvio::supabase::SupabaseClient::setInstance(before); });
        halvio::OfflineQueueService& queue = halvio::OfflineQueueService::instance();
        // The queue is one instance for the whole process, so entries left by an earlier test
        // would spoil the size checks below.
        queue._setAll({});
        network.setMode(halvio::test::UnreachableNetwork::Mode::AnswerLost, u"/rest/v1/comments"_s,
                        true);
        network.holdAnswers(true);
        const QString text = u"تعليق صفحته أغلقت"_s;
        screen->composer()->setText(text);
        QTest::mouseClick(screen->composer()->sendButton(), Qt::LeftButton);
        // Waits until the row is stored and only then closes the page, so the later replay is
        // certain to meet an existing row.
        QVERIFY(waitFor([&] { return backendComments(postId, text).size() == 1; }, 20000));
        // With the screen gone there is no field to give the text back to. Letting go of the held
        // answer afterwards ends the request with nobody on the page to see it.
        delete screen;
        network.holdAnswers(false);
        QVERIFY(waitFor([&] { return queue.getAll().size() == 1; }, 30000));

        // The replay writes to the comments too, so the cut has to be lifted first.
        network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
        QVERIFY(await(queue.flushPending()).ok());
        QVERIFY(queue.getAll().isEmpty());
        // One row after two writes of the same comment: the replay reuses its id, so the second
        // write adds nothing.
        QCOMPARE(backendComments(postId, text).size(), 1);
        // Opened again, the field is empty: the queue took the comment.
        screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        QVERIFY(screen->composer()->text().isEmpty());
    }

    // Only "followers" depends on the follow, so it has a row on either side of it. "nobody" and
    // "everyone" need no follow to decide.
    void thePostsCommentPermissionIsHeld_data() {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("follows");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("nobody") << u"none"_s << false << false;
        QTest::newRow("followers, not following") << u"followers"_s << false << false;
        QTest::newRow("followers, following") << u"followers"_s << true << true;
        QTest::newRow("everyone") << u"everyone"_s << false << true;
    }
    // Tests the rule twice: first through the screen, which may refuse before anything is sent,
    // then with inserts straight to the backend.
    void thePostsCommentPermissionIsHeld() {
        QFETCH(QString, permission);
        QFETCH(bool, follows);
        QFETCH(bool, allowed);
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId =
            insertPost(author->id(), u"منشور بإذن"_s, {{u"comment_permission"_s, permission}});
        QVERIFY(!postId.isEmpty());
        // The follow is written before the view opens, so whatever the screen reads about alice
        // and the author already includes it.
        if (follows)
            QVERIFY(follow(alice->id(), author->id()));
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);

        const QString text = u"محاولة تعليق "_s + permission;
        screen->composer()->setText(text);
        QSignalSpy finished(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(screen->composer()->sendButton(), Qt::LeftButton);
        QVERIFY(ended(finished));
        QCOMPARE(finished.first().first().toBool(), allowed);
        // A refusal must leave no row, and permission must leave exactly one.
        QCOMPARE(backendComments(postId, text).size(), allowed ? 1 : 0);
        if (!allowed) {
            QCOMPARE(screen->composer()->text(), text);
            QVERIFY(!viewsHasPending(screen->comments()));
            QVERIFY(waitFor([&] {
                return findByText(window.get(), u"Comment is not allowed for this post"_s) !=
                       nullptr;
            }));
        }

        // The backend holds the same rule when the device's test is skipped, for a reply too.
        const QString stored = insertComment(postId, author->id(), u"تعليق الكاتب"_s);
        // Written through the harness's admin access, so the comment exists even where the post
        // allows none. The reply attempt below needs it as a parent.
        QVERIFY(!stored.isEmpty());
        // Two attempts: the null value stands for a top-level comment, the stored id for a reply
        // to it.
        for (const QJsonValue& parent : {QJsonValue(), QJsonValue(stored)}) {
            QJsonObject row{{u"post_id"_s, postId},
                            {u"user_id"_s, alice->id()},
                            {u"content"_s, u"مباشرة"_s},
                            {u"type"_s, u"text"_s}};
            // A null value is not a string, so the column is left out for the top-level attempt.
            if (parent.isString())
                row.insert(u"parent_id"_s, parent);
            // Goes through alice's own client, past the screen and its check, so the answer is the
            // backend's alone.
            const halvio::supabase::PostgrestFilterBuilder insert =
                alice->client->client().from(u"comments"_s).insert(row);
            auto direct = await(insert.execute());
            QCOMPARE(direct.ok(), allowed);
        }
    }

    // The followers-only check gets no answer: the page says the connection is down, never that
    // commenting is refused; the text stays, for this page and the next, and goes once the
    // backend answers again.
    void aPermissionCheckWithoutAnswerIsNoRefusal_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("connection refused") << int(halvio::test::UnreachableNetwork::Mode::Refused);
        QTest::newRow("answer cut") << int(halvio::test::UnreachableNetwork::Mode::AnswerLost);
    }
    // alice does follow the author, so a check that got its answer would let her comment. Telling
    // her that commenting is not allowed would therefore be false.
    void aPermissionCheckWithoutAnswerIsNoRefusal() {
        QFETCH(int, mode);
        auto author = reader(u"author"_s);
        halvio::test::UnreachableNetwork network;
        auto alice = reader(u"alice"_s, &network);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور للمتابعين"_s,
                                          {{u"comment_permission"_s, u"followers"_s}});
        QVERIFY(!postId.isEmpty());
        QVERIFY(follow(alice->id(), author->id()));
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        // Set after the view has opened and aimed at the follows, so the page loads as usual and
        // only the check made on sending goes unanswered.
        network.setMode(halvio::test::UnreachableNetwork::Mode(mode), u"/rest/v1/follows"_s);

        const QString text = u"تعليق والفحص بلا جواب"_s;
        screen->composer()->setText(text);
        QSignalSpy finished(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(screen->composer()->sendButton(), Qt::LeftButton);
        QVERIFY(ended(finished));
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(waitFor([&] {
            return findByText(window.get(),
                              u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s) !=
                   nullptr;
        }));
        // Asked only after the connection message has appeared. Asked earlier, it could pass
        // simply because no message was shown yet.
        QVERIFY(!findByText(window.get(), u"Comment is not allowed for this post"_s));
        QCOMPARE(screen->composer()->text(), text);
        QVERIFY(!viewsHasPending(screen->comments()));

        network.setMode(halvio::test::UnreachableNetwork::Mode::Answering);
        delete screen;
        // Covers three things at once: the text is in the new page's field, one press sends it,
        // and the backend then holds it once.
        QVERIFY(sendKeptTextAgain(*window, *alice, postId, text));
    }

    void thePostRouteOpensTheDetailPage_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("existing") << u"existing"_s;
        QTest::newRow("missing") << u"missing"_s;
        QTest::newRow("blocked author") << u"blocked"_s;
        QTest::newRow("author the reader blocked") << u"blocking"_s;
        QTest::newRow("malformed id") << u"malformed"_s;
        QTest::newRow("deleted") << u"deleted"_s;
        QTest::newRow("followers only, not following") << u"followers"_s;
    }
    // Seven cases through one route. Only "existing" goes on to the comments and the reply; the
    // six others must all end on the same "not found" page, so a reader can't tell a blocked or
    // followers-only post from one that does not exist.
    void thePostRouteOpensTheDetailPage() {
        QFETCH(QString, which);
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        // A fresh random id has the right form but belongs to no post, which is the "missing" case
        // as it stands.
        QString postId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (which == u"malformed"_s) {
            // Not a UUID, and written with the backend's filter syntax in it. It must end like any
            // other id without a post.
            postId = u"not-a-post,or(id.not.is.null)"_s;
        } else if (which != u"missing"_s) {
            // alice follows nobody in this test, so the followers-only post is closed to her.
            QJsonObject extra;
            if (which == u"followers"_s)
                extra.insert(u"posts_privacy"_s, u"followers"_s);
            postId = insertPost(author->id(), u"منشور بالمعرف"_s, extra);
            QVERIFY(!postId.isEmpty());
            // Gives the hidden posts a comment that could show, so the checks for its absence
            // further down mean something.
            QVERIFY(!insertComment(postId, author->id(), u"أول تعليق"_s).isEmpty());
        }
        if (which == u"deleted"_s)
            harness.adminRest("DELETE", u"/rest/v1/posts?id=eq."_s + postId);
        if (which == u"blocking"_s || which == u"blocked"_s) {
            // Either side of a block hides the post.
            const bool readerBlocks = which == u"blocking"_s;
            // The two rows differ only in who blocks whom: for "blocking" the reader alice is the
            // blocker, for "blocked" the author is. Both expect the same page.
            const QJsonObject block{{u"blocker_id"_s, readerBlocks ? alice->id() : author->id()},
                                    {u"blocked_id"_s, readerBlocks ? author->id() : alice->id()},
                                    {u"blocked_type"_s, u"user"_s}};
            QVERIFY(!harness.adminRest("POST", u"/rest/v1/blocks"_s, block).isNull());
        }

        halvio::RouteTable table;
        PostViewsContext* views = alice->context;
        table.add({{halvio::Route::Post, u"/post/:id"_s,
                    [views](const halvio::RouteState& state) {
                        return halvio::PostViewsScreens::postPage(state, *views);
                    },
                    true}});
        halvio::Router router;
        router.setRoutes(table.routerRoutes());
        auto window = mainWindow(900);
        auto* view = new halvio::RouterView(&router);
        window->centralWidget()->layout()->addWidget(view);
        // As the notifications tab opens it for a comment.
        router.go(halvio::routes::post(postId) + u"?comments=1"_s);
        // The page is there as soon as go() returns, still loading; the wait comes after.
        auto* page = qobject_cast<PostDetailPage*>(view->currentPage());
        QVERIFY(page);
        // Also covers the malformed id, whose commas and brackets must come through the address
        // and the route pattern unchanged.
        QCOMPARE(page->postId(), postId);
        QVERIFY(waitFor([page] { return !page->isLoading(); }, 15000));

        if (which != u"existing"_s) {
            QVERIFY(!page->post());
            QWidget* missing = findByText(page, u"المنشور غير موجود"_s);
            QVERIFY(missing && missing->isVisible());
            QVERIFY(!page->card());
            // A page without a post must not be left waiting for comments either, or it would show
            // a loading state for good.
            QVERIFY(!page->isLoadingComments());
            QVERIFY(page->comments().isEmpty());
            // Nothing of the post leaks: no text, no comment, no composer to write under it.
            QVERIFY(!findByText(page, u"منشور بالمعرف"_s));
            QVERIFY(!findByText(page, u"أول تعليق"_s));
            QVERIFY(!page->field()->isVisible());
            QVERIFY(!findByName(page, u"postDetailRefresh"_s)->isVisible());
            return;
        }
        QVERIFY(page->card());
        QVERIFY(waitFor(
            [page] { return viewsStoredWithText(page->comments(), u"أول تعليق"_s) == 1; }, 15000));
        QVERIFY(findByText(page, u"التعليقات (1)"_s));

        // A reply through the page: shown under its parent at once, stored once.
        const Comment parent = page->comments().first();
        // The parent was copied out of the list, because sending changes the page's comments and a
        // reference into them might not survive.
        page->_replyTo(parent);
        QCOMPARE(page->field()->placeholderText(), u"اكتب ردك..."_s);
        page->field()->setText(u"رد من الصفحة"_s);
        QSignalSpy finished(page, &PostDetailPage::commentSendFinished);
        QTest::keyClick(page->field(), Qt::Key_Return);
        // Tested right after the key press without waiting: sending starts at once, so the second
        // Return finds it running and must do nothing.
        QVERIFY(page->isSending());
        QTest::keyClick(page->field(), Qt::Key_Return);
        // The pending reply is already in the tree here, before the answer. Its depth of 1 comes
        // from the top-level parent's 0.
        QCOMPARE(page->comments().first().replies.size(), 1);
        QCOMPARE(page->comments().first().replies.first().depth, 1);
        QVERIFY(ended(finished));
        QVERIFY(finished.first().first().toBool());
        QVERIFY(page->field()->text().isEmpty());
        QVERIFY(!page->replyingTo());
        // The author's comment and this reply make 2.
        QCOMPARE(page->post()->commentsCount, 2);
        QCOMPARE(backendComments(postId, u"رد من الصفحة"_s).size(), 1);
    }

    // A post with more comments than one window: the full view and the detail page both end
    // their lists with the control for older comments, which brings the rest.
    void bothViewsReachOlderComments() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور كثير التعليقات"_s);
        QVERIFY(!postId.isEmpty());
        // One full window and 25 more, so a single press on the control brings the rest and leaves
        // nothing older.
        const int total = int(halvio::CommentStream::kPage) + 25;
        // Comment i is dated i seconds after a start one hour ago, which gives each a time of its
        // own and a definite order: c0 is the oldest. The format keeps whole seconds, which is
        // enough for steps of one second.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
        QJsonArray rows;
        for (int i = 0; i < total; ++i)
            rows.append(QJsonObject{{u"post_id"_s, postId},
                                    {u"user_id"_s, author->id()},
                                    {u"content"_s, u"c%1"_s.arg(i)},
                                    {u"type"_s, u"text"_s},
                                    {u"created_at"_s, start.addSecs(i).toString(Qt::ISODate)}});
        // All rows go in with one request; the returned array shows that none was left out.
        QCOMPARE(harness.adminRest("POST", u"/rest/v1/comments"_s, rows).toArray().size(), total);

        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        QVERIFY(waitFor([&] {
            // Exactly one window must arrive first. A view that loaded everything at once would
            // never meet this condition.
            return screen->comments().size() == halvio::CommentStream::kPage &&
                   screen->commentList()->offersOlder();
        }));
        halvio::LazyList* list = screen->commentList()->list();
        QPushButton* older = nullptr;
        QVERIFY(waitFor([&] {
            // The control is the row after the last comment: n comments take rows 0 to n - 1, so
            // it is row n. The scroll is repeated on each pass because the control has to be
            // created and shown before it can be clicked.
            list->scrollToRow(int(screen->filteredComments().size()));
            return (older = findByName<QPushButton>(screen, u"olderComments"_s)) &&
                   older->isVisible();
        }));
        QTest::mouseClick(older, Qt::LeftButton);
        QVERIFY(waitFor([&] { return screen->comments().size() == total; }, 20000));
        // The list runs from newest to oldest, so the older comments join at the end and c0 comes
        // last.
        QCOMPARE(screen->comments().last().content, u"c0"_s);
        QVERIFY(!screen->commentList()->offersOlder());
        delete screen;

        // The same window and post are used again, so the full view was deleted first to leave its
        // place to this page.
        auto* page = new PostDetailPage(postId, true, alice->context);
        window->centralWidget()->layout()->addWidget(page);
        QVERIFY(waitFor([&] { return page->comments().size() == halvio::CommentStream::kPage; },
                        20000));
        QVERIFY(waitFor([&] { return findByName<QPushButton>(page, u"olderComments"_s); }));
        // click() works even if the button lies outside the visible part of the page, so no
        // scrolling is needed here.
        findByName<QPushButton>(page, u"olderComments"_s)->click();
        QVERIFY(waitFor([&] { return page->comments().size() == total; }, 20000));
        // With all comments loaded the control has to go, or it would offer older comments that do
        // not exist.
        QVERIFY(waitFor([&] { return !findByName<QPushButton>(page, u"olderComments"_s); }));
        delete page;
    }

    // A picture attached from the full view goes up under the post's comment folder, where no
    // other reader can put a file of their own in its place, and the comment points at it.
    void anAttachedPictureStaysItsWriters() {
        // Three users: the author of the post, alice who attaches the picture, and bob, an
        // ordinary signed-in user who tries to write to the same storage path.
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        auto bob = reader(u"bob"_s);
        QVERIFY(author->client->ok() && alice->client->ok() && bob->client->ok());
        const QString postId = insertPost(author->id(), u"منشور لتعليق بصورة"_s);
        QVERIFY(!postId.isEmpty());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"picked.png"_s);
        QImage picked(16, 16, QImage::Format_RGB32);
        picked.fill(Qt::red);
        QVERIFY(picked.save(file));
        halvio::test::PreparedPicker picker;
        picker.answer = file;
        // The context only borrows the picker. It answers with the prepared file, so no file
        // dialog opens during the test.
        alice->context->picker = &picker;
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        QSignalSpy finished(screen->composer(),
                            &halvio::FullViewCommentComposer::attachmentFinished);
        // The whole task is awaited, so the signal has been sent by the time it returns and can be
        // counted without a further wait.
        QVERIFY(await(screen->composer()->_onAttachImage()).ok());
        alice->context->picker = nullptr;
        QCOMPARE(finished.size(), 1);
        QVERIFY(finished.first().first().toBool());

        const QJsonArray rows =
            harness
                .adminRest("GET", u"/rest/v1/comments?select=type,user_id,media_url"
                                  u"&post_id=eq."_s +
                                      postId)
                .toArray();
        // The post is new, so the attachment's row is the only one to expect.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"type"_s].toString(), u"image"_s);
        QCOMPARE(rows.first()[u"user_id"_s].toString(), alice->id());
        const QString address = rows.first()[u"media_url"_s].toString();
        // The folder carries the post's id and the ending comes from the picked file,
        // "picked.png".
        QVERIFY2(address.contains(u"/comments/"_s + postId + u'/') && address.endsWith(u".png"_s),
                 qPrintable(address));
        // Kept from before bob's attempt, to compare with afterwards.
        const QByteArray stored = viewsDownload(address);
        QVERIFY(!stored.isEmpty());
        // Turns the public address into the storage path: 7 is the length of "/media/", and
        // section() cuts off a query. An address ending in "/media/comments/P/42.png?v=1" gives
        // "comments/P/42.png".
        const QString path = address.mid(address.indexOf(u"/media/"_s) + 7).section(u'?', 0, 0);
        QVERIFY(!await(bob->context->media->uploadMedia(QByteArray("bob's picture"), path)).ok());
        // The refusal alone is not enough; the bytes behind the address must still be alice's.
        QCOMPARE(viewsDownload(address), stored);
    }

    // The screen's overflow menu offers saving only for a picture; sending in a chat needs one.
    void theOverflowMenuFollowsTheMedia_data() {
        // Both the type and the address have a say: an image post with an .mp4 address is no
        // picture, and neither is a video post with a .jpg address.
        QTest::addColumn<QJsonObject>("columns");
        QTest::addColumn<bool>("picture");
        QTest::newRow("image post") << QJsonObject{{u"type"_s, u"image"_s},
                                                   {u"media_url"_s, u"https://cdn.example/a.jpg"_s}}
                                    << true;
        QTest::newRow("image post holding a video")
            << QJsonObject{{u"type"_s, u"image"_s},
                           {u"media_url"_s, u"https://cdn.example/clip.mp4"_s}}
            << false;
        QTest::newRow("video post") << QJsonObject{{u"type"_s, u"video"_s},
                                                   {u"media_url"_s, u"https://cdn.example/v.jpg"_s}}
                                    << false;
        QTest::newRow("text post") << QJsonObject{{u"type"_s, u"text"_s}} << false;
    }
    void theOverflowMenuFollowsTheMedia() {
        QFETCH(QJsonObject, columns);
        QFETCH(bool, picture);
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"منشور بقائمة"_s, columns);
        QVERIFY(!postId.isEmpty());
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        QWidget* more = findByName(screen, u"fullViewMore"_s);
        QVERIFY(more);
        auto* menu = more->findChild<QMenu*>();
        QVERIFY(menu);
        // Sent by hand so that the menu brings its actions up to date without opening on the
        // screen, where a popup would take over the input.
        Q_EMIT menu->aboutToShow();
        QAction* save = menu->findChild<QAction*>(u"fullViewSaveImage"_s);
        QAction* send = menu->findChild<QAction*>(u"fullViewSendInChat"_s);
        QVERIFY(save && send);
        QCOMPARE(save->isVisible(), picture);
        // The send action is tried in every row. With a picture it opens the chat dialog; without
        // one it must answer with a message instead.
        send->trigger();
        if (picture) {
            QVERIFY(waitFor([&] { return halvio::SendInChatDialog::shownOn(screen) != nullptr; }));
            return;
        }
        QVERIFY(!halvio::SendInChatDialog::shownOn(screen));
        QVERIFY(waitFor([&] { return findByText(window.get(), u"لا توجد صورة للإرسال"_s); }));
    }

    // A send that the chat refuses says so in the interface's words, not the server's.
    void aRefusedSendInChatSaysSoPlainly() {
        // Stands in for the chats: it lists one chat, so the dialog gets as far as a choice, and
        // then fails the sending with a raw server message.
        struct RefusingChats : halvio::ChatDirectory {
            QCoro::Task<std::optional<QList<halvio::ChatSummary>>> fetchChats() override {
                const std::optional<QList<halvio::ChatSummary>> chats =
                    QList<halvio::ChatSummary>{{u"c1"_s, u"سارة"_s, QString(), u"مرحبا"_s}};
                co_return chats;
            }
            QCoro::Task<> forwardMessageToChat(QString, QString, halvio::ChatMediaType) override {
                throw std::runtime_error("new row violates row-level security policy");
                // Not reached, but it makes the function a coroutine. Without it the exception
                // would leave the call itself instead of being kept in the task and rethrown where
                // the task is awaited.
                co_return;
            }
        } refusing;
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId =
            insertPost(author->id(), u"صورة ترسل"_s,
                       {{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://x.example/a.png"_s}});
        QVERIFY(!postId.isEmpty());
        halvio::ChatDirectory* before = alice->context->chats;
        alice->context->chats = &refusing;
        // The stub is a local object, so the context must get its former pointer back. The guard
        // is declared after both alice and the stub and therefore runs before either is destroyed.
        auto restore = qScopeGuard([&] { alice->context->chats = before; });
        auto window = mainWindow(900);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        auto* menu = findByName(screen, u"fullViewMore"_s)->findChild<QMenu*>();
        QVERIFY(menu);
        Q_EMIT menu->aboutToShow();
        menu->findChild<QAction*>(u"fullViewSendInChat"_s)->trigger();
        halvio::SendInChatDialog* dialog = nullptr;
        // The dialog first has to load its chats; choosing a row before it is Listed would find
        // none.
        QVERIFY(waitFor([&] {
            dialog = halvio::SendInChatDialog::shownOn(screen);
            return dialog && dialog->state() == halvio::SendInChatDialog::State::Listed;
        }));
        dialog->choose(0);
        // The plain message is waited for first, so the check that the server's text is absent is
        // made when a message is known to be up.
        QVERIFY(waitFor([&] { return findByText(window.get(), u"فشل في الإرسال"_s); }));
        QVERIFY(!findByText(window.get(),
                            u"فشل في الإرسال: new row violates row-level security policy"_s));
    }

    void postPaneGeometry_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("800") << 800;
        QTest::newRow("500") << 500;
    }
    // A long post: the detail page scrolls it with its comments in one list, full width, the card
    // whole; the full view keeps its post area (two fifths of the height) scrolling on its own.
    void postPaneGeometry() {
        QFETCH(int, width);
        auto author = reader(u"pane"_s);
        QVERIFY(author->client->ok());
        QStringList lines;
        // Forty separate lines make the post tall at every width, not only in a narrow window
        // where the text wraps.
        for (int i = 1; i <= 40; ++i)
            lines.append(u"سطر رقم %1 من منشور طويل"_s.arg(i));
        const QString postId = insertPost(author->id(), lines.join(u'\n'));
        QVERIFY(!postId.isEmpty());
        const auto noSidewaysBar = [](QScrollArea* scroll) {
            return !scroll->horizontalScrollBar()->isVisible();
        };

        auto detailWindow = mainWindow(width);
        auto* page = new PostDetailPage(postId, true, author->context);
        detailWindow->centralWidget()->layout()->addWidget(page);
        QVERIFY(waitFor([page] { return page->findChild<halvio::PostCard*>() != nullptr; }, 15000));
        // Gives the layout time to settle after the card appears, since the widths and heights are
        // measured next.
        QTest::qWait(300);
        auto* scroll = findByName<QScrollArea>(page, u"postDetailScroll"_s);
        auto* card = page->findChild<halvio::PostCard*>();
        QVERIFY(scroll && card);
        QVERIFY(noSidewaysBar(scroll));
        // Compared with the viewport and not with the scroll area, whose width can also include
        // the vertical bar.
        QCOMPARE(card->width(), scroll->viewport()->width());
        // The list must have most of the window: at a height of 900 that is more than 450 pixels.
        QVERIFY(scroll->height() > detailWindow->height() / 2);
        // The only vertical scroll bar on the page is the list's own.
        for (QScrollArea* inner : card->findChildren<QScrollArea*>())
            QVERIFY(!inner->verticalScrollBar()->isVisible());
        halvio::test::saveScreenshot(detailWindow.get(), u"post_detail_long_%1"_s.arg(width));

        auto window = mainWindow(width);
        PostFullViewScreen* screen = openFullView(*window, *author, postId);
        QVERIFY(screen);
        QTest::qWait(300);
        auto* pane = findByName<QScrollArea>(screen, u"fullViewPostScroll"_s);
        QVERIFY(pane);
        QVERIFY(noSidewaysBar(pane));
        // The card fills the pane's width here too, whatever the pane's share of the height.
        QCOMPARE(screen->findChild<halvio::PostCard*>()->width(), pane->viewport()->width());
        halvio::test::saveScreenshot(window.get(), u"post_full_view_long_%1"_s.arg(width));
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
        // Applied before any widget is made, so the windows are built in the theme they are
        // pictured in.
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        QVERIFY(author->client->ok() && alice->client->ok());
        const QString postId = insertPost(author->id(), u"صباح الخير يا أصدقاء، هذا منشور للعرض"_s);
        QVERIFY(!postId.isEmpty());
        const QString first = insertComment(postId, author->id(), u"تعليق الكاتب على منشوره"_s);
        QVERIFY(!first.isEmpty());
        QVERIFY(!insertComment(postId, alice->id(), u"رد أليس على الكاتب"_s, first).isEmpty());
        QVERIFY(!insertComment(postId, alice->id(), u"تعليق ثان"_s).isEmpty());

        auto window = mainWindow(width);
        PostFullViewScreen* screen = openFullView(*window, *alice, postId);
        QVERIFY(screen);
        // Two and not three: the reply hangs under the first comment, so only two are at the top
        // level. The post's own count, waited for below, includes the reply and reaches 3.
        QVERIFY(waitFor([&] { return screen->comments().size() == 2; }, 15000));
        // Starts a reply so that the picture shows the composer in that state.
        screen->_replyToComment(screen->comments().last());
        QVERIFY(waitFor([&] { return screen->post().commentsCount == 3; }, 15000));
        QTest::qWait(300);
        const QString theme = dark ? u"dark"_s : u"light"_s;
        halvio::test::saveScreenshot(window.get(), u"post_full_view_%1_%2"_s.arg(width).arg(theme));

        auto detailWindow = mainWindow(width);
        auto* page = new PostDetailPage(postId, true, alice->context);
        detailWindow->centralWidget()->layout()->addWidget(page);
        QVERIFY(waitFor([page] { return page->comments().size() == 2; }, 15000));
        QTest::qWait(300);
        halvio::test::saveScreenshot(detailWindow.get(),
                                     u"post_detail_page_%1_%2"_s.arg(width).arg(theme));
        // The theme belongs to the whole application, so light is put back for the tests that
        // follow.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

private:
    // `network`, when given, carries the reader's requests (a test's cut connection).
    std::unique_ptr<ViewsReader> reader(const QString& tag,
                                        QNetworkAccessManager* network = nullptr) {
        auto made = std::make_unique<ViewsReader>();
        // The name is more than decoration: tests look for it in the title and in the reply
        // banner.
        QJsonObject metadata{{u"name"_s, QString(u"قارئ "_s + tag)}};
        const BackendHarness::User user = harness.createUser(tag, metadata);
        if (network) {
            // Starts from the harness's own options and changes only the network manager, so the
            // client differs from the usual one in nothing but its transport.
            halvio::supabase::SupabaseClientOptions options = harness.clientOptions();
            options.networkAccessManager = network;
            auto client = harness.makeClient(options);
            // A failed sign-in comes back as text and is handed on to SignedInClient, so reader()
            // itself does not fail; the tests ask ok().
            QString failure = halvio::test::signInClient(*client, user);
            made->client =
                std::make_unique<SignedInClient>(user, std::move(client), std::move(failure));
        } else {
            made->client = std::make_unique<SignedInClient>(harness, user);
        }
        // Services are built only for a signed-in client. Otherwise root and context stay null,
        // which the destructor allows for.
        if (made->client->ok()) {
            made->root = halvio::AppServices::forClient(made->client->client());
            made->context = &made->root->postViews();
        }
        return made;
    }
    // An accepted follow, written as the backend's service.
    bool follow(const QString& followerId, const QString& followingId) {
        return !harness
                    .adminRest("POST", u"/rest/v1/follows"_s,
                               QJsonObject{{u"follower_id"_s, followerId},
                                           {u"following_id"_s, followingId},
                                           {u"status"_s, u"accepted"_s}})
                    .isNull();
    }
    // Takes extra by value, so the caller's object stays as it was. The author and content are
    // inserted last and win over the same keys in extra. A refused insert gives no rows and so an
    // empty id, which callers test.
    QString insertPost(const QString& authorId, const QString& content, QJsonObject extra = {}) {
        extra.insert(u"user_id"_s, authorId);
        extra.insert(u"content"_s, content);
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, extra).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }
    // Writes through the harness, past the app and its permission check, so to an open view the
    // comment looks like one made elsewhere. The empty string means failure, as in insertPost().
    QString insertComment(const QString& postId, const QString& userId, const QString& content,
                          const QString& parentId = {}) {
        QJsonObject row{{u"post_id"_s, postId},
                        {u"user_id"_s, userId},
                        {u"content"_s, content},
                        {u"type"_s, u"text"_s}};
        // The column is left out for a top-level comment; an empty string would not be a valid id.
        if (!parentId.isEmpty())
            row.insert(u"parent_id"_s, parentId);
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/comments"_s, row).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }
    // The stored rows with exactly this text under the post, read past the app so that counting
    // them shows a double write. The text is percent-encoded because it holds spaces and Arabic
    // letters; a failed read gives an empty array.
    QJsonArray backendComments(const QString& postId, const QString& content) {
        const QString path = u"/rest/v1/comments?select=id,parent_id,content&post_id=eq."_s +
                             postId + u"&content=eq."_s +
                             QString::fromUtf8(QUrl::toPercentEncoding(content));
        return harness.adminRest("GET", path).toArray();
    }
    // A window 900 pixels high, laid out from right to left like the Arabic interface. It is shown
    // at once because the tests ask for visible widgets and click them, and it has no margins so
    // that a view gets the full width.
    std::unique_ptr<QMainWindow> mainWindow(int width) {
        auto window = std::make_unique<QMainWindow>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 900);
        auto* central = new QWidget;
        auto* column = new QVBoxLayout(central);
        column->setContentsMargins(0, 0, 0, 0);
        window->setCentralWidget(central);
        window->show();
        return window;
    }
    // The screen over the window, its first tree shown.
    // The page opened again, as after a restart: the kept text is in its field and one press
    // stores it once. The page, or null when any of that failed.
    PostFullViewScreen* sendKeptTextAgain(QMainWindow& window, ViewsReader& who,
                                          const QString& postId, const QString& text) {
        PostFullViewScreen* screen = openFullView(window, who, postId);
        // Compared without waiting: the kept text has to be in the field by the time the first
        // tree is shown.
        if (!screen || screen->composer()->text() != text)
            return nullptr;
        QSignalSpy again(screen, &PostFullViewScreen::commentSendFinished);
        QTest::mouseClick(screen->composer()->sendButton(), Qt::LeftButton);
        // The signal alone is not enough. The row count also rejects a send that reported success
        // but stored the text a second time.
        if (!ended(again) || !again.first().first().toBool() ||
            backendComments(postId, text).size() != 1)
            return nullptr;
        return screen;
    }
    // Loads the post as this reader and builds the screen from it, as a card would. Gives null
    // when the post can't be read or the first tree does not arrive in 15 seconds.
    PostFullViewScreen* openFullView(QMainWindow& window, ViewsReader& who, const QString& postId,
                                     PostFullViewScreen::PostUpdated onUpdated = {}) {
        auto loaded = await(who.context->cards->posts->reads.getPostByIdWithReactions(postId));
        if (!loaded.ok() || !*loaded.value)
            return nullptr;
        // Adding the screen to the layout makes it a child of the window, which deletes it in the
        // end. A test may delete it earlier to close the page.
        auto* screen = new PostFullViewScreen(**loaded.value, onUpdated, who.context);
        window.centralWidget()->layout()->addWidget(screen);
        const bool shown = waitFor(
            [screen] {
                // Leaving Loading is enough, since a post without comments ends in Empty and never
                // in Listed.
                return screen->commentList()->state() != halvio::CommentListView::State::Loading;
            },
            15000);
        return shown ? screen : nullptr;
    }

    // Shared by all tests of the class. They stay apart because each makes its own users and
    // posts.
    BackendHarness harness;
};

HALVIO_REGISTER_TEST(PostViewsTest)

#include "post_views_test.moc"
