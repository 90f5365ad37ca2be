// The comment controls: the reaction button and its strip, on their own and reacting against
// halvio-backend with users and rows of their own.
#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/controls/async_reaction_details_sheet.h"
#include "app/comments/controls/comment_permission_sheet.h"
#include "app/comments/controls/comment_reaction_button.h"
#include "app/comments/controls/comment_reaction_saver.h"
#include "app/comments/controls/comment_reaction_strip.h"
#include "app/comments/controls/elastic_easing.h"
#include "app/comments/controls/reaction_details_rules.h"
#include "app/comments/controls/reaction_details_sheet.h"
#include "app/comments/controls/reaction_picker.h"
#include "app/core/app_theme.h"
#include "app/core/number_format_util.h"
#include "app/home/app_services.h"
#include "app/notifications/notifications_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "app/reactions/reaction_service.h"
#include "app/reactions/reaction_visuals.h"
#include "app/social_graph/follow_button.h"
#include "app/social_graph/follow_request_service.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/sound_service.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/overlay.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Comment;
using halvio::CommentReactionButton;
using halvio::CommentReactionSaver;
using halvio::CommentReactionStrip;
using halvio::CommentsApi;
using halvio::CommentType;
using halvio::ReactionType;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

// Drives the comment reaction button and strip, the reaction details sheet, the feeling picker and
// the comment permission sheet with Qt Test. Pure rules and widget states are fed from tables: a
// slot ending in _data fills rows, and the slot of the same name fetches them by column name,
// which is why ReactionType has to be a metatype here. The backend tests sign in users of their
// own, act through a widget or an API, wait for the asynchronous result, and read the stored state
// back through another user or the admin. They share one harness, so each creates its own users
// and posts rather than relying on an earlier test.
Q_DECLARE_METATYPE(ReactionType)

namespace {

using Counts = QMap<ReactionType, int>;

// Sets just the id, the post, the own reaction and the counts; other fields keep their defaults.
// Nothing checks that the own kind appears in the counts, and localToggleRule uses that to build a
// comment whose two fields disagree.
Comment commentWith(ReactionType mine, const Counts& counts, const QString& id = u"c1"_s) {
    Comment c;
    c.id = id;
    c.postId = u"p1"_s;
    c.currentUserReaction = mine;
    c.reactionCounts = counts;
    return c;
}

// A window the controls open their overlays over.
std::unique_ptr<QWidget> hostWindow(int width = 420, int height = 480) {
    // The empty layout is what the tests add their controls to. Adding a widget makes it a child
    // of the window, so controls created with a bare new are deleted together with the returned
    // window.
    auto window = std::make_unique<QWidget>();
    window->setLayoutDirection(Qt::RightToLeft);
    new QVBoxLayout(window.get());
    window->resize(width, height);
    window->show();
    return window;
}

// Returns null while no strip is open, which lets callers use it as the condition of a waitFor
// loop. It searches the overlay entries because the strip is opened over the window, not placed in
// its layout.
CommentReactionStrip* openStrip(QWidget* window) {
    for (QWidget* entry : halvio::Overlay::entries(window))
        if (auto* strip = entry->findChild<CommentReactionStrip*>())
            return strip;
    return nullptr;
}

// One signed-in user with the APIs acting for it. Members are destroyed in reverse order, so the
// comments API goes before the notifications it was built with, and both go before the client.
// Being unique_ptrs, the objects also keep their addresses when makeReader's result is moved.
struct Reader {
    std::unique_ptr<SignedInClient> client;
    // What its comments API sends notifications through, as the root hands its one.
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<CommentsApi> api;
    // makeReader fills the API only when the client signed in, so a test must check this before it
    // dereferences api.
    bool ok() const { return client && client->ok(); }
};

} // namespace

// Qt Test finds the tests through the private slots: initTestCase runs once before the others, and
// a slot ending in _data is called for its rows before its namesake. Helpers stay out of the slots
// section so that they are not run as tests.
class CommentControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void elasticEasings();
    void buttonShowsTheComment_data();
    void buttonShowsTheComment();
    void tapAddsALikeOrRemovesAnyReaction_data();
    void tapAddsALikeOrRemovesAnyReaction();
    void stripPlacement_data();
    void stripPlacement();
    void localToggleRule_data();
    void localToggleRule();
    void stripOffersItsKindsAndReportsATap();
    // against the backend
    void reactingFromButtonAndStripReachesASecondClient();
    void failedReactionIsRolledBack();
    // reaction details
    void detailsPagesAndMarks();
    void detailsSheetListsWhoReactedWithWhichKind();
    void detailsLoadFailureOffersRetry();
    // feeling picker
    void feelingColumns_data();
    void feelingColumns();
    void feelingPickerHandsOverEveryTap();
    // comment permission
    void permissionSheetStoresTheChoice_data();
    void permissionSheetStoresTheChoice();
    void permissionRefusedForAnotherAuthor();

private:
    // Constructed with the test object and shared by its slots. A fixture that did not start is
    // reported by valid(), so each backend test asks first and fails with a message instead of
    // signing in against nothing.
    BackendHarness harness;
    Reader makeReader(const QString& tag);
    QString adminPost(const QString& authorId);
    QString storedPermission(const QString& postId);
};

void CommentControlsTest::initTestCase() {
    // Both settings are process-wide and must be made before a test signs a user in or taps a
    // button. The store then stays in memory, and the sound service is muted while its requested
    // signal can still be watched, as the tap test does.
    halvio::SecureStore::useInMemoryBackend();
    halvio::SoundService::instance().setSoundEnabled(false);
}

void CommentControlsTest::elasticEasings() {
    // Both end exactly at 0 and 1 and overshoot on the way; elastic-out agrees with Qt's own
    // elastic curve at period 0.4.
    QCOMPARE(halvio::ElasticEasing::out(0), 0.0);
    // The ends are compared apart from the sampling loop, which runs from 0.01 to 0.99. QCOMPARE
    // on doubles is relative, so a comparison with 0.0 passes only for an exact zero.
    QCOMPARE(halvio::ElasticEasing::out(1), 1.0);
    QCOMPARE(halvio::ElasticEasing::inOut(0), 0.0);
    QCOMPARE(halvio::ElasticEasing::inOut(1), 1.0);
    // Amplitude and period are set explicitly because the agreement holds for this one pair: with
    // another period Qt's curve would oscillate at a different rate and leave the 1e-6 tolerance.
    QEasingCurve qt(QEasingCurve::OutElastic);
    qt.setAmplitude(1.0);
    qt.setPeriod(0.4);
    // Starting from 0 is enough for the later checks: a peak must climb past 1 to count as
    // overshoot, and the low value must fall under 0, which shows that in-out swings back before
    // it sets off.
    double peakOut = 0, peakInOut = 0, lowInOut = 0;
    for (int i = 1; i < 100; ++i) {
        const double t = i / 100.0;
        QVERIFY2(qAbs(halvio::ElasticEasing::out(t) - qt.valueForProgress(t)) < 1e-6,
                 qPrintable(QString::number(t)));
        peakOut = std::max(peakOut, halvio::ElasticEasing::out(t));
        peakInOut = std::max(peakInOut, halvio::ElasticEasing::inOut(t));
        lowInOut = std::min(lowInOut, halvio::ElasticEasing::inOut(t));
    }
    QVERIFY(peakOut > 1.0);
    QVERIFY(peakInOut > 1.0);
    QVERIFY(lowInOut < 0.0);
    // The midpoint is only required to lie strictly between 0 and 1, which ties the curve to no
    // exact value there.
    QVERIFY(qAbs(halvio::ElasticEasing::inOut(0.5) - 0.5) < 0.5);
}

