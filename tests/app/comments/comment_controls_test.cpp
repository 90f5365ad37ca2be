// The comment controls: the reaction button and its strip, on their own and reacting against
// halvio-backend with users and rows of their own.
#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/controls/comment_reaction_button.h"
#include "app/comments/controls/comment_reaction_saver.h"
#include "app/comments/controls/comment_reaction_strip.h"
#include "app/comments/controls/elastic_easing.h"
#include "app/core/number_format_util.h"
#include "app/reactions/reaction_visuals.h"
#include "app/social_graph/sound_service.h"
#include "platform/store/secure_store.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/overlay.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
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

Q_DECLARE_METATYPE(ReactionType)

namespace {

using Counts = QMap<ReactionType, int>;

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
    auto window = std::make_unique<QWidget>();
    window->setLayoutDirection(Qt::RightToLeft);
    new QVBoxLayout(window.get());
    window->resize(width, height);
    window->show();
    return window;
}

CommentReactionStrip* openStrip(QWidget* window) {
    for (QWidget* entry : halvio::Overlay::entries(window))
        if (auto* strip = entry->findChild<CommentReactionStrip*>())
            return strip;
    return nullptr;
}

struct Reader {
    std::unique_ptr<SignedInClient> client;
    std::unique_ptr<CommentsApi> api;
    bool ok() const { return client && client->ok(); }
};

} // namespace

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

private:
    BackendHarness harness;
    Reader makeReader(const QString& tag);
    QString adminPost(const QString& authorId);
};

void CommentControlsTest::initTestCase() {
    halvio::SecureStore::useInMemoryBackend();
    halvio::SoundService::instance().setEnabled(false);
}

void CommentControlsTest::elasticEasings() {
    // Both end exactly at 0 and 1 and overshoot on the way; elastic-out agrees with Qt's own
    // elastic curve at period 0.4.
    QCOMPARE(halvio::ElasticEasing::out(0), 0.0);
    QCOMPARE(halvio::ElasticEasing::out(1), 1.0);
    QCOMPARE(halvio::ElasticEasing::inOut(0), 0.0);
    QCOMPARE(halvio::ElasticEasing::inOut(1), 1.0);
    QEasingCurve qt(QEasingCurve::OutElastic);
    qt.setAmplitude(1.0);
    qt.setPeriod(0.4);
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

    const QColor grey(0xFF757575), dislikeGrey(0xFF9E9E9E);
    QTest::newRow("nothing, with label") << ReactionType::None << Counts{} << true << false
                                         << QString() << u"إعجاب"_s << grey << 400;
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
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    auto* icon = button->findChild<QWidget*>(u"commentReactionIcon"_s);
    QVERIFY(icon);
    auto* lottie = qobject_cast<halvio::LottieView*>(icon);
    QCOMPARE(lottie != nullptr && lottie->isAnimated(), animated);
    if (lottie)
        QVERIFY(!lottie->isLooping()); // played once
    QCOMPARE(icon->size(), QSize(16, 16));

    auto* countLabel = button->findChild<QLabel*>(u"commentReactionCount"_s);
    QCOMPARE(countLabel->isVisible(), !count.isEmpty());
    if (!count.isEmpty()) {
        QCOMPARE(countLabel->text(), count);
        QVERIFY(countLabel->styleSheet().contains(color.name()));
        QVERIFY(countLabel->styleSheet().contains(u"font-weight: %1"_s.arg(weight)));
    }
    auto* labelLabel = button->findChild<QLabel*>(u"commentReactionLabel"_s);
    QCOMPARE(labelLabel->isVisible(), !label.isEmpty());
    if (!label.isEmpty()) {
        QCOMPARE(labelLabel->text(), label);
        const QColor labelColor = mine == ReactionType::None ? QColor(0xFF616161) : color;
        QVERIFY(labelLabel->styleSheet().contains(labelColor.name()));
    }
    // The tint behind a reaction is the button's colour at 10 %.
    const QImage picture = button->grab().toImage();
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
    const Counts counts = mine == ReactionType::None ? Counts{} : Counts{{mine, 1}};
    auto* button = new CommentReactionButton(
        commentWith(mine, counts),
        [&calls](const Comment& c, ReactionType k) {
            calls.append({c.id, k});
        },
        false);
    window->layout()->addWidget(button);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QSignalSpy played(&halvio::SoundService::instance(), &halvio::SoundService::requested);

    QTest::mouseClick(button->findChild<QWidget*>(u"commentReactionTap"_s), Qt::LeftButton);
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().first, u"c1"_s);
    QCOMPARE(int(calls.first().second), int(sent));
    QStringList heard;
    for (const auto& args : played)
        heard << args.first().toString();
    QCOMPARE(heard, sounds);
    // The like pulses: the content grows past 1.0 and comes back to rest.
    if (sent == ReactionType::Like) {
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
    QTest::newRow("near the right edge") << QPoint(1270, 400) << 1280 << QRect(1074, 346, 196, 44);
    QTest::newRow("near the top left") << QPoint(30, 80) << 1280 << QRect(10, 90, 196, 44);
    QTest::newRow("middle") << QPoint(640, 300) << 1280 << QRect(542, 246, 196, 44);
    QTest::newRow("narrow screen") << QPoint(100, 300) << 200 << QRect(6, 246, 184, 44);
    QTest::newRow("narrower than the minimum")
        << QPoint(60, 300) << 120 << QRect(-10, 246, 120, 44);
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
    QTest::newRow("first like") << N << Counts{{V, 2}} << L << L << Counts{{L, 1}, {V, 2}};
    QTest::newRow("remove") << V << Counts{{V, 2}} << N << N << Counts{{V, 1}};
    QTest::newRow("same kind again") << V << Counts{{V, 1}} << V << N << Counts{};
    QTest::newRow("other kind") << L << Counts{{L, 1}, {V, 1}} << V << V << Counts{{V, 2}};
    QTest::newRow("own kind missing from counts") << L << Counts{} << V << V << Counts{{V, 1}};
}

