// The global search: how the post sections are matched on the device and turned into cards,
// then against halvio-backend a reader's search (an anonymous post found without its author,
// a blocked author's posts not at all) and the search page with its history.
#include "app/core/app_theme.h"
#include "app/home/app_services.h"
#include "app/search/search_api.h"
#include "app/search/search_match.h"
#include "app/search/search_page.h"
#include "app/search/search_results_page.h"
#include "platform/store/box.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/navigator.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::SearchApi;
using halvio::SearchPage;
using halvio::SearchResults;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// The type decides the section: matchPosts puts videos in a list of their own, apart from the
// other posts.
Post post(const QString& id, const QString& content, bool video = false) {
    Post p;
    p.id = id;
    p.content = content;
    p.userName = u"كاتب"_s;
    p.type = video ? halvio::PostType::Video : halvio::PostType::Text;
    return p;
}

QStringList ids(const QList<Post>& posts) {
    QStringList out;
    for (const Post& p : posts)
        out << p.id;
    return out;
}

// The text a marked label shows, and the pieces of it drawn bold.
QPair<QString, QStringList> shownAndMarked(const QString& html) {
    // Parsing the HTML as a document tests what a reader would see and not how the markup is
    // spelled. Only the first block is searched for bold pieces, which suits a line that must stay
    // one paragraph.
    QTextDocument doc;
    doc.setHtml(html);
    QStringList marked;
    // A fragment is a run of text in one format, so two marked words with a marked blank between
    // them come out as one piece.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().fontWeight() >= QFont::Bold)
            marked << it.fragment().text();
    return {doc.toPlainText(), marked};
}

} // namespace

// The matching tests work on posts made in memory. The three backend tests each check
// harness.valid() themselves, so a fixture that did not start fails those and leaves the matching
// tests to run.
class SearchPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void postSectionsMatchedOnTheDevice() {
        QList<Post> fetched;
        for (int i = 0; i < 10; ++i)
            fetched << post(QString::number(i), u"بحر %_*\\,()\" "_s + QString::number(i), i == 7);
        Post other = post(u"x"_s, u"nothing here"_s);
        other.isSpacePost = true;
        other.spaceId = u"s1"_s;
        other.spaceName = u"مساحة البحر %_*\\,()\" الأولى"_s;
        // A copy with the same spaceId but a newer name and an avatar: two posts of one space,
        // from which one space hit must come.
        Post later = other;
        later.id = u"y"_s;
        later.spaceName = u"مساحة البحر %_*\\,()\" الجديدة"_s;
        later.spaceAvatar = u"https://x.example/s.png"_s;
        // The list becomes 0, x, 1 to 9, y. With x in second place, a match on the space's name
        // alone would show up among the first six posts.
        fetched.insert(1, other);
        fetched << later;
        SearchResults r;
        // mid(2) cuts the article's two letters, so the query fits the posts' texts and also lies
        // inside the longer word in the space names. The pattern characters in it must match as
        // plain text.
        SearchApi::matchPosts(fetched, u"البحر %_*\\,()\""_s.toLower().mid(2), 6, r);
        // Nine text posts match and the limit of 6 keeps the first six in fetched order. The
        // video, number 7, comes after those and is still found, because each section fills on its
        // own.
        QCOMPARE(ids(r.posts), (QStringList{u"0"_s, u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}));
        QCOMPARE(ids(r.videos), QStringList{u"7"_s});
        QCOMPARE(r.spaces.size(), 1);
        // Both posts name space s1 and the later one in the list gives the hit its name and
        // avatar.
        QCOMPARE(r.spaces.first().name, *later.spaceName);
        QCOMPARE(r.spaces.first().avatar, *later.spaceAvatar);
        // A space found only by its posts' texts is no space hit.
        SearchResults none;
        SearchApi::matchPosts(fetched, u"nothing"_s, 6, none);
        QCOMPARE(ids(none.posts), (QStringList{u"x"_s, u"y"_s}));
        QVERIFY(none.spaces.isEmpty());
        // Matched as read, not letter for letter.
        SearchResults read;
        // The text carries vowel marks, a hamza on the alef and a taa marbuta; the query has none
        // of them and must still match across the blank between the two words.
        SearchApi::matchPosts({post(u"r"_s, u"أنهيتُ قراءةَ الرواية"_s)}, u"انهيت قراءه"_s, 6, read);
        QCOMPARE(ids(read.posts), QStringList{u"r"_s});

