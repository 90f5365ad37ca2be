// Hashtags: which names a text stores and how a tag is searched, then against halvio-backend
// the rows a comment writes, the rows nobody else may write, the posts a tag lists (its rows,
// else the texts that hold it) and the hashtag page with its tabs, each test with users and
// tags of its own.
#include "app/comments/comments_api.h"
#include "app/core/app_theme.h"
#include "app/core/route_table.h"
#include "app/feed/feed_service.h"
#include "app/hashtags/hashtags_api.h"
#include "app/hashtags/page/hashtag_options_sheet.h"
#include "app/hashtags/page/hashtag_page.h"
#include "app/hashtags/page/hashtag_report_dialog.h"
#include "app/hashtags/page/hashtag_routes.h"
#include "app/hashtags/page/hashtag_search_page.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post.h"
#include "app/posts/posts_parts.h"
#include "app/search/search_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/dialog.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::HashtagPage;
using halvio::HashtagsApi;
using halvio::HashtagSearchPage;
using halvio::Post;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// The row is taken by value because the coroutine's frame must own it across the suspension. The
// client is a pointer and has to outlive the await. A refused insert shows up as an outcome that
// is not ok().
QCoro::Task<> insertHashtagRow(halvio::supabase::SupabaseClient* client, QJsonObject row) {
    halvio::supabase::PostgrestFilterBuilder insert = client->from(u"hashtags"_s).insert(row);
    co_await insert;
}

// Keeps the order of the posts, so tests of sorting can compare the result directly. Tests that do
// not care about order sort it themselves.
QStringList postIds(const QList<Post>& posts) {
    QStringList ids;
    for (const Post& p : posts)
        ids << p.id;
    return ids;
}

// A tag no other test or run uses.
QString freshTag(const QString& stem) {
    // Adds ten lower-case hex digits. With an Arabic stem these are the part that toUpper() can
    // change, so "3fa85f6457" becomes "3FA85F6457" and the case rules are put to work.
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(10);
}

} // namespace

// The tests up to routeAndOpeners work on values alone. The later ones need the backend, so each
// checks the harness first and then creates its own users and tags.
class HashtagsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void namesOfAText_data();
    void namesOfAText();
    void contentPattern_data();
    void contentPattern();
    void countsAndTabs();
    void routeAndOpeners();

    void commentTagsThePostAndOthersCannot();
    void postsOfATagFromRowsElseFromTexts();
    void readOfAGoneApiEndsCancelled();
    void pageListsTheTagsPosts();
    void followMuteAndReportFromThePage();
    void searchPageFindsTags();

private:
    // Makes a new account and a client signed in as it. The client refers to the harness member,
    // which outlives the tests' locals; callers check ok() before using it.
    std::unique_ptr<SignedInClient> user(const QString& tag) {
        return std::make_unique<SignedInClient>(
            harness, harness.createUser(tag, QJsonObject{{u"name"_s, tag}}));
    }
    // Writes the post over REST and not through the app, so HashtagsApi stores no rows for it. A
    // test decides for itself whether a post has hashtag rows, text or both. Returns an empty
    // string when no row comes back.
    QString adminPost(const QString& authorId, const QString& content,
                      const QJsonObject& extra = {}) {
        QJsonObject post{{u"user_id"_s, authorId}, {u"content"_s, content}};
        // insert() replaces an existing key, so an entry in extra wins over the author or the
        // content set above.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            post.insert(it.key(), it.value());
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }

    BackendHarness harness;
};

void HashtagsTest::namesOfAText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("none") << u"no tags here"_s << QStringList();
    // Lower-casing comes before the duplicate check: "Travel" and "travel" are one name, kept at
    // the place of the first.
    QTest::newRow("lower-cased, once, in order")
        << u"#Travel and #مصر then #travel"_s << QStringList{u"travel"_s, u"مصر"_s};
    // The mark needs no space in front of it, so "a#b" gives "b", and a name may consist of digits
    // alone.
    QTest::newRow("glued to a word, digits") << u"a#b #2026"_s << QStringList{u"b"_s, u"2026"_s};
    // A name cannot begin with punctuation, and the underscore counts as such here, so "#!x" and
    // "#_y" give nothing. Behind a valid start punctuation stays, hence "ok," with its comma.
    QTest::newRow("punctuation first is skipped, kept behind")
        << u"#!x #ok, #_y"_s << QStringList{u"ok,"_s};
    // "@" ends the name "one", "two" has no hash mark of its own, and the next "#" starts "three".
    QTest::newRow("stops at @ and #") << u"#one@two#three"_s << QStringList{u"one"_s, u"three"_s};
    QTest::newRow("lone marks") << u"# ## #"_s << QStringList();
}