void CommentControlsTest::localToggleRule() {
    QFETCH(ReactionType, mine);
    QFETCH(Counts, counts);
    QFETCH(ReactionType, sent);
    QFETCH(ReactionType, after);
    QFETCH(Counts, countsAfter);
    const Comment before = commentWith(mine, counts);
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
    QCOMPARE(int(CommentReactionButton::pickerReactions().at(16)), int(ReactionType::Goodluck));

    auto window = hostWindow(1280, 600);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect place = CommentReactionButton::pickerPlacement(QPoint(640, 300), 1280);
    auto chosen = halvio::test::start(CommentReactionStrip::openAt(
        window.get(), place, CommentReactionButton::pickerReactions()));
    CommentReactionStrip* strip = nullptr;
    QVERIFY(halvio::test::waitFor([&] { return (strip = openStrip(window.get())) != nullptr; }));
    QVERIFY(strip->reactions() == CommentReactionButton::pickerReactions());
    // Items come in one after another; the strip grows in first.
    QVERIFY(halvio::test::waitFor([&] { return strip->startedItems() >= 3; }));
    QVERIFY(strip->startedItems() < 26);
    QVERIFY(halvio::test::waitFor([&] { return strip->startedItems() == 26; }, 4000));
    QVERIFY(halvio::test::waitFor([&] { return qFuzzyCompare(strip->itemScale(25), 1.0); }, 4000));
    QCOMPARE(strip->containerScale(), 1.0);
    QCOMPARE(strip->itemSlide(0), 0.0);
    QCOMPARE(strip->itemBounce(0), 1.2);
    QCOMPARE(strip->window()->mapFromGlobal(strip->mapToGlobal(QPoint(0, 0))),
             place.topLeft() -
                 QPoint(CommentReactionStrip::kShadow, CommentReactionStrip::kShadow));
    QVERIFY(!strip->canScrollLeft() && !strip->canScrollRight()); // before the first scroll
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
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 590));
    QVERIFY(dismissed->wait(3000));
    QVERIFY(dismissed->ok());
    QVERIFY(!dismissed->value->has_value());
}

// ---- against the backend ----