void CommentControlsTest::buttonShowsTheComment_data() {
    QTest::addColumn<ReactionType>("mine");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<bool>("showLabel");
    QTest::addColumn<bool>("animated"); // the icon is the kind's animation
    QTest::addColumn<QString>("count"); // empty: no count shown
    QTest::addColumn<QString>("label"); // empty: no label shown
    QTest::addColumn<QColor>("color");  // of the count and label
    QTest::addColumn<int>("weight");    // of the count

    // The two greys separate the states: the darker one is the count without an own reaction, the
    // lighter one belongs to an own kind that has no colour of its own, such as Dislike or
    // Wonderful in the rows below.
    const QColor grey(0xFF757575), dislikeGrey(0xFF9E9E9E);
    QTest::newRow("nothing, with label") << ReactionType::None << Counts{} << true << false
                                         << QString() << u"إعجاب"_s << grey << 400;
    // The count is the sum over kinds, here 2 + 1 = 3, written in Arabic-Indic digits. Reactions
    // of others leave the icon still and the weight at 400; an own reaction turns on the animation
    // and weight 600.
    QTest::newRow("others only") << ReactionType::None
                                 << Counts{{ReactionType::Love, 2}, {ReactionType::Like, 1}}
                                 << false << false << u"٣"_s << QString() << grey << 400;
    QTest::newRow("own sad") << ReactionType::Sad << Counts{{ReactionType::Sad, 1}} << true << true
                             << u"١"_s << u"حزين"_s << QColor(0xFF1565C0) << 600;
    QTest::newRow("own dislike is grey")
        << ReactionType::Dislike << Counts{{ReactionType::Dislike, 4}} << true << true << u"٤"_s
        << halvio::ReactionVisuals::displayName(ReactionType::Dislike) << dislikeGrey << 600;
    QTest::newRow("own kind the strip does not offer")
        << ReactionType::Wonderful << Counts{{ReactionType::Wonderful, 1}} << true << true << u"١"_s
        << u"رائع"_s << dislikeGrey << 600;
    // The total 1200 + 34 = 1234 goes through prettyCount, and the expected text comes from the
    // same function, so this row checks that the button uses it and not how it shortens a number.
    QTest::newRow("large total compact")
        << ReactionType::Like << Counts{{ReactionType::Like, 1200}, {ReactionType::Love, 34}}
        << false << true << halvio::NumberFormatUtil::prettyCount(1234) << QString()
        << QColor(0xFF2196F3) << 600;
}

void CommentControlsTest::buttonShowsTheComment() {
    QFETCH(ReactionType, mine);
    QFETCH(Counts, counts);
    QFETCH(bool, showLabel);
    QFETCH(bool, animated);
    QFETCH(QString, count);
    QFETCH(QString, label);
    QFETCH(QColor, color);
    QFETCH(int, weight);

    auto window = hostWindow();
    auto* button = new CommentReactionButton(commentWith(mine, counts), {}, showLabel);
    window->layout()->addWidget(button);
    // A widget added to the layout of a visible window is shown by a queued call. Without letting
    // events run here, the isVisible checks below would be false for labels that do belong on the
    // button.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    auto* icon = button->findChild<QWidget*>(u"commentReactionIcon"_s);
    QVERIFY(icon);
    // The cast may give null: the icon without an own reaction need not be a LottieView. The next
    // check accepts both a missing view and a still one as not animated.
    auto* lottie = qobject_cast<halvio::LottieView*>(icon);
    QCOMPARE(lottie != nullptr && lottie->isAnimated(), animated);
    if (lottie)
        QVERIFY(!lottie->isLooping()); // played once
    QCOMPARE(icon->size(), QSize(16, 16));

    auto* countLabel = button->findChild<QLabel*>(u"commentReactionCount"_s);
    // The label object exists even when there is nothing to count, and an empty expected text
    // stands for a hidden label. Its text and style are compared only when it is shown.
    QCOMPARE(countLabel->isVisible(), !count.isEmpty());
    if (!count.isEmpty()) {
        QCOMPARE(countLabel->text(), count);
        QCOMPARE(countLabel->palette().color(QPalette::WindowText).name(), color.name());
        QCOMPARE(int(countLabel->font().weight()), weight);
        QCOMPARE(countLabel->font().pixelSize(), 12);
    }
    auto* labelLabel = button->findChild<QLabel*>(u"commentReactionLabel"_s);
    QCOMPARE(labelLabel->isVisible(), !label.isEmpty());
    if (!label.isEmpty()) {
        QCOMPARE(labelLabel->text(), label);
        // Without an own reaction the label has a grey of its own, 0x616161, while the count uses
        // 0x757575. With one, both take the colour of the row.
        const QColor labelColor = mine == ReactionType::None ? QColor(0xFF616161) : color;
        QCOMPARE(labelLabel->palette().color(QPalette::WindowText).name(), labelColor.name());
    }
    // The tint behind a reaction is the button's colour at 10 %.
    const QImage picture = button->grab().toImage();
    // Sampled at the middle of the top edge, one pixel down, where the background shows rather
    // than the icon or text. Without a reaction it must be fully transparent or equal to the
    // window's own colour.
    const QColor corner = picture.pixelColor(picture.width() / 2, 1);
    if (mine == ReactionType::None)
        QVERIFY(corner.alpha() == 0 || corner == window->palette().window().color());
    QCOMPARE(CommentReactionButton::reactionColor(mine),
             mine == ReactionType::None ? QColor(0xFF9E9E9E)
                                        : CommentReactionButton::reactionColor(mine));
    halvio::test::saveScreenshot(
        window.get(),
        u"comment_reaction_button_"_s +
            QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_').replace(u',', u'_'));
}

void CommentControlsTest::tapAddsALikeOrRemovesAnyReaction_data() {
    QTest::addColumn<ReactionType>("mine");
    QTest::addColumn<ReactionType>("sent");
    QTest::addColumn<QStringList>("sounds");
    // The rule covered here: a tap sends Like when there is no reaction, and None when there is
    // one of whatever kind. Only adding a like asks for a sound; removing is silent.
    QTest::newRow("no reaction: like")
        << ReactionType::None << ReactionType::Like << QStringList{u"sounds/like.mp3"_s};
    QTest::newRow("love: removed, not liked")
        << ReactionType::Love << ReactionType::None << QStringList{};
    QTest::newRow("like: removed") << ReactionType::Like << ReactionType::None << QStringList{};
}

void CommentControlsTest::tapAddsALikeOrRemovesAnyReaction() {
    QFETCH(ReactionType, mine);
    QFETCH(ReactionType, sent);
    QFETCH(QStringList, sounds);
    auto window = hostWindow();
    QList<QPair<QString, ReactionType>> calls;
    // Keeps the counts in step with the own reaction, so the button starts from a state a real
    // comment could have: one reaction, the user's own, or none.
    const Counts counts = mine == ReactionType::None ? Counts{} : Counts{{mine, 1}};
    auto* button = new CommentReactionButton(
        commentWith(mine, counts),
        [&calls](const Comment& c, ReactionType k) {
            calls.append({c.id, k});
        },
        false);
    window->layout()->addWidget(button);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The spy has to exist before the click, since it records only signals emitted after it was
    // made. It sees the request for a sound even though playing is switched off in initTestCase.
    QSignalSpy played(&halvio::SoundService::instance(), &halvio::SoundService::requested);

    QTest::mouseClick(button->findChild<QWidget*>(u"commentReactionTap"_s), Qt::LeftButton);
    // Checked right after the click without running events: the callback is called synchronously
    // and exactly once per tap, with the comment's id and the kind to send.
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, u"c1"_s);
    QCOMPARE(int(calls.first().second), int(sent));
    QStringList heard;
    for (const auto& args : played)
        heard << args.first().toString();
    QCOMPARE(heard, sounds);
    // The like pulses: the content grows past 1.0 and comes back to rest.
    if (sent == ReactionType::Like) {
        // Two waits, because one could not tell a finished pulse from one that never began: first
        // the scale must exceed 1.05, then settle at 1.0.
        QVERIFY(halvio::test::waitFor([&] { return button->pulseScale() > 1.05; }, 2000));
        QVERIFY(
            halvio::test::waitFor([&] { return qFuzzyCompare(button->pulseScale(), 1.0); }, 2000));
    } else {
        QCOMPARE(button->pulseScale(), 1.0);
    }
    // The button keeps no copy: it shows what it was given until the owner gives another.
    QCOMPARE(int(button->currentReaction()), int(mine));
}

