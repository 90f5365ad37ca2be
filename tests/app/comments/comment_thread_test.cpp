// The threaded comment view against halvio-backend, each test with users and rows of its own:
// a tree of replies drawn nested, the menus of own and other people's comments, refused edits,
// deletes, hides and blocks put back, the voice block counting one listen per user, and media
// addresses outside the project's storage refused. Screenshots light and dark.
#include "app/comments/comment_stream.h"
#include "app/comments/comments_api.h"
#include "app/comments/controls/comment_reaction_button.h"
#include "app/comments/thread/comment_media_block.h"
#include "app/comments/thread/comment_reactions_sheet.h"
#include "app/comments/thread/comment_thread_context.h"
#include "app/comments/thread/comment_thread_rules.h"
#include "app/comments/thread/comment_voice_block.h"
#include "app/comments/thread/hierarchical_comment_widget.h"
#include "app/core/app_theme.h"
#include "app/notifications/notifications_api.h"
#include "app/post_card/body/rich_text_with_hashtags_mentions.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/recording_screens.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Comment;
using halvio::CommentsApi;
using halvio::CommentStream;
using halvio::CommentThreadCallbacks;
using halvio::CommentThreadContext;
using halvio::CommentThreadRules;
using halvio::CommentType;
using halvio::HierarchicalCommentWidget;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Names the windows other than `host` that are shown while it is installed.
class WindowShows : public QObject {
public:
    // Keeps the host just for comparison and installs nothing. The test puts the filter on the
    // application itself and takes it off again before reading `shown`.
    explicit WindowShows(QWidget* host)
        : m_host(host) {}
    // One entry per show, as "ClassName:objectName". The test joins the list and compares it with
    // an empty string, so a failure prints which widget became a window.
    QStringList shown;

protected:
    // Installed on the application, this sees the events of widgets that have no parent yet, which
    // a filter on the host would miss. It passes its result on to the base class, so no event is
    // swallowed and widgets behave as they would without it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            // The cast rests on the isWidgetType() test just above, as an application-wide filter
            // is also handed events of objects that are not widgets.
            auto* w = static_cast<QWidget*>(watched);
            if (w->isWindow() && w != m_host)
                shown << QString::fromLatin1(w->metaObject()->className()) + u':' + w->objectName();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_host;
};

// A signed-in user with the comments API and a thread context on it; what the context hands
// to the system (addresses, downloads, blocks) is recorded instead.
struct ThreadUser {
    // Members are destroyed in reverse order of declaration, so the context goes first, then the
    // comments API, the notifications API and last the client they were built from. Keep this
    // order when adding members.
    std::unique_ptr<SignedInClient> client;
    // What its comments API sends notifications through, as the root hands its one.
    std::unique_ptr<halvio::NotificationsApi> notifications;
    std::unique_ptr<CommentsApi> api;
    // Holds a raw pointer to `api`, and its recording functions capture the address of this
    // ThreadUser. The object must therefore stay where it was made, which is why user() builds it
    // on the heap and hands out a unique_ptr.
    CommentThreadContext context;
    QList<QUrl> opened;
    QList<QUrl> downloaded;
    // False when signing in failed. In that case user() has left both APIs null and the context
    // unfilled, so tests check this before they touch anything else.
    bool ok() const { return client && client->ok(); }
    // Reads through `client` without a check, so call it once ok() is known to be true.
    QString id() const { return client->userId(); }
};

// What a host's list saw through the callbacks.
struct HostLog {
    QStringList removed;
    QStringList restored;
    // Pairs of comment id and text in the order reported. A refused edit leaves two entries, the
    // new text and then the original one, and that order is what the test compares.
    QList<QPair<QString, QString>> edits;
    // The functions capture this log by address, so it must not be copied or moved once they are
    // handed to a view that can still call them. onReactionChanged stays unset here.
    CommentThreadCallbacks callbacks() {
        CommentThreadCallbacks c;
        c.onDelete = [this](const QString& id) { removed << id; };
        c.onRestore = [this](const Comment& comment) { restored << comment.id; };
        c.onEdit = [this](const QString& id, const QString& text) { edits.append({id, text}); };
        return c;
    }
};

// Returns a host that is already shown, so views added to its layout can become visible and get a
// size. The caller owns the window, and a view added through layout()->addWidget() becomes its
// child and is deleted with it.
std::unique_ptr<QWidget> threadHost(int width = 500) {
    auto window = std::make_unique<QWidget>();
    // Children inherit this direction. The indent checks measure from the right edge, which is the
    // start side only because of it.
    window->setLayoutDirection(Qt::RightToLeft);
    window->resize(width, 900);
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    // Keeps the column at the top at its own height instead of spreading it over the 900 px, so
    // checks on a view's height measure the content rather than the window.
    column->setAlignment(Qt::AlignTop);
    window->show();
    return window;
}

// The object names of the push buttons inside `root`, in layout order.
// Where a widget draws anything unlike its own background (sampled at its left-middle edge).
QRect inkBox(QWidget* widget) {
    // Renders the widget off its current geometry, so it must be laid out first. The result is in
    // image pixels, which match widget coordinates at a device pixel ratio of 1.
    const QImage image = widget->grab().toImage();
    if (image.isNull())
        return {};
    // The reference colour comes from one pixel near the left edge at half height. This works for
    // right-to-left content that leaves that spot blank; text reaching it would turn the
    // measurement round.
    const QColor paper = image.pixelColor(1, image.height() / 2);
    // Starts as a null rectangle, and uniting that with a pixel gives just the pixel. A widget
    // without ink therefore returns an empty box, which callers can test with isEmpty().
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The three channel differences are summed and must exceed 120, which leaves out faint
            // edge smoothing. On white paper a grey of 215 differs by 3 × 40 = 120 and is ignored,
            // while 214 gives 123 and counts.
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - paper.red()) + std::abs(c.green() - paper.green()) +
                    std::abs(c.blue() - paper.blue()) >
                120)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Searches all descendants, not just direct children, and takes push buttons but no tool buttons.
// Tests compare the full list, so one more QPushButton in a menu or sheet fails them.
QStringList entryNames(QWidget* root) {
    QStringList names;
    for (QPushButton* b : root->findChildren<QPushButton*>())
        names << b->objectName();
    return names;
}

// Builds a comment without the backend. Expected texts elsewhere rest on the patterns used here:
// id "m" gives the author "كاتب m" that the block entry names, and id "e" gives the content "نص e"
// that an empty edit must leave alone.
Comment localComment(const QString& id, const QString& userId,
                     CommentType type = CommentType::Text) {
    Comment c;
    c.id = id;
    c.userId = userId;
    c.userName = u"كاتب "_s + id;
    c.content = u"نص "_s + id;
    c.type = type;
    c.createdAt = QDateTime::currentDateTimeUtc();
    return c;
}

} // namespace

