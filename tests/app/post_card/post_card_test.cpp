// The post card against the local backend, as readers of their own see it: reacting through
// the picker (counts and the reader's own kind right on a second client), a save that fails
// and is put back, the loader reading a post once however often its card is built, answers
// that arrive after the card is gone, anonymous authors, links and program attachments, the
// header's inline follow and join, the place sheet, and screenshots of the forms light and dark
// at 500 and 1280 px.
#include "app/badges/interactive_verified_badge.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/media/feed_image.h"
#include "app/media/full_screen_image_page.h"
#include "app/post_card/animated_reaction_picker.h"
#include "app/post_card/body/link_preview.h"
#include "app/post_card/body/post_body_text.h"
#include "app/post_card/body/post_skeleton.h"
#include "app/post_card/body/shared_post_preview.h"
#include "app/post_card/original_post_page.h"
#include "app/post_card/post_action_row.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_api.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_header.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/post_stats_row.h"
#include "app/post_card/relative_time_ticker.h"
#include "app/post_card/story_post_tile.h"
#include "app/posts/post_lists_api.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "app/profiles/identity/glowing_avatar.h"
#include "app/profiles/identity/story_ring_cache.h"
#include "app/social_graph/sound_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/navigator.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"
#include "tests/app/media/media_test_server.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::PostCard;
using halvio::PostCardContext;
using halvio::ReactionType;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// One reader: a signed-in client and the card context built on it.
struct CardReader {
    // Declared before the context, so it is destroyed after it: members go in reverse order, and
    // the context is built on this client.
    std::unique_ptr<SignedInClient> client;
    // Null when sign-in failed; the destructor checks for that before it asks the loader.
    std::shared_ptr<PostCardContext> context;
    // Addresses the card asked to open. reader() replaces the real action with one that appends
    // here, so nothing leaves the test process.
    QList<QUrl> opened;
    // Address and file name of each download asked for, recorded the same way and not fetched.
    QList<QPair<QUrl, QString>> downloaded;
    // Reads still running would resume on a client that is gone.
    ~CardReader() {
        // The body of a destructor runs before the members are released, so client and context are
        // still whole while the event loop turns here. The wait ends after 15 seconds at the
        // latest. Keep a window with cards declared after its readers, so that the cards go first
        // and start no more reads.
        if (context && context->loader)
            waitFor([this] { return context->loader->pendingReads() == 0; }, 15000);
    }
};

// Text of a named label, or an empty string when there is none. A missing label and an empty one
// look alike, so compare against a text that is not empty.
QString findLabel(QWidget* root, const QString& name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

} // namespace