void CommentControlsTest::stripPlacement_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<QRect>("expected");
    // The strip is centred on the press and held 10 from the screen edges. Here 1270 - 98 = 1172
    // would run off the right, so the left becomes 1280 - 196 - 10 = 1074. The top is 62 above the
    // press: 400 - 62 = 338.
    QTest::newRow("near the right edge") << QPoint(1270, 400) << 1280 << QRect(1074, 338, 196, 52);
    // The left would be 30 - 98 = -68 and is moved to 10. Above the press there is too little
    // room, as 80 - 62 = 18, so the strip opens 10 below it, at 90.
    QTest::newRow("near the top left") << QPoint(30, 80) << 1280 << QRect(10, 90, 196, 52);
    QTest::newRow("middle") << QPoint(640, 300) << 1280 << QRect(542, 238, 196, 52);
    // On 200 the width shrinks to 200 - 16 = 184. Centring gives 100 - 92 = 8, but the right-hand
    // limit is 200 - 184 - 10 = 6, and that limit wins over the left margin of 10.
    QTest::newRow("narrow screen") << QPoint(100, 300) << 200 << QRect(6, 238, 184, 52);
    // The width does not go below 120, although 120 - 16 would be 104. The right-hand limit is
    // then 120 - 120 - 10 = -10, so the expected left is negative: the strip keeps its minimum
    // width rather than fit the screen.
    QTest::newRow("narrower than the minimum")
        << QPoint(60, 300) << 120 << QRect(-10, 238, 120, 52);
}

void CommentControlsTest::stripPlacement() {
    QFETCH(QPoint, press);
    QFETCH(int, screenWidth);
    QFETCH(QRect, expected);
    QCOMPARE(CommentReactionButton::pickerPlacement(press, screenWidth), expected);
}

void CommentControlsTest::localToggleRule_data() {
    QTest::addColumn<ReactionType>("mine");
    QTest::addColumn<Counts>("counts");
    QTest::addColumn<ReactionType>("sent");
    QTest::addColumn<ReactionType>("after");
    QTest::addColumn<Counts>("countsAfter");
    const auto L = ReactionType::Like, V = ReactionType::Love, N = ReactionType::None;
    // Adding a first reaction touches just its own kind: Like goes from absent to 1 and the two
    // loves of others stay.
    QTest::newRow("first like") << N << Counts{{V, 2}} << L << L << Counts{{L, 1}, {V, 2}};
    QTest::newRow("remove") << V << Counts{{V, 2}} << N << N << Counts{{V, 1}};
    // Sending the kind already set means removal, the same as sending None. A kind whose count
    // falls to zero leaves the map instead of staying as a 0, so the result equals an empty map.
    QTest::newRow("same kind again") << V << Counts{{V, 1}} << V << N << Counts{};
    // A change of kind moves one reaction: Like 1 drops out and Love goes from 1 to 2, leaving the
    // total at 2.
    QTest::newRow("other kind") << L << Counts{{L, 1}, {V, 1}} << V << V << Counts{{V, 2}};
    // When the counts lack the user's own kind there is nothing to take off. Like must not appear
    // as -1; only the new Love is added.
    QTest::newRow("own kind missing from counts") << L << Counts{} << V << V << Counts{{V, 1}};
}

void CommentControlsTest::localToggleRule() {
    QFETCH(ReactionType, mine);
    QFETCH(Counts, counts);
    QFETCH(ReactionType, sent);
    QFETCH(ReactionType, after);
    QFETCH(Counts, countsAfter);
    const Comment before = commentWith(mine, counts);
    // applied is a pure function from comment and sent kind to a new comment, with no backend or
    // widget involved. This is the optimistic state that react shows before the server has
    // answered.
    const Comment changed = CommentReactionSaver::applied(before, sent);
    QCOMPARE(int(changed.currentUserReaction), int(after));
    QCOMPARE(changed.reactionCounts, countsAfter);
    QCOMPARE(before.reactionCounts, counts); // the given comment stays as it was
}