// QtTest runs the private slots in the order declared, each once per row of its _data slot where
// it has one. The tests share the backend harness and the application's theme; a test that changes
// the theme sets the light one again at its end.
class CommentThreadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Test mode and the in-memory store are set before a client is made, so that sessions and
        // settings do not land in the real user's folders or keychain.
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // A failed check in initTestCase makes QtTest skip the remaining tests, so a missing
        // backend is reported once rather than in each of them.
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void treeOfRepliesIsDrawnNested_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void treeOfRepliesIsDrawnNested() {
        QFETCH(bool, dark);
        auto alice = user(u"alice"_s);
        auto bob = user(u"bob"_s);
        QVERIFY(alice->ok() && bob->ok());
        // The names must be in the profiles before the tree is read, because the marker and the
        // "رداً على" line checked below show them.
        name(*alice, u"أليس"_s);
        name(*bob, u"بوب"_s);
        const QString postId = adminPost(alice->id());
        QVERIFY(!postId.isEmpty());
        HALVIO_AWAIT_OK(root,
                        alice->api->createComment(u"تعليق #أول"_s, postId, CommentType::Text));
        QStringList replies;
        // Three replies by bob to the root. The first one gets children of its own in the next
        // loop, so the tree has three levels and six comments.
        for (const QString& text : {u"رد ١"_s, u"رد ٢"_s, u"رد ٣"_s}) {
            HALVIO_AWAIT_OK(r, bob->api->createReply(text, *root.value, postId, CommentType::Text));
            replies << *r.value;
        }
        for (const QString& text : {u"عميق ١"_s, u"عميق ٢"_s}) {
            HALVIO_AWAIT_OK(
                d, alice->api->createReply(text, replies.first(), postId, CommentType::Text));
        }
        const QList<Comment> tree = readTree(*alice->api, postId);
        // One entry at the top level: the five replies have to hang below the root and not beside
        // it.
        QCOMPARE(tree.size(), 1);

        // Applied before the view is built, so that it is drawn in this theme from the start.
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(tree.first(), {}, true, &alice->context);
        window->layout()->addWidget(view);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // Three direct replies: the chip with the count, the first reply only.
        auto* chip = findByName<QToolButton>(view, u"commentRepliesToggle"_s);
        QVERIFY(chip);
        // The chip counts direct replies: 3 here, although five comments lie below the root.
        QCOMPARE(chip->text(), u"عرض جميع الردود (٣)"_s);
        QCOMPARE(view->replyViews().size(), 1);
        HierarchicalCommentWidget* first = view->replyViews().first();
        QCOMPARE(first->comment().id, replies.first());
        QCOMPARE(first->comment().depth, 1);
        QVERIFY(!first->showReplyIndicator());
        // The reply of a host's view carries the marker above it, and no arrow before its card.
        auto* marker = findByName<QLabel>(first->parentWidget(), u"commentReplyMarker"_s);
        QVERIFY(marker);
        QCOMPARE(marker->text(), u"رد على أليس"_s);
        QVERIFY(!findByName(first, u"commentReplyArrow"_s));

        // `first` is used again after this click, so expanding has to add the two missing views
        // and keep the existing one. Rebuilding the list would leave the pointer dangling.
        chip->click();
        QCOMPARE(chip->text(), u"إخفاء الردود (٣)"_s);
        QCOMPARE(view->replyViews().size(), 3);
        QCOMPARE(view->replyViews().first(), first); // the first reply stays where it was

        // The first reply's own two replies: its own chip, the first one shown, no marker line
        // but the "رداً على" line with its parent's author.
        auto* innerChip = findByName<QToolButton>(first, u"commentRepliesToggle"_s);
        QVERIFY(innerChip);
        QCOMPARE(innerChip->text(), u"عرض جميع الردود (٢)"_s);
        QCOMPARE(first->replyViews().size(), 1);
        HierarchicalCommentWidget* deep = first->replyViews().first();
        QVERIFY(!findByName(deep->parentWidget(), u"commentReplyMarker"_s));
        auto* replyTo = findByName<QLabel>(deep, u"commentReplyTo"_s);
        QVERIFY(replyTo);
        QCOMPARE(replyTo->text(), u"رداً على بوب"_s);
        QVERIFY(first->shownText().startsWith(u"رد"_s));

        // Each level moves the cards 10 px further to the start (right) side, the first 60.
        QApplication::processEvents();
        // Distance from the window's right edge to the card's right edge. In the 500 px window, a
        // card whose right edge lies at x = 440 has a start edge of 60.
        const auto startEdge = [&](QWidget* v) {
            QWidget* card = findByName(v, u"commentCard"_s);
            return window->width() - card->mapTo(window.get(), QPoint(card->width(), 0)).x();
        };
        // The other two edges are compared relative to this one, so the margins around the outer
        // card cancel out. The deep reply is 60 for the first level plus 10 for the second, hence
        // 70.
        const int top = startEdge(view);
        QCOMPARE(startEdge(first) - top, 60);
        QCOMPARE(startEdge(deep) - top, 70);

        // Collapsing goes back to a single reply view, and the pending layout work is run before
        // the screenshot so that it shows the settled, collapsed thread.
        chip->click();
        QCOMPARE(view->replyViews().size(), 1);
        QApplication::processEvents();
        halvio::test::saveScreenshot(window.get(),
                                     u"comment_thread_nested_"_s + (dark ? u"dark"_s : u"light"_s));
        // Later tests save screenshots with "light" in their names without applying a theme
        // themselves, so the light one has to be back.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

    // A placeholder name is looked up in the profile cache; a real one is kept.
    void authorNameFromTheProfileCache_data() {
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QJsonObject>("cached"); // empty: no entry
        QTest::addColumn<QString>("shown");
        // The entry holds both keys, which shows that the name is preferred; the username is used
        // in the next row, where no name exists.
        QTest::newRow("cached name")
            << u"مستخدم"_s << QJsonObject{{u"name"_s, u"سارة"_s}, {u"username"_s, u"sara"_s}}
            << u"سارة"_s;
        QTest::newRow("cached username")
            << u"مستخدم"_s << QJsonObject{{u"username"_s, u"sara"_s}} << u"sara"_s;
        // An empty own name is looked up just like the placeholder "مستخدم".
        QTest::newRow("empty name")
            << QString() << QJsonObject{{u"name"_s, u"سارة"_s}} << u"سارة"_s;
        QTest::newRow("not cached") << u"مستخدم"_s << QJsonObject() << u"مستخدم"_s;
        QTest::newRow("real name kept")
            << u"ليلى"_s << QJsonObject{{u"name"_s, u"سارة"_s}} << u"ليلى"_s;
    }
    void authorNameFromTheProfileCache() {
        QFETCH(QString, ownName);
        QFETCH(QJsonObject, cached);
        // Declared before the window and so destroyed after it: the view is given the address of
        // this context.
        CommentThreadContext context;
        // An empty object in the data row stands for a missing cache entry and becomes nullopt.
        // The object is captured by copy, so the function does not depend on the test's variable.
        context.cachedProfile = [cached](QString) -> std::optional<QJsonObject> {
            return cached.isEmpty() ? std::nullopt : std::optional(cached);
        };
        Comment c = localComment(u"n"_s, u"author"_s);
        c.userName = ownName;
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(c, {}, true, &context);
        window->layout()->addWidget(view);
        QTEST(findByName<QLabel>(view, u"commentAuthorName"_s)->text(), "shown");
        // No avatar anywhere: the person glyph.
        QVERIFY(findByName(view, u"commentPersonGlyph"_s));
    }

    // Every tap that leads out of a comment, on the comment and on a reply under it.
    void tapsLeadOut_data() {
        QTest::addColumn<bool>("onReply");
        QTest::addColumn<QString>("target"); // an object name, or "@"/"#" for a text span
        QTest::addColumn<QString>("expected");
        // Each target is tried on the comment and on its reply. The two authors have different
        // ids, so a reply's tap that ended at the comment around it would record "author" instead
        // of "replier" and fail. The mention and hashtag rows expect the same route for both.
        for (const bool reply : {false, true}) {
            const QString who = reply ? u"replier"_s : u"author"_s;
            const char* tag = reply ? "reply: " : "comment: ";
            QTest::newRow(QByteArray(tag).append("avatar").constData())
                << reply << u"commentAvatar"_s << u"profile "_s + who;
            QTest::newRow(QByteArray(tag).append("name").constData())
                << reply << u"commentNameLine"_s << u"profile "_s + who;
            QTest::newRow(QByteArray(tag).append("badges").constData())
                << reply << u"commentBadgesButton"_s << u"badges "_s + who;
            QTest::newRow(QByteArray(tag).append("mention").constData())
                << reply << u"@"_s << u"route /sara_1"_s;
            QTest::newRow(QByteArray(tag).append("hashtag").constData())
                << reply << u"#"_s << u"route /hashtag/قهوة"_s;
        }
    }
    void tapsLeadOut() {
        QFETCH(bool, onReply);
        QFETCH(QString, target);
        halvio::test::RecordingScreens screens;
        CommentThreadContext context;
        Comment c = localComment(u"t"_s, u"author"_s);
        c.content = u"اقرأ @sara_1 عن #قهوة"_s;
        Comment reply = localComment(u"tr"_s, u"replier"_s);
        reply.content = c.content;
        // Set by hand, as no backend tree is read here that would fill it in.
        reply.depth = 1;
        c.replies = {reply};
        auto window = threadHost();
        // Screens and routes end up in the same list, `screens.seen`. The one comparison at the
        // end of the test therefore also catches a second or an unwanted entry.
        halvio::ScreenOpener::attach(window.get(), &screens);
        const halvio::test::RouteRecorder routes(window.get(), screens.seen,
                                                 {{halvio::Route::Hashtag, u"/hashtag/:tag"_s, {}},
                                                  {halvio::Route::Username, u"/:username"_s, {}}});
        auto* view = new HierarchicalCommentWidget(c, {}, true, &context);
        window->layout()->addWidget(view);
        // value(0) gives a null pointer when there is no reply view, which the next check reports;
        // first() on an empty list would not be allowed.
        QWidget* scope = onReply ? static_cast<QWidget*>(view->replyViews().value(0)) : view;
        QVERIFY(scope);
        // The reply's own parts, not those of the comment around it.
        const auto own = [&](const QString& name) -> QWidget* {
            // findChildren() also descends into replies, where the same object names occur again.
            // Each hit is followed up to its nearest comment view: with the outer comment as
            // scope, the reply's avatar stops at the reply's view and is passed over.
            for (QWidget* w : scope->findChildren<QWidget*>(name)) {
                QWidget* up = w->parentWidget();
                while (up && !qobject_cast<HierarchicalCommentWidget*>(up))
                    up = up->parentWidget();
                if (up == scope)
                    return w;
            }
            return nullptr;
        };
        if (target == u"@"_s || target == u"#"_s) {
            auto* text = qobject_cast<halvio::RichTextWithHashtagsMentions*>(own(u"commentText"_s));
            QVERIFY(text);
            const auto spans = text->spans();
            // The text contains one mention and one hashtag, so choosing by kind activates exactly
            // one span and leaves one entry in the log.
            const auto kind = target == u"@"_s ? halvio::TextSpan::Kind::Mention
                                               : halvio::TextSpan::Kind::Hashtag;
            for (int i = 0; i < spans.size(); ++i)
                if (spans[i].kind == kind)
                    text->activateSpan(i);
        } else {
            QWidget* w = own(target);
            QVERIFY2(w, qPrintable(target));
            // Avatar, name line and badges need not be the same kind of widget. A button is
            // clicked through its own method, and anything else gets a mouse click in its middle.
            if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->click();
            else
                QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        }
        QTEST(screens.seen.join(u'|'), "expected");
    }

    // A very long comment shows its start and «عرض المزيد»; a click on it shows the whole text.
    void longCommentCollapses() {
        CommentThreadContext context;
        Comment c = localComment(u"long"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        // One unbroken run of a single letter, so any cut shows up as a shorter run and no word
        // boundary affects where it falls.
        c.content = QString(10000, u'ب');
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(c, {}, true, &context);
        window->layout()->addWidget(view);
        auto* text = qobject_cast<QLabel*>(findByName(view, u"commentText"_s));
        QVERIFY(text);
        // The label has no useful geometry until the layout has run, and both the height check and
        // the search for the link below depend on it.
        QVERIFY(waitFor([&] { return text->isVisible() && text->height() > 0; }));
        QVERIFY(text->text().contains(u"عرض المزيد"_s));
        // A run one letter longer than the limit must not occur, which proves the text was cut at
        // kTextCollapseLength or earlier without fixing the exact place.
        QVERIFY(!text->text().contains(
            QString(HierarchicalCommentWidget::kTextCollapseLength + 1, u'ب')));
        QVERIFY(view->height() < 400);
        halvio::test::saveScreenshot(window.get(), u"comment_long_collapsed"_s);
        // The link lies at the end of the text's last line: found by moving over it.
        QSignalSpy hovered(text, &QLabel::linkHovered);
        // Stays empty until a point on the link is found, which also ends both loops.
        std::optional<QPoint> at;
        // Goes from the bottom up in steps of 4 px, as the link is on the last line and is then
        // met after a few rows. Each row is scanned from left to right.
        for (int y = text->height() - 4; y > 0 && !at; y -= 4)
            for (int x = 2; x < text->width() && !at; x += 4) {
                // QLabel emits linkHovered with the link's address on entering it and with an
                // empty string on leaving. Looking at the last emission therefore tells whether
                // this very point lies on the link named "more".
                QTest::mouseMove(text, QPoint(x, y));
                if (!hovered.isEmpty() && hovered.last().first().toString() == u"more"_s)
                    at = QPoint(x, y);
            }
        QVERIFY2(at, "no point of the text reports the more link");
        QTest::mouseClick(text, Qt::LeftButton, {}, *at);
        QLabel* whole = nullptr;
        QVERIFY(waitFor([&] {
            // Expanding puts a new label in place of the old one, so it is looked up again on each
            // try. The old pointer is merely compared and not followed, as its label may be gone
            // by then.
            whole = qobject_cast<QLabel*>(findByName(view, u"commentText"_s));
            return whole && whole != text && whole->text().contains(QString(10000, u'ب'));
        }));
        QVERIFY(!whole->text().contains(u"عرض المزيد"_s));
    }

    // A comment's text is made inside its card: a label without a parent, shown, becomes a
    // window of its own (measured, and made on the screen) before the card takes it.
    void noTextBecomesAWindowOfItsOwn_data() {
        QTest::addColumn<int>("length");
        // The two lengths cover both ways of showing a text: in full, and cut with the link after
        // it.
        QTest::newRow("short") << 40;
        QTest::newRow("collapsed") << 10000;
    }
    void noTextBecomesAWindowOfItsOwn() {
        QFETCH(int, length);
        auto window = threadHost();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        WindowShows shows(window.get());
        // Has to be on before the view is built, because the label is made during construction and
        // a short-lived window would otherwise go unnoticed.
        qApp->installEventFilter(&shows);
        CommentThreadContext context;
        Comment c = localComment(u"w"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
        c.content = QString(length, u'ج');
        auto* view = new HierarchicalCommentWidget(c, {}, true, &context);
        window->layout()->addWidget(view);
        auto* text = qobject_cast<QLabel*>(findByName(view, u"commentText"_s));
        QVERIFY(text);
        // The filter stays on until the label is visible and has a height, so a window shown late,
        // during layout, is recorded too.
        QVERIFY(waitFor([&] { return text->isVisible() && text->height() > 0; }));
        qApp->removeEventFilter(&shows);
        QCOMPARE(shows.shown.join(u", "_s), QString());
        QVERIFY(!text->isWindow());
    }

    void menusOfOwnAndOtherComments_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("own");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QStringList>("sheet");
        // The sheet is expected to offer edit and delete for each type of own comment listed here,
        // whereas the menu offers edit for text alone and leaves voice and image with delete.
        const QStringList ownSheet{u"commentOptionEdit"_s, u"commentOptionDelete"_s};
        const QStringList otherSheet{u"commentOptionProfile"_s, u"commentOptionHide"_s,
                                     u"commentOptionReport"_s};
        const QStringList otherMenu{u"commentMenuReport"_s, u"commentMenuBlock"_s};
        QTest::newRow("own text") << true << true << int(CommentType::Text)
                                  << QStringList{u"commentMenuEdit"_s, u"commentMenuDelete"_s}
                                  << ownSheet;
        QTest::newRow("own voice") << true << true << int(CommentType::Voice)
                                   << QStringList{u"commentMenuDelete"_s} << ownSheet;
        QTest::newRow("own image") << true << true << int(CommentType::Image)
                                   << QStringList{u"commentMenuDelete"_s} << ownSheet;
        QTest::newRow("other's") << true << false << int(CommentType::Text) << otherMenu
                                 << otherSheet;
        // The author's id equals `me`, but no user is signed in, so the comment must be treated as
        // somebody else's. This row fails if ownership is decided without asking for the current
        // user.
        QTest::newRow("signed out")
            << false << true << int(CommentType::Text) << otherMenu << otherSheet;
    }
    void menusOfOwnAndOtherComments() {
        QFETCH(bool, signedIn);
        QFETCH(bool, own);
        QFETCH(int, type);
        const QString me = QUuid::createUuid().toString(QUuid::WithoutBraces);
        CommentThreadContext context;
        context.currentUserId = [signedIn, me]() -> std::optional<QString> {
            return signedIn ? std::optional(me) : std::nullopt;
        };
        const QString author = own ? me : QUuid::createUuid().toString(QUuid::WithoutBraces);
        Comment c = localComment(u"m"_s, author, CommentType(type));
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(c, {}, true, &context);
        window->layout()->addWidget(view);

        QTest::mouseClick(findByName(view, u"commentMoreButton"_s), Qt::LeftButton);
        QWidget* menu = nullptr;
        // The lambda assigns and returns the pointer, so waitFor() goes on until the menu exists
        // and `menu` is set once it succeeds.
        QVERIFY(waitFor([&] { return (menu = findByName(window.get(), u"commentMenuSheet"_s)); }));
        QTEST(entryNames(menu), "menu");
        if (!own || !signedIn) {
            auto* block = findByName<QPushButton>(menu, u"commentMenuBlock"_s);
            QCOMPARE(block->text(), u"حظر كاتب m"_s);
        }
        halvio::closeSheet(menu);
        // The menu has to be gone before the card is pressed, or the press could meet the menu's
        // sheet instead of the card.
        QVERIFY(waitFor([&] { return !findByName(window.get(), u"commentMenuSheet"_s); }));

        // The long press on the card opens the options sheet.
        QWidget* card = findByName(view, u"commentCard"_s);
        // Press without release: the button is held while waitFor() runs the event loop, which
        // lets the long press time out. The release follows once the sheet is there; an immediate
        // one would make this a plain click.
        QTest::mousePress(card, Qt::LeftButton, {}, QPoint(20, 20));
        QWidget* sheet = nullptr;
        QVERIFY(
            waitFor([&] { return (sheet = findByName(window.get(), u"commentOptionsSheet"_s)); }));
        QTest::mouseRelease(card, Qt::LeftButton, {}, QPoint(20, 20));
        QTEST(entryNames(sheet), "sheet");
        // Laid out right to left: the name at the right with the avatar beyond it, and each
        // entry's icon and label starting at the right edge.
        auto* name = findByName<QLabel>(sheet, u"commentOptionsName"_s);
        QVERIFY(name);
        QVERIFY(waitFor([&] { return name->isVisible() && name->width() > 0; }));
        // The label can be wider than its text, so the drawn pixels are measured instead of the
        // widget's edges. In a sheet 500 px wide the name's ink must end beyond x = 333.
        const QRect nameInk = inkBox(name);
        QVERIFY2(name->mapTo(sheet, nameInk.topRight()).x() > sheet->width() * 2 / 3,
                 "the name does not stand at the right");
        if (QByteArray(QTest::currentDataTag()) == "own text")
            halvio::test::saveScreenshot(sheet, u"comment_options_sheet"_s);
        for (QPushButton* entry : sheet->findChildren<QPushButton*>()) {
            // Icon and label together must end less than 40 px from the right edge and begin
            // beyond the left third. For an entry 480 px wide this means ink ending past x = 440
            // and starting past x = 160.
            const QRect ink = inkBox(entry);
            QVERIFY2(!ink.isEmpty() && entry->width() - ink.right() < 40 &&
                         ink.left() > entry->width() / 3,
                     qPrintable(u"%1: ink %2 to %3 of %4"_s.arg(entry->objectName())
                                    .arg(ink.left())
                                    .arg(ink.right())
                                    .arg(entry->width())));
        }
        halvio::closeSheet(sheet);
        QVERIFY(waitFor([&] { return !findByName(window.get(), u"commentOptionsSheet"_s); }));
    }

    // Each action removes (or changes) at once; the backend's answer decides what stays.
    void refusedActionsArePutBack_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("message");
        QTest::newRow("edit saved") << u"edit"_s << false << u"تم تعديل التعليق"_s;
        QTest::newRow("edit refused") << u"edit"_s << true << u"فشل في تعديل التعليق"_s;
        QTest::newRow("delete done") << u"delete"_s << false << u"تم حذف التعليق"_s;
        QTest::newRow("delete refused") << u"delete"_s << true << u"فشل في حذف التعليق"_s;
        QTest::newRow("hide done") << u"hide"_s << false << u"تم إخفاء التعليق"_s;
        QTest::newRow("hide refused") << u"hide"_s << true << u"فشل في إخفاء التعليق"_s;
        QTest::newRow("block done") << u"block"_s << false << u"تم حظر المستخدم"_s;
        QTest::newRow("block refused") << u"block"_s << true << u"فشل في حظر المستخدم"_s;
    }
    void refusedActionsArePutBack() {
        QFETCH(QString, action);
        QFETCH(bool, refused);
        QFETCH(QString, message);
        auto author = user(u"author"_s);
        auto reader = user(u"reader"_s);
        QVERIFY(author->ok() && reader->ok());
        const QString postId = adminPost(author->id());
        HALVIO_AWAIT_OK(id, author->api->createComment(u"الأصل"_s, postId, CommentType::Text));
        // Read before the row is deleted for the refused cases: the view must hold a comment that
        // it still believes to exist.
        const QList<Comment> tree = readTree(*author->api, postId);
        QCOMPARE(tree.size(), 1);
        // Edits and deletes are the author's; hides and blocks the other reader's.
        ThreadUser& actor = (action == u"edit"_s || action == u"delete"_s) ? *author : *reader;
        // With the row gone, the edit, the delete and the hide have nothing to act on and are
        // expected to fail. A block concerns the user and not the comment, so it needs another way
        // to be refused.
        if (refused && action != u"block"_s) // the row is gone before the backend is asked
            harness.adminRest("DELETE", u"/rest/v1/comments?id=eq."_s + *id.value);
        if (refused && action == u"block"_s)
            actor.context.blockUser = [](QString) -> QCoro::Task<> {
                // The co_return after the throw is never reached, but it makes the lambda a
                // coroutine. The exception is then stored in the task and appears where the view
                // awaits it, as a failed request would, instead of escaping from the call itself.
                throw std::runtime_error("refused");
                co_return;
            };

        auto window = threadHost();
        HostLog log;
        auto* view =
            new HierarchicalCommentWidget(tree.first(), log.callbacks(), true, &actor.context);
        window->layout()->addWidget(view);
        std::shared_ptr<halvio::test::Pending<void>> run;
        if (action == u"edit"_s) {
            // The action is started without waiting for it, because it stops at its dialog until
            // the test answers. The test fills in the field and presses save, and waits for the
            // end further down.
            run = halvio::test::start(view->_editComment());
            QPlainTextEdit* field = nullptr;
            QVERIFY(waitFor([&] {
                return (field = findByName<QPlainTextEdit>(window.get(), u"commentEditField"_s));
            }));
            // The field must open with the current text, so that an edit starts from what the
            // comment says.
            QCOMPARE(field->toPlainText(), u"الأصل"_s);
            field->setPlainText(u"المعدّل"_s);
            QTest::mouseClick(findByName(window.get(), u"commentEditSave"_s), Qt::LeftButton);
        } else if (action == u"delete"_s || action == u"block"_s) {
            run = halvio::test::start(action == u"delete"_s ? view->_deleteComment()
                                                            : view->_blockUser());
            const QString confirmName =
                action == u"delete"_s ? u"commentDeleteConfirm"_s : u"commentBlockConfirm"_s;
            QVERIFY(waitFor([&] { return findByName(window.get(), confirmName); }));
            QTest::mouseClick(findByName(window.get(), confirmName), Qt::LeftButton);
        } else {
            // Hiding asks no question, so there is no dialog to answer on this path.
            run = halvio::test::start(view->_hideComment());
        }
        // Covers the backend's answer and the putting back after it. The message is polled
        // separately, as it may appear a little later than the end of the action.
        QVERIFY(run->wait(15000));
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window.get()), message, 5000);

        if (action == u"edit"_s) {
            QStringList texts;
            for (const auto& e : log.edits)
                texts << e.second;
            // The host hears of the new text at once. On a refusal it is told the original text as
            // a second edit, so its list returns to the old state without a separate callback.
            QCOMPARE(texts,
                     refused ? (QStringList{u"المعدّل"_s, u"الأصل"_s}) : QStringList{u"المعدّل"_s});
            QCOMPARE(view->shownText(), refused ? u"الأصل"_s : u"المعدّل"_s);
        } else {
            // The removal is reported once in both cases, before the outcome is known. A refusal
            // adds one restore with the same id and must not repeat the removal.
            QCOMPARE(log.removed, QStringList{*id.value});
            QCOMPARE(log.restored, refused ? QStringList{*id.value} : QStringList{});
        }
        // What the backend holds afterwards.
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/comments?select=content&id=eq."_s + *id.value)
                .toArray();
        if (action == u"edit"_s && !refused)
            QCOMPARE(rows.first().toObject().value(u"content"_s).toString(), u"المعدّل"_s);
        // Holds for both rows: a successful delete removed the comment, and for the refused one
        // the test had deleted it beforehand.
        if (action == u"delete"_s)
            QVERIFY(rows.isEmpty());
        // Hiding belongs to one reader: the comment's own row is left out of this check, and one
        // row for this reader and comment is expected.
        if (action == u"hide"_s && !refused)
            QCOMPARE(harness
                         .adminRest("GET", u"/rest/v1/hidden_comments?comment_id=eq."_s +
                                               *id.value + u"&user_id=eq."_s + reader->id())
                         .toArray()
                         .size(),
                     1);
        halvio::clearSnackBars(window.get());
    }

    void emptyEditIsRefused() {
        CommentThreadContext context;
        // Matches the author id given to localComment() below, so the comment counts as the user's
        // own. The context has no comments API, which means that an empty text has to be stopped
        // before a request.
        context.currentUserId = [] { return std::optional(u"me"_s); };
        HostLog log;
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(localComment(u"e"_s, u"me"_s), log.callbacks(),
                                                   true, &context);
        window->layout()->addWidget(view);
        auto run = halvio::test::start(view->_editComment());
        QPlainTextEdit* field = nullptr;
        QVERIFY(waitFor([&] {
            return (field = findByName<QPlainTextEdit>(window.get(), u"commentEditField"_s));
        }));
        // Spaces and a newline count as empty. The run must then end without an edit reported to
        // the host, leaving the shown text as it was.
        field->setPlainText(u"   \n"_s);
        QTest::mouseClick(findByName(window.get(), u"commentEditSave"_s), Qt::LeftButton);
        QVERIFY(run->wait(5000));
        QVERIFY(log.edits.isEmpty());
        QCOMPARE(view->shownText(), u"نص e"_s);
        QTRY_COMPARE_WITH_TIMEOUT(snackText(window.get()), u"لا يمكن حفظ تعليق فارغ"_s, 5000);
        halvio::clearSnackBars(window.get());
    }

    // A host's callback gets the reaction unchanged; without one the view stores it.
    void reactionGoesToTheHostOrIsStored() {
        auto author = user(u"writer"_s);
        auto fan = user(u"liker"_s);
        QVERIFY(author->ok() && fan->ok());
        const QString postId = adminPost(author->id());
        HALVIO_AWAIT_OK(id, author->api->createComment(u"أعجبني؟"_s, postId, CommentType::Text));
        const QList<Comment> tree = readTree(*fan->api, postId);
        QCOMPARE(tree.size(), 1);
        // Asks the backend afresh on each call, so it can be used both for a single look and
        // inside the polling check.
        const auto stored = [&] {
            return harness
                .adminRest("GET",
                           u"/rest/v1/comment_reactions?select=type&comment_id=eq."_s + *id.value)
                .toArray();
        };
        auto window = threadHost();
        QList<int> reported;
        CommentThreadCallbacks callbacks;
        callbacks.onReactionChanged = [&](const Comment& c, halvio::ReactionType kind) {
            QCOMPARE(c.id, *id.value);
            reported << int(kind);
        };
        auto* hosted = new HierarchicalCommentWidget(tree.first(), callbacks, true, &fan->context);
        window->layout()->addWidget(hosted);
        QTest::mouseClick(findByName(hosted, u"commentReactionTap"_s), Qt::LeftButton);
        // Compared straight after the click without an event loop in between, so the callback has
        // to be called during the click and not after a request.
        QCOMPARE(reported, QList<int>{int(halvio::ReactionType::Like)});
        QVERIFY(stored().isEmpty());
        // The host stored it and shows the result on the reply's view through the thread.
        Comment liked = tree.first();
        // `liked` is a copy, so the tree's own comment stays without a reaction and can serve for
        // the second view below.
        liked.currentUserReaction = halvio::ReactionType::Like;
        liked.reactionCounts = {{halvio::ReactionType::Like, 1}};
        QVERIFY(hosted->applyReactionState(liked));
        QCOMPARE(int(hosted->reactionButton()->currentReaction()), int(halvio::ReactionType::Like));

        // The same comment without callbacks: now the view itself has to send the reaction.
        auto* own = new HierarchicalCommentWidget(tree.first(), {}, true, &fan->context);
        window->layout()->addWidget(own);
        QTest::mouseClick(findByName(own, u"commentReactionTap"_s), Qt::LeftButton);
        // The button changes before the backend has answered. The stored row is checked by polling
        // afterwards.
        QCOMPARE(int(own->reactionButton()->currentReaction()), int(halvio::ReactionType::Like));
        QTRY_COMPARE_WITH_TIMEOUT(stored().size(), 1, 15000);
        QCOMPARE(stored().first().toObject().value(u"type"_s).toString(), u"like"_s);
        QCOMPARE(own->reactionButton()->total(), 1);
        // The author hears of it (and the save's follow-ups are over before the users go).
        QTRY_VERIFY_WITH_TIMEOUT(
            !harness
                 .adminRest("GET", u"/rest/v1/notifications?type=eq.comment_reaction"
                                   u"&receiver_id=eq."_s +
                                       author->id())
                 .toArray()
                 .isEmpty(),
            15000);
    }

    void voiceBlockCountsOneListenPerUser() {
        auto author = user(u"speaker"_s);
        auto listener = user(u"listener"_s);
        QVERIFY(author->ok() && listener->ok());
        const QString postId = adminPost(author->id());
        // Points into the project's storage, but the test uploads no file there. The listen must
        // be counted whether or not the player manages to load it.
        const QString address =
            harness.backend().url + u"/storage/v1/object/public/media/none.m4a"_s;
        HALVIO_AWAIT_OK(id,
                        author->api->createComment(QString(), postId, CommentType::Voice,
                                                   {.voiceUrl = address, .voiceDuration = 125}));
        const QList<Comment> tree = readTree(*listener->api, postId);
        QCOMPARE(tree.size(), 1);
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(tree.first(), {}, true, &listener->context);
        window->layout()->addWidget(view);
        halvio::CommentVoiceBlock* voice = view->voiceBlock();
        QVERIFY(voice);
        // 125 seconds are 2 × 60 + 5, shown as 02:05 in Arabic-Indic digits. This comes from the
        // duration stored with the comment, as the player has loaded nothing yet.
        QCOMPARE(voice->timeText(), u"٠٠:٠٠ / ٠٢:٠٥"_s);
        auto* listens = findByName<QLabel>(voice, u"commentVoiceListens"_s);
        QCOMPARE(listens->text(), u"٠"_s);

        // Watches before the first click, so that the result of that click cannot be missed.
        QSignalSpy recorded(voice, &halvio::CommentVoiceBlock::listenRecorded);
        auto* play = findByName<QToolButton>(voice, u"commentVoicePlay"_s);
        play->click();
        // Either outcome will do: playback has begun, or the player has reported an error for the
        // address.
        QVERIFY(voice->isPlaying() || !voice->player()->errorMessage().isEmpty());
        QVERIFY(recorded.wait(15000));
        // The signal carries whether this listen was counted: true for the listener's first one,
        // false for the repeat below.
        QCOMPARE(recorded.takeFirst().first().toBool(), true);
        QCOMPARE(listens->text(), u"١"_s);
        halvio::test::saveScreenshot(window.get(), u"comment_thread_voice_light"_s);
        // Play again (pausing first when still playing): not counted a second time.
        if (voice->isPlaying())
            play->click();
        // The button toggles, so a block that is still playing was paused just before. This click
        // then starts it a second time in both cases.
        play->click();
        QVERIFY(recorded.wait(15000));
        QCOMPARE(recorded.takeFirst().first().toBool(), false);
        QCOMPARE(listens->text(), u"١"_s);
        // The label could be right by the view's own counting, so the stored number is read as
        // well and must also be 1.
        const QJsonObject row =
            harness.adminRest("GET", u"/rest/v1/comments?select=listen_count&id=eq."_s + *id.value)
                .toArray()
                .first()
                .toObject();
        QCOMPARE(row.value(u"listen_count"_s).toInt(), 1);
        halvio::clearSnackBars(window.get());
    }

    void voiceTimeAndBars_data() {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("duration"); // -1: none
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("played"); // bars counted as played
        // The position is in milliseconds and the stored duration in seconds: 65000 ms gives 01:05
        // and 125 s gives 02:05. With the player's total at 0 the stored duration fills in for the
        // text, but no bar counts as played.
        QTest::newRow("stored duration")
            << qint64(65000) << qint64(0) << 125 << u"٠١:٠٥ / ٠٢:٠٥"_s << 0;
        QTest::newRow("none yet") << qint64(0) << qint64(0) << -1 << u"٠٠:٠٠ / ٠٠:٠٠"_s << 0;
        // Seconds are rounded down, so 3500 ms shows as 3. Half of the total gives 7 played bars,
        // against 15 when the position has reached the end in the next row.
        QTest::newRow("player's total")
            << qint64(3500) << qint64(7000) << -1 << u"٠٠:٠٣ / ٠٠:٠٧"_s << 7;
        // Minutes run on past 59 instead of turning into hours: 6000000 ms are 6000 s, shown as
        // 100:00.
        QTest::newRow("long") << qint64(6000000) << qint64(6000000) << -1 << u"١٠٠:٠٠ / ١٠٠:٠٠"_s
                              << 15;
    }
    void voiceTimeAndBars() {
        QFETCH(qint64, position);
        QFETCH(qint64, total);
        QFETCH(int, duration);
        const std::optional<int> stored = duration < 0 ? std::nullopt : std::optional(duration);
        QTEST(CommentThreadRules::voiceTimeText(position, total, stored), "time");
        // Counts the bars whose colour differs from the light blue of an unplayed one. Changing
        // that colour in the rules makes each bar count as played here.
        int played = 0;
        for (int i = 0; i < CommentThreadRules::kBarCount; ++i)
            played +=
                CommentThreadRules::barColor(i, position, total, false) != QColor(0xBB, 0xDE, 0xFB);
        QTEST(played, "played");
        QCOMPARE(CommentThreadRules::barHeight(4, false, 500), 3.0);
        QCOMPARE(CommentThreadRules::barHeight(3, false, 500), 12.0);
        QCOMPARE(CommentThreadRules::barHeight(3, true, 0), 14.0);
    }

    void mediaAddressesOutsideStorageAreRefused_data() {
        QTest::addColumn<QString>("address"); // "{storage}" is the project's storage
        QTest::addColumn<bool>("openable");
        QTest::addColumn<bool>("program");
        QTest::newRow("storage file")
            << u"{storage}/object/public/media/comments/report.pdf"_s << true << false;
        // A program from storage passes the address rule like any other file, but it is downloaded
        // instead of opened.
        QTest::newRow("storage program")
            << u"{storage}/object/public/media/comments/setup.exe"_s << true << true;
        QTest::newRow("other host") << u"https://files.example/report.pdf"_s << false << false;
        // Begins with the storage prefix, so comparing the start of the text would accept it. The
        // ".." steps lead out of the public media folder.
        QTest::newRow("climbs out")
            << u"{storage}/object/public/media/../../auth/x.pdf"_s << false << false;
        // Same host and path as the storage, but with a user name before the host, which is enough
        // for a refusal.
        QTest::newRow("user part") << u"{user}/object/public/media/report.pdf"_s << false << false;
        QTest::newRow("local file") << u"file:///etc/passwd"_s << false << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false << false;
        // The right host alone does not suffice: the path has to lie under the storage part too.
        QTest::newRow("outside storage") << u"{base}/rest/v1/profiles"_s << false << false;
    }
    void mediaAddressesOutsideStorageAreRefused() {
        QFETCH(QString, address);
        QFETCH(bool, openable);
        QFETCH(bool, program);
        auto reader = user(u"files"_s);
        QVERIFY(reader->ok());
        const QString base = harness.backend().url;
        QString withUser = base;
        withUser.replace(u"://"_s, u"://someone@"_s);
        address.replace(u"{storage}"_s, base + u"/storage/v1"_s)
            .replace(u"{user}"_s, withUser + u"/storage/v1"_s)
            .replace(u"{base}"_s, base);
        // The rule is first checked by itself, then again through the view below, so a failure
        // shows whether the rule or its use is at fault.
        QCOMPARE(CommentThreadRules::isOpenableStorageAddress(address, reader->context.storageUrl),
                 openable);

        Comment c = localComment(u"f"_s, u"someone"_s, CommentType::File);
        c.mediaUrl = address;
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(c, {}, true, &reader->context);
        window->layout()->addWidget(view);
        auto* media = view->mediaBlock();
        QVERIFY(media);
        auto run = halvio::test::start(media->_openFile());
        // Only an accepted address leads to the question. For a refused one the run has to end
        // without a dialog, otherwise the wait below would time out.
        if (openable) {
            QVERIFY(waitFor([&] { return findByName(window.get(), u"commentFileQuestion"_s); }));
            QTest::mouseClick(findByName(window.get(), u"commentFileConfirm"_s), Qt::LeftButton);
        }
        QVERIFY(run->wait(5000));
        // Each row ends in one place at most: the PDF from storage is opened, the program is
        // downloaded, and the refused addresses appear in neither list.
        QCOMPARE(reader->opened.size(), openable && !program ? 1 : 0);
        QCOMPARE(reader->downloaded.size(), openable && program ? 1 : 0);
        if (!openable)
            QCOMPARE(snackText(window.get()), u"لا يمكن فتح هذا الملف"_s);
        halvio::clearSnackBars(window.get());
    }

    // A sticker animation is another user's address handed to the animation parser: only the
    // project's storage is fetched; anything else shows the broken box without a request.
    void stickerAnimationsComeOnlyFromStorage_data() {
        QTest::addColumn<QString>("address"); // "{storage}" is the project's storage
        QTest::addColumn<bool>("fetched");
        // The address ends in .json like the others in this table; what differs between the rows
        // is where it points.
        QTest::newRow("storage") << u"{storage}/object/public/media/stickers/a.json"_s << true;
        QTest::newRow("other host") << u"https://files.example/a.json"_s << false;
        QTest::newRow("loopback") << u"http://127.0.0.1:9/a.json"_s << false;
        QTest::newRow("climbs out")
            << u"{storage}/object/public/media/../../rest/v1/a.json"_s << false;
    }
    void stickerAnimationsComeOnlyFromStorage() {
        QFETCH(QString, address);
        QFETCH(bool, fetched);
        auto reader = user(u"sticker"_s);
        QVERIFY(reader->ok());
        address.replace(u"{storage}"_s, harness.backend().url + u"/storage/v1"_s);
        Comment c = localComment(u"s"_s, u"someone"_s, CommentType::Sticker);
        c.mediaUrl = address;
        auto window = threadHost();
        auto* view = new HierarchicalCommentWidget(c, {}, true, &reader->context);
        window->layout()->addWidget(view);
        QVERIFY(view->mediaBlock());
        // The form is the same in each row, so refusing an address happens when the animation is
        // loaded and not by choosing another form. The check after it looks at once, before a
        // reply could arrive, so the storage row needs no real file.
        QCOMPARE(int(view->mediaBlock()->form()), int(CommentThreadRules::MediaForm::Animation));
        // Refused before any request: the broken box is there at once.
        QCOMPARE(findByName(window.get(), u"commentMediaBroken"_s) != nullptr, !fetched);
    }

    void mediaBlocksAndTheReactionsSheet() {
        auto author = user(u"media"_s);
        auto fan = user(u"fan"_s);
        QVERIFY(author->ok() && fan->ok());
        const QString postId = adminPost(author->id());
        const QString storage = harness.backend().url + u"/storage/v1/object/public/media/"_s;
        HALVIO_AWAIT_OK(image, author->api->createComment(u"صورة"_s, postId, CommentType::Image,
                                                          {.mediaUrl = storage + u"a.png"_s}));
        HALVIO_AWAIT_OK(file, author->api->createComment(QString(), postId, CommentType::File,
                                                         {.mediaUrl = storage + u"تقرير.pdf"_s}));
        HALVIO_AWAIT_OK(video, author->api->createComment(QString(), postId, CommentType::Video,
                                                          {.mediaUrl = storage + u"v.mp4"_s}));
        // The reaction has to exist before the tree is read, as the view for the sheet is later
        // built from that copy.
        HALVIO_AWAIT_OK(like,
                        fan->api->toggleCommentReaction(*image.value, halvio::ReactionType::Love));
        const QList<Comment> tree = readTree(*author->api, postId);
        QCOMPARE(tree.size(), 3);
        for (const bool dark : {false, true}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            // A new window for each theme, so its three views are built with that theme already in
            // force.
            auto window = threadHost();
            for (const Comment& c : tree)
                window->layout()->addWidget(
                    new HierarchicalCommentWidget(c, {}, true, &author->context));
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            const auto forms = [&] {
                QStringList out;
                for (auto* v : window->findChildren<HierarchicalCommentWidget*>())
                    out << (v->mediaBlock() ? v->mediaBlock()->objectName() + u':' +
                                                  QString::number(int(v->mediaBlock()->form()))
                                            : QString());
                return out;
            };
            QCOMPARE(forms().size(), 3);
            // The label is the last part of the address, with its Arabic letters readable and not
            // percent-encoded. Of the three comments only the one of type File is expected to have
            // it.
            auto* name = findByName<QLabel>(window.get(), u"commentFileName"_s);
            QVERIFY(name);
            QCOMPARE(name->text(), u"تقرير.pdf"_s);
            QVERIFY(findByName(window.get(), u"commentMediaVideo"_s));
            halvio::test::saveScreenshot(window.get(), u"comment_thread_media_"_s +
                                                           (dark ? u"dark"_s : u"light"_s));
        }
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));

        // The summary's tap lists who reacted.
        auto window = threadHost();
        // Chosen by id, so the test does not depend on the order in which the tree lists its three
        // comments.
        Comment withLove;
        for (const Comment& c : tree)
            if (c.id == *image.value)
                withLove = c;
        auto* view = new HierarchicalCommentWidget(withLove, {}, true, &author->context);
        window->layout()->addWidget(view);
        view->_showCommentReactionsSheet(withLove.id);
        halvio::CommentReactionsSheet* sheet = nullptr;
        QVERIFY(waitFor(
            [&] {
                // The sheet appears before its data does, so finding it is not enough; the checks
                // on its titles need the loading to be over.
                sheet = window->findChild<halvio::CommentReactionsSheet*>();
                return sheet && !sheet->isLoading();
            },
            15000));
        // The title counts all reactions and the group title those of one kind. With the fan's
        // single love both are 1, and one person is listed.
        QCOMPARE(findByName<QLabel>(sheet, u"commentReactionsTitle"_s)->text(), u"التفاعلات (١)"_s);
        QCOMPARE(findByName<QLabel>(sheet, u"commentReactionGroupTitle"_s)->text(), u"حب (١)"_s);
        QCOMPARE(sheet->findChildren<QWidget*>(u"commentReactionPerson"_s).size(), 1);
        halvio::test::saveScreenshot(window.get(), u"comment_thread_reactions_light"_s);
    }