// QTEST compares the result with the row's "names" column, order included.
void HashtagsTest::namesOfAText() {
    QFETCH(QString, text);
    QTEST(HashtagsApi::hashtagNames(text), "names");
}

// The expected value is a PostgREST like pattern, in which the outer stars stand for any text
// before and after the tag.
void HashtagsTest::contentPattern_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << u"news"_s << u"*#news*"_s;
    QTest::newRow("like characters stand for themselves")
        << u"50%_off\\"_s << u"*#50\\%\\_off\\\\*"_s;
    // A star inside the tag would act as a wildcard for any length, so it becomes "_", which
    // matches exactly one character. The pattern for a*b therefore also matches "#axb".
    QTest::newRow("star has no escape") << u"a*b"_s << u"*#a_b*"_s;
    QTest::newRow("filter characters travel as the value") << u"a,b(c)"_s << u"*#a,b(c)*"_s;
}

void HashtagsTest::contentPattern() {
    QFETCH(QString, tag);
    QTEST(HashtagsApi::contentPattern(tag), "pattern");
    // Outer spaces and the hash marks at both ends go, and the rest is lower-cased.
    QCOMPARE(HashtagsApi::normalizedTag(u"  #News#  "_s), u"news"_s);
}

// Checks the page's pure helpers: 1500 is shown as 1.5 thousand and 2000000 as 2.0 million, while
// 999 stays a plain number.
void HashtagsTest::countsAndTabs() {
    QCOMPARE(HashtagPage::formatCount(999), u"999"_s);
    QCOMPARE(HashtagPage::formatCount(1500), u"1.5 ألف"_s);
    QCOMPARE(HashtagPage::formatCount(2000000), u"2.0 مليون"_s);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    Post quiet, busy, reel;
    quiet.id = u"quiet"_s;
    quiet.createdAt = now;
    busy.id = u"busy"_s;
    // Busy has 5 likes and 4 comments, reel has 3 likes and quiet has none, which gives the
    // expected top order of busy, reel, quiet.
    busy.likesCount = 5;
    busy.commentsCount = 4;
    busy.createdAt = now.addSecs(-60);
    reel.id = u"reel"_s;
    reel.likesCount = 3;
    // The video is the second address and its ending is in capitals, so the reels filter has to
    // look past the first item and ignore case.
    reel.mediaUrls = QStringList{u"https://x.example/a.jpg"_s, u"https://x.example/CLIP.MOV"_s};
    reel.createdAt = now.addSecs(-120);
    // This order matches neither expected result, so a helper that returned its input unchanged
    // would fail.
    const QList<Post> posts{reel, quiet, busy};
    QCOMPARE(postIds(HashtagPage::topPosts(posts)),
             (QStringList{u"busy"_s, u"reel"_s, u"quiet"_s}));
    QCOMPARE(postIds(HashtagPage::newestPosts(posts)),
             (QStringList{u"quiet"_s, u"busy"_s, u"reel"_s}));
    QCOMPARE(postIds(HashtagPage::reelsPosts(posts)), QStringList{u"reel"_s});
}