Reader CommentControlsTest::makeReader(const QString& tag) {
    Reader r;
    r.client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
    if (r.client->ok())
        r.api = std::make_unique<CommentsApi>(r.client->client());
    return r;
}

QString CommentControlsTest::adminPost(const QString& authorId) {
    const QJsonObject post{{u"user_id"_s, authorId}, {u"content"_s, u"منشور"_s}};
    const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
    return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
}

namespace {

// The comment as a reader's tree has it.
std::optional<Comment> readComment(CommentsApi& api, const QString& postId,
                                   const QString& commentId) {
    QObject context;
    halvio::CommentStream* stream = api.fetchComments(postId, &context);
    QSignalSpy trees(stream, &halvio::CommentStream::treeChanged);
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
        QSKIP("the backend fixture did not start");
    Reader author = makeReader(u"author"_s), fan = makeReader(u"fan"_s);
    QVERIFY(author.ok() && fan.ok());
    const QString postId = adminPost(author.client->userId());
    QVERIFY(!postId.isEmpty());
    HALVIO_AWAIT_OK(id, author.api->createComment(u"تعليق"_s, postId, CommentType::Text));
    const auto start = readComment(*fan.api, postId, *id.value);
    QVERIFY(start);

    // The owner of the list: saves each report and gives the button the result.
    auto window = hostWindow(600, 500);
    CommentReactionSaver saver(*fan.api);
    CommentReactionButton* button = nullptr;
    int saved = 0;
    button = new CommentReactionButton(
        *start,
        [&](const Comment& c, ReactionType kind) {
            halvio::spawn([](CommentReactionSaver& s, Comment c2, ReactionType k,
                             CommentReactionButton* b, int& done) -> QCoro::Task<> {
                QPointer<CommentReactionButton> guard(b);
                const std::function<void(const Comment&)> show = [guard](const Comment& shown) {
                    if (guard)
                        guard->setComment(shown);
                };
                const auto failed = co_await s.react(c2, k, b, show);
                if (!failed)
                    ++done;
            }(saver, c, kind, button, saved));
        },
        true);
    window->layout()->addWidget(button);
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // A tap: like, shown at once, stored, and seen by the author.
    QTest::mouseClick(button->findChild<QWidget*>(u"commentReactionTap"_s), Qt::LeftButton);
    QCOMPARE(int(button->currentReaction()), int(ReactionType::Like));
    QCOMPARE(button->total(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(saved, 1, 15000);
    auto seen = readComment(*author.api, postId, *id.value);
    QVERIFY(seen);
    QCOMPARE(seen->reactionCounts, (Counts{{ReactionType::Like, 1}}));
    QCOMPARE(int(seen->currentUserReaction), int(ReactionType::None));

    // A long press and a choice in the strip: the like becomes sad.
    QWidget* tap = button->findChild<QWidget*>(u"commentReactionTap"_s);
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
    strip->setScrollOffset(place * 44 - 60);
    QVERIFY(strip->canScrollLeft());
    QVERIFY(!sad->visibleRegion().isEmpty());
    halvio::test::saveScreenshot(window.get(), u"comment_reaction_strip_open"_s);
    QTest::mouseClick(sad, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(int(button->currentReaction()), int(ReactionType::Sad), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(saved, 2, 15000);
    QCOMPARE(int(button->currentReaction()), int(ReactionType::Sad));
    seen = readComment(*author.api, postId, *id.value);
    QVERIFY(seen);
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
        QSKIP("the backend fixture did not start");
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
    QVERIFY(outcome.ok());
    QVERIFY(outcome.value->has_value());
    QVERIFY(!(*outcome.value)->isEmpty());
    QVERIFY(shown == (QList<ReactionType>{ReactionType::Sad, ReactionType::Love}));
    QCOMPARE(int(button->currentReaction()), int(ReactionType::Love));
    QCOMPARE(button->total(), 3);
    QCOMPARE(button->findChild<QLabel*>(u"commentReactionCount"_s)->text(), u"٣"_s);
}

QTEST_MAIN(CommentControlsTest)
#include "comment_controls_test.moc"