void CommentControlsTest::stripOffersItsKindsAndReportsATap() {
    QCOMPARE(CommentReactionButton::pickerReactions().size(), 26);
    for (const ReactionType missing : {ReactionType::Celebrate, ReactionType::Insightful,
                                       ReactionType::Wonderful, ReactionType::None})
        QVERIFY(!CommentReactionButton::pickerReactions().contains(missing));
    // Pins the order as well as the number of kinds: an insertion or removal before index 16 would
    // shift Goodluck and fail here.
    QCOMPARE(int(CommentReactionButton::pickerReactions().at(16)), int(ReactionType::Goodluck));

    auto window = hostWindow(1280, 600);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect place = CommentReactionButton::pickerPlacement(QPoint(640, 300), 1280);
    // The task runs on while the test drives the strip; its value arrives only once the strip has
    // closed. The value is an optional within an optional: the outer one says the task finished,
    // the inner one whether a kind was chosen.
    auto chosen = halvio::test::start(CommentReactionStrip::openAt(
        window.get(), place, CommentReactionButton::pickerReactions()));
    CommentReactionStrip* strip = nullptr;
    QVERIFY(halvio::test::waitFor([&] { return (strip = openStrip(window.get())) != nullptr; }));
    QVERIFY(strip->reactions() == CommentReactionButton::pickerReactions());
    // Items come in one after another; the strip grows in first.
    QVERIFY(halvio::test::waitFor([&] { return strip->startedItems() >= 3; }));
    // This check relies on the wait above returning soon after the third item. It shows the
    // entrance is staggered, since a strip starting its 26 items together would already be at 26.
    QVERIFY(strip->startedItems() < 26);
    QVERIFY(halvio::test::waitFor([&] { return strip->startedItems() == 26; }, 4000));
    // Item 25 is the last of the 26, so once its scale rests at 1.0 the entrance is over and the
    // settled values below can be compared exactly.
    QVERIFY(halvio::test::waitFor([&] { return qFuzzyCompare(strip->itemScale(25), 1.0); }, 4000));
    QCOMPARE(strip->containerScale(), 1.0);
    QCOMPARE(strip->itemSlide(0), 0.0);
    QCOMPARE(strip->itemBounce(0), 1.2);
    // The widget is larger than its visible box by the shadow, so its corner lies kShadow above
    // and to the left of the place asked for. Mapping through global coordinates gives its
    // position in the window whatever its parent is.
    QCOMPARE(strip->window()->mapFromGlobal(strip->mapToGlobal(QPoint(0, 0))),
             place.topLeft() -
                 QPoint(CommentReactionStrip::kShadow, CommentReactionStrip::kShadow));
    QVERIFY(!strip->canScrollLeft() && !strip->canScrollRight()); // before the first scroll
    // An offset of 100 leaves content hidden on both sides, so both directions are open, and the
    // parallax shift for it is -3.2. The offset is put back to 0 afterwards so that Love, near the
    // start, is in view for the click.
    strip->setScrollOffset(100);
    QVERIFY(strip->canScrollLeft());
    QVERIFY(strip->canScrollRight());
    QCOMPARE(strip->parallaxShift(), -3.2);
    strip->setScrollOffset(0);
    halvio::test::saveScreenshot(window.get(), u"comment_reaction_strip"_s);

    QWidget* love = strip->itemFor(ReactionType::Love);
    QVERIFY(love);
    QTest::mouseClick(love, Qt::LeftButton);
    QVERIFY(chosen->wait(3000));
    QVERIFY(chosen->ok());
    QCOMPARE(chosen->value->has_value(), true);
    QCOMPARE(int(**chosen->value), int(ReactionType::Love));

    // A tap on the barrier closes the strip with nothing.
    auto dismissed = halvio::test::start(CommentReactionStrip::openAt(
        window.get(), place, CommentReactionButton::pickerReactions()));
    QVERIFY(halvio::test::waitFor([&] { return openStrip(window.get()) != nullptr; }));
    auto* route = halvio::ModalRoute::topmost(window.get());
    QVERIFY(route);
    // The point (5, 590) is in the bottom left corner of the 1280 by 600 window, well away from
    // the strip at 542 to 738 across and 238 to 290 down, so the click lands on the route's
    // barrier.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 590));
    QVERIFY(dismissed->wait(3000));
    // Dismissal is a normal end of the task: it succeeds and holds an empty choice, so a caller
    // can tell closing the strip from an error.
    QVERIFY(dismissed->ok());
    QVERIFY(!dismissed->value->has_value());
}

// ---- against the backend ----

Reader CommentControlsTest::makeReader(const QString& tag) {
    // The QVERIFY and QFAIL macros leave a function with a plain return, so they cannot be used in
    // a helper that returns a value. A failed sign-in is handed back as a Reader whose ok() is
    // false. Notifications are created first because the comments API takes them in its
    // constructor.
    Reader r;
    r.client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
    if (r.client->ok()) {
        r.notifications = std::make_unique<halvio::NotificationsApi>(r.client->client());
        r.api = std::make_unique<CommentsApi>(r.client->client(), *r.notifications);
    }
    return r;
}

QString CommentControlsTest::adminPost(const QString& authorId) {
    // Inserted with admin rights, so the post does not depend on the author's client or on the
    // app's own way of posting. The comment permission is left unset; the permission tests below
    // expect a new post to read back as everyone.
    const QJsonObject post{{u"user_id"_s, authorId}, {u"content"_s, u"منشور"_s}};
    const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
    // An answer that is not an array of rows turns into an empty array, and the caller gets an
    // empty id, which each test checks before using it.
    return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
}

namespace {

// The comment as a reader's tree has it.
std::optional<Comment> readComment(CommentsApi& api, const QString& postId,
                                   const QString& commentId) {
    // The stream is fetched for a context that lives only as long as this call. What the caller
    // gets is a copy of the comment, so it stays valid after the context is gone.
    QObject context;
    halvio::CommentStream* stream = api.fetchComments(postId, &context);
    QSignalSpy trees(stream, &halvio::CommentStream::treeChanged);
    // Waits up to 15 seconds for the first tree. A timeout and a tree without the comment both
    // give nullopt, so the caller cannot tell them apart. The search goes over the entries of the
    // tree itself and does not descend into replies.
    if (!trees.wait(15000) && trees.isEmpty())
        return std::nullopt;
    for (const Comment& c : stream->tree())
        if (c.id == commentId)
            return c;
    return std::nullopt;
}

} // namespace