void HashtagsTest::routeAndOpeners() {
    halvio::RouteTable table;
    QStringList built;
    table.add(halvio::hashtagRoutes([&built](const QString& tag) -> QWidget* {
        built << tag;
        return nullptr;
    }));
    // The path is percent-encoded UTF-8, and the parameter must come out decoded.
    const halvio::RouteMatch m = table.match(u"/hashtag/%D9%85%D8%B5%D8%B1"_s);
    QCOMPARE(m.route, halvio::Route::Hashtag);
    QCOMPARE(m.params.value(u"tag"_s), u"مصر"_s);
    // A slash inside a tag is written as %2F. Left as it is, it would split the tag into two path
    // segments.
    QCOMPARE(table.location(halvio::Route::Hashtag, {{u"tag"_s, u"a/b"_s}}), u"/hashtag/a%2Fb"_s);
    // A well-formed tag reaches the page's builder; a blank one gets the missing page.
    const halvio::RouteRow* row = table.row(halvio::Route::Hashtag);
    QVERIFY(row && row->builder);
    halvio::RouteState state;
    state.pathParameters = {{u"tag"_s, u"مصر"_s}};
    // The null pointer is the recording builder's own result, so it shows that the call went
    // through to it.
    QCOMPARE(row->builder(state), nullptr);
    QCOMPARE(built, QStringList{u"مصر"_s});
    state.pathParameters = {{u"tag"_s, u"  "_s}};
    // The missing page has no parent here, so the test owns it and frees it.
    std::unique_ptr<QWidget> missing(row->builder(state));
    QVERIFY(missing);
    QCOMPARE(missing->objectName(), u"hashtagMissing"_s);
    // Still one entry: the blank tag did not reach the page's builder.
    QCOMPARE(built.size(), 1);
}

// Three users play three parts: the post's author, someone who comments on it, and a stranger with
// no tie to it.
void HashtagsTest::commentTagsThePostAndOthersCannot() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto author = user(u"tagauthor"_s), commenter = user(u"tagger"_s), stranger = user(u"tagx"_s);
    QVERIFY(author->ok() && commenter->ok() && stranger->ok());
    const QString tag = freshTag(u"وسم"_s);
    const QString postId = adminPost(author->userId(), u"a post without tags"_s);
    QVERIFY(!postId.isEmpty());
    {
        // The root's comments store the tags of what they write.
        const auto root = halvio::AppServices::forClient(commenter->client());
        halvio::CommentsApi& comments = root->comments();
        // The comment holds the same tag twice, in capitals and as generated, so one lower-cased
        // row is expected from it.
        HALVIO_AWAIT_OK(written, comments.createComment(u"رأيي #"_s + tag.toUpper() + u" #"_s + tag,
                                                        postId, halvio::CommentType::Text));
        // Called inside the block, while the services that store the tags are still alive.
        QVERIFY(commenter->settle());
    }
    const QJsonArray rows =
        harness
            .adminRest("GET",
                       u"/rest/v1/hashtags?select=name,post_id,user_id&post_id=eq."_s + postId)
            .toArray();
    QCOMPARE(rows.size(), 1); // one row per distinct name
    QCOMPARE(rows.first()[u"name"_s].toString(), tag.toLower());
    // The row belongs to the one who wrote the comment, not to the author of the post.
    QCOMPARE(rows.first()[u"user_id"_s].toString(), commenter->userId());

    // Nobody tags a post they neither wrote nor commented on, nor writes for someone else.
    const QJsonObject foreign{{u"name"_s, tag}, {u"post_id"_s, postId}};
    const auto refused = halvio::test::await(insertHashtagRow(&stranger->client(), foreign));
    QVERIFY2(!refused.ok(), "a stranger tagged the post");
    // The commenter may tag this post, having commented on it, so what is put to the test here is
    // the author's id in user_id.
    const QJsonObject forged{
        {u"name"_s, tag}, {u"post_id"_s, postId}, {u"user_id"_s, author->userId()}};
    const auto forgedWrite = halvio::test::await(insertHashtagRow(&commenter->client(), forged));
    QVERIFY2(!forgedWrite.ok(), "a row was written in another user's name");
    // Counts again after both refusals: the comment's row is still the single one, so neither
    // attempt left anything behind.
    QCOMPARE(harness.adminRest("GET", u"/rest/v1/hashtags?select=id&post_id=eq."_s + postId)
                 .toArray()
                 .size(),
             1);
}