private:
    // Shared by all tests, and checked once in initTestCase. Tests stay independent by creating
    // users and posts of their own.
    BackendHarness harness;

    // Creates a fresh backend user and signs it in. The result is returned even when that fails,
    // with the rest unfilled, so the caller must check ok().
    std::unique_ptr<ThreadUser> user(const QString& tag) {
        auto u = std::make_unique<ThreadUser>();
        u->client = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        if (!u->client->ok())
            return u;
        u->notifications = std::make_unique<halvio::NotificationsApi>(u->client->client());
        u->api = std::make_unique<CommentsApi>(u->client->client(), *u->notifications);
        u->context.comments = u->api.get();
        u->context.storageUrl = QUrl(harness.backend().url + u"/storage/v1"_s);
        // The functions below capture this raw pointer and not the unique_ptr, which is moved out
        // on return. The object itself does not move, so the pointer stays valid for as long as
        // the context does.
        ThreadUser* raw = u.get();
        // Returns true to tell the view that the address was opened, though it has merely been
        // noted.
        u->context.openUrl = [raw](const QUrl& url) {
            raw->opened << url;
            return true;
        };
        u->context.downloadFile = [raw](const QUrl& url, const QString&) {
            raw->downloaded << url;
        };
        // Inserts with the user's own client and not with admin rights. The id is taken by value,
        // so the coroutine has its own copy for as long as it runs.
        u->context.blockUser = [raw](QString userId) -> QCoro::Task<> {
            const QJsonObject row{{u"user_id"_s, raw->id()}, {u"blocked_user_id"_s, userId}};
            // Kept as a named local, so the request lives in the coroutine until the awaited call
            // is over.
            const halvio::supabase::PostgrestFilterBuilder request =
                raw->client->client().from(u"blocks"_s).insert(row);
            co_await request.execute();
        };
        return u;
    }

    // Writes with admin rights, straight to the profile. Call it before reading a tree whose names
    // matter, because comments already read keep theirs.
    void name(ThreadUser& u, const QString& name) {
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + u.id(),
                          QJsonObject{{u"name"_s, name}});
    }

    // Creates the post with admin rights, so no test depends on the app's own way of posting.
    // Returns an empty string when the backend sends back no row.
    QString adminPost(const QString& authorId) {
        const QJsonObject post{{u"user_id"_s, authorId}, {u"content"_s, u"منشور"_s}};
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, post).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }

    QList<Comment> readTree(CommentsApi& api, const QString& postId) {
        // Local to this call and handed to the stream as its context, so the tree is returned as a
        // value and nothing of the stream is kept.
        QObject context;
        CommentStream* stream = api.fetchComments(postId, &context);
        QSignalSpy trees(stream, &CommentStream::treeChanged);
        // wait() reports only a signal that arrives while it runs. Checking the spy as well avoids
        // giving up on one that came earlier. The first tree is enough; without any within 15
        // seconds the list is empty, which the callers' size checks report.
        if (!trees.wait(15000) && trees.isEmpty())
            return {};
        return stream->tree();
    }

    // Gives an empty string when no bar is shown, so the polling checks can call it before the
    // message has appeared.
    static QString snackText(QWidget* window) {
        halvio::SnackBar* bar = halvio::currentSnackBar(window);
        return bar ? bar->text() : QString();
    }
};

QTEST_MAIN(CommentThreadTest)
#include "comment_thread_test.moc"