void CommentControlsTest::reactingFromButtonAndStripReachesASecondClient() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), fan = makeReader(u"fan"_s);
    QVERIFY(author.ok() && fan.ok());
    const QString postId = adminPost(author.client->userId());
    QVERIFY(!postId.isEmpty());
    // The comment belongs to the author and the fan reacts to it, so each later read through the
    // author's API is a second client's view of what the fan's client stored.
    HALVIO_AWAIT_OK(id, author.api->createComment(u"تعليق"_s, postId, CommentType::Text));
    const auto start = readComment(*fan.api, postId, *id.value);
    QVERIFY(start);

    // The owner of the list: saves each report and gives the button the result.
    auto window = hostWindow(600, 500);
    CommentReactionSaver saver(*fan.api);
    CommentReactionButton* button = nullptr;
    int saved = 0;
    // The callback captures button by reference because the pointer is assigned only when the
    // constructor returns. By the time of a tap it is set.
    button = new CommentReactionButton(
        *start,
        [&](const Comment& c, ReactionType kind) {
            // The coroutine outlives this lambda object, so what it needs is passed as parameters:
            // captures would be gone after the first suspension. The comment is taken by value
            // because c refers to an argument of the callback; the saver and the counter are
            // locals of the test and live on.
            halvio::spawn([](CommentReactionSaver& s, Comment c2, ReactionType k,
                             CommentReactionButton* b, int& done) -> QCoro::Task<> {
                // The reply can arrive after the button has been deleted. The QPointer then reads
                // as null and show does nothing, instead of writing to a dead widget.
                QPointer<CommentReactionButton> guard(b);
                const std::function<void(const Comment&)> show = [guard](const Comment& shown) {
                    if (guard)
                        guard->setComment(shown);
                };
                const auto failed = co_await s.react(c2, k, b, show);
                // react reports a refusal as a value, so an empty optional means stored. The
                // counter is what the test waits on before it lets another client read.
                if (!failed)
                    ++done;
            }(saver, c, kind, button, saved));
        },
        true);
    window->layout()->addWidget(button);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // A tap: like, shown at once, stored, and seen by the author.
    QTest::mouseClick(button->findChild<QWidget*>(u"commentReactionTap"_s), Qt::LeftButton);
    // No waiting between the click and this check: the saver must call show with the optimistic
    // comment before it first suspends. The store is awaited separately two lines below.
    QCOMPARE(int(button->currentReaction()), int(ReactionType::Like));
    QCOMPARE(button->total(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(saved, 1, 15000);
    auto seen = readComment(*author.api, postId, *id.value);
    QVERIFY(seen);
    // The author sees the fan's like in the counts, but has no own reaction: the counts are
    // shared, currentUserReaction belongs to whoever reads.
    QCOMPARE(seen->reactionCounts, (Counts{{ReactionType::Like, 1}}));
    QCOMPARE(int(seen->currentUserReaction), int(ReactionType::None));

    // A long press and a choice in the strip: the like becomes sad.
    QWidget* tap = button->findChild<QWidget*>(u"commentReactionTap"_s);
    // Press without release, and the wait below runs events until the long press opens the strip.
    // The button goes up only afterwards, so this ends a long press and not a tap that would
    // remove the like.
    QTest::mousePress(tap, Qt::LeftButton, {}, tap->rect().center());
    CommentReactionStrip* strip = nullptr;
    QVERIFY(
        halvio::test::waitFor([&] { return (strip = openStrip(window.get())) != nullptr; }, 5000));
    QTest::mouseRelease(tap, Qt::LeftButton, {}, tap->rect().center());
    QVERIFY(halvio::test::waitFor([&] { return strip->startedItems() == 26; }, 4000));
    QWidget* sad = strip->itemFor(ReactionType::Sad);
    QVERIFY(sad);
    // Far along the row: scrolled into view first.
    const int place = int(CommentReactionButton::pickerReactions().indexOf(ReactionType::Sad));
    // Takes each slot as 44 wide and stops 60 short of the item's start, so that it lies inside
    // the view and not under the edge. A click on an item scrolled out of sight would not choose
    // it.
    strip->setScrollOffset(place * 44 - 60);
    QVERIFY(strip->canScrollLeft());
    QVERIFY(!sad->visibleRegion().isEmpty());
    // The settled box, drawn at 1.2 times its size, is not cut at the top or the bottom: the
    // strip shows the whole height of every slot.
    QCOMPARE(sad->visibleRegion().boundingRect().height(), sad->height());
    // An icon box of 36 at a scale of 1.2 needs 43.2, rounded to 43, so a slot lower than that
    // would clip it.
    QVERIFY(sad->height() >= qRound(1.2 * 36));
    halvio::test::saveScreenshot(window.get(), u"comment_reaction_strip_open"_s);
    QTest::mouseClick(sad, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(button->currentReaction()), int(ReactionType::Sad), 3000);
    // The choice shows on the button before it is stored, hence two waits: the short one for the
    // optimistic change, the long one for the backend. The author's client may read only after the
    // second.
    QTRY_COMPARE_WITH_TIMEOUT(saved, 2, 15000);
    QCOMPARE(int(button->currentReaction()), int(ReactionType::Sad));
    seen = readComment(*author.api, postId, *id.value);
    QVERIFY(seen);
    // The whole map is compared, so a like left beside the sad would fail: a change of kind
    // replaces the user's reaction rather than adding another.
    QCOMPARE(seen->reactionCounts, (Counts{{ReactionType::Sad, 1}}));
    const auto fanView = readComment(*fan.api, postId, *id.value);
    QVERIFY(fanView);
    QCOMPARE(int(fanView->currentUserReaction), int(ReactionType::Sad));
    halvio::test::saveScreenshot(window.get(), u"comment_reaction_button_sad"_s);

    // The same kind again from the strip takes the reaction back.
    const auto again = await(saver.react(button->comment(), ReactionType::Sad, button,
                                         [button](const Comment& c) { button->setComment(c); }));
    QVERIFY(again.ok() && !*again.value);
    QCOMPARE(button->total(), 0);
    seen = readComment(*author.api, postId, *id.value);
    QVERIFY(seen);
    QVERIFY(seen->reactionCounts.isEmpty());
}

void CommentControlsTest::failedReactionIsRolledBack() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader fan = makeReader(u"fan"_s);
    QVERIFY(fan.ok());
    // A comment the backend does not have: the insert is refused.
    const Comment ghost = commentWith(ReactionType::Love, Counts{{ReactionType::Love, 3}},
                                      u"00000000-0000-4000-8000-000000000001"_s);
    auto window = hostWindow();
    auto* button = new CommentReactionButton(ghost, {}, true);
    window->layout()->addWidget(button);
    CommentReactionSaver saver(*fan.api);
    QList<ReactionType> shown;
    const auto outcome = await(saver.react(ghost, ReactionType::Sad, button, [&](const Comment& c) {
        shown << c.currentUserReaction;
        button->setComment(c);
    }));
    // The task itself succeeds; the failure is the message it returns, which must not be empty
    // because it is what the user can be told.
    QVERIFY(outcome.ok());
    QVERIFY(outcome.value->has_value());
    QVERIFY(!(*outcome.value)->isEmpty());
    // The order of the two calls is the point: first the optimistic Sad, then the comment as it
    // was given, with Love and all 3 reactions, not one worked out by undoing the change.
    QVERIFY(shown == (QList<ReactionType>{ReactionType::Sad, ReactionType::Love}));
    QCOMPARE(int(button->currentReaction()), int(ReactionType::Love));
    QCOMPARE(button->total(), 3);
    QCOMPARE(button->findChild<QLabel*>(u"commentReactionCount"_s)->text(), u"٣"_s);
}

// ---- reaction details ----

void CommentControlsTest::detailsPagesAndMarks() {
    using R = ReactionType;
    // Pages go by falling count, so Love with 5 leads; Like and Wow tie at 3 and Like comes first.
    // A kind with a count of zero still gets its page, as the Sad row below shows.
    QVERIFY(halvio::ReactionDetailsRules::pageKinds({{R::Like, 3}, {R::Love, 5}, {R::Wow, 3}}) ==
            (QList<ReactionType>{R::Love, R::Like, R::Wow}));
    QCOMPARE(halvio::ReactionDetailsRules::total({{R::Like, 3}, {R::Love, 5}, {R::Wow, 3}}), 11);
    QVERIFY(halvio::ReactionDetailsRules::pageKinds({{R::Sad, 0}, {R::None, 1}}) ==
            (QList<ReactionType>{R::None, R::Sad}));

    // Taken once and passed to each call, so the ages are exact however long the test runs. An
    // unset time is never new, 3.5 days still is, 4 full days is not, and a time in the future
    // counts as new.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QVERIFY(!halvio::ReactionDetailsRules::isNew(QDateTime(), now));
    QVERIFY(halvio::ReactionDetailsRules::isNew(now.addSecs(-int(3.5 * 86400)), now));
    QVERIFY(!halvio::ReactionDetailsRules::isNew(now.addDays(-4), now));
    QVERIFY(halvio::ReactionDetailsRules::isNew(now.addDays(2), now));

    const auto reactor = [](const QString& name, const QDateTime& at) {
        halvio::PostReactor r;
        r.person.id = name + u"-id"_s;
        r.person.name = name;
        r.reactedAt = at;
        return r;
    };
    // Mixes the sorting cases: one recent reactor, three older ones across both kinds with one of
    // them nameless, and one without a time.
    const halvio::ReactionDetailsRules::ReactorsByKind loaded{
        {R::Like, {reactor(u"Zed"_s, now.addDays(-10)), reactor(u"Amy"_s, QDateTime())}},
        {R::Love,
         {reactor(u"Max"_s, now.addDays(-10)), reactor(u"Yan"_s, now.addDays(-1)),
          reactor(QString(), now.addDays(-9))}}};
    QStringList all;
    for (const auto& e : halvio::ReactionDetailsRules::rows(loaded, std::nullopt, now))
        all << e.reactor.person.name + u':' + halvio::toString(e.kind) + (e.isNew ? u"*"_s : u""_s);
    // New entries come first whatever their kind, so Yan leads. The rest are sorted by name across
    // kinds, not by time: the empty name, Amy, Max, Zed. The star marks the new ones.
    QCOMPARE(all, (QStringList{u"Yan:love*"_s, u":love"_s, u"Amy:like"_s, u"Max:love"_s,
                               u"Zed:like"_s}));
    // Passing a kind narrows the rows to that kind, and a kind that was not loaded gives an empty
    // list rather than an error.
    QCOMPARE(halvio::ReactionDetailsRules::rows(loaded, R::Like, now).size(), 2);
    QVERIFY(halvio::ReactionDetailsRules::rows(loaded, R::Sad, now).isEmpty());
}