// The API is destroyed while the tag's rows are on the wire (as a sign-out replaces the root):
// the read ends cancelled, and the search of texts that follows an empty answer never runs on
// the freed API.
void HashtagsTest::readOfAGoneApiEndsCancelled() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto reader = user(u"taggone"_s);
    QVERIFY(reader->ok());
    const auto root = halvio::AppServices::forClient(reader->client());
    // A separate API object, so it can be destroyed alone while the root, the client and the post
    // reads it borrows live on.
    auto api = std::make_unique<HashtagsApi>(reader->client(), root->posts().reads);
    // The tag is new, so its rows would come back empty, which is the answer that leads on to the
    // search of texts.
    auto pending = halvio::test::start(api->fetchPostsForTag(freshTag(u"gone"_s)));
    // No event loop has run since the read started, so its answer cannot have been handled yet.
    api.reset();
    // First the read must end at all and not hang; then it must have ended as cancelled and not as
    // some other failure.
    QVERIFY(pending->wait());
    QVERIFY2(pending->cancelled(), qPrintable(pending->describe()));
}

// Goes through the sources of a tag's list in turn: texts alone, rows in place of texts, a later
// page, and rows of a post the reader may not see.
void HashtagsTest::postsOfATagFromRowsElseFromTexts() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto author = user(u"tagrows"_s), reader = user(u"tagreader"_s);
    QVERIFY(author->ok() && reader->ok());
    const auto apiRoot = halvio::AppServices::forClient(reader->client());
    HashtagsApi& api = apiRoot->hashtags();

    // Texts only: the search finds the tag with its pattern characters as they are.
    const QString stem = freshTag(u"sale"_s);
    const QString literal = stem + u"50%off"_s;
    const QString holds = adminPost(author->userId(), u"today #"_s + literal);
    // An unescaped "%" would match any run of characters, and "50%off" would then find "50xxoff"
    // too. This post must stay out of the result.
    const QString wider = adminPost(author->userId(), u"today #"_s + stem + u"50xxoff"_s);
    QVERIFY(!holds.isEmpty() && !wider.isEmpty());
    // The tag is passed with its mark and in capitals, so the call has to normalise it before
    // searching.
    HALVIO_AWAIT_OK(byText, api.fetchPostsForTag(u"#"_s + literal.toUpper()));
    QCOMPARE(postIds(*byText.value), QStringList{holds});
    // With no rows stored for the tag, the count comes from the texts: one post.
    HALVIO_AWAIT_OK(textCount, api.countPostsForTag(literal));
    QCOMPARE(*textCount.value, 1);

    // Rows first: a tag with rows lists their posts (once each), not the texts.
    const QString tag = freshTag(u"rows"_s);
    const QString first = adminPost(author->userId(), u"#"_s + tag + u" one"_s);
    // The three posts tell the sources apart: first has the tag in its text and gets rows, second
    // gets rows though its text lacks the tag, and textOnly has the tag but no row.
    const QString second = adminPost(author->userId(), u"two"_s);
    const QString textOnly = adminPost(author->userId(), u"#"_s + tag + u" three"_s);
    QVERIFY(!first.isEmpty() && !second.isEmpty() && !textOnly.isEmpty());
    {
        const auto writerRoot = halvio::AppServices::forClient(author->client());
        HashtagsApi& writer = writerRoot->hashtags();
        // Three saves give three rows: one for first, one for second, whose doubled tag counts
        // once, and another for first. The list below shows two posts, while the count is 3.
        HALVIO_AWAIT_OK(a, writer.saveHashtagsFromText(u"#"_s + tag, first));
        HALVIO_AWAIT_OK(b, writer.saveHashtagsFromText(u"#"_s + tag + u" #"_s + tag, second));
        HALVIO_AWAIT_OK(c, writer.saveHashtagsFromText(u"#"_s + tag, first));
        QVERIFY(author->settle());
    }
    HALVIO_AWAIT_OK(byRows, api.fetchPostsForTag(tag));
    QStringList ids = postIds(*byRows.value);
    // Both lists are sorted because this check is about which posts are listed, not their order.
    ids.sort();
    QStringList expected{first, second};
    expected.sort();
    QCOMPARE(ids, expected);
    HALVIO_AWAIT_OK(rowCount, api.countPostsForTag(tag));
    QCOMPARE(*rowCount.value, 3); // rows, not posts
    // A later page reads rows only.
    HALVIO_AWAIT_OK(next, api.fetchPostsForTag(tag, 3, 50));
    QVERIFY(next.value->isEmpty());

    // A followers-only post is not listed through its rows for a reader who does not follow.
    const QString hiddenTag = freshTag(u"priv"_s);
    const QString onlyMe = adminPost(author->userId(), u"#"_s + hiddenTag,
                                     QJsonObject{{u"posts_privacy"_s, u"followers"_s}});
    QVERIFY(!onlyMe.isEmpty());
    {
        const auto writerRoot = halvio::AppServices::forClient(author->client());
        HashtagsApi& writer = writerRoot->hashtags();
        HALVIO_AWAIT_OK(saved, writer.saveHashtagsFromText(u"#"_s + hiddenTag, onlyMe));
        QVERIFY(author->settle());
        // The author's own read finds the post, which proves that the row was stored. The reader's
        // empty list is therefore due to the post's privacy and not to a missing row.
        HALVIO_AWAIT_OK(mine, writer.fetchPostsForTag(hiddenTag));
        QCOMPARE(postIds(*mine.value), QStringList{onlyMe});
        HALVIO_AWAIT_OK(theirs, api.fetchPostsForTag(hiddenTag));
        QVERIFY(theirs.value->isEmpty());
    }
    QVERIFY(reader->settle());
}