        r.listings.insert(u"notes"_s, {{u"n1"_s, u"مذكرة أولى"_s, u"سطر\nثان"_s}});
        const auto cards = SearchPage::suggestionsFor(r);
        QCOMPARE(cards.first().type, u"post"_s);
        // Six posts, one video, one space and one note make nine cards, posts first and listings
        // last.
        QCOMPARE(cards.size(), 6 + 1 + 1 + 1);
        QCOMPARE(cards.last().type, u"note"_s);
        // The line break in the note becomes a blank, so the subtitle stays on one line.
        QCOMPARE(cards.last().subtitle, u"سطر ثان"_s);
        QCOMPARE(SearchPage::typeLabel(u"job"_s), u"باحث عن عمل"_s);
        // A type without a label of its own gets the general word for a result.
        QCOMPARE(SearchPage::typeLabel(u"other"_s), u"نتيجة"_s);
    }

    // Marks, hamza seats, taa marbuta, alef maqsura, tatweel, case and digits do not count; a
    // match is marked as whole words of the text as written.
    void matchedWords_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        // The expected pieces are written as they stand in the text, with its marks and letter
        // forms, not as they are typed in the query.
        QTest::newRow("hamza seat")
            << u"انهيت"_s << u"لقد أنهيت الكتاب"_s << QStringList{u"أنهيت"_s};
        QTest::newRow("tanween") << u"شيئا جديدا"_s << u"تعلمت شيئاً جديداً اليوم"_s
                                 << QStringList{u"شيئاً جديداً"_s};
        QTest::newRow("taa marbuta")
            << u"قراءه روايه"_s << u"أحب قراءة رواية قصيرة"_s << QStringList{u"قراءة رواية"_s};
        // Two letters inside a word mark the whole word, and only that word: the next one does not
        // hold them.
        QTest::newRow("part of a word")
            << u"قر"_s << u"أحب قراءة رواية"_s << QStringList{u"قراءة"_s};
        // Without its marks the word ends in the query's two letters. The piece must take in the
        // mark after the last letter too, or the word would be cut before its end.
        QTest::newRow("last letters with their marks")
            << u"مد"_s << u"قال مُحمَّدٌ"_s << QStringList{u"مُحمَّدٌ"_s};
        QTest::newRow("marks in the query") << u"كَتَبَ"_s << u"كتب الدرس"_s << QStringList{u"كتب"_s};
        // Two blanks stand after the match. HTML folds a run of blanks into one unless told
        // otherwise, so this row shows whether the marked text keeps both.
        QTest::newRow("tatweel") << u"جميل"_s << u"يوم جمـــيل  جدا"_s << QStringList{u"جمـــيل"_s};
        QTest::newRow("alef maqsura")
            << u"مستشفي"_s << u"إلى المستشفى"_s << QStringList{u"المستشفى"_s};
        QTest::newRow("latin case") << u"QT"_s << u"تعلمت Qt اليوم"_s << QStringList{u"Qt"_s};
        QTest::newRow("digits") << u"2026"_s << u"عام ٢٠٢٦ سعيد"_s << QStringList{u"٢٠٢٦"_s};
        QTest::newRow("every match")
            << u"بحر"_s << u"بحر ثم بحر"_s << QStringList{u"بحر"_s, u"بحر"_s};
        // The query and the text hold what looks like a tag. It has to be escaped in the HTML, or
        // it would vanish from the shown text and turn the rest bold.
        QTest::newRow("markup stays text") << u"<b>"_s << u"نص <b> هنا"_s << QStringList{u"<b>"_s};
        QTest::newRow("no match") << u"سماء"_s << u"بحر"_s << QStringList{};
        QTest::newRow("blank query") << u"  "_s << u"بحر"_s << QStringList{};
    }
    void matchedWords() {
        QFETCH(QString, query);
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        QStringList spans;
        // Start and length count in the text as written and not in a simplified copy, so mid() on
        // the original yields the piece with its marks.
        for (const halvio::SearchMatch::Span& s : halvio::SearchMatch::spans(text, query))
            spans << text.mid(s.start, s.length);
        QCOMPARE(spans, marked);
        // holds() and spans() must agree: a text counts as a match exactly when there is something
        // to mark in it.
        QCOMPARE(halvio::SearchMatch::holds(text, query), !marked.isEmpty());
        const QString html = halvio::SearchMatch::marked(text, query, Qt::blue);
        // Without a match marked() returns an empty string and not the plain text, so a caller has
        // to show the text itself.
        if (marked.isEmpty()) {
            QVERIFY(html.isEmpty());
            return;
        }
        // The text as written, spaces and all, in one paragraph.
        const auto [shown, bold] = shownAndMarked(html);
        QCOMPARE(shown, text);
        QCOMPARE(bold, marked);
    }

    void readerFindsWhatTheFeedShows() {
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        auto a = users.take(), b = users.take(), c = users.take();
        QVERIFY(a->ok() && b->ok() && c->ok());
        // `a` blocks `c`, written with the admin's rights before any search is made.
        QVERIFY(harness
                    .admin("POST", u"/rest/v1/blocks"_s,
                           QJsonObject{{u"user_id"_s, a->userId()},
                                       {u"blocked_user_id"_s, c->userId()}})
                    .ok());
        // The eight hex digits make the word this run's own, so posts from other tests cannot join
        // the results that are compared exactly.
        const QString word = u"رحلة"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString text = u"#"_s + word + u" إلى البحر"_s;
        const QString shown = write(*a, {{u"content"_s, text}});
        const QString hidden = write(*a, {{u"content"_s, text}, {u"is_anonymous"_s, true}});
        QVERIFY(!shown.isEmpty() && !hidden.isEmpty());

        halvio::test::TestPosts postsB(b->client()), postsC(c->client());
        // Each search reads through its own user's client, so the two differ in who is asking and
        // not in how they ask.
        SearchApi searchB({nullptr, &postsB.pages, {}, {}}),
            searchC({nullptr, &postsC.pages, {}, {}});
        // toUpper() changes the word's hex letters and leaves the Arabic ones alone, so this tests
        // case and outer blanks at once.
        HALVIO_AWAIT_OK(found, searchB.searchEverything(u"  "_s + word.toUpper() + u" "_s, 50));
        QStringList got = ids(found.value->posts);
        // Both lists are sorted because the order of the hits is not what is tested here.
        got.sort();
        QStringList both{shown, hidden};
        both.sort();
        QCOMPARE(got, both);
        for (const Post& p : found.value->posts)
            if (p.id == hidden)
                QVERIFY(p.userId.isEmpty());
        // The listings have five entries although this test has put nothing into them, so their
        // number says nothing about hits.
        QCOMPARE(found.value->listings.size(), 5);
        HALVIO_AWAIT_OK(blocked, searchC.searchEverything(word, 50));
        // Only the signed post is looked for: it must be missing for the blocked reader.
        QVERIFY(!ids(blocked.value->posts).contains(shown));
        HALVIO_AWAIT_OK(blank, searchB.searchEverything(u"   "_s, 50));
        QVERIFY(blank.value->isEmpty());
        // Over 10,000 characters of this test's own word: another test's post of one letter
        // repeated cannot match it.
        HALVIO_AWAIT_OK(longText,
                        searchB.searchEverything(word.repeated(10000 / word.size() + 1), 50));
        // The word has 12 characters, so 10000 / 12 + 1 = 834 copies make a query of 10,008. It
        // must come back as a successful search that finds nothing, not as a failure.
        QVERIFY(longText.value->posts.isEmpty());
        QVERIFY(a->settle() && b->settle() && c->settle());
    }

    void pageSuggestsAndRemembers() {
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        auto a = users.take();
        QVERIFY(a->ok());
        const QString word = u"شاطئ"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString day = u"يوم على "_s + word;
        QVERIFY(!write(*a, {{u"content"_s, day}}).isEmpty());
        halvio::test::TestPosts posts(a->client());
        SearchApi search({nullptr, &posts.pages, {}, {}});
        // One box serves both rounds of the loop, so the dark round starts with the history the
        // light round left.
        halvio::Box& box =
            halvio::Box::open(u"search-page-"_s + QUuid::createUuid().toString(QUuid::Id128));
        const QString userId = a->userId();
        for (const bool dark : {false, true}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            auto* page = new SearchPage({&search, nullptr, {&box, [userId] { return userId; }}});
            halvio::Navigator navigator(page);
            // The rounds differ in width as well as in theme: light is shown at 500 pixels, dark
            // at 1400.
            navigator.resize(dark ? 1400 : 500, 800);
            navigator.show();
            QVERIFY(QTest::qWaitForWindowExposed(&navigator));
            // Made before the text is set, so a signal sent early would be counted too.
            QSignalSpy shown(page, &SearchPage::suggestionsShown);
            // Typed in two steps within the pause.
            page->field()->setText(word.left(4));
            // The second text follows at once, with no event loop between the two, so the first
            // four letters must not lead to an answer of their own.
            page->field()->setText(word);
            QVERIFY(halvio::test::waitFor([&] { return !shown.isEmpty(); }));
            // One answer for the whole word: typing waited for a pause.
            QCOMPARE(shown.size(), 1);
            QVERIFY(!page->suggestions().isEmpty());
            QCOMPARE(page->suggestions().first().type, u"post"_s);
            halvio::test::saveScreenshot(&navigator, dark ? u"search_page_suggestions_dark"_s
                                                          : u"search_page_suggestions_light"_s);
            // Submitting opens the results, which remember the query.
            QTest::keyClick(page->field(), Qt::Key_Return);
            halvio::SearchResultsPage* results = nullptr;
            // The page is looked up again on each try, because it does not exist until the
            // navigator has opened it; only then can its loading state be asked.
            QVERIFY(halvio::test::waitFor([&] {
                results = halvio::test::findByName<halvio::SearchResultsPage>(
                    &navigator, u"searchResultsPage"_s);
                return results && !results->isLoading();
            }));
            QCOMPARE(results->shown().size(), 1);
            QCOMPARE(results->shown().first().type, u"post"_s);
            // Tab 2 has no place for a text post and shows the label for no results. Going back to
            // tab 1 brings the post again, so switching filters the results and does not lose
            // them.
            results->tabs()->setCurrentIndex(2);
            QVERIFY(results->shown().isEmpty());
            QVERIFY(halvio::test::findByName(results, u"searchResultsNone"_s));
            results->tabs()->setCurrentIndex(1);
            QCOMPARE(results->shown().size(), 1);
            halvio::test::saveScreenshot(&navigator, dark ? u"search_results_dark"_s
                                                          : u"search_results_light"_s);
            results->_openHistorySheet();
            // The sheet is looked for from the window and not from the results page, since it need
            // not be a child of that page.
            QVERIFY(halvio::test::waitFor([&] {
                return halvio::test::findByName(navigator.window(), u"searchHistorySheet"_s);
            }));
            // The sheet can be found before it is drawn. This wait keeps the event loop running,
            // so the picture shows it finished.
            QTest::qWait(250);
            halvio::test::saveScreenshot(navigator.window(), dark
                                                                 ? u"search_history_sheet_dark"_s
                                                                 : u"search_history_sheet_light"_s);
            halvio::closeSheet(
                halvio::test::findByName(navigator.window(), u"searchHistorySheet"_s));
            // Closing is waited for and not assumed, or the sheet could still lie over the page in
            // the next steps.
            QVERIFY(halvio::test::waitFor([&] {
                return !halvio::test::findByName(navigator.window(), u"searchHistorySheet"_s);
            }));
            if (navigator.canPop())
                navigator.pop();
            QVERIFY(halvio::test::waitFor([&] { return page->isVisible(); }));
            // An empty field brings back the history, where the query just submitted has a row
            // named after its id, in lower case.
            page->field()->clear();
            QVERIFY(halvio::test::waitFor([&] {
                return halvio::test::findByName(page, u"searchHistory_query:"_s + word.toLower());
            }));
            halvio::test::saveScreenshot(&navigator, dark ? u"search_page_history_dark"_s
                                                          : u"search_page_history_light"_s);
            page->field()->setText(u"   "_s);
            // No wait here: a blank text must empty the suggestions at once, without the pause
            // that typing has.
            QVERIFY(page->suggestions().isEmpty());
        }
        // The theme belongs to the whole application, so the dark one would stay on for the tests
        // that follow.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // Two rounds submitted the same word, yet one entry is stored, since a repeated query
        // replaces the earlier one.
        QCOMPARE(box.get(halvio::SearchHistoryService::keyFor(userId)).toArray().size(), 1);
        QVERIFY(a->settle());
    }

    // On the results page each history entry leaves on its own from the sheet; and when the
    // history cannot be written, a result card still opens its target.
    void resultsPageHistoryEntries() {
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        auto a = users.take();
        QVERIFY(a->ok());
        const QString word = u"منارة"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString content = u"صورة "_s + word;
        const QString postId = write(*a, {{u"content"_s, content}});
        QVERIFY(!postId.isEmpty());
        // The name is kept because the box's file is opened a second time below, through
        // filePathFor(), to make its writes fail.
        const QString boxName = u"search-results-"_s + QUuid::createUuid().toString(QUuid::Id128);
        halvio::Box& box = halvio::Box::open(boxName);
        halvio::AppServices::Options rootOptions;
        rootOptions.client = &a->client();
        rootOptions.box = &box;
        const auto root = std::make_shared<halvio::AppServices>(rootOptions);
        auto* page = new SearchPage(root->searchPage());
        halvio::Navigator navigator(page);
        // Takes the place of the real screens: it notes each opening in `seen`, so a click can be
        // checked without building the target page.
        halvio::test::RecordingScreens screens;
        halvio::ScreenOpener::attach(&navigator, &screens);
        navigator.resize(500, 800);
        navigator.show();
        page->field()->setText(word);
        // Return is pressed straight after the text is set, so the results must not depend on
        // suggestions having arrived first.
        QTest::keyClick(page->field(), Qt::Key_Return);
        halvio::SearchResultsPage* results = nullptr;
        QVERIFY(halvio::test::waitFor([&] {
            results = halvio::test::findByName<halvio::SearchResultsPage>(&navigator,
                                                                          u"searchResultsPage"_s);
            return results && !results->isLoading() && !results->shown().isEmpty();
        }));
        const QString cardName = u"searchResult_post_"_s + postId;
        // The card is looked up afresh at each use and no pointer is kept, as the page may have
        // rebuilt its cards in between.
        const auto card = [&] { return halvio::test::findByName<QPushButton>(results, cardName); };
        QVERIFY(halvio::test::waitFor([&] { return card() != nullptr; }));
        // The post as written, the query's word marked in the same line.
        auto* line = halvio::test::findByName<QLabel>(card(), u"searchCardSubtitle"_s);
        QVERIFY(line);
        // A plain-text label would show the markup as letters, so the format is checked before the
        // marked words.
        QCOMPARE(line->textFormat(), Qt::RichText);
        QCOMPARE(shownAndMarked(line->text()), qMakePair(content, QStringList{word}));
        card()->click();
        QVERIFY(halvio::test::waitFor(
            [&] { return screens.seen.count(u"fullView "_s + postId) == 1; }));
        const QString key = halvio::SearchHistoryService::keyFor(a->userId());
        // Submitting stored the query and the click stored the post, which makes two entries.
        // Writing them takes its time, so the count is waited for.
        QVERIFY(halvio::test::waitFor([&] { return box.get(key).toArray().size() == 2; }));

        // The query leaves the sheet and the history; the hit stays.
        results->_openHistorySheet();
        const QString queryId = u"query:"_s + word.toLower();
        QToolButton* remove = nullptr;
        QVERIFY(halvio::test::waitFor([&] {
            remove = halvio::test::findByName<QToolButton>(
                navigator.window(), u"searchHistorySheetRemove_"_s + queryId);
            // The button must be visible as well as present, since the sheet's parts can exist
            // before they are shown.
            return remove && remove->isVisible();
        }));
        remove->click();
        QVERIFY(halvio::test::waitFor([&] {
            return !halvio::test::findByName(navigator.window(),
                                             u"searchHistorySheet_"_s + queryId);
        }));
        // The row can leave the sheet before the box has been written, so the store gets a wait of
        // its own.
        QVERIFY(halvio::test::waitFor([&] { return box.get(key).toArray().size() == 1; }));
        QCOMPARE(box.get(key).toArray().first().toObject().value(u"type"_s).toString(), u"post"_s);
        halvio::closeSheet(halvio::test::findByName(navigator.window(), u"searchHistorySheet"_s));

        // The device's store refuses every write from now on.
        {
            // A second connection to the box's own SQLite file, under a name of its own so that it
            // cannot replace one already in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, boxName);
            db.setDatabaseName(halvio::Box::filePathFor(boxName));
            QVERIFY(db.open());
            QSqlQuery q(db);
            // A trigger is stored in the database file, so it also holds for the connection the
            // box has open. RAISE(ABORT) makes the statement fail and undoes what it did.
            QVERIFY(q.exec(u"CREATE TRIGGER refuse_insert BEFORE INSERT ON entries "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
            // A put may insert a new key or update one that is there, so both ways have to be
            // refused.
            QVERIFY(q.exec(u"CREATE TRIGGER refuse_update BEFORE UPDATE ON entries "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
            db.close();
        }
        // Called after the block has ended: Qt wants no QSqlDatabase or QSqlQuery of a connection
        // left when it is removed, and the braces destroy both.
        QSqlDatabase::removeDatabase(boxName);
        // Shows that the refusal reaches the box itself. Without this the last click might pass
        // simply because writing still worked.
        QVERIFY(!box.put(u"probe"_s, 1));
        QVERIFY(halvio::test::waitFor([&] { return card() != nullptr; }));
        card()->click();
        // The count goes from 1 to 2: the same post is opened once more although its history entry
        // cannot be stored.
        QVERIFY(halvio::test::waitFor(
            [&] { return screens.seen.count(u"fullView "_s + postId) == 2; }));
        QVERIFY(a->settle());
    }

private:
    // Inserts the row as `who`'s own and returns its id, or an empty string when the insert fails;
    // callers check for that first.
    QString write(SignedInClient& who, QJsonObject row) {
        row.insert(u"user_id"_s, who.userId());
        const auto out =
            await(who->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
        return out.ok() ? out.value->data.toObject().value(u"id"_s).toString() : QString();
    }

    // Declared before the pool that is built from it, and so destroyed after it.
    BackendHarness harness;
    halvio::test::SignedInPool users{harness, u"search"_s};
};

// The pages are widgets and need the QApplication that QTEST_MAIN creates; a core application
// would not do.
QTEST_MAIN(SearchPageTest)
#include "search_page_test.moc"