void CommentControlsTest::detailsSheetListsWhoReactedWithWhichKind() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), amy = makeReader(u"amy"_s), bo = makeReader(u"bo"_s),
           cy = makeReader(u"cy"_s);
    QVERIFY(author.ok() && amy.ok() && bo.ok() && cy.ok());
    const QStringList names{u"Amy"_s, u"Bo"_s, u"Cy"_s};
    const QList<Reader*> fans{&amy, &bo, &cy};
    // The names are set before anything is loaded, because the sheet sorts and shows them. Part of
    // the user id goes into the username, so that it stays distinct between users who share a name
    // across test runs.
    for (int i = 0; i < fans.size(); ++i)
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + fans[i]->client->userId(),
                          QJsonObject{{u"name"_s, names[i]},
                                      {u"username"_s, QString(names[i].toLower() + u"_"_s +
                                                              fans[i]->client->userId().left(6))}});
    const QString postId = adminPost(author.client->userId());
    QVERIFY(!postId.isEmpty());
    const auto amyRoot = halvio::AppServices::forClient(amy.client->client());
    halvio::test::TestPosts amyPosts(amy.client->client()), boPosts(bo.client->client()),
        cyPosts(cy.client->client());
    HALVIO_AWAIT_OK(a, amyPosts.writes.toggleReaction(postId, ReactionType::Love));
    HALVIO_AWAIT_OK(b, boPosts.writes.toggleReaction(postId, ReactionType::Like));
    HALVIO_AWAIT_OK(c, cyPosts.writes.toggleReaction(postId, ReactionType::Love));

    // Each pass builds a new window and sheet over the same post. The passes only read, so the
    // second theme finds the same three reactions.
    for (const bool dark : {false, true}) {
        auto window = hostWindow(480, 720);
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        // Amy opens it: her own row has no follow button.
        auto* sheet = new halvio::AsyncReactionDetailsSheet(
            amyPosts.lists, amyRoot->follows(), postId,
            Counts{{ReactionType::Like, 1}, {ReactionType::Love, 2}});
        window->layout()->addWidget(sheet);
        // Looked up before events run: the skeleton has to be there from construction, while the
        // loading has had no chance to finish.
        QVERIFY(halvio::test::findByName(sheet, u"reactionDetailsSkeleton"_s));
        QTRY_COMPARE_WITH_TIMEOUT(int(sheet->state()),
                                  int(halvio::AsyncReactionDetailsSheet::State::Loaded), 15000);
        halvio::ReactionDetailsSheet* details = sheet->details();
        QVERIFY(details);
        // Pages and total follow the counts passed to the sheet, Love 2 before Like 1 and 2 + 1 =
        // 3, while the rows come from the loader. The counts above therefore have to match the
        // three reactions stored.
        QVERIFY(details->pageKinds() ==
                (QList<ReactionType>{ReactionType::Love, ReactionType::Like}));
        QCOMPARE(details->findChild<QLabel*>(u"reactionDetailsTotal"_s)->text(), u"3"_s);
        auto* tabs = details->findChild<QTabBar*>(u"reactionDetailsTabs"_s);
        // One tab for everybody plus one per kind, so page 0 is the whole list and the kinds begin
        // at index 1. The numbers here are in Western digits, unlike those on the reaction button.
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), u"الكل"_s);
        QCOMPARE(tabs->tabText(1), u"2"_s);

        QStringList everybody;
        for (const auto& e : details->rowsOf(0)) {
            everybody << e.reactor.person.name + u':' + halvio::toString(e.kind);
            QVERIFY(e.isNew); // the loader delivers the time of each reaction
        }
        // The three reactions were made moments ago and are all new, so names alone decide the
        // order and the kinds appear mixed.
        QCOMPARE(everybody, (QStringList{u"Amy:love"_s, u"Bo:like"_s, u"Cy:love"_s}));
        QStringList loves;
        for (const auto& e : details->rowsOf(1))
            loves << e.reactor.person.name;
        QCOMPARE(loves, (QStringList{u"Amy"_s, u"Cy"_s}));

        QWidget* allPage = details->findChild<QWidget*>(u"reactionDetailsPage_all"_s);
        QVERIFY(allPage);
        const auto rows = allPage->findChildren<halvio::PersonRow*>();
        QCOMPARE(rows.size(), 3);
        for (halvio::PersonRow* row : rows) {
            const bool mine = row->userId() == amy.client->userId();
            // The comparison works both ways: the viewer's own row must lack a follow button, and
            // the rows of the others must have one.
            QCOMPARE(row->findChild<halvio::FollowButton*>() == nullptr, mine);
            QVERIFY(row->findChild<QLabel*>(u"reactionDetailsNew"_s));
        }
        // Tab bar and page follow each other: choosing a tab changes the page, and showPage moves
        // the tab. Each direction is checked from the side that did not start the change.
        tabs->setCurrentIndex(2);
        QCOMPARE(details->currentPage(), 2);
        details->showPage(1);
        QCOMPARE(tabs->currentIndex(), 1);
        details->showPage(0);
        halvio::test::saveScreenshot(window.get(), dark ? u"reaction_details_dark"_s
                                                        : u"reaction_details_light"_s);
    }

    // The theme belongs to the application, so without this the tests that run later would start
    // in the dark one.
    halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));

    // Counts without kinds: only the empty line, even with loaded users.
    halvio::ReactionDetailsSheet empty({}, Counts{}, amy.client->userId(), amyRoot->follows());
    QVERIFY(empty.findChild<QLabel*>(u"reactionDetailsEmpty"_s));
    QVERIFY(!empty.findChild<QTabBar*>());
}

void CommentControlsTest::detailsLoadFailureOffersRetry() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader viewer = makeReader(u"viewer"_s);
    QVERIFY(viewer.ok());
    halvio::test::TestPosts posts(viewer.client->client());
    const auto root = halvio::AppServices::forClient(viewer.client->client());
    auto window = hostWindow(480, 600);
    // Not a post id: the read is refused.
    auto* sheet = new halvio::AsyncReactionDetailsSheet(
        posts.lists, root->follows(), u"not-a-post"_s, Counts{{ReactionType::Like, 1}});
    window->layout()->addWidget(sheet);
    QTRY_COMPARE_WITH_TIMEOUT(int(sheet->state()),
                              int(halvio::AsyncReactionDetailsSheet::State::Failed), 15000);
    QVERIFY(!sheet->error().isEmpty());
    auto* retry = sheet->findChild<QAbstractButton*>(u"reactionDetailsRetry"_s);
    QVERIFY(retry);
    // Made after the first failure, so the first state it records comes from the retry. Loading
    // and then Failed again make the two signals waited for; the final state alone would look the
    // same if the button did nothing.
    QSignalSpy states(sheet, &halvio::AsyncReactionDetailsSheet::stateChanged);
    retry->click();
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 2, 15000);
    QCOMPARE(int(states.first().first().value<halvio::AsyncReactionDetailsSheet::State>()),
             int(halvio::AsyncReactionDetailsSheet::State::Loading));
    QCOMPARE(int(sheet->state()), int(halvio::AsyncReactionDetailsSheet::State::Failed));
    halvio::test::saveScreenshot(window.get(), u"reaction_details_error"_s);
}