// Shows the page to a second user. No hashtag rows are written for these posts, so the list comes
// from their texts.
void HashtagsTest::pageListsTheTagsPosts() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto author = user(u"tagpage"_s), reader = user(u"tagpager"_s);
    QVERIFY(author->ok() && reader->ok());
    const QString tag = freshTag(u"رحلة"_s);
    const QString text = adminPost(author->userId(), u"يوم جميل على الشاطئ #"_s + tag);
    const QString reel =
        adminPost(author->userId(), u"مقطع من الرحلة #"_s + tag,
                  QJsonObject{{u"media_urls"_s, QJsonArray{u"https://x.example/clip.mp4"_s}},
                              {u"media_type"_s, u"video"_s}});
    QVERIFY(!text.isEmpty() && !reel.isEmpty());
    const auto apiRoot = halvio::AppServices::forClient(reader->client());
    HashtagsApi& api = apiRoot->hashtags();
    // The pages receive this context and the API as raw pointers, so both are declared before the
    // pages and outlive them.
    auto cards = halvio::test::cardContextFor(reader->client());
    // A new page is built for each theme. Dark comes last, so the empty page further down is drawn
    // dark as well.
    for (const bool dark : {false, true}) {
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        auto page = std::make_unique<HashtagPage>(tag, HashtagPage::Options{&api, cards.get()});
        page->resize(460, 900);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
        QStringList ids = postIds(page->posts());
        ids.sort();
        QStringList expected{text, reel};
        expected.sort();
        QCOMPARE(ids, expected);
        auto* title = halvio::test::findByName<QLabel>(page.get(), u"hashtagTitle"_s);
        QVERIFY(title);
        QCOMPARE(title->text(), u"#"_s + tag);
        // The counts have their own wait because the list being loaded does not mean that they
        // are. The label is looked up on each try: two posts, no followers.
        QVERIFY(halvio::test::waitFor([&] {
            auto* counts = halvio::test::findByName<QLabel>(page.get(), u"hashtagCounts"_s);
            return counts && counts->text() == u"2 منشور · 0 متابعة"_s;
        }));
        QVERIFY(halvio::test::waitFor(
            [&] { return !page->findChildren<halvio::PostCard*>().isEmpty(); }));
        // Gives the cards a moment to be painted before the picture is taken.
        QTest::qWait(50);
        halvio::test::saveScreenshot(page.get(),
                                     dark ? u"hashtag_page_dark"_s : u"hashtag_page_light"_s);

        QTest::mouseClick(halvio::test::findByName(page.get(), u"hashtagTabReels"_s),
                          Qt::LeftButton);
        // Checked straight after the click with no wait: the tab filters the posts already loaded.
        QCOMPARE(page->currentTab(), HashtagPage::Tab::Reels);
        QCOMPARE(postIds(page->shownPosts()), QStringList{reel});
    }
    // A tag without posts says so.
    auto empty =
        std::make_unique<HashtagPage>(freshTag(u"none"_s), HashtagPage::Options{&api, cards.get()});
    empty->resize(460, 600);
    empty->show();
    QVERIFY(halvio::test::waitFor([&] { return !empty->isLoading(); }));
    auto* emptyTitle = halvio::test::findByName<QLabel>(empty.get(), u"hashtagEmptyTitle"_s);
    QVERIFY(emptyTitle && emptyTitle->isVisible());
    // Just the beginning is compared, since the random tag follows it.
    QVERIFY(emptyTitle->text().startsWith(u"لا توجد منشورات لـ #"_s));
    halvio::test::saveScreenshot(empty.get(), u"hashtag_page_empty_dark"_s);
    // The theme belongs to the whole application, so it is set back to light for the tests that
    // follow.
    halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    empty.reset();
    QVERIFY(reader->settle());
}