// Each test makes its people with reader(), its window with host() and its rows through the
// harness, then drives the card by clicks, emitted signals or direct calls. Readers are declared
// before the window: locals are destroyed in reverse, so the cards go while their contexts still
// live. A card is owned by the window once it is in the layout.
class PostCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. Test-mode paths and the in-memory store keep the run away from
    // the user's own settings and sign-in. Sounds are switched off, yet several tests count
    // SoundService::requested, so that signal has to be sent even while sound is disabled.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::SoundService::instance().setSoundEnabled(false);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // QtTest runs none of the test functions when initTestCase fails, so a missing backend is
        // reported once here and not by every test in turn.
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    // Follows one post through two clients: alice picks love on the strip, bob reads it back and
    // adds a like with a plain click, then alice takes hers back. After each step the other
    // person's read shows what the backend holds, as opposed to what alice's card shows.
    void reactingThroughThePickerReachesASecondClient() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        auto bob = reader(u"bob"_s);
        const QString postId = insertPost(author->client->userId(), u"منشور للتفاعل"_s);
        QVERIFY(!postId.isEmpty());

        auto window = host(500);
        PostCard* card = addCard(*window, *alice, postId);
        QVERIFY(card);
        QCOMPARE(card->actionRow()->reactLabel(), u"أعجبني"_s);

        // Long press opens the strip; a tap on love chooses it.
        QWidget* react = findByName(card, u"reactButton"_s);
        QVERIFY(react);
        QVERIFY(waitFor([&] { return react->isVisible() && card->canComment().has_value(); }));
        // Both spies are set up before the press, since a signal sent earlier than its spy is
        // lost.
        QSignalSpy settled(card, &PostCard::reactionSettled);
        QSignalSpy longPress(card->actionRow(), &halvio::PostActionRow::reactLongPressed);
        QTest::mousePress(react, Qt::LeftButton, {}, react->rect().center());
        // The button is held until the long press is reported. Letting go sooner would make this a
        // tap, which reacts with Like and opens no strip.
        QVERIFY(longPress.wait(3000));
        QTest::mouseRelease(react, Qt::LeftButton, {}, react->rect().center());
        // The hold opened the card's own strip over the window.
        halvio::AnimatedReactionPicker* picker = nullptr;
        QVERIFY(waitFor([&] {
            picker = shownPicker();
            return picker != nullptr;
        }));
        QCOMPARE(picker->reactions().size(), 25);
        // The items start one after another; waiting for all 25 gives the screenshot a full strip
        // and makes sure the love item can be clicked.
        QVERIFY(waitFor([&] { return picker->startedItems() == 25; }));
        halvio::test::saveScreenshot(window.get(), u"post_card_picker_500_light"_s);
        QWidget* love = picker->itemFor(ReactionType::Love);
        QVERIFY(love);
        // Created after the strip is open, so that only the sound of the choice is counted.
        QSignalSpy sounds(&halvio::SoundService::instance(), &halvio::SoundService::requested);
        QTest::mouseClick(love, Qt::LeftButton);
        // Optimistic at once, then saved and read back; the strip is gone.
        QVERIFY(waitFor(
            [&] { return int(card->post().currentUserReaction) == int(ReactionType::Love); }));
        QVERIFY(waitFor([&] { return shownPicker() == nullptr; }));
        QCOMPARE(card->actionRow()->reactLabel(), u"أحببتُه"_s);
        // The save may have finished during the waits above. QSignalSpy::wait returns true only
        // for a signal that arrives while it waits, so the count is looked at first; otherwise a
        // quick backend would cost 15 seconds and fail.
        QVERIFY(settled.size() == 1 || settled.wait(15000));
        QCOMPARE(settled.first().first().toBool(), true);
        QCOMPARE(sounds.size(), 1);
        // These are the values after the read back: a Love entry of 1 and one like, the same as
        // the optimistic ones, so the reaction was not counted twice.
        QCOMPARE(card->post().reactionCounts.value(ReactionType::Love), 1);
        QCOMPARE(card->post().likesCount, 1);

        // Bob sees alice's love and no reaction of his own.
        auto seen = await(bob->context->posts->reads.getPostByIdWithReactions(postId));
        // Two levels to check: ok() says the read ended without an error, and the value inside is
        // an optional that is empty when no such post is visible to the reader.
        QVERIFY2(seen.ok() && *seen.value, qPrintable(seen.describe()));
        QCOMPARE((*seen.value)->reactionCounts.value(ReactionType::Love), 1);
        QCOMPARE(int((*seen.value)->currentUserReaction), int(ReactionType::None));

        // Bob likes through his card; alice's counts then hold both.
        PostCard* bobCard = addCard(*window, *bob, postId);
        QVERIFY(bobCard);
        QSignalSpy bobSettled(bobCard, &PostCard::reactionSettled);
        // A short click on the react button chooses Like without opening the strip.
        QTest::mouseClick(findByName(bobCard, u"reactButton"_s), Qt::LeftButton);
        QVERIFY(bobSettled.wait(15000));
        auto again = await(alice->context->posts->reads.getPostByIdWithReactions(postId));
        QVERIFY(again.ok() && *again.value);
        QCOMPARE((*again.value)->reactionCounts.value(ReactionType::Like), 1);
        QCOMPARE((*again.value)->reactionCounts.value(ReactionType::Love), 1);
        QCOMPARE(int((*again.value)->currentUserReaction), int(ReactionType::Love));

        // Picking the kind one has takes it back, silently.
        QSignalSpy back(card, &PostCard::reactionSettled);
        QSignalSpy silent(&halvio::SoundService::instance(), &halvio::SoundService::requested);
        // Calls the handler directly with the kind already chosen. The sound spy was set up just
        // before, so a count of zero shows that taking a reaction back makes no sound.
        QVERIFY(await(card->_react(ReactionType::Love)).ok());
        QCOMPARE(silent.size(), 0);
        QVERIFY(back.size() == 1 || back.wait(15000));
        auto after = await(bob->context->posts->reads.getPostByIdWithReactions(postId));
        QVERIFY(after.ok() && *after.value);
        // value() gives 0 for a kind that is not in the map, so this holds whether the backend
        // leaves the entry out or reports zero.
        QCOMPARE((*after.value)->reactionCounts.value(ReactionType::Love), 0);
        QCOMPARE(card->actionRow()->reactLabel(), u"أعجبني"_s);
    }

    // Shows the way back: the post is deleted behind the card's back, the tap changes the card at
    // once, and the failed save must restore kind, counts, likes and label, then say so in a snack
    // bar.
    void failedSaveIsPutBackAndSaid() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        const QString postId = insertPost(author->client->userId(), u"سيُحذف"_s);
        auto window = host(500);
        PostCard* card = addCard(*window, *alice, postId);
        QVERIFY(card);
        QList<Post> reported;
        // The post is gone before the reader reacts: the save fails.
        harness.adminRest("DELETE", u"/rest/v1/posts?id=eq."_s + postId);
        QSignalSpy settled(card, &PostCard::reactionSettled);
        QTest::mouseClick(findByName(card, u"reactButton"_s), Qt::LeftButton);
        // No event loop has turned since the click, so this is the optimistic state, set before
        // the backend could answer.
        QCOMPARE(int(card->post().currentUserReaction), int(ReactionType::Like));
        QVERIFY(card->isReacting());
        // A second reaction while the first is on its way is not taken, nor heard.
        QSignalSpy sounds(&halvio::SoundService::instance(), &halvio::SoundService::requested);
        // The call ends normally without doing anything because the card is still busy with the
        // first save. Kind and sound count show that it was dropped and not queued.
        QVERIFY(await(card->_react(ReactionType::Sad)).ok());
        QCOMPARE(sounds.size(), 0);
        QCOMPARE(int(card->post().currentUserReaction), int(ReactionType::Like));
        QVERIFY(settled.wait(15000));
        // The argument of reactionSettled tells whether the save held; false is what leads to the
        // values being put back.
        QCOMPARE(settled.first().first().toBool(), false);
        QCOMPARE(int(card->post().currentUserReaction), int(ReactionType::None));
        // The map must be empty again, as it was before the tap. A Like entry of 0 left behind
        // would fail here.
        QVERIFY(card->post().reactionCounts.isEmpty());
        QCOMPARE(card->post().likesCount, 0);
        QCOMPARE(card->actionRow()->reactLabel(), u"أعجبني"_s);
        auto* snack = halvio::currentSnackBar(card);
        QVERIFY(snack);
        QCOMPARE(snack->text(), u"تعذر حفظ تفاعلك، حاول مرة أخرى"_s);
        // The busy flag must be cleared on the failing path too, or the button would take no
        // further reaction.
        QVERIFY(!card->isReacting());
    }

    // The place is looked up under its own flag: a reaction made meanwhile is taken, saved,
    // and kept when the place arrives.
    void aReactionDuringThePlaceLookupIsKept() {
        // Two pieces of work overlap on one card: the lookup of the missing place and the save of
        // a reaction. Each ends with a new version of the post, and neither may undo what the
        // other brought.
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        auto bob = reader(u"bob"_s);
        const QString postId = insertPost(author->client->userId(), u"من هنا"_s,
                                          {{u"location_id"_s, u"place-makkah"_s},
                                           {u"location_name"_s, u"مكة"_s},
                                           {u"location_latitude"_s, 21.42},
                                           {u"location_longitude"_s, 39.83}});
        auto loaded = await(alice->context->posts->reads.getPostByIdWithReactions(postId));
        QVERIFY(loaded.ok() && *loaded.value);
        // The copy a list hands over lacks the place.
        Post post = **loaded.value;
        // All four place fields are cleared, whatever the read returned, so that the card has to
        // look the place up itself.
        post.locationId.reset();
        post.locationName.reset();
        post.locationLatitude.reset();
        post.locationLongitude.reset();
        QSignalSpy sounds(&halvio::SoundService::instance(), &halvio::SoundService::requested);
        QList<Post> reported;
        halvio::PostCardOptions options;
        // The callback keeps a reference to the list, which is declared before the window and so
        // outlives the card that calls it.
        options.onPostUpdated = [&reported](const Post& p) { reported.append(p); };
        auto window = host(500);
        // Built directly and not with addCard(), which waits until the card is ready; by then the
        // lookup could be over and the overlap this test needs would be gone.
        auto* card = new PostCard(post, options, *alice->context);
        window->layout()->addWidget(card);
        QVERIFY(card->isLookingUpLocation());
        QSignalSpy settled(card, &PostCard::reactionSettled);
        // Started without being awaited. The checks right after it rely on the reaction running up
        // to its first wait at once: kind, busy flag and sound are there before the event loop
        // turns.
        halvio::spawn(card->_react(ReactionType::Like));
        QCOMPARE(int(card->post().currentUserReaction), int(ReactionType::Like));
        QVERIFY(card->isReacting());
        QCOMPARE(sounds.size(), 1);
        QVERIFY(settled.wait(15000));
        QVERIFY(settled.first().first().toBool());
        // Save and lookup may end in either order, so each is waited for by itself.
        QVERIFY(waitFor([card] { return !card->isLookingUpLocation(); }));
        QVERIFY(waitFor([card] { return card->post().locationName == u"مكة"_s; }));
        QCOMPARE(card->post().locationId, std::optional<QString>(u"place-makkah"_s));
        QCOMPARE(card->post().locationLatitude.value_or(0), 21.42);
        // The arriving place must be merged into the post as it is now. Had it been merged into
        // the copy from before the reaction, the kind would be None and the likes 0 here.
        QCOMPARE(int(card->post().currentUserReaction), int(ReactionType::Like));
        QCOMPARE(card->post().likesCount, 1);
        QVERIFY(findByName(card->header(), u"postLocation"_s));
        QVERIFY(!reported.isEmpty());
        // The owner of the list is told about the place as well, so its copy does not lack it the
        // next time a card is built.
        QCOMPARE(reported.last().locationName, std::optional<QString>(u"مكة"_s));
        // Bob's read goes to the backend, which shows that the reaction was saved and not merely
        // kept on the card.
        auto seen = await(bob->context->posts->reads.getPostByIdWithReactions(postId));
        QVERIFY(seen.ok() && *seen.value);
        QCOMPARE((*seen.value)->reactionCounts.value(ReactionType::Like), 1);
    }

    // The ring around the author's avatar: a story not yet expired gives one, an expired one
    // or none gives none, and the cards of one pass ask in one read.
    void authorAvatarsShowTheStoryRing() {
        auto withStory = reader(u"storyteller"_s);
        auto expired = reader(u"expired"_s);
        auto alice = reader(u"alice"_s);
        // One moment is taken for all the story times, so the two rows differ only by the offsets:
        // one ends an hour from now, the other began two hours ago and ended one hour ago.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/stories"_s,
                                QJsonObject{{u"user_id"_s, withStory->client->userId()},
                                            {u"expires_at"_s,
                                             now.addSecs(3600).toString(Qt::ISODateWithMs)}})
                     .isNull());
        QVERIFY(
            !harness
                 .adminRest(
                     "POST", u"/rest/v1/stories"_s,
                     QJsonObject{{u"user_id"_s, expired->client->userId()},
                                 {u"created_at"_s, now.addSecs(-7200).toString(Qt::ISODateWithMs)},
                                 {u"expires_at"_s, now.addSecs(-3600).toString(Qt::ISODateWithMs)}})
                 .isNull());
        auto window = host(500);
        // Both posts are read before either card is made: the reads turn the event loop, and
        // the cache's batch could go out between two cards made apart.
        QList<Post> posts;
        // Each of the two people writes one post, and alice reads both before a card exists. The
        // order matters below: index 0 has a running story, index 1 an expired one.
        for (const auto* who : {withStory.get(), expired.get()}) {
            const QString postId = insertPost(who->client->userId(), u"قصتي"_s);
            auto loaded = await(alice->context->posts->reads.getPostByIdWithReactions(postId));
            QVERIFY(loaded.ok() && *loaded.value);
            posts.append(**loaded.value);
        }
        QList<PostCard*> cards;
        // No wait stands between the two constructors, so both authors are asked for within the
        // same turn of the event loop and fall into one batch.
        for (const Post& post : std::as_const(posts))
            cards.append(new PostCard(post, {}, *alice->context));
        for (PostCard* card : cards)
            window->layout()->addWidget(card);
        QVERIFY(cards[0]->header()->storyAvatar());
        QVERIFY(waitFor([&] { return cards[0]->header()->storyAvatar()->hasStory(); }));
        // Both authors went out in the same read, so once the first ring is there the answer for
        // the second is in as well. Without that this check could pass merely because nothing had
        // arrived yet.
        QVERIFY(!cards[1]->header()->storyAvatar()->hasStory());
        // One lookup for two cards. A second one would mean that the cards ask separately.
        QCOMPARE(alice->context->storyRings->lookups(), 1);
        // The periodic repaint asks the cache, not the backend.
        cards[0]->header()->refreshTimes();
        cards[1]->header()->refreshTimes();
        QCOMPARE(alice->context->storyRings->lookups(), 1);
    }

    // Stories are written by their author only and read by signed-in users outside a block.
    void storiesAreReadAndWrittenAsAllowed() {
        // Uses the people's own clients, not the admin call, because the backend's row rules apply
        // to signed-in users and are what is tested.
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        auto blocked = reader(u"blocked"_s);
        const QString authorId = author->client->userId();
        QVERIFY(await((*author->client)
                          ->from(u"stories"_s)
                          .insert(QJsonObject{{u"user_id"_s, authorId}})
                          .execute())
                    .ok());
        // Nobody writes a story in another's name.
        QVERIFY(!await((*alice->client)
                           ->from(u"stories"_s)
                           .insert(QJsonObject{{u"user_id"_s, authorId}})
                           .execute())
                     .ok());
        // The author blocks the third person, by a row the author writes; the check below shows
        // that the blocked person then no longer sees the author's story.
        QVERIFY(await((*author->client)
                          ->from(u"blocks"_s)
                          .insert(QJsonObject{{u"user_id"_s, authorId},
                                              {u"blocked_user_id"_s, blocked->client->userId()}})
                          .execute())
                    .ok());
        // A failed read counts as not seen. The positive checks on alice and the author show that
        // the call works at all, which gives the negative ones their meaning.
        auto seenBy = [&](CardReader& who) {
            auto read = await(who.context->cardApi->activeStoryAuthors({authorId}));
            return read.ok() ? read.value->contains(authorId) : false;
        };
        QVERIFY(seenBy(*alice));
        QVERIFY(seenBy(*author));
        QVERIFY(!seenBy(*blocked));
        // Only the author takes it down.
        QVERIFY(
            await(
                (*alice->client)->from(u"stories"_s).remove().eq(u"user_id"_s, authorId).execute())
                .ok());
        // The delete by alice reports success: a delete whose filter matches no row she may touch
        // is not an error. Only reading again tells that the story is still there.
        QVERIFY(seenBy(*alice));
        QVERIFY(
            await(
                (*author->client)->from(u"stories"_s).remove().eq(u"user_id"_s, authorId).execute())
                .ok());
        QVERIFY(!seenBy(*alice));
    }

    // The badges beside the names of the community and publisher forms say what they mean.
    void verifiedBadgesExplainThemselves_data() {
        // The gold column says which badge to look for on the card. The first row also switches on
        // showCommunityAuthor, which the test decides by the name of the row, so renaming that row
        // changes what it tests.
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<bool>("gold");
        QTest::newRow("community author first")
            << QJsonObject{{u"post_source_type"_s, u"community_post"_s},
                           {u"is_community_post"_s, true},
                           {u"community_id"_s, u"c1"_s},
                           {u"community_name"_s, u"نادي"_s},
                           {u"author_name"_s, u"خالد"_s},
                           {u"author_is_verified"_s, true}}
            << false;
        QTest::newRow("publisher author gold")
            << QJsonObject{{u"post_source_type"_s, u"community_post"_s},
                           {u"is_community_post"_s, true},
                           {u"community_id"_s, u"c1"_s},
                           {u"community_name"_s, u"نادي"_s},
                           {u"author_name"_s, u"خالد"_s},
                           {u"is_gold_verified"_s, true}}
            << true;
        // A plain author post: verified but not gold.
        QTest::newRow("author") << QJsonObject{{u"is_verified"_s, true}} << false;
    }
    void verifiedBadgesExplainThemselves() {
        QFETCH(QJsonObject, row);
        QFETCH(bool, gold);
        auto alice = reader(u"alice"_s);
        // The ids are random and belong to no row in the backend; the card is built from the map
        // alone.
        row.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        row.insert(u"user_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        row.insert(u"name"_s, u"كاتب"_s);
        row.insert(u"content"_s, u"نص"_s);
        row.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        halvio::PostCardOptions options;
        // Tied to the row's name in the data function above.
        options.showCommunityAuthor =
            QTest::currentDataTag() == QByteArray("community author first");
        auto window = host(500);
        auto* card = new PostCard(Post::fromMap(row), options, *alice->context);
        window->layout()->addWidget(card);
        QVERIFY(waitFor([card] { return card->isVisible(); }));
        halvio::InteractiveVerifiedBadge* badge = nullptr;
        // A card can carry more than one badge. The one whose gold flag fits the row is taken, the
        // last of them if there are several, and a card without a match fails at the next check.
        for (auto* b : card->findChildren<halvio::InteractiveVerifiedBadge*>())
            if (b->isGold() == gold)
                badge = b;
        QVERIFY(badge);
        QSignalSpy profiles(card, &PostCard::profileRequested);
        QTest::mouseClick(badge, Qt::LeftButton);
        QWidget* info = nullptr;
        QVERIFY(waitFor([&] {
            // Reset on each try so that a pointer from an earlier turn is not reused. The search
            // goes over all widgets of the application because the information may be shown
            // outside the card.
            info = nullptr;
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == u"verificationInfo"_s && w->isVisible())
                    info = w;
            return info != nullptr;
        }));
        // The badge explains; it does not open the profile behind it.
        QCOMPARE(profiles.size(), 0);
        QTest::mouseClick(findByName(info, u"verificationInfoClose"_s), Qt::LeftButton);
        // Waits until it is really gone. One left open would be found by the next row and taken
        // for its own.
        QVERIFY(waitFor([&] {
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == u"verificationInfo"_s && w->isVisible())
                    return false;
            return true;
        }));
    }

    // The action row of a full-screen picture works as the card's: a long press opens the
    // picker, a reaction made there shows on the page and on the card.
    void fullScreenRowsActAsTheCards() {
        // The page has an action row and a stats row of its own, while the post and the save
        // belong to the card. The test reacts on the page and looks at both.
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        const QString postId =
            insertPost(author->client->userId(), u"صورة"_s,
                       {{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://x.example/a.png"_s}});
        QVERIFY(!postId.isEmpty());
        auto window = host(500);
        PostCard* card = addCard(*window, *alice, postId);
        QVERIFY(card);
        auto* image = card->findChild<halvio::FeedImage*>();
        QVERIFY(image);
        // The picture need not have loaded: the tap is taken by the image widget itself and opens
        // the page.
        QTest::mouseClick(image, Qt::LeftButton);
        halvio::FullScreenImagePage* page = nullptr;
        QVERIFY(waitFor([&] {
            // maybeOf can return null and the current page can be another kind of page. In both
            // cases page stays null and the wait goes on.
            halvio::Navigator* navigator = halvio::Navigator::maybeOf(card);
            page = navigator ? qobject_cast<halvio::FullScreenImagePage*>(navigator->currentPage())
                             : nullptr;
            return page != nullptr;
        }));
        auto* row = page->findChild<halvio::PostActionRow*>();
        auto* stats = page->findChild<halvio::PostStatsRow*>();
        QVERIFY(row && stats);
        QSignalSpy settled(card, &PostCard::reactionSettled);
        // Sends the row's signal straight away in place of a real hold, which the picker test
        // already covers. The position is global, as the strip is placed by screen coordinates.
        Q_EMIT row->reactLongPressed(row->mapToGlobal(row->rect().center()));
        halvio::AnimatedReactionPicker* picker = nullptr;
        QVERIFY(waitFor([&] { return (picker = shownPicker()) != nullptr; }));
        QVERIFY(waitFor([&] { return picker->itemFor(ReactionType::Love) != nullptr; }));
        QTest::mouseClick(picker->itemFor(ReactionType::Love), Qt::LeftButton);
        // The row on the page changes first, then the card's row is compared without a further
        // wait: one update must reach both.
        QVERIFY(waitFor([&] { return int(row->reaction()) == int(ReactionType::Love); }));
        QCOMPARE(int(card->actionRow()->reaction()), int(ReactionType::Love));
        QVERIFY(settled.size() == 1 || settled.wait(15000));
        QVERIFY(settled.first().first().toBool());
        // Checked again after the save, because the read back replaces the post and must reach the
        // page's row as well.
        QCOMPARE(int(row->reaction()), int(ReactionType::Love));
        QCOMPARE(stats->shownKinds().size(), 1);
        QCOMPARE(int(stats->shownKinds().first()), int(ReactionType::Love));
    }

    // The post's own feeling is read against the catalogue: its icon, the stored text or the
    // entry's title, and no "يشعر بـ" before an activity.
    void feelingChipReadsTheCatalogue_data() {
        // The row column goes into the post as extra columns, text is what the chip must read,
        // icon whether it has a picture. In the third row the stored text has blanks around it and
        // no id, yet it must find its entry by title.
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("icon");
        QTest::newRow("activity by id")
            << QJsonObject{{u"reaction_id"_s, 66}, {u"reaction_text"_s, u"يشاهد"_s}} << u"يشاهد"_s
            << true;
        QTest::newRow("id without text: the entry's title")
            << QJsonObject{{u"reaction_id"_s, 66}} << u"يشاهد"_s << true;
        QTest::newRow("title without id")
            << QJsonObject{{u"reaction_text"_s, u" يشاهد "_s}} << u"يشاهد"_s << true;
        // An id the catalogue does not have: the stored text is shown with "يشعر بـ" in front of
        // it and without an icon, because whether it is an activity cannot be looked up.
        QTest::newRow("id missing from the catalogue")
            << QJsonObject{{u"reaction_id"_s, 987654}, {u"reaction_text"_s, u"سعيد جداً"_s}}
            << u"يشعر بـ سعيد جداً"_s << false;
    }
    void feelingChipReadsTheCatalogue() {
        QFETCH(QJsonObject, row);
        QFETCH(QString, text);
        QFETCH(bool, icon);
        auto author = reader(u"feeler"_s);
        const QString postId = insertPost(author->client->userId(), u"بشعور"_s, row);
        QVERIFY(!postId.isEmpty());
        auto window = host(500);
        PostCard* card = addCard(*window, *author, postId);
        QVERIFY(card);
        QLabel* label = nullptr;
        // The chip is not there when the card appears; it waits for the feeling to be read. The
        // assignment inside the condition ends the wait as soon as the label exists and keeps it
        // for the checks.
        QVERIFY(
            waitFor([&] { return (label = findByName<QLabel>(card, u"feelingText"_s)); }, 15000));
        // The label holds rich text, so it is turned into plain text before comparing. Otherwise
        // the markup around the words would be part of the comparison.
        QTextDocument shown;
        shown.setHtml(label->text());
        QCOMPARE(shown.toPlainText().trimmed(), text);
        QCOMPARE(findByName(card, u"feelingIcon"_s) != nullptr, icon);
    }

    // The loader outlives the cards and keeps what it read by post. The number of reads is taken
    // once everything is quiet, then the card is deleted and built again and the number must not
    // have moved.
    void aRebuiltCardReadsNothingAgain() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        const QString postId = insertPost(author->client->userId(), u"مع مرفق"_s);
        harness.adminRest("POST", u"/rest/v1/post_files"_s,
                          QJsonObject{{u"post_id"_s, postId},
                                      {u"user_id"_s, author->client->userId()},
                                      {u"file_name"_s, u"خطة.pdf"_s},
                                      {u"file_type"_s, u"application/pdf"_s},
                                      {u"file_size"_s, 1536},
                                      {u"file_url"_s, u"https://files.example/plan.pdf"_s}});
        auto window = host(500);
        PostCard* first = addCard(*window, *alice, postId);
        QVERIFY(first);
        QVERIFY(waitFor([&] { return first->postFiles().size() == 1; }, 15000));
        auto* loader = alice->context->loader;
        // The view goes out a moment after the card is built, with any others built meanwhile.
        QVERIFY(waitFor([&] { return loader->pendingReads() == 0; }, 15000));
        // Taken after pendingReads() reached zero, so no read of the first card can still be added
        // to it. The check that it is above zero keeps the later comparison from holding only
        // because nothing is counted.
        const int reads = loader->readsStarted();
        QVERIFY(reads > 0);
        // Built again (a lazy list scrolling it back in): the same rows, no new read.
        delete first;
        PostCard* again = addCard(*window, *alice, postId);
        QVERIFY(again);
        // The file is there as soon as the second card is ready, with no wait of its own, since it
        // comes from the loader's memory.
        QCOMPARE(again->postFiles().size(), 1);
        // addCard() has turned the event loop until the card was ready, so a read started by the
        // new card would have been counted by now. The post itself is read by addCard() outside
        // the loader and does not count.
        QCOMPARE(loader->readsStarted(), reads);
        QWidget* row = findByName(again, u"attachmentRow"_s);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        QVERIFY(waitFor([&] { return findByName(window.get(), u"attachmentQuestion"_s); }));
        QTest::mouseClick(findByName(window.get(), u"attachmentDownload"_s), Qt::LeftButton);
        // The download goes to the recording callback of the reader. The list of opened addresses
        // stays empty: the file is saved, not opened.
        QVERIFY(waitFor([&] { return alice->downloaded.size() == 1; }));
        QCOMPARE(alice->downloaded.first().first.toString(), u"https://files.example/plan.pdf"_s);
        QVERIFY(alice->opened.isEmpty());
    }

    // One request for a page gives each post what its own reads give; a followers-only post of
    // another user adds nothing, and views count once per reader.
    void pageReadsMatchEachPostsOwnReads() {
        // Makes three posts by one author: one with files, a mention and a feeling, one with
        // nothing, and one for followers only. Alice follows nobody, so the last is closed to her.
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        auto named = reader(u"named"_s);
        const QString authorId = author->client->userId();
        const QString shown = insertPost(authorId, u"مع مرفقين وإشارة"_s,
                                         {{u"reaction_id"_s, 12}, {u"reaction_text"_s, u"سعيد"_s}});
        const QString plain = insertPost(authorId, u"بلا شيء"_s);
        const QString closed =
            insertPost(authorId, u"للمتابعين فقط"_s, {{u"posts_privacy"_s, u"followers"_s}});
        QVERIFY(!shown.isEmpty() && !plain.isEmpty() && !closed.isEmpty());
        // The closed post gets the same files and mention as the open one. Were it left bare, its
        // absence from the answers would say nothing about who may read it.
        for (const QString& postId : {shown, closed}) {
            // The names go in against their alphabetical order. The lists are compared later in
            // the order they come, so page read and single read must also sort alike.
            for (const QString& name : {u"ب.pdf"_s, u"أ.txt"_s})
                QVERIFY(harness
                            .adminRest("POST", u"/rest/v1/post_files"_s,
                                       QJsonObject{{u"post_id"_s, postId},
                                                   {u"user_id"_s, authorId},
                                                   {u"file_name"_s, name},
                                                   {u"file_size"_s, 100},
                                                   {u"file_url"_s, u"https://files.example/f"_s}})
                            .isArray());
            QVERIFY(harness
                        .adminRest("POST", u"/rest/v1/post_mentions"_s,
                                   QJsonObject{{u"post_id"_s, postId},
                                               {u"mentioner_id"_s, authorId},
                                               {u"mentioned_user_id"_s, named->client->userId()}})
                        .isArray());
        }
        halvio::PostCardApi* api = alice->context->cardApi;
        halvio::PostsParts* posts = alice->context->posts;
        const QStringList ids{shown, plain, closed};
        // Three requests, each for the whole set of ids. Their values are optionals inside the
        // outcome, so the check below looks at the error and at the inner value before anything is
        // dereferenced.
        auto mentions = await(api->fetchMentionsOf(ids));
        auto files = await(api->fetchFilesOf(ids));
        auto feelings = await(api->fetchFeelingsOf(ids));
        QVERIFY(mentions.ok() && *mentions.value && files.ok() && *files.value && feelings.ok() &&
                *feelings.value);
        const auto& mentionsOf = **mentions.value;
        const auto& filesOf = **files.value;
        const auto& feelingsOf = **feelings.value;
        // For each id the single reads serve as the measure: whatever they give, empty or not, the
        // page read must give too.
        for (const QString& postId : ids) {
            auto oneMentions = await(posts->lists.fetchPostMentions(postId));
            auto oneFiles = await(posts->lists.fetchPostFiles(postId));
            auto oneFeeling = await(api->fetchPostFeeling(postId));
            QVERIFY(oneMentions.ok() && oneFiles.ok() && oneFeeling.ok());
            // value() yields an empty list for an id that is missing from the map, which equals
            // the empty answer of the single read for a post without mentions.
            QCOMPARE(peopleJson(mentionsOf.value(postId)), peopleJson(*oneMentions.value));
            QCOMPARE(filesJson(filesOf.value(postId)), filesJson(*oneFiles.value));
            QCOMPARE(feelingsOf.contains(postId), oneFeeling.value->has_value());
            if (feelingsOf.contains(postId)) {
                QCOMPARE(feelingsOf.value(postId).reactionId, (*oneFeeling.value)->reactionId);
                QCOMPARE(feelingsOf.value(postId).reactionText, (*oneFeeling.value)->reactionText);
            }
        }
        QCOMPARE(mentionsOf.value(shown).size(), 1);
        QCOMPARE(mentionsOf.value(shown).first().id, named->client->userId());
        QCOMPARE(filesOf.value(shown).size(), 2);
        QCOMPARE(feelingsOf.value(shown).reactionId, std::optional<int>(12));
        // The closed post has no key at all in the three maps, where it might have appeared with
        // an empty list.
        QVERIFY(!mentionsOf.contains(closed) && !filesOf.contains(closed) &&
                !feelingsOf.contains(closed));

        auto firstViews = await(api->recordViewsOf({shown, plain}));
        QVERIFY(firstViews.ok() && *firstViews.value);
        // The answer holds the ids whose view was new, here both.
        QCOMPARE(**firstViews.value, (QSet<QString>{shown, plain}));
        auto again = await(api->recordViewsOf({shown, plain}));
        QVERIFY(again.ok() && *again.value);
        // The same two ids again: the call succeeds and answers with a set, but an empty one,
        // because alice's views were counted before.
        QVERIFY((*again.value)->isEmpty());
        // A post the reader may not see refuses the set; nothing of it is counted.
        auto refused = await(api->recordViewsOf({closed, plain}));
        QVERIFY(refused.ok());
        // No value is different from the empty set above: the request as a whole was turned down,
        // even though one of its two ids is a post she may see.
        QVERIFY(!refused.value->has_value());
        // Other suites' feeds view these posts too: only the reader's own rows tell.
        const QJsonArray viewed =
            harness
                .adminRest("GET", u"/rest/v1/post_views?select=post_id&user_id=eq."_s +
                                      alice->client->userId())
                .toArray();
        QSet<QString> viewedIds;
        for (const QJsonValue& row : viewed)
            viewedIds.insert(row[u"post_id"_s].toString());
        // Both the number of rows and the set of ids are compared. A set alone would hide a second
        // row for the same post.
        QCOMPARE(viewed.size(), 2);
        QCOMPARE(viewedIds, (QSet<QString>{shown, plain}));
    }

    // Cards built in one pass share one request per kind: three cards read what one does.
    void cardsBuiltTogetherShareTheirReads() {
        // Alice loads three cards and bob one, each with a loader that has seen none of these
        // posts. If the requests are shared, both loaders start the same number of reads.
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        auto bob = reader(u"bob"_s);
        QList<Post> posts;
        for (int i = 0; i < 3; ++i) {
            const QString id = insertPost(author->client->userId(), u"منشور %1"_s.arg(i));
            auto loaded = await(alice->context->posts->reads.getPostByIdWithReactions(id));
            QVERIFY(loaded.ok() && *loaded.value);
            posts.append(**loaded.value);
        }
        // Only the third post has a file, so the check at the end also shows that a shared answer
        // is handed to the right card.
        harness.adminRest("POST", u"/rest/v1/post_files"_s,
                          QJsonObject{{u"post_id"_s, posts.at(2).id},
                                      {u"user_id"_s, author->client->userId()},
                                      {u"file_name"_s, u"ملف.pdf"_s},
                                      {u"file_size"_s, 10},
                                      {u"file_url"_s, u"https://files.example/x.pdf"_s}});
        auto window = host(500);
        // Builds a card for each post in one go and returns how many reads the loader started
        // until it was quiet. -1 means it did not become quiet in time, which cannot equal a real
        // number of reads.
        const auto readsFor = [&](CardReader& who, const QList<Post>& shownPosts) {
            const int before = who.context->loader->readsStarted();
            QList<PostCard*> cards;
            for (const Post& post : shownPosts) {
                cards.append(new PostCard(post, {}, *who.context));
                window->layout()->addWidget(cards.last());
            }
            if (!waitFor([&] { return who.context->loader->pendingReads() == 0; }, 15000))
                return -1;
            return who.context->loader->readsStarted() - before;
        };
        // Bob's loader is used for the single card so that alice's does not already know the first
        // post; that would lower her number and spoil the comparison.
        const int one = readsFor(*bob, {posts.first()});
        const int three = readsFor(*alice, posts);
        QVERIFY(one > 0);
        QCOMPARE(three, one);
        // Cards are found by the post's id in their object name. The first post has two cards in
        // this window by now, the third only one.
        auto* withFile = window->findChild<PostCard*>(u"postCard_"_s + posts.at(2).id);
        QVERIFY(withFile);
        QCOMPARE(withFile->postFiles().size(), 1);
        QVERIFY(findByName(withFile, u"attachmentRow"_s));
    }

    void answersAfterTheCardIsGoneAreDropped() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        const QString postId = insertPost(author->client->userId(), u"قصير العمر"_s);
        auto window = host(500);
        auto loaded = await(alice->context->posts->reads.getPostByIdWithReactions(postId));
        QVERIFY(loaded.ok() && *loaded.value);
        // A QPointer becomes null by itself when the card is deleted, so it is never left
        // dangling.
        QPointer<PostCard> card = new PostCard(**loaded.value, {}, *alice->context);
        window->layout()->addWidget(card);
        // The reaction and every load are still on their way when the card goes.
        auto reacting = halvio::test::start(card->_react(ReactionType::Wow));
        delete card;
        QVERIFY(reacting->wait(15000));
        // The task has to end without an error although the card it began on is gone. Its code may
        // not touch the card after a wait without checking that it still exists.
        QVERIFY(reacting->ok());
        // The loader keeps the answers for the next card of this post.
        QVERIFY(waitFor([&] { return alice->context->loader->files(postId).has_value(); }, 15000));
        // Read from the backend: deleting the card did not cancel the save.
        auto stored = await(alice->context->posts->reads.getPostByIdWithReactions(postId));
        QVERIFY(stored.ok() && *stored.value);
        QCOMPARE(int((*stored.value)->currentUserReaction), int(ReactionType::Wow));
    }

    // Checks that nothing on the card leads to the hidden author: no id, no follow button, no
    // profile behind avatar or name, and no relation asked for in their name.
    void anonymousAuthorsStayHidden() {
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        const QString postId =
            insertPost(author->client->userId(), u"سر"_s,
                       {{u"is_anonymous"_s, true}, {u"anonymous_name"_s, u"زائر"_s}});
        auto window = host(500);
        // Readers get anonymous posts through the feed, without their author.
        auto page = await(alice->context->posts->pages.fetchPostsPaginated());
        QVERIFY(page.ok());
        std::optional<Post> found;
        // Picks this test's own post out of the page by its id, because other posts can stand in
        // the same feed. It was just made and is looked for on the first page.
        for (const Post& p : *page.value)
            if (p.id == postId)
                found = p;
        QVERIFY(found);
        auto* card = new PostCard(*found, {}, *alice->context);
        window->layout()->addWidget(card);
        QVERIFY(waitFor([card] { return card->isVisible(); }));
        QCOMPARE(int(card->header()->variant()),
                 int(halvio::PostCardRules::HeaderVariant::Anonymous));
        // Depending on what the feed gives, the id is empty or something else. It must not be the
        // real one, which the test knows only because it made the author.
        QVERIFY(card->post().userId.isEmpty() || card->post().userId != author->client->userId());
        QVERIFY(!findByName(card, u"postFollowButton"_s));
        QVERIFY(findByText(card, u"زائر"_s));
        QSignalSpy profiles(card, &PostCard::profileRequested);
        QTest::mouseClick(findByName(card, u"anonymousAvatar"_s), Qt::LeftButton);
        QTest::mouseClick(findByName(card, u"postMainName"_s), Qt::LeftButton);
        // Counted after both taps. Emission is synchronous with the click, so no wait is needed to
        // be sure of the zero.
        QCOMPARE(profiles.size(), 0);
        // No relation of the hidden author was read.
        QCOMPARE(alice->context->loader->authorFollowStatus(author->client->userId()),
                 u"unknown"_s);
    }

    // Names and places written by other users are shown as the characters they typed: markup in
    // them neither restyles the card nor loads a file from the reader's disk.
    void userTextInTheHeaderStaysPlain_data() {
        // The text carries a huge font and an image with a file address. Drawn as rich text it
        // would change the layout and read from the disk; drawn as plain text it appears letter
        // for letter. Three places in the header are tried.
        QTest::addColumn<QJsonObject>("post");
        QTest::addColumn<QString>("shown");
        const QString markup =
            u"<b style='font-size:90px'>حالفيو</b><img src='file:///etc/hostname'>"_s;
        QTest::newRow("anonymous name")
            << QJsonObject{{u"is_anonymous"_s, true}, {u"anonymous_name"_s, markup}} << markup;
        QTest::newRow("location") << QJsonObject{{u"location_name"_s, markup},
                                                 {u"location_id"_s, u"p1"_s}}
                                  << u"في "_s + markup;
        // The key with a hyphen is no column of a post. The test takes it out again and writes the
        // value into the author's profile, where names come from.
        QTest::newRow("author name") << QJsonObject{{u"author-name"_s, markup}} << markup;
    }

    void userTextInTheHeaderStaysPlain() {
        QFETCH(QJsonObject, post);
        QFETCH(QString, shown);
        auto author = reader(u"author"_s);
        auto alice = reader(u"alice"_s);
        if (post.contains(u"author-name"_s)) {
            // take() removes the key as it reads it. Left in, it would be sent to the posts table
            // as a column. The name is changed before the post is read, so the feed already
            // delivers the new one.
            harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + author->client->userId(),
                              QJsonObject{{u"name"_s, post.take(u"author-name"_s)}});
        }
        const QString postId = insertPost(author->client->userId(), u"نص"_s, post);
        QVERIFY(!postId.isEmpty());
        auto window = host(500);
        auto page = await(alice->context->posts->pages.fetchPostsPaginated());
        QVERIFY(page.ok());
        std::optional<Post> found;
        for (const Post& p : *page.value)
            if (p.id == postId)
                found = p;
        QVERIFY(found);
        auto* card = new PostCard(*found, {}, *alice->context);
        window->layout()->addWidget(card);
        QVERIFY(waitFor([card] { return card->isVisible(); }));
        // A long name may be elided, so the label is the one that starts with the text.
        const QLabel* label = nullptr;
        QStringList texts;
        // Collects the text of all header labels, so that a failure lists what was there when none
        // matches.
        for (const QLabel* l : card->header()->findChildren<QLabel*>()) {
            texts << l->text();
            // Only the first 24 characters are compared, which reaches as far as the font size in
            // the markup and is enough to recognise it even if the rest is cut off.
            if (l->isVisibleTo(card) && l->text().startsWith(shown.left(24)))
                label = l;
        }
        QVERIFY2(label, qPrintable(texts.join(u" | "_s)));
        // The format must be set to plain text. With QLabel's default, AutoText, a string that
        // looks like markup is drawn as rich text.
        QCOMPARE(int(label->textFormat()), int(Qt::PlainText));
    }

    // The question column is the beginning of the dialog's object names: "attachment" leads to
    // attachmentQuestion, attachmentDownload and attachmentCancel, "executable" to the stronger
    // question for programs. Empty means that no question may come, because the address is refused
    // outright.
    void filesAreSavedOnlyAfterAQuestion_data() {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<int>("downloaded");
        QTest::newRow("document refused")
            << u"notes.pdf"_s << u"https://files.example/n.pdf"_s << u"attachment"_s << false << 0;
        QTest::newRow("document saved")
            << u"notes.pdf"_s << u"https://files.example/n.pdf"_s << u"attachment"_s << true << 1;
        QTest::newRow("page saved, never shown")
            << u"page.html"_s << u"https://files.example/p.html"_s << u"attachment"_s << true << 1;
        QTest::newRow("program refused")
            << u"setup.exe"_s << u"https://files.example/s.exe"_s << u"executable"_s << false << 0;
        QTest::newRow("program saved")
            << u"setup.exe"_s << u"https://files.example/s.exe"_s << u"executable"_s << true << 1;
        QTest::newRow("file address")
            << u"notes.pdf"_s << u"file:///etc/passwd"_s << QString() << false << 0;
        QTest::newRow("script address")
            << u"notes.pdf"_s << u"javascript:alert(1)"_s << QString() << false << 0;
    }
    void filesAreSavedOnlyAfterAQuestion() {
        QFETCH(QString, fileName);
        QFETCH(QString, address);
        QFETCH(QString, question);
        QFETCH(bool, agree);
        auto alice = reader(u"alice"_s);
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userName = u"كاتب"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        auto window = host(500);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        // Started and not awaited: the function stops at its question until someone answers, and
        // the answer is the click below. Awaiting it here would block for good.
        auto opening = halvio::test::start(card->_openExternalFile(address, fileName));
        if (!question.isEmpty()) {
            QVERIFY(waitFor([&] { return findByName(window.get(), question + u"Question"_s); }));
            // The agree column picks the button, Download or Cancel.
            QWidget* answer =
                findByName(window.get(), question + (agree ? u"Download"_s : u"Cancel"_s));
            QVERIFY(answer);
            QTest::mouseClick(answer, Qt::LeftButton);
        }
        // In the rows without a question nobody clicks anything. A dialog that opened nevertheless
        // would keep the function waiting and fail here after 5 seconds.
        QVERIFY(opening->wait(5000));
        QVERIFY(alice->opened.isEmpty()); // nothing is ever opened in place
        QTEST(int(alice->downloaded.size()), "downloaded");
    }

    // The comments button falls back to the full view; a registered screen gets the card's post.
    void requestsReachTheWindowsScreens() {
        // Emits the card's signals directly and looks at where they arrive: the first group at the
        // screens attached to the window, the second at pages of the navigator.
        auto alice = reader(u"alice"_s);
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userName = u"كاتب"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        auto window = host(500);
        halvio::test::RecordingScreens screens;
        // The screens are attached to the window, not to the card. The card finds them from where
        // it stands in the window.
        halvio::ScreenOpener::attach(window.get(), &screens);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        QSignalSpy sounds(&halvio::SoundService::instance(), &halvio::SoundService::requested);
        Q_EMIT card->fullViewRequested(post);
        QCOMPARE(sounds.size(), 0);
        Q_EMIT card->commentsRequested(post);
        // Opening the comments makes exactly one sound, while the full view before it made none.
        QCOMPARE(sounds.size(), 1);
        QCOMPARE(sounds.first().first().toString(), u"sounds/comment.mp3"_s);
        Q_EMIT card->actionMenuRequested(post);
        Q_EMIT card->hideOptionsRequested(post);
        Q_EMIT card->shareRequested(post);
        Q_EMIT card->reactionDetailsRequested(post);
        // The whole list is compared, so a request that arrives twice, in another order or with
        // another post's id fails.
        QCOMPARE(screens.seen, QStringList({u"fullView "_s + post.id, u"comments "_s + post.id,
                                            u"actionMenu "_s + post.id, u"hideOptions "_s + post.id,
                                            u"share "_s + post.id, u"reactions "_s + post.id}));
        // Targets not built yet say so on a page of their own, titled after them.
        const auto notAvailableTitle = [&] {
            halvio::Navigator* navigator = halvio::Navigator::maybeOf(card);
            QWidget* top = navigator ? navigator->currentPage() : nullptr;
            return top && top->objectName() == u"notAvailablePage"_s ? top->accessibleName()
                                                                     : QString();
        };
        Q_EMIT card->storyViewerRequested(post.userId);
        QTRY_COMPARE(notAvailableTitle(), u"القصص"_s);
        Q_EMIT card->postsByLocationRequested(u"place-1"_s, u"مكة"_s);
        QTRY_COMPARE(notAvailableTitle(), u"مكة"_s);
        // The title is taken from the name passed along with the route, as the path itself holds
        // only an id.
        Q_EMIT card->routeRequested(u"/community/c9"_s, {{u"name"_s, u"نادي"_s}});
        QTRY_COMPARE(notAvailableTitle(), u"نادي"_s);
    }

    // The header's inline button changes the reader's relation to the post's space or
    // community, shows the new state, and says how a join ended.
    void inlineButtonsChangeTheRelation_data() {
        // shown is the button's text after the tap, said the snack bar's, rows the number of rows
        // the backend then has for alice. A space is followed without a message, so said is empty
        // there; a community that takes invitations only leaves the button as it was and writes no
        // row.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("joinType");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("said");
        QTest::addColumn<int>("rows");
        QTest::newRow("space") << u"space"_s << QString() << u"متابع"_s << QString() << 1;
        QTest::newRow("open community")
            << u"community"_s << u"open"_s << u"منضم"_s << u"تم الانضمام إلى المجتمع"_s << 1;
        QTest::newRow("community with approval")
            << u"community"_s << u"approval"_s << u"قيد المراجعة"_s << u"طلب انضمامك قيد المراجعة"_s
            << 1;
        QTest::newRow("invitations only") << u"community"_s << u"invite_only"_s << u"انضمام"_s
                                          << u"فشل الانضمام إلى المجتمع"_s << 0;
    }
    void inlineButtonsChangeTheRelation() {
        QFETCH(QString, kind);
        QFETCH(QString, joinType);
        QFETCH(QString, shown);
        QFETCH(QString, said);
        auto alice = reader(u"alice"_s);
        auto owner = reader(u"owner"_s);
        QVERIFY(alice->client->ok() && owner->client->ok());
        const bool space = kind == u"space"_s;
        // The group belongs to another person, so alice starts without any relation to it.
        QJsonObject group{{u"owner_id"_s, owner->client->userId()}, {u"name"_s, u"مجموعة"_s}};
        // join_type is sent for communities only; for a space its column in the data row is empty.
        if (!space)
            group.insert(u"join_type"_s, joinType);
        const QJsonArray made =
            harness
                .adminRest("POST", space ? u"/rest/v1/spaces"_s : u"/rest/v1/communities"_s, group)
                .toArray();
        QVERIFY(!made.isEmpty());
        const QString groupId = made.first().toObject().value(u"id"_s).toString();
        // Only the group exists in the backend. The post is made in memory and points at it, which
        // is enough for the button, since the button acts on the group.
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = owner->client->userId();
        post.userName = u"كاتب"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        post.postSourceType = space ? u"space_post"_s : u"community_post"_s;
        if (space) {
            post.isSpacePost = true;
            post.spaceId = groupId;
            post.spaceName = u"مجموعة"_s;
        } else {
            post.isCommunityPost = true;
            post.communityId = groupId;
            post.communityName = u"مجموعة"_s;
        }
        auto window = host(500);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        auto* button = card->findChild<QToolButton*>(space ? u"inlineSpaceFollow"_s
                                                           : u"inlineCommunityJoin"_s);
        QVERIFY(button);
        // The button is disabled until the present relation is known. A click before that would be
        // lost.
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 15000); // the relation was read
        QTest::mouseClick(button, Qt::LeftButton);
        // Checked straight after the click, before the event loop turns: a second tap cannot start
        // another request.
        QVERIFY(!button->isEnabled()); // busy until the backend answers
        // The message is waited for by its text, as it appears only after the backend has
        // answered.
        if (!said.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(halvio::lastSnackBarText(card), said, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(button->text(), shown, 15000);
        // A failed join leaves the button for another try.
        QCOMPARE(button->isEnabled(), space || joinType == u"invite_only"_s);
        // Spaces and communities keep their people in different tables and under different column
        // names, so the three names are chosen together.
        const QString table = space ? u"space_followers"_s : u"community_members"_s;
        const QString column = space ? u"space_id"_s : u"community_id"_s;
        const QString person = space ? u"follower_id"_s : u"user_id"_s;
        // The query runs with the admin's rights and filters by group and by alice, so the number
        // is not affected by what she may read herself.
        const QJsonArray rows =
            harness
                .adminRest("GET", u"/rest/v1/%1?%2=eq.%3&%4=eq.%5"_s.arg(
                                      table, column, groupId, person, alice->client->userId()))
                .toArray();
        QTEST(int(rows.size()), "rows");
    }

    // A post's place offers the outside map (only where one is set up) and the posts made there.
    void placeSheetOffersTheMapAndThePostsThere_data() {
        // The column names the button to press on the sheet, which is also its object name.
        QTest::addColumn<QString>("entry");
        QTest::newRow("map") << u"openInMap"_s;
        QTest::newRow("posts there") << u"postsAtPlace"_s;
    }
    void placeSheetOffersTheMapAndThePostsThere() {
        QFETCH(QString, entry);
        // Read from the configuration at run time. The map row therefore has two valid outcomes,
        // and the test checks the one that fits the setting on this machine.
        const QString mapHost =
            halvio::AppConfig::instance().raw.value(u"external_map_host"_s).toString().trimmed();
        auto alice = reader(u"alice"_s);
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userName = u"كاتب"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        post.locationId = u"place-7"_s;
        post.locationName = u"جدة"_s;
        post.locationLatitude = 21.5;
        post.locationLongitude = 39.2;
        auto window = host(500);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        QSignalSpy places(card, &PostCard::postsByLocationRequested);
        // Takes the place of a tap on the location in the header.
        Q_EMIT card->header()->locationTapped();
        QPushButton* button = nullptr;
        QVERIFY(waitFor([&] { return (button = window->findChild<QPushButton*>(entry)); }));
        QTest::mouseClick(button, Qt::LeftButton);
        // Either choice closes the sheet; the results are looked at only after it has gone.
        QTRY_VERIFY(!window->findChild<QWidget*>(u"locationSheet"_s));
        if (entry == u"postsAtPlace"_s) {
            QCOMPARE(places.size(), 1);
            // Id and name are passed on together: the id selects the posts, the name can serve as
            // a title.
            QCOMPARE(places.first(), QVariantList({u"place-7"_s, u"جدة"_s}));
            QVERIFY(alice->opened.isEmpty());
            return;
        }
        QCOMPARE(places.size(), 0);
        // Without a map host nothing may be opened, and the reader is told that the link cannot be
        // opened.
        if (mapHost.isEmpty()) {
            QVERIFY(alice->opened.isEmpty());
            QTRY_COMPARE(halvio::lastSnackBarText(card), u"لا يمكن فتح الرابط"_s);
        } else {
            QCOMPARE(alice->opened.size(), 1);
            QCOMPARE(alice->opened.first().host(), mapHost);
        }
    }

    // The label names one host while the address leads to another. The preview must show both, so
    // the reader can see where a tap goes before making it.
    void labelledLinkShowsItsHost() {
        auto alice = reader(u"alice"_s);
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userName = u"كاتب"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        post.content = u"انظر هنا"_s;
        // Written without a scheme on purpose: the opened address checked below has gained https
        // in front.
        post.linkUrl = u"evil.example/login"_s;
        post.linkMeta = QJsonObject{{u"label"_s, u"bank.example"_s}};
        auto window = host(500);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        auto* preview = findByName<halvio::LinkPreview>(card, u"linkPreview"_s);
        QVERIFY(preview);
        QVERIFY(preview->hasLabel());
        QCOMPARE(preview->titleText(), u"bank.example"_s);
        QCOMPARE(preview->addressText(), u"evil.example"_s);
        // Laid out under its header, where a reader would tap it.
        QVERIFY(waitFor(
            [&] { return preview->isVisible() && preview->mapTo(card, QPoint()).y() > 0; }));
        QSignalSpy full(card, &PostCard::fullViewRequested);
        QTest::mouseClick(preview, Qt::LeftButton);
        // The tap opens the link at once, through the recording callback, so the list can be read
        // without a wait.
        QCOMPARE(alice->opened.size(), 1);
        QCOMPARE(alice->opened.first().toString(), u"https://evil.example/login"_s);
        // The link took the tap: the card does not open the post as well.
        QCOMPARE(full.size(), 0);
    }

    // Which body widget each main form of post gets, and which it must not get.
    void formsBuildTheirBodyWidget_data() {
        // shown is the object name of a widget the card must contain, absent lists those it must
        // not. The second list is what catches a form that draws its content twice.
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("absent");
        const QJsonObject original{{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                   {u"user_id"_s, u"original-author"_s},
                                   {u"content"_s, u"المنشور الأصلي"_s},
                                   {u"created_at"_s, u"2026-01-02T10:00:00Z"_s}};
        // The basic case: text alone gives the plain body and none of the special blocks.
        QTest::newRow("plain text")
            << QJsonObject{{u"content"_s, u"نص عادي"_s}} << u"postBodyText"_s
            << QStringList{u"coloredTextPost"_s, u"postMediaBlock"_s, u"linkPreview"_s};
        QTest::newRow("coloured text")
            << QJsonObject{{u"content"_s, u"نص ملون"_s}, {u"bg_color"_s, u" #FF5722 "_s}}
            << u"coloredTextPost"_s << QStringList{u"postBodyContent"_s};
        QTest::newRow("white is plain")
            << QJsonObject{{u"content"_s, u"نص"_s}, {u"bg_color"_s, u"#fff"_s}} << u"postBodyText"_s
            << QStringList{u"coloredTextPost"_s};
        QTest::newRow("custom text")
            << QJsonObject{{u"content"_s, u"نص"_s},
                           {u"custom_text"_s, uR"({"text":"كتلة","size":"large"})"_s}}
            << u"customTextBlock"_s << QStringList{u"coloredTextPost"_s};
        QTest::newRow("single image")
            << QJsonObject{{u"type"_s, u"image"_s},
                           {u"content"_s, u"صورة"_s},
                           {u"media_url"_s, u"http://127.0.0.1:9/photo.jpg"_s}}
            << u"postMediaBlock"_s << QStringList{u"coloredTextPost"_s};
        // The wording of the content marks a profile update. It has a body of its own, so the
        // general picture block and the text block must both stay away although type and media
        // would call for them.
        QTest::newRow("profile update has no media block")
            << QJsonObject{{u"type"_s, u"image"_s},
                           {u"content"_s, u"قام بتحديث صورة ملفه الشخصي"_s},
                           {u"media_url"_s, u"http://127.0.0.1:9/me.jpg"_s}}
            << u"profileUpdateBody"_s << QStringList{u"postMediaBlock"_s, u"postBodyText"_s};
        QTest::newRow("shared original")
            << QJsonObject{{u"type"_s, u"shared"_s}, {u"originalPost"_s, original}}
            << u"sharedPostPreview"_s << QStringList{u"sharedMissing"_s, u"postBodyContent"_s};
        // A shared post whose original did not come with it shows a notice in place of the
        // preview.
        QTest::newRow("shared original gone")
            << QJsonObject{{u"type"_s, u"shared"_s}} << u"sharedMissing"_s
            << QStringList{u"sharedPostPreview"_s};
        QTest::newRow("link") << QJsonObject{{u"content"_s, u"رابط"_s},
                                             {u"link_url"_s, u"example.org/a"_s}}
                              << u"linkPreview"_s << QStringList{u"locationOnlyBlock"_s};
        // Without text, the place itself is the content: a map where coordinates are known, a
        // plain block in the next row where they are not. As soon as there is text, as in the last
        // row, neither is drawn and the place stays in the header.
        QTest::newRow("place with coordinates")
            << QJsonObject{{u"location_name"_s, u"جدة"_s},
                           {u"location_latitude"_s, 21.5},
                           {u"location_longitude"_s, 39.2}}
            << u"locationMapPreview"_s << QStringList{u"locationOnlyBlock"_s, u"postBodyContent"_s};
        QTest::newRow("place without coordinates")
            << QJsonObject{{u"location_name"_s, u"جدة"_s}} << u"locationOnlyBlock"_s
            << QStringList{u"locationMapPreview"_s};
        QTest::newRow("place beside text shows no block")
            << QJsonObject{{u"content"_s, u"نص"_s},
                           {u"location_name"_s, u"جدة"_s},
                           {u"location_latitude"_s, 21.5},
                           {u"location_longitude"_s, 39.2}}
            << u"postBodyText"_s << QStringList{u"locationMapPreview"_s, u"locationOnlyBlock"_s};
    }
    void formsBuildTheirBodyWidget() {
        QFETCH(QJsonObject, row);
        QFETCH(QString, shown);
        QFETCH(QStringList, absent);
        auto alice = reader(u"alice"_s);
        QVERIFY(alice->client->ok());
        // These four are added to each row so that the data function can list only what makes the
        // form.
        row.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        row.insert(u"user_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        row.insert(u"name"_s, u"كاتب"_s);
        row.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        auto window = host(500);
        auto* card = new PostCard(Post::fromMap(row), {}, *alice->context);
        window->layout()->addWidget(card);
        // Looked up without a wait: the body is built along with the card and does not depend on a
        // read.
        QVERIFY2(findByName(card, shown), qPrintable(shown));
        for (const QString& name : absent)
            QVERIFY2(!findByName(card, name), qPrintable(name));
        // Applies to the one row with a shared original; for the others there is no such widget
        // and the test is over.
        if (auto* shared = findByName<halvio::SharedPostPreview>(card, u"sharedPostPreview"_s)) {
            QCOMPARE(shared->original().content, u"المنشور الأصلي"_s);
            // A tap on the original opens a page of its own with a card of the original (the
            // card's copy, as the backend has no such post), not the sharing post's full view.
            QSignalSpy full(card, &PostCard::fullViewRequested);
            Q_EMIT shared->openOriginalRequested(shared->original());
            halvio::OriginalPostPage* page = nullptr;
            QVERIFY(waitFor([&] {
                halvio::Navigator* navigator = halvio::Navigator::maybeOf(card);
                page = navigator ? qobject_cast<halvio::OriginalPostPage*>(navigator->currentPage())
                                 : nullptr;
                return page != nullptr;
            }));
            QCOMPARE(full.size(), 0);
            // The new page holds a card of the original, so its post id must be that of the
            // original and not of the post that shared it.
            QCOMPARE(page->card()->post().id, shared->original().id);
            QCOMPARE(findLabel(page, u"originalPostTitle"_s),
                     u"منشور "_s + shared->original().userName);
            // The waiting dialog closes.
            QVERIFY(waitFor([&] { return !halvio::ModalRoute::topmost(card); }));
        }
    }

    // One expand flag: "more" on a long text opens it, and the card keeps it open when it
    // builds its body again for fresher data of the same post, not for another post.
    void longTextStaysExpandedAcrossRebuilds() {
        auto alice = reader(u"alice"_s);
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userName = u"كاتب"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        // Five characters sixty times make 300, enough for the body to be shown collapsed with a
        // link to open it.
        post.content = QString(u"كلمة "_s).repeated(60);
        auto window = host(500);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        auto* body = findByName<halvio::PostBodyText>(card, u"postBodyText"_s);
        QVERIFY(body);
        QCOMPARE(body->form(), halvio::PostBodyText::Form::TextCollapsed);
        // Follows the "more" link as a tap on it would, without having to find its place in the
        // text.
        Q_EMIT body->textView()->linkActivated(u"more"_s);
        QVERIFY(body->isExpanded());
        QVERIFY(findByName(card, u"bodyCollapse"_s));

        // Same id, other likes: fresher data of the same post. The body is looked up again
        // afterwards because the card has built it anew and the old pointer may be gone.
        card->setPost(post.copyWith({.likesCount = 4}));
        body = findByName<halvio::PostBodyText>(card, u"postBodyText"_s);
        QVERIFY(body);
        QVERIFY(body->isExpanded());

        Post other = post;
        // The text is the same and only the id differs. That alone must close it again, since the
        // expand flag belongs to one post.
        other.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        card->setPost(other);
        body = findByName<halvio::PostBodyText>(card, u"postBodyText"_s);
        QVERIFY(body);
        QVERIFY(!body->isExpanded());
    }

    void blockedAuthorHidesTheCard() {
        auto alice = reader(u"alice"_s);
        // A block list of the test's own, which it can change while the card is on screen. It is
        // declared before the window, so the card is gone before the list is.
        halvio::Notifier<QSet<QString>> blocked;
        // Set before the card is built, for the card to find the list it should listen to.
        alice->context->blockedUsers = &blocked;
        Post post;
        post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        post.userId = u"someone"_s;
        post.userName = u"كاتب"_s;
        post.content = u"نص"_s;
        post.createdAt = QDateTime::currentDateTimeUtc();
        auto window = host(500);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        QVERIFY(card->sizeHint().height() > 0);
        blocked.set({u"someone"_s});
        // No wait after the change: the card follows the block list at once. It keeps its place in
        // the layout but takes no height, and it comes back when the block is lifted.
        QVERIFY(card->isHiddenByBlock());
        QCOMPARE(card->height(), 0);
        blocked.set({});
        QVERIFY(!card->isHiddenByBlock());
        QVERIFY(card->sizeHint().height() > 0);
        // The list is a local variable and the context outlives it, so the pointer is taken out
        // again before it would point at nothing.
        alice->context->blockedUsers = nullptr;
    }

    // A story in a list shows its own numbers from the backend at its top right, asks for them
    // again on the cards' clock keeping the last ones meanwhile, and opens the author's stories
    // from a tap anywhere; a story the reader may not count shows zeros.
    void storyTileShowsItsNumbers() {
        auto author = reader(u"storyauthor"_s);
        auto alice = reader(u"storyreader"_s);
        auto bob = reader(u"storyviewer"_s);
        const QString authorId = author->client->userId();
        const QString postId = insertStory(authorId);
        QVERIFY(!postId.isEmpty());
        // Two viewers and one like give the 2 and 1 expected below. The rows are written by the
        // admin, which leaves the viewers' own rights to the test for them further down.
        for (CardReader* viewer : {alice.get(), bob.get()})
            QVERIFY(adminInsert(u"story_views"_s, {{u"story_id"_s, postId},
                                                   {u"user_id"_s, viewer->client->userId()}}));
        QVERIFY(adminInsert(u"story_reactions"_s,
                            {{u"story_id"_s, postId}, {u"user_id"_s, bob->client->userId()}}));

        auto window = host(500);
        PostCard* card = addCard(*window, *alice, postId);
        QVERIFY(card);
        QCOMPARE(card->form(), halvio::PostCardRules::Form::Story);
        auto* tile = card->findChild<halvio::StoryPostTile*>();
        QVERIFY(tile);
        // The numbers are an optional that stays empty until the first answer, so "not yet read"
        // and "nobody" can be told apart.
        QVERIFY(waitFor([tile] { return tile->stats().has_value(); }));
        QCOMPARE(tile->stats()->views, 2);
        QCOMPARE(tile->stats()->likes, 1);
        QWidget* chip = tile->statsChip();
        QVERIFY(chip->isVisible());
        QCOMPARE(findLabel(chip, u"storyViews"_s), u"2"_s);
        QCOMPARE(findLabel(chip, u"storyLikes"_s), u"1"_s);
        // Top right in a right-to-left window, 8 in from the edges; the label top left.
        QCOMPARE(chip->geometry().right(), tile->width() - 1 - 8);
        QCOMPARE(chip->y(), 8);
        QWidget* badge = findByName(tile, u"storyBadge"_s);
        QVERIFY(badge && badge->x() == 8 && badge->y() == 8);

        // A like after the first read shows with the next read; the chip stays meanwhile.
        QVERIFY(adminInsert(u"story_reactions"_s,
                            {{u"story_id"_s, postId}, {u"user_id"_s, alice->client->userId()}}));
        QSignalSpy shown(tile, &halvio::StoryPostTile::statsShown);
        // Started without waiting, so that the next line sees the chip while the new numbers are
        // still on their way.
        halvio::spawn(tile->reloadStats());
        QVERIFY(chip->isVisible());
        QVERIFY(shown.wait(10000));
        QCOMPARE(findLabel(chip, u"storyLikes"_s), u"2"_s);

        QSignalSpy viewer(card, &PostCard::storyViewerRequested);
        // One tap in the middle and one at the chip's place. Both must ask for the viewer, so the
        // chip leaves no dead corner on the tile.
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        QTest::mouseClick(tile, Qt::LeftButton, {}, chip->geometry().center());
        QCOMPARE(viewer.count(), 2);
        QCOMPARE(viewer.first().first().toString(), authorId);

        // A story post with no story behind it: the backend counts nothing for it.
        const QString lone =
            insertPost(authorId, QString(), {{u"is_story"_s, true}, {u"type"_s, u"image"_s}});
        PostCard* other = addCard(*window, *alice, lone);
        QVERIFY(other);
        auto* loneTile = other->findChild<halvio::StoryPostTile*>();
        // A story post without its row in the stories table still gets an answer, with zeros. The
        // tile must not wait for ever or show nothing.
        QVERIFY(loneTile && waitFor([loneTile] { return loneTile->stats().has_value(); }));
        QCOMPARE(loneTile->stats()->views, 0);
        QCOMPARE(loneTile->stats()->likes, 0);
    }

    // The cards' clock skips a story tile scrolled out of sight: it reads its numbers once it
    // shows again, and on every tick while it is seen.
    void storyTileOffScreenWaitsToBeSeen() {
        auto author = reader(u"storyhider"_s);
        auto alice = reader(u"storyscroller"_s);
        const QString authorId = author->client->userId();
        const QString postId = insertStory(authorId);
        QVERIFY(!postId.isEmpty());

        // An hour between ticks, so that no tick comes by itself during the test; those that count
        // are emitted by hand.
        halvio::RelativeTimeTicker ticker(3600 * 1000);
        QScrollArea area;
        area.resize(400, 300);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        // 2000 pixels of space above the tile in an area 300 high: at the start the tile lies far
        // below what can be seen.
        column->addSpacing(2000);
        auto* tile =
            new halvio::StoryPostTile(postId, nullptr, alice->context->cardApi, &ticker, content);
        column->addWidget(tile);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The first read happens even out of sight. It is awaited here so that it cannot be
        // mistaken for one caused by the ticks.
        QVERIFY(waitFor([tile] { return tile->stats().has_value(); }));
        QCOMPARE(tile->stats()->views, 0);

        QVERIFY(adminInsert(u"story_views"_s,
                            {{u"story_id"_s, postId}, {u"user_id"_s, alice->client->userId()}}));
        // Set up after the first numbers have arrived, so it counts only later ones.
        QSignalSpy shown(tile, &halvio::StoryPostTile::statsShown);
        Q_EMIT ticker.tick();
        Q_EMIT ticker.tick();
        // Two ticks went by and 300 ms pass without new numbers, although there is now a view to
        // be found: the tile has put the read off.
        QVERIFY(!shown.wait(300));
        area.ensureWidgetVisible(tile);
        QVERIFY(shown.wait(10000));
        QCOMPARE(tile->stats()->views, 1);
        // Two ticks missed, one read made up for them: the tile remembers that it owes a read, not
        // how many.
        QCOMPARE(shown.size(), 1);

        QVERIFY(adminInsert(u"story_reactions"_s,
                            {{u"story_id"_s, postId}, {u"user_id"_s, alice->client->userId()}}));
        // In sight, a tick alone is enough to bring the like that was just added.
        Q_EMIT ticker.tick();
        QVERIFY(shown.wait(10000));
        QCOMPARE(tile->stats()->likes, 1);
    }

    // A client destroyed while a story's numbers are read ends the read with the cancelled
    // error; the fallback count must not ask the client that is gone.
    void storyNumbersEndWithTheirClient() {
        std::unique_ptr<halvio::supabase::SupabaseClient> client = harness.makeClient();
        QVERIFY(client);
        // Built on the client by reference, so it has nothing to call once the client is reset.
        // That is the state the test is after.
        halvio::PostCardApi api(*client);
        auto reading = api.getStoryStats(QUuid::createUuid().toString(QUuid::WithoutBraces));
        client.reset(); // the first call is on the wire
        // The task is moved in, as the awaiting side takes it over. It has to come to an end by
        // itself even though its client is gone.
        const auto outcome = halvio::test::awaitLocal(std::move(reading));
        // Cancelled is checked and not just any failure: the caller can then tell a client that
        // went away from a backend that refused.
        QVERIFY2(outcome.cancelled(), qPrintable(outcome.describe()));
    }

    // Who viewed or liked a story is told only to the story's author and the row's writer;
    // nobody writes, or takes back, a view or a like in another's name.
    void storyCountRowsStayWithTheirWriters() {
        auto author = reader(u"countauthor"_s);
        auto alice = reader(u"countalice"_s);
        auto bob = reader(u"countbob"_s);
        const QString authorId = author->client->userId();
        const QString bobId = bob->client->userId();
        const QString postId =
            insertPost(authorId, QString(), {{u"is_story"_s, true}, {u"type"_s, u"image"_s}});
        QVERIFY(!postId.isEmpty());
        QVERIFY(!harness
                     .adminRest("POST", u"/rest/v1/stories"_s,
                                QJsonObject{{u"id"_s, postId}, {u"user_id"_s, authorId}})
                     .toArray()
                     .isEmpty());
        // Views and likes follow the same rules, so both tables go through the same steps; the
        // table's name is in the message when one fails.
        for (const QString& table : {u"story_views"_s, u"story_reactions"_s}) {
            // Bob writes his own row, with his own client, which is allowed.
            QVERIFY2(await((*bob->client)
                               ->from(table)
                               .insert(QJsonObject{{u"story_id"_s, postId}, {u"user_id"_s, bobId}})
                               .execute())
                         .ok(),
                     qPrintable(table));
            // Alice writes nothing in Bob's name.
            QVERIFY2(!await((*alice->client)
                                ->from(table)
                                .insert(QJsonObject{{u"story_id"_s, postId}, {u"user_id"_s, bobId}})
                                .execute())
                          .ok(),
                     qPrintable(table));
            // Number of rows a person can read, or -1 when the read failed. Alice's 0 therefore
            // means that the read went through and showed her nothing.
            auto rowsSeenBy = [&](CardReader& who) {
                auto read = await((*who.client)
                                      ->from(table)
                                      .select(u"user_id"_s)
                                      .eq(u"story_id"_s, postId)
                                      .execute());
                return read.ok() ? read.value->data.toArray().size() : -1;
            };
            QCOMPARE(rowsSeenBy(*alice), 0);
            QCOMPARE(rowsSeenBy(*bob), 1);
            // The author sees bob's row although bob wrote it, because it concerns the author's
            // story.
            QCOMPARE(rowsSeenBy(*author), 1);
        }
        // Alice cannot take Bob's like back; Bob can.
        const auto likesLeft = [&] {
            // Counted with the admin's rights, so the result does not depend on who may read the
            // rows.
            return harness
                .adminRest("GET", u"/rest/v1/story_reactions?select=id&story_id=eq."_s + postId)
                .toArray()
                .size();
        };
        // Reports success although nothing is removed: the row rules leave no row for alice's
        // delete to match. The count after it, still 1, is what shows that bob's like stood.
        QVERIFY(await((*alice->client)
                          ->from(u"story_reactions"_s)
                          .remove()
                          .eq(u"user_id"_s, bobId)
                          .execute())
                    .ok());
        QCOMPARE(likesLeft(), 1);
        QVERIFY(await((*bob->client)
                          ->from(u"story_reactions"_s)
                          .remove()
                          .eq(u"user_id"_s, bobId)
                          .execute())
                    .ok());
        QCOMPARE(likesLeft(), 0);
    }

    // The card's two sets of dots take the theme's icon colour and follow a theme change: dark
    // grey on a light card, white on a dark one.
    void overflowDotsFollowTheTheme() {
        auto alice = reader(u"dotsreader"_s);
        auto window = host(500);
        const Post post = fromAnotherAuthor(u"كاتب النقاط"_s);
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        // Colour of the first fully opaque pixel of a button's icon, going row by row. The soft
        // edge of a dot is partly transparent and would give a paler value, so it is passed over.
        // An invalid colour means no button or nothing drawn.
        auto inkOf = [](QWidget* root, const QString& name) {
            auto* button = root->findChild<QToolButton*>(name);
            if (!button)
                return QColor();
            const QImage image = button->icon().pixmap(20).toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() == 255)
                        return image.pixelColor(x, y);
            return QColor();
        };
        // Light, dark and light again: the same card must follow in both directions. Ending on
        // light also leaves the application in the theme the other tests begin with.
        for (const bool dark : {false, true, false}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            const QColor expected = halvio::AppTheme::getIconColor(card);
            // Ties the theme to the expected colour: white exactly when dark. Without it both
            // sides of the next comparison could be wrong in the same way.
            QCOMPARE(expected == QColor(Qt::white), dark);
            for (const QString& name : {u"postMoreButton"_s, u"usernameMore"_s})
                QCOMPARE(inkOf(card, name).rgb(), expected.rgb());
        }
    }

    // The card's quiet texts (the time, the action row's labels) read on the card after a theme
    // switch as on a card built in that theme.
    void quietTextsFollowTheTheme() {
        auto alice = reader(u"quietreader"_s);
        auto window = host(500);
        const Post post = fromAnotherAuthor(u"كاتب هادئ"_s);
        // The card is built in the light theme on purpose, so that the first pass below is a real
        // change to dark.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        auto* card = new PostCard(post, {}, *alice->context);
        window->layout()->addWidget(card);
        QTest::qWait(50);
        // Relative luminance as WCAG defines it: the channels are made linear, then weighted.
        // White gives 1 and black 0.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) {
                return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
                   0.0722 * channel(c.blueF());
        };
        QList<QLabel*> texts{card->findChild<QLabel*>(u"postTime"_s)};
        for (const QString& name :
             {u"reactButton"_s, u"commentButton"_s, u"shareButton"_s, u"viewsButton"_s}) {
            auto* area = card->findChild<QWidget*>(name);
            QVERIFY2(area, qPrintable(name));
            // The first label inside each button. findChild gives null if there is none, which the
            // loop below checks before using it.
            texts << area->findChild<QLabel*>();
        }
        for (const bool dark : {true, false}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            const QColor ground = halvio::ThemeData::of(card).colors.card;
            for (QLabel* text : std::as_const(texts)) {
                QVERIFY(text);
                // A style sheet reaches a widget's palette when the widget is polished, so this is
                // asked for before the colour is read; a stale colour from the theme before could
                // be read otherwise.
                text->ensurePolished();
                const QColor ink = text->palette().color(text->foregroundRole());
                const double x = luminance(ink), y = luminance(ground);
                // The contrast ratio of the same standard, from 1 for equal colours to 1.05 / 0.05
                // = 21 for black on white. 4.5 is its AA limit for text of normal size.
                const double ratio = (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
                QVERIFY2(ratio >= 4.5, qPrintable(u"%1 on %2: %3 «%4»"_s.arg(
                                           ink.name(), ground.name(),
                                           QString::number(ratio, 'f', 1), text->text())));
            }
        }
    }

    // The wider rows show whether the cards fill a broad window; the dark ones whether the strip
    // between them follows the theme.
    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("500 light") << 500 << false;
        QTest::newRow("500 dark") << 500 << true;
        QTest::newRow("1280 light") << 1280 << false;
        QTest::newRow("1280 dark") << 1280 << true;
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        auto alice = reader(u"alice"_s);
        auto window = host(width);
        // The reader's id is needed for the samples that the reader wrote, which show a different
        // header from those of others.
        QList<Post> posts = samplePosts(alice->client->userId());
        QList<PostCard*> cards;
        for (const Post& post : posts) {
            cards.append(new PostCard(post, {}, *alice->context));
            window->layout()->addWidget(cards.last());
        }
        window->adjustSize();
        QTest::qWait(1200); // animations settle
        halvio::test::saveScreenshot(window.get(), u"post_card_"_s + QString::number(width) +
                                                       (dark ? u"_dark"_s : u"_light"_s));
        // What the picture shows: cards the window's width, one under the other, each with its
        // author and text on screen and the grey strip of the theme below it.
        const QColor strip = dark ? QColor(0x18191A) : QColor(0xF0F2F5);
        // Lower edge of the card before, carried from one pass to the next. QRect::bottom() is the
        // last row inside, so a card directly below begins at bottom + 1 and still passes; one
        // that overlaps does not.
        int bottom = 0;
        int withText = 0;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            PostCard* card = cards.at(i);
            const QString tag = u"card %1"_s.arg(i);
            QVERIFY2(card->isVisible(), qPrintable(tag));
            QCOMPARE(card->width(), width);
            QVERIFY2(card->y() >= bottom, qPrintable(tag));
            bottom = card->geometry().bottom();
            QWidget* separator = findByName(card, u"postSeparator"_s);
            QVERIFY2(separator && separator->height() == 8, qPrintable(tag));
            const QImage painted = separator->grab().toImage();
            // The middle of the strip is looked at, away from any border at its edges.
            QCOMPARE(painted.pixelColor(painted.width() / 2, painted.height() / 2).rgb(),
                     strip.rgb());
            QCOMPARE(separator->width(), width);
            const QString content = posts.at(i).content;
            auto* body = findByName<halvio::PostBodyText>(card, u"postBodyText"_s);
            if (!body || content.isEmpty())
                continue; // a form that draws no body text of its own
            ++withText;
            QVERIFY2(body->textView(), qPrintable(tag));
            QWidget* text = body->textView();
            // The body holds rich text; turned into plain text it must contain the post's words.
            QTextDocument drawn;
            drawn.setHtml(body->textView()->text());
            QVERIFY2(text->isVisible() && drawn.toPlainText().contains(content),
                     qPrintable(tag + u": "_s + drawn.toPlainText()));
            // The text's left edge and its right edge, in the card's coordinates, must both lie
            // within the width, so that nothing is cut off at the side of the window.
            QVERIFY2(text->mapTo(card, QPoint()).x() >= 0 &&
                         text->mapTo(card, QPoint()).x() + text->width() <= width,
                     qPrintable(tag));
        }
        // Posts without body text are skipped above. This floor keeps the test from passing when
        // the body is missing on all of them.
        QVERIFY(withText >= 4);
        // The theme belongs to the application and would otherwise stay dark for the tests that
        // follow.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

    // Cards of the media and special forms: pictures 1 to 5+, video, audio, the custom text
    // block, story and live forms, and the skeleton a list shows while it loads.
    void formsInCardsScreenshots_data() {
        // Two groups, two widths and two themes make eight rows, named like "media_500_dark".
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (const QString& group : {u"media"_s, u"special"_s})
            for (const int width : {500, 1280})
                for (const bool dark : {false, true})
                    QTest::addRow("%s_%d_%s", qPrintable(group), width, dark ? "dark" : "light")
                        << group << width << dark;
    }
    void formsInCardsScreenshots() {
        QFETCH(QString, group);
        QFETCH(int, width);
        QFETCH(bool, dark);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        auto alice = reader(u"alice"_s);
        // Declared before the window, so that it still answers while picture widgets exist.
        halvio::test::MediaTestServer server;
        QVERIFY(server.listening());
        // Serves count plain pictures of 800 by 600 and returns their addresses. There are six
        // colours, so the seventh picture, index 6, has the first colour again.
        auto pictures = [&server](const QString& tag, int count) {
            static const QColor colors[] = {QColor(0x15, 0x65, 0xC0), QColor(0x2E, 0x7D, 0x32),
                                            QColor(0xC6, 0x28, 0x28), QColor(0x6A, 0x1B, 0x9A),
                                            QColor(0xEF, 0x6C, 0x00), QColor(0x00, 0x83, 0x8F)};
            QJsonArray urls;
            for (int i = 0; i < count; ++i)
                urls.append(
                    server.servePicture(u"%1_%2.png"_s.arg(tag).arg(i), {800, 600}, colors[i % 6]));
            return urls;
        };
        // Completes a row with random ids, a time ten minutes ago and, unless it brings one, a
        // name.
        auto make = [](QJsonObject row) {
            row.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
            row.insert(u"user_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
            if (!row.contains(u"name"_s))
                row.insert(u"name"_s, u"ليلى حسن"_s);
            row.insert(u"created_at"_s,
                       QDateTime::currentDateTimeUtc().addSecs(-600).toString(Qt::ISODateWithMs));
            return Post::fromMap(row);
        };
        QList<QWidget*> shown;
        if (group == u"media"_s) {
            shown.append(new PostCard(make({{u"type"_s, u"image"_s},
                                            {u"content"_s, u"صورة واحدة"_s},
                                            {u"media_url"_s, pictures(u"one"_s, 1)[0]}}),
                                      {}, *alice->context));
            // Two to five pictures each have an arrangement to look at, and seven stands for more
            // pictures than are laid out. They go into media_urls as a list, where the single
            // picture above uses media_url.
            for (const int n : {2, 3, 4, 5, 7}) {
                QJsonObject row{{u"type"_s, u"image"_s}};
                row.insert(u"content"_s, QString(QString::number(n) + u" صور"_s));
                row.insert(u"media_urls"_s, pictures(u"many%1"_s.arg(n), n));
                shown.append(new PostCard(make(row), {}, *alice->context));
            }
            // Not served: the player shows its own waiting face without decoding.
            shown.append(new PostCard(make({{u"type"_s, u"video"_s},
                                            {u"content"_s, u"مقطع من الرحلة"_s},
                                            {u"media_url"_s, server.url(u"clip.mp4"_s)}}),
                                      {}, *alice->context));
            shown.append(new PostCard(make({{u"type"_s, u"audio"_s},
                                            {u"content"_s, u"تسجيل صوتي"_s},
                                            {u"media_url"_s, server.url(u"voice.m4a"_s)}}),
                                      {}, *alice->context));
        } else {
            shown.append(new PostCard(
                make(
                    {{u"content"_s, u"نص"_s},
                     {u"custom_text"_s,
                      uR"({"text":"إعلان: افتتاح فرعنا الجديد","size":"large","align":"center"})"_s},
                     {u"custom_background_color"_s, u"#FFF3E0"_s},
                     {u"custom_text_color"_s, u"#E65100"_s}}),
                {}, *alice->context));
            shown.append(new PostCard(
                make({{u"is_story"_s, true}, {u"story_media"_s, pictures(u"story"_s, 1)[0]}}), {},
                *alice->context));
            shown.append(new PostCard(
                make({{u"type"_s, u"live_ended"_s},
                      {u"likes_count"_s, 37},
                      {u"content"_s, u"🔴 أمسية شعرية\n\nليلى يشكركم على المتابعة والتفاعل الرائع "
                                     "معنا!\n\n📊 إحصائيات البث:\n👥 عدد المشاهدين: 120\n⏱"
                                     "\uFE0F مدة البث: 45 دقيقة\n\n#بث_مباشر #شكراً_لكم"_s}}),
                {}, *alice->context));
            // An ordinary video whose text carries the live hashtag, which makes it the recorded
            // broadcast form checked at the end of the test.
            shown.append(new PostCard(make({{u"type"_s, u"video"_s},
                                            {u"content"_s, u"🔴 لقاء مفتوح\n\n#بث_مباشر"_s},
                                            {u"media_url"_s, server.url(u"live.mp4"_s)}}),
                                      {}, *alice->context));
            shown.append(new halvio::PostSkeleton);
        }
        auto window = host(width);
        for (QWidget* w : shown)
            window->layout()->addWidget(w);
        window->adjustSize();
        // Ready when no visible picture is loading any more and the loader is quiet. Pictures that
        // are not visible are left out, since they may not be loading at all and would hold the
        // wait up.
        QVERIFY(waitFor([&] {
            for (auto* image : window->findChildren<halvio::NetworkImage*>())
                if (image->isVisible() && image->state() == halvio::NetworkImage::State::Loading)
                    return false;
            return alice->context->loader->pendingReads() == 0;
        }));
        // Fitted once now and once more after the pause, because the pictures can change the
        // height of their cards after they have arrived.
        window->adjustSize();
        QTest::qWait(1200); // pictures fade in and lay themselves out once loaded
        window->adjustSize();
        halvio::test::saveScreenshot(
            window.get(),
            u"post_card_forms_%1_%2_%3"_s.arg(group).arg(width).arg(dark ? u"dark"_s : u"light"_s));
        // The picture on disk is for people to look at; these names are what the test itself
        // insists on, so a form that is not recognised fails without anyone looking.
        if (group == u"special"_s) {
            QVERIFY(findByName(window.get(), u"storyTile"_s));
            QVERIFY(findByName(window.get(), u"storyMedia"_s));
            QVERIFY(findByName(window.get(), u"liveEndedTile"_s));
            QVERIFY(findByName(window.get(), u"liveRecordedTile"_s));
            QVERIFY(findByName(window.get(), u"customTextBlock"_s));
        } else {
            QVERIFY(findByName(window.get(), u"postMediaBlock"_s));
        }
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

private:
    // Makes a user, signs in and builds a card context whose two outward actions, opening an
    // address and saving a file, only write to the reader's lists. When sign-in fails the reader
    // comes back without a context.
    std::unique_ptr<CardReader> reader(const QString& tag) {
        auto made = std::make_unique<CardReader>();
        QJsonObject metadata{{u"name"_s, QString(u"قارئ "_s + tag)}};
        made->client = std::make_unique<SignedInClient>(harness, harness.createUser(tag, metadata));
        if (!made->client->ok())
            return made;
        made->context = halvio::test::cardContextFor(made->client->client());
        // The callbacks keep a plain pointer to the reader. It lives on the heap and only the
        // unique_ptr is moved on return, so the pointer stays good for as long as the reader does.
        CardReader* raw = made.get();
        made->context->openUrl = [raw](const QUrl& url) {
            raw->opened.append(url);
            // Reports the address as opened, so the card does not show its message for links that
            // cannot be.
            return true;
        };
        made->context->downloadFile = [raw](const QUrl& url, const QString& name) {
            raw->downloaded.append({url, name});
        };
        return made;
    }

    // Writes with the admin's rights, past the row rules. The reply lists the rows made, so an
    // empty one means the insert failed.
    bool adminInsert(const QString& table, const QJsonObject& row) {
        return !harness.adminRest("POST", u"/rest/v1/"_s + table, row).toArray().isEmpty();
    }

    // A story post with its story row; empty when either insert failed.
    QString insertStory(const QString& authorId) {
        // Post and story share one id: the story row is written with the id the post was given. A
        // story post made by insertPost() alone has no row behind it.
        const QString postId =
            insertPost(authorId, QString(), {{u"is_story"_s, true}, {u"type"_s, u"image"_s}});
        if (postId.isEmpty() ||
            !adminInsert(u"stories"_s, {{u"id"_s, postId}, {u"user_id"_s, authorId}}))
            return {};
        return postId;
    }

    // Author and content are written last and replace any in extra. The id is chosen by the
    // backend and read from its reply; an empty string means that nothing was inserted, which
    // callers should check before using it.
    QString insertPost(const QString& authorId, const QString& content, QJsonObject extra = {}) {
        extra.insert(u"user_id"_s, authorId);
        extra.insert(u"content"_s, content);
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, extra).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }

    // The reaction strip on screen, if any.
    // A short Arabic post by a writer the reader does not know, made now.
    static Post fromAnotherAuthor(const QString& name) {
        // The ids are random, so the post has no row in the backend and its author is not the
        // reader.
        return Post::fromMap(
            {{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
             {u"user_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
             {u"name"_s, name},
             {u"content"_s, u"منشور"_s},
             {u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}});
    }

    // Goes through all widgets because the strip stands over the window and not inside the card. A
    // strip that was closed can exist a little longer, so only a visible one counts.
    static halvio::AnimatedReactionPicker* shownPicker() {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* picker = qobject_cast<halvio::AnimatedReactionPicker*>(w))
                if (picker->isVisible())
                    return picker;
        return nullptr;
    }

    // An empty right-to-left window with one column, already shown, so that cards become visible
    // when they are put into its layout. No margins and no spacing: the cards touch the edges and
    // each other, which the geometry checks of the screenshots rely on.
    std::unique_ptr<QWidget> host(int width) {
        auto window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        // Screenshots are taken at this width: fitting the window to its content keeps it.
        window->setFixedWidth(width);
        window->resize(width, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Keeps the cards at the top with their own height, where they would otherwise be
        // stretched over the 900 pixels.
        column->setAlignment(Qt::AlignTop);
        window->show();
        return window;
    }

    // Turns the people into JSON in the order given, so that two lists can be compared in all the
    // fields toMap() writes, and a failure shows both.
    static QJsonArray peopleJson(const QList<halvio::PostPerson>& people) {
        QJsonArray out;
        for (const auto& person : people)
            out.append(person.toMap());
        return out;
    }
    static QJsonArray filesJson(const QList<halvio::PostFile>& files) {
        QJsonArray out;
        for (const auto& file : files)
            out.append(file.toMap());
        return out;
    }

    // Reads the post as this reader and puts a card for it into the window, which then owns it.
    // Null means that the post could not be read or the card was not ready in time. Tests that
    // need the card's first moments build it themselves.
    PostCard* addCard(QWidget& window, CardReader& who, const QString& postId) {
        auto loaded = await(who.context->posts->reads.getPostByIdWithReactions(postId));
        if (!loaded.ok() || !*loaded.value)
            return nullptr;
        auto* card = new PostCard(**loaded.value, {}, *who.context);
        window.layout()->addWidget(card);
        // Buttons take taps once the reader's rights are known and the card is on screen.
        if (!waitFor([card] { return card->canComment().has_value() && card->isVisible(); }))
            return nullptr;
        return card;
    }

    // Posts of every header form with counts, files and mentions, built as rows are.
    QList<Post> samplePosts(const QString& readerId) {
        // Like the helper of the forms test, but a user_id in the row is kept, which lets a sample
        // belong to the reader, and the time is five hours ago.
        auto make = [](QJsonObject row) {
            row.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
            if (!row.contains(u"user_id"_s))
                row.insert(u"user_id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
            row.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().addSecs(-3600 * 5).toString(
                                            Qt::ISODateWithMs));
            return Post::fromMap(row);
        };
        QList<Post> posts;
        Post plain = make({{u"name"_s, u"سارة أحمد"_s},
                           {u"content"_s, u"صباح الخير يا أصدقاء، يوم جميل للقراءة."_s},
                           {u"is_verified"_s, true},
                           {u"likes_count"_s, 12},
                           {u"comments_count"_s, 1500},
                           {u"shares_count"_s, 3},
                           {u"views_count"_s, 240},
                           {u"location_name"_s, u"الرياض"_s}});
        // Counts and own kind are set on the finished post. Like and Love tie at 3, so the picture
        // also shows how a tie is ordered.
        plain.reactionCounts = {{ReactionType::Like, 3},
                                {ReactionType::Love, 3},
                                {ReactionType::Sad, 1},
                                {ReactionType::Wow, 1}};
        plain.currentUserReaction = ReactionType::Love;
        posts.append(plain);
        posts.append(make({{u"content"_s, u"لن تعرفوا من أنا"_s},
                           {u"is_anonymous"_s, true},
                           {u"anonymous_name"_s, u"زائر"_s}}));
        posts.append(make({{u"name"_s, u"مساحة التقنية"_s},
                           {u"content"_s, u"إصدار جديد من المساحة"_s},
                           {u"post_source_type"_s, u"space_post"_s},
                           {u"is_space_post"_s, true},
                           {u"space_id"_s, u"s1"_s},
                           {u"space_name"_s, u"مساحة التقنية"_s},
                           {u"is_verified"_s, true},
                           {u"is_gold_verified"_s, true}}));
        // Written by the reader and published by a community: the name shown is the community's,
        // while the person stands in author_name.
        posts.append(make({{u"user_id"_s, readerId},
                           {u"name"_s, u"نادي الكتاب"_s},
                           {u"content"_s, u"لقاء الأسبوع القادم"_s},
                           {u"post_source_type"_s, u"community_post"_s},
                           {u"is_community_post"_s, true},
                           {u"community_id"_s, u"c1"_s},
                           {u"community_name"_s, u"نادي الكتاب"_s},
                           {u"author_name"_s, u"خالد"_s}}));
        // The colour turns the text into a coloured block, so this card has no plain body and is
        // passed over by the text checks of the screenshots.
        posts.append(make({{u"name"_s, u"ملون"_s},
                           {u"content"_s, u"نص على خلفية ملونة"_s},
                           {u"bg_color"_s, u"#FF5722"_s}}));
        posts.append(make({{u"name"_s, u"رابط"_s},
                           {u"content"_s, u"انظروا"_s},
                           {u"link_url"_s, u"example.org/article"_s},
                           {u"link_meta"_s, QJsonObject{{u"label"_s, u"مقال مهم"_s}}}}));
        // A share without words of its own around an original by the reader. The original's time
        // is fixed, where the other samples are dated relative to now.
        posts.append(
            make({{u"name"_s, u"مشارك"_s},
                  {u"type"_s, u"shared"_s},
                  {u"originalPost"_s,
                   QJsonObject{{u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces)},
                               {u"user_id"_s, readerId},
                               {u"content"_s, u"منشور أصلي يستحق المشاركة"_s},
                               {u"created_at"_s, u"2026-01-02T10:00:00Z"_s}}}}));
        // Coordinates and no text, the case in which the place becomes the body of the card.
        posts.append(make({{u"name"_s, u"مكان"_s},
                           {u"location_name"_s, u"جدة"_s},
                           {u"location_latitude"_s, 21.5},
                           {u"location_longitude"_s, 39.2}}));
        return posts;
    }

    // One harness serves the whole suite, so rows made by one test are still there for the next.
    // For that reason the tests look for their own post by its id and do not count what a feed
    // holds.
    BackendHarness harness;
};

HALVIO_REGISTER_TEST(PostCardTest)
#include "post_card_test.moc"