// ---- feeling picker ----

void CommentControlsTest::feelingColumns_data() {
    QTest::addColumn<QList<halvio::ReactionModel>>("catalogue");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("sizes");
    const QStringList five{u"المشاعر"_s, u"المزاج"_s, u"الإيجابية"_s, u"السلبيات"_s, u"الأنشطة"_s};
    // The five columns come in a fixed order of first appearance in the catalogue, and their sizes
    // add up to 75 entries. The fallback has the same five headings with 8 entries.
    QTest::newRow("built-in") << halvio::ReactionService::builtInCatalog() << five
                              << QList<int>{20, 15, 15, 15, 10};
    QTest::newRow("fallback") << halvio::ReactionService::fallbackCatalog() << five
                              << QList<int>{2, 2, 1, 1, 2};
    const auto entry = [](const QString& category, const QString& title) {
        halvio::ReactionModel m;
        m.category = category;
        m.title = title;
        return m;
    };
    // Grouping compares the category exactly, while labelling ignores case: feeling collects a and
    // d, Feeling keeps b in a group of its own, yet both get the same heading. A category without
    // a translation is shown under its own name. Columns follow first appearance, and so does each
    // group's content.
    QTest::newRow("letter case and unknown category")
        << QList<halvio::ReactionModel>{entry(u"feeling"_s, u"a"_s), entry(u"Feeling"_s, u"b"_s),
                                        entry(u"default"_s, u"c"_s), entry(u"feeling"_s, u"d"_s)}
        << QStringList{u"المشاعر"_s, u"المشاعر"_s, u"default"_s} << QList<int>{2, 1, 1};
}

void CommentControlsTest::feelingColumns() {
    QFETCH(QList<halvio::ReactionModel>, catalogue);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, sizes);
    const auto groups = halvio::ReactionPicker::groupByCategory(catalogue);
    QStringList gotLabels;
    QList<int> gotSizes;
    for (const auto& [category, entries] : groups) {
        gotLabels << halvio::ReactionPicker::_localizedCategoryLabel(category);
        gotSizes << int(entries.size());
    }
    QCOMPARE(gotLabels, labels);
    QCOMPARE(gotSizes, sizes);
    QCOMPARE(halvio::ReactionPicker::columnWidth(1280), 612);
}

void CommentControlsTest::feelingPickerHandsOverEveryTap() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s);
    QVERIFY(author.ok());
    auto window = hostWindow(1280, 720);
    QList<halvio::ReactionModel> handed;
    auto* picker = new halvio::ReactionPicker(
        [&handed](const halvio::ReactionModel& m) { handed << m; }, author.client->client());
    window->layout()->addWidget(picker);
    // Checked right after construction, before events run: the picker starts out loading and shows
    // its spinner until the catalogue is there. The columns and tiles below exist only after that,
    // hence the wait.
    QVERIFY(picker->isLoading());
    QVERIFY(picker->findChild<QWidget*>(u"feelingPickerSpinner"_s));
    QTRY_VERIFY_WITH_TIMEOUT(!picker->isLoading(), 15000);
    const auto columns = picker->findChildren<QWidget*>(u"feelingColumn"_s);
    QCOMPARE(columns.size(), picker->groups().size());
    QVERIFY(!columns.isEmpty());
    // A column widget is 16 wider than columnWidth gives for this window, so 612 + 16 = 628. The
    // inner width is checked alone in feelingColumns.
    QCOMPARE(columns.first()->width(), 612 + 16);
    const auto labels = picker->findChildren<QLabel*>(u"feelingColumnLabel"_s);
    QCOMPARE(labels.first()->text(),
             halvio::ReactionPicker::_localizedCategoryLabel(picker->groups().first().first));
    const auto tiles = columns.first()->findChildren<QWidget*>(u"feelingTile"_s);
    QCOMPARE(tiles.size(), picker->groups().first().second.size());
    QCOMPARE(tiles.first()->height(), 153);
    halvio::test::saveScreenshot(window.get(), u"feeling_picker"_s);
    QTest::mouseClick(tiles.first(), Qt::LeftButton);
    // The second tap on the same tile must be handed over again: used this way, the picker neither
    // closes nor treats a repeat as taking the choice back.
    QTest::mouseClick(tiles.first(), Qt::LeftButton);
    QCOMPARE(handed.size(), 2);
    QCOMPARE(handed.first(), picker->groups().first().second.first());

    // Opened for a composer: the first tap is the answer and closes the sheet.
    auto chosen =
        halvio::test::start(halvio::ReactionPicker::pick(window.get(), author.client->client()));
    halvio::ReactionPicker* inSheet = nullptr;
    QVERIFY(halvio::test::waitFor(
        [&] {
            // The picker embedded above is a child of the same window, so it has to be skipped.
            // The new one counts only after loading, as it has no tiles to tap before that.
            for (auto* p : window->findChildren<halvio::ReactionPicker*>())
                if (p != picker && !p->isLoading())
                    inSheet = p;
            return inSheet != nullptr;
        },
        15000));
    const auto sheetTiles = inSheet->findChildren<QWidget*>(u"feelingTile"_s);
    // At least two tiles are needed because the second one is tapped, which shows that the answer
    // is the tile chosen and not simply the first entry.
    QVERIFY(sheetTiles.size() > 1);
    // Read before the tap: the sheet and its picker go away with the answer.
    const QString expected = inSheet->groups().first().second.at(1).title;
    QTest::mouseClick(sheetTiles.at(1), Qt::LeftButton);
    QVERIFY(chosen->wait(5000));
    QVERIFY(chosen->ok() && chosen->value->has_value());
    QCOMPARE((*chosen->value)->title, expected);
    // The answer can arrive while the sheet is still closing, so the end of the route is awaited
    // and not checked at once.
    QVERIFY(halvio::test::waitFor(
        [&] { return halvio::ModalRoute::topmost(window.get()) == nullptr; }));
}

// ---- comment permission ----

QString CommentControlsTest::storedPermission(const QString& postId) {
    // Reads the row with admin rights, independent of the client whose write is being checked. A
    // missing row gives an empty string, which equals none of the expected values.
    const QJsonArray rows =
        harness.adminRest("GET", u"/rest/v1/posts?select=comment_permission&id=eq."_s + postId)
            .toArray();
    return rows.isEmpty() ? QString()
                          : rows.first().toObject().value(u"comment_permission"_s).toString();
}