// B follows from the page (the button waits for its request; C counts the follower), mutes
// through the options sheet (the page reads the state again; the post leaves B's home feed and
// search, while the tag's page keeps it) and reports twice: the second is told as a repeat and
// keeps the dialog open.
void HashtagsTest::followMuteAndReportFromThePage() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto a = user(u"tagfa"_s), b = user(u"tagfb"_s), c = user(u"tagfc"_s);
    QVERIFY(a->ok() && b->ok() && c->ok());
    const QString tag = freshTag(u"رحلة"_s);
    const QString postId = adminPost(a->userId(), u"#"_s + tag);
    QVERIFY(!postId.isEmpty());
    // A stores the row for the post, since adminPost writes the text alone.
    const auto writerRoot = halvio::AppServices::forClient(a->client());
    HALVIO_AWAIT_OK(saved, writerRoot->hashtags().saveHashtagsFromText(u"#"_s + tag, postId));
    const auto apiRoot = halvio::AppServices::forClient(b->client());
    HashtagsApi& api = apiRoot->hashtags();
    halvio::FeedService feed(b->client());
    // Just the post and hashtag parts are supplied. The people part is null, so the search has to
    // work without it.
    halvio::SearchApi search(
        {.people = nullptr, .posts = &apiRoot->posts().pages, .hashtags = &api, .openers = {}});
    // Whether B's first feed pages and B's search list the post.
    auto inFeed = [&] {
        // A failed read gives false just like a missing post. The positive checks before the mute
        // show that both reads work for this post.
        const auto read = halvio::test::await(feed.fetchPage(std::nullopt, 200));
        return read.ok() && postIds(read.value->posts).contains(postId);
    };
    auto inSearch = [&] {
        const auto read = halvio::test::await(search.searchEverything(tag, 50));
        return read.ok() && postIds(read.value->posts).contains(postId);
    };
    QVERIFY(inFeed());
    QVERIFY(inSearch());
    auto cards = halvio::test::cardContextFor(b->client());
    auto page = std::make_unique<HashtagPage>(tag, HashtagPage::Options{&api, cards.get()});
    // Both spies exist before the page is shown, so the first load cannot finish unnoticed.
    QSignalSpy info(page.get(), &HashtagPage::infoLoaded);
    QSignalSpy mute(page.get(), &HashtagPage::muteLoaded);
    page->resize(900, 800);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    // The follow state and the mute state load separately, and both must have arrived before their
    // first values are checked.
    QVERIFY(halvio::test::waitFor([&] { return !info.isEmpty() && !mute.isEmpty(); }));
    QVERIFY(!page->isFollowing() && !page->isMuted());

    auto* follow = halvio::test::findByName<QToolButton>(page.get(), u"hashtagFollow"_s);
    QVERIFY(follow);
    QCOMPARE(follow->text(), u"متابعة"_s);
    QTest::mouseClick(follow, Qt::LeftButton);
    // Checked before events run again: the click itself disables the button, and the end of the
    // request enables it.
    QVERIFY(!follow->isEnabled());
    QVERIFY(halvio::test::waitFor([&] { return follow->isEnabled(); }));
    QVERIFY(page->isFollowing());
    QCOMPARE(follow->text(), u"متابَع"_s);
    QCOMPARE(page->followersCount(), 1);
    const auto otherRoot = halvio::AppServices::forClient(c->client());
    HashtagsApi& other = otherRoot->hashtags();
    // C asks with its own client and in capitals, so the 1 comes from the backend and not from B's
    // page, and the case of the tag does not matter.
    HALVIO_AWAIT_OK(counted, other.followersCount(tag.toUpper()));
    QCOMPARE(*counted.value, 1);
    // Following a second time is accepted and is not an error.
    HALVIO_AWAIT_OK(again, api.follow(tag));

    page->_showOptions();
    // The sheet is looked up from the window and not from the page, as it is shown over the page.
    QVERIFY(halvio::test::waitFor(
        [&] { return halvio::test::findByName(page->window(), u"hashtagOptionsSheet"_s); }));
    auto* sheet = halvio::test::findByName<halvio::HashtagOptionsSheet>(page->window(),
                                                                        u"hashtagOptionsSheet"_s);
    QTest::qWait(250);
    halvio::test::saveScreenshot(page->window(), u"hashtag_options_sheet"_s);
    // Drops the signal of the first load. Otherwise the wait below would end at once, before the
    // state was read again.
    mute.clear();
    QVERIFY(sheet);
    QWidget* muteOption = halvio::test::findByName(sheet, u"hashtagMute"_s);
    QVERIFY(muteOption);
    QTest::mouseClick(muteOption, Qt::LeftButton);
    QVERIFY(halvio::test::waitFor([&] { return !mute.isEmpty(); }));
    QVERIFY(page->isMuted());
    QCOMPARE(halvio::lastSnackBarText(page.get()), u"تم كتم #"_s + tag);
    QVERIFY(!inFeed());
    QVERIFY(!inSearch());
    // The mute takes the post out of the feed and the search, but a direct read of the tag still
    // lists it.
    HALVIO_AWAIT_OK(stillListed, api.fetchPostsForTag(tag));
    QVERIFY(postIds(*stillListed.value).contains(postId));

    // Sends one report and returns the message the user sees. Each step that does not happen gives
    // an empty string, which fails the comparison at the call.
    auto send = [&](const QString& details) {
        // Hides the message of an earlier report, so that it cannot be read as the answer to this
        // one.
        halvio::hideCurrentSnackBar(page.get());
        // The dialog of an earlier report is gone first.
        if (!halvio::test::waitFor([&] {
                return !halvio::test::findByName(page->window(), u"hashtagReportDialog"_s);
            }))
            return QString();
        halvio::HashtagReportDialog::show(page.get(), tag, api);
        // A guarded pointer, because the dialog may be gone once a report has been accepted. It is
        // tested again before each use after the send.
        QPointer<halvio::HashtagReportDialog> dialog;
        if (!halvio::test::waitFor([&] {
                dialog = halvio::test::findByName<halvio::HashtagReportDialog>(
                    page->window(), u"hashtagReportDialog"_s);
                return !dialog.isNull();
            }))
            return QString();
        auto* reason =
            halvio::test::findByName<QRadioButton>(dialog, u"hashtagReason_misleading"_s);
        auto* box = halvio::test::findByName<QPlainTextEdit>(dialog, u"hashtagReportDetails"_s);
        QWidget* sendButton = halvio::test::findByName(dialog, u"hashtagReportSend"_s);
        if (!reason || !box || !sendButton)
            return QString();
        reason->setChecked(true);
        box->setPlainText(details);
        // Set up before the click, so the result cannot be missed.
        QSignalSpy done(dialog.data(), &halvio::HashtagReportDialog::submitted);
        QTest::qWait(200);
        halvio::test::saveScreenshot(page->window(), u"hashtag_report_dialog"_s);
        QTest::mouseClick(sendButton, Qt::LeftButton);
        if (!halvio::test::waitFor([&] { return !done.isEmpty(); }))
            return QString();
        const bool ok = done.first().first().toBool();
        // An accepted report leaves its message on the page. A refused one shows it in the dialog,
        // which stays open.
        const QString said = ok || !dialog ? halvio::lastSnackBarText(page.get())
                                           : halvio::lastSnackBarText(dialog.data());
        // The refused dialog does not close by itself, so it is closed here.
        if (!ok && dialog)
            halvio::closeDialog(dialog.data());
        return said;
    };
    // The details stop at 500 characters.
    QCOMPARE(send(QString(600, u'x')), u"تم إرسال البلاغ بنجاح. شكراً لمساعدتنا!"_s);
    // Read back from the backend: one row under the lower-cased tag, with the 600 characters typed
    // cut to 500.
    const QJsonArray stored =
        harness.adminRest("GET", u"/rest/v1/hashtag_reports?hashtag_name=eq."_s + tag.toLower())
            .toArray();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first()[u"reason"_s].toString(), u"misleading"_s);
    QCOMPARE(stored.first()[u"description"_s].toString().size(), 500);
    // The same user reports the same tag again. Blank details do not matter; the answer is still
    // that it was already reported.
    QCOMPARE(send(u"   "_s), u"لقد قمت بالإبلاغ عن هذا الهاشتاج مسبقاً"_s);
    // The page goes before the clients settle, while the API and the card context it points to are
    // still alive.
    page.reset();
    QVERIFY(b->settle() && c->settle());
}

// The search page: popular tags before typing, then the tags that hold the text; a tile
// opens the tag's page; spaces alone show no results and ask nothing.
void HashtagsTest::searchPageFindsTags() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    auto a = user(u"tagsa"_s);
    QVERIFY(a->ok());
    // Lower-cased, so it can be compared directly with the name that the search returns.
    const QString tag = freshTag(u"بحثي"_s).toLower();
    const QString postId = adminPost(a->userId(), u"#"_s + tag);
    // The row is inserted directly because the search reports stored names and their counts; the
    // text of the post alone would not give one.
    QVERIFY(
        harness
            .adminRest(
                "POST", u"/rest/v1/hashtags"_s,
                QJsonObject{{u"name"_s, tag}, {u"post_id"_s, postId}, {u"user_id"_s, a->userId()}})
            .isArray());
    const auto apiRoot = halvio::AppServices::forClient(a->client());
    HashtagsApi& api = apiRoot->hashtags();
    // Just the success of the call is checked. Which tags are popular depends on what else the
    // backend holds.
    HALVIO_AWAIT_OK(popular, api.getPopularHashtags(100));
    Q_UNUSED(popular);
    auto cards = halvio::test::cardContextFor(a->client());
    halvio::Navigator navigator(nullptr);
    auto page = new halvio::HashtagSearchPage(HashtagPage::Options{&api, cards.get()});
    navigator.resize(500, 800);
    navigator.show();
    // The navigator shows the page from here on, and the test does not delete it.
    navigator.push(page);
    QVERIFY(halvio::test::waitFor([&] { return !page->isLoadingDefaults(); }));
    // Drops the last two characters, so the tag must be found by a part of it. Eight random digits
    // remain, enough to keep the result to this one tag.
    page->field()->setText(tag.left(tag.size() - 2));
    // Setting the text does not start the search at once. The spy made on the next line is
    // therefore still in time for the results.
    QVERIFY(page->isSearching() == false);
    QSignalSpy shown(page, &halvio::HashtagSearchPage::resultsShown);
    QVERIFY(halvio::test::waitFor([&] { return !shown.isEmpty(); }));
    QCOMPARE(page->results().size(), 1);
    QCOMPARE(page->results().first().name, tag);
    QCOMPARE(page->results().first().postsCount, 1);
    halvio::test::saveScreenshot(&navigator, u"hashtag_search_page"_s);
    // A tile's object name ends in its tag, which finds the right one without relying on its
    // position.
    QTest::mouseClick(halvio::test::findByName(page, u"hashtagTile_"_s + tag), Qt::LeftButton);
    QVERIFY(halvio::test::waitFor([&] {
        auto* opened = halvio::test::findByName<HashtagPage>(&navigator, u"hashtagPage"_s);
        return opened && opened->isVisible() && opened->hashtag() == tag;
    }));
    // Post counts go through the same shortening as on the tag's page: 1500 becomes 1.5 thousand,
    // and 12 stays as it is.
    QCOMPARE(HashtagSearchPage::tileCounts(1500, 12), u"1.5 ألف منشور · 12 متابع"_s);
    navigator.pop();
    QVERIFY(halvio::test::waitFor([&] { return page->isVisible(); }));
    // The results are gone and the "none" notice is there straight after setText, with no wait, so
    // blank text is answered on the spot.
    page->field()->setText(u"   "_s);
    QVERIFY(page->results().isEmpty());
    QVERIFY(halvio::test::findByName(page, u"hashtagSearchNone"_s));
    QVERIFY(a->settle());
}

QTEST_MAIN(HashtagsTest)
#include "hashtags_test.moc"