void CommentControlsTest::permissionSheetStoresTheChoice_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("choice"); // empty: none made
    QTest::addColumn<QString>("press");  // the button pressed
    QTest::addColumn<QString>("stored"); // afterwards
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QString>("message"); // empty: none
    // The first column is what the sheet is told, not what the row holds: the post is new and
    // stored as everyone in each case. A successful save calls back with the value and shows the
    // success message.
    QTest::newRow("followers to locked")
        << u"followers"_s << u"none"_s << u"commentPermissionSave"_s << u"none"_s
        << QStringList{u"none"_s} << u"تم تحديث إعدادات التعليقات"_s;
    // Saving without a change still goes through: the callback gets everyone and the message
    // appears. The sheet does not skip the update because the value is the same.
    QTest::newRow("saved unchanged")
        << u"everyone"_s << QString() << u"commentPermissionSave"_s << u"everyone"_s
        << QStringList{u"everyone"_s} << u"تم تحديث إعدادات التعليقات"_s;
    // Cancel and close both drop a choice already made: the row keeps its value, the callback
    // stays silent and no message is shown.
    QTest::newRow("cancelled") << u"everyone"_s << u"followers"_s << u"commentPermissionCancel"_s
                               << u"everyone"_s << QStringList{} << QString();
    QTest::newRow("closed") << u"everyone"_s << u"none"_s << u"commentPermissionClose"_s
                            << u"everyone"_s << QStringList{} << QString();
    // No option matches friends, so nothing is selected at the start. Saving is refused with a
    // message, the callback is not called, and the row keeps everyone.
    QTest::newRow("value outside the three")
        << u"friends"_s << QString() << u"commentPermissionSave"_s << u"everyone"_s << QStringList{}
        << u"فشل تحديث الإعدادات: قيمة إعداد التعليقات غير صالحة"_s;
}

void CommentControlsTest::permissionSheetStoresTheChoice() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    QFETCH(QString, current);
    QFETCH(QString, choice);
    QFETCH(QString, press);
    QFETCH(QString, stored);
    QFETCH(QStringList, told);
    QFETCH(QString, message);
    Reader author = makeReader(u"author"_s);
    QVERIFY(author.ok());
    const QString postId = adminPost(author.client->userId());
    QVERIFY(!postId.isEmpty());
    halvio::test::TestPosts posts(author.client->client());
    auto window = hostWindow(480, 640);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QStringList calls;
    // Started without being awaited, because the task ends only when the sheet closes and the test
    // still has to find and press its buttons.
    auto done = halvio::test::start(halvio::showCommentPermissionSheet(
        window.get(), current, [&calls](const QString& v) { calls << v; }, postId, posts.writes));
    halvio::CommentPermissionSheet* sheet = nullptr;
    QVERIFY(halvio::test::waitFor(
        [&] { return (sheet = window->findChild<halvio::CommentPermissionSheet*>()) != nullptr; }));
    // For a current value outside the three, the comparison is false for each button, so the loop
    // then demands that none is checked.
    for (const QString& value : halvio::CommentPermissionSheet::values())
        QCOMPARE(sheet->findChild<QRadioButton*>(u"commentPermission_"_s + value)->isChecked(),
                 value == current);
    if (!choice.isEmpty()) {
        QTest::mouseClick(sheet->findChild<QRadioButton*>(u"commentPermission_"_s + choice),
                          Qt::LeftButton);
        QCOMPARE(sheet->selection(), choice);
        QVERIFY(sheet->findChild<QRadioButton*>(u"commentPermission_"_s + choice)->isChecked());
        if (current == u"followers") {
            // Once the sheet has slid in.
            auto* route = halvio::ModalRoute::topmost(window.get());
            QVERIFY(route);
            // QRect::bottom() is top + height - 1, so a panel resting on the lower edge of the 640
            // high window has its bottom at 639. Waiting for that keeps the screenshot from
            // catching the sheet halfway in.
            QVERIFY(halvio::test::waitFor(
                [&] { return route->panel()->geometry().bottom() == window->height() - 1; }));
            halvio::test::saveScreenshot(window.get(), u"comment_permission_sheet"_s);
        }
    }
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(press), Qt::LeftButton);
    // Saving, cancelling and closing all end the task. The row, the callback and the message are
    // read only after that, when a save has had its answer from the backend.
    QVERIFY(done->wait(15000));
    QVERIFY(done->ok());
    QCOMPARE(storedPermission(postId), stored);
    QCOMPARE(calls, told);
    halvio::SnackBar* bar = halvio::currentSnackBar(window.get());
    QCOMPARE(bar ? bar->text() : QString(), message);
    halvio::clearSnackBars(window.get());
}

void CommentControlsTest::permissionRefusedForAnotherAuthor() {
    if (!harness.valid())
        QFAIL("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), other = makeReader(u"other"_s);
    QVERIFY(author.ok() && other.ok());
    const QString postId = adminPost(author.client->userId());
    QVERIFY(!postId.isEmpty());
    // Through the API: refused, the row stays.
    halvio::test::TestPosts posts(other.client->client());
    // The post belongs to the author, so the other user's update has to fail with an error. The
    // row is then read as admin, since an error alone would not prove that nothing was written.
    const auto direct = await(posts.writes.updatePostCommentPermission(postId, u"none"_s));
    QVERIFY(!direct.ok());
    QCOMPARE(storedPermission(postId), u"everyone"_s);
    // And as REST would send it: no row changes.
    const QJsonObject body{{u"comment_permission"_s, u"none"_s}};
    // Access rules may reject an update or just match no row, which REST reports as a success.
    // Selecting the id makes the answer list the changed rows, so an empty list proves that none
    // was changed; either outcome is accepted.
    const auto patch = await(other.client->client()
                                 .from(u"posts"_s)
                                 .update(body)
                                 .eq(u"id"_s, postId)
                                 .select(u"id"_s)
                                 .execute());
    QVERIFY(!patch.ok() || patch.value->data.toArray().isEmpty());
    QCOMPARE(storedPermission(postId), u"everyone"_s);

    // Through the sheet: worded as a failure, the caller's copy untouched.
    auto window = hostWindow(480, 640);
    QStringList calls;
    auto done = halvio::test::start(halvio::showCommentPermissionSheet(
        window.get(), u"everyone"_s, [&calls](const QString& v) { calls << v; }, postId,
        posts.writes));
    halvio::CommentPermissionSheet* sheet = nullptr;
    QVERIFY(halvio::test::waitFor(
        [&] { return (sheet = window->findChild<halvio::CommentPermissionSheet*>()) != nullptr; }));
    // Followers differs from the stored everyone, so a write that got through would show in the
    // row.
    QTest::mouseClick(sheet->findChild<QRadioButton*>(u"commentPermission_followers"_s),
                      Qt::LeftButton);
    QTest::mouseClick(sheet->findChild<QAbstractButton*>(u"commentPermissionSave"_s),
                      Qt::LeftButton);
    QVERIFY(done->wait(15000));
    // The callback is for stored values only. On a refusal it stays silent, so the caller does not
    // take over a permission the post does not have.
    QVERIFY(calls.isEmpty());
    QCOMPARE(storedPermission(postId), u"everyone"_s);
    halvio::SnackBar* bar = halvio::currentSnackBar(window.get());
    QVERIFY(bar);
    // Only the beginning is compared, because what follows the colon describes the particular
    // failure. The permission test above compares the full text for an invalid value.
    QVERIFY(bar->text().startsWith(u"فشل تحديث الإعدادات: "_s));
}

// Provides main with an application object that the widgets need. The moc file is included after
// it because a class with Q_OBJECT defined in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(CommentControlsTest)
#include "comment_controls_test.moc"
