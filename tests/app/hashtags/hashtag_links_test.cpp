// A hashtag in a post's text opens the hashtag page wherever the card stands in the real window:
// the feed's routed pages, a profile pushed over them and the post detail page, by a click on
// the tag and by the keyboard (Tab to the tag, Enter). A mention opens the named profile, and
// the text of a coloured post answers both the same way.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/screen_opener.h"
#include "app/core/supabase_service.h"
#include "app/hashtags/page/hashtag_page.h"
#include "app/home/my_app.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/body/rich_text_with_hashtags_mentions.h"
#include "app/profiles/profile_page.h"
#include "platform/device/connectivity.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/ui/navigator.h"
#include "platform/ui/router.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::waitFor;

namespace halvio {

namespace {

// The shown text view of a card that holds `target` as a span of `kind`, and its index.
RichTextWithHashtagsMentions* shownSpanView(QWidget* window, TextSpan::Kind kind,
                                            const QString& target, int* span) {
    // findChildren goes through the whole window tree, so this also meets cards on pages that lie
    // under the one in front.
    for (auto* view : window->findChildren<RichTextWithHashtagsMentions*>()) {
        // isVisible() is false as soon as one ancestor is hidden, which drops cards on hidden
        // pages. It ignores clipping and covering, so both tests also wait for a visible region
        // taller than 10 pixels.
        if (!view->isVisible())
            continue;
        const QList<TextSpan> spans = view->spans();
        for (int i = 0; i < spans.size(); ++i)
            if (spans[i].kind == kind && spans[i].target == target) {
                *span = i;
                // The index is written just on a match. With nullptr the caller's value stays as
                // it was, here -1.
                return view;
            }
    }
    return nullptr;
}

// Where on the view the span's link lies: the mouse is moved over the text until the label
// reports that link under it.
RichTextWithHashtagsMentions* shownTagView(QWidget* window, const QString& tag, int* span) {
    return shownSpanView(window, TextSpan::Kind::Hashtag, tag, span);
}

// Scans the label from (2, 4) in steps of 4 across and 6 down, and returns the first point where
// the latest hover signal names the span. The view must already be on screen, or the moves reach
// no link and the result is empty.
std::optional<QPoint> linkPoint(RichTextWithHashtagsMentions* view, int span) {
    QSignalSpy hovered(view, &QLabel::linkHovered);
    // Links are named by span index, so span 2 is looked for as "span:2". The index has to come
    // from the same view's spans().
    const QString anchor = u"span:"_s + QString::number(span);
    for (int y = 4; y < view->height(); y += 6)
        for (int x = 2; x < view->width(); x += 4) {
            QTest::mouseMove(view, QPoint(x, y));
            if (!hovered.isEmpty() && hovered.last().first().toString() == anchor)
                return QPoint(x, y);
        }
    return std::nullopt;
}

// The user id is compared as well, so another user's profile, such as the post author's, does not
// pass for the wanted one.
ProfilePage* shownProfilePage(QWidget* window, const QString& userId) {
    for (auto* page : window->findChildren<ProfilePage*>())
        if (page->isVisible() && page->userId() == userId)
            return page;
    return nullptr;
}

// Returns a visible page whatever its tag, so a caller that waits for a new page must first be
// sure that no older one is still shown.
HashtagPage* shownHashtagPage(QWidget* window) {
    for (auto* page : window->findChildren<HashtagPage*>())
        if (page->isVisible())
            return page;
    return nullptr;
}

} // namespace

// One signed-in user and one window serve every data row. Each test therefore starts from the home
// route at depth 1 and ends by popping back to the root page; a row that left pages behind would
// disturb the next one.
class HashtagLinksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order matters: storage is redirected first, the client exists before the sign-in, and
    // the user is signed in and the posts written before MyApp is built.
    void initTestCase() {
        // From here on QStandardPaths gives test locations, so it comes before the preferences are
        // cleared.
        QStandardPaths::setTestModeEnabled(true);
        PreferenceStore::instance().clear();
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(m_harness.valid(), "no backend fixture");
        BackendSettings settings;
        settings.url = m_harness.backend().url;
        settings.anonKey = m_harness.backend().anonKey;
        settings.local = true;
        QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
        // The local backend is the network: the profile's reads are not held back as offline.
        Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        OfflineSettings::current().probeUrl = m_harness.backend().url + u"/health"_s;
        OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
        m_user = m_harness.createUser(u"tagger"_s, {{u"name"_s, u"وسّام"_s}});
        QVERIFY(m_user.valid());
        const auto in =
            await(halvio::test::processAccounts().signIn(m_user.email, m_user.password));
        QVERIFY2(in.ok(), qPrintable(in.describe()));
        // Id128 has no dashes, so the tag ends in eight hex digits, for example 3fa85f64. Posts
        // left by an earlier run then do not match it.
        m_tag = u"وسم"_s + QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString content = u"جربوا #"_s + m_tag + u" اليوم"_s;
        const QJsonArray rows =
            m_harness
                .adminRest("POST", u"/rest/v1/posts"_s,
                           QJsonObject{{u"user_id"_s, m_user.id}, {u"content"_s, content}})
                .toArray();
        QVERIFY(!rows.isEmpty());
        m_postId = rows.first()[u"id"_s].toString();
        // A second user named in a post, and a coloured post with a tag and that name.
        m_named = m_harness.createUser(u"named"_s, {{u"name"_s, u"نادر"_s}});
        QVERIFY(m_named.valid());
        // The username is replaced before the next two posts are written, because both texts carry
        // the handle.
        m_handle = u"named_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        QVERIFY(!m_harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + m_named.id,
                                QJsonObject{{u"username"_s, m_handle}})
                     .isNull());
        const QJsonArray mention =
            m_harness
                .adminRest("POST", u"/rest/v1/posts"_s,
                           QJsonObject{{u"user_id"_s, m_user.id},
                                       {u"content"_s,
                                        QString(u"شكراً @"_s + m_handle + u" على المساعدة"_s)}})
                .toArray();
        // One text holds both kinds of link, the tag first and the mention after it, so the test
        // has to pick its span by kind and target.
        const QJsonArray coloured =
            m_harness
                .adminRest(
                    "POST", u"/rest/v1/posts"_s,
                    QJsonObject{{u"user_id"_s, m_user.id},
                                {u"content"_s, QString(u"#"_s + m_tag + u" مع @"_s + m_handle)},
                                {u"bg_color"_s, u"#1E88E5"_s}})
                .toArray();
        QVERIFY(!mention.isEmpty() && !coloured.isEmpty());
        m_mentionPostId = mention.first()[u"id"_s].toString();
        m_colouredPostId = coloured.first()[u"id"_s].toString();

        // Set before the app becomes a child of the window, so the widgets inherit the
        // right-to-left direction.
        m_window.setLayoutDirection(Qt::RightToLeft);
        m_app = new MyApp;
        // The window takes ownership here, which is why m_app is a plain pointer that is not
        // deleted.
        m_window.setCentralWidget(m_app);
        m_window.resize(1400, 900);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void cleanupTestCase() {
        // QMainWindow hides the old central widget and deletes it later, so the app leaves the
        // window before the sign-out. m_app must not be used after this.
        m_window.setCentralWidget(nullptr);
        (void)await(halvio::test::processAccounts().signOut());
    }

    // Two places times two ways of opening give four rows.
    void tagOpensTheHashtagPage_data() {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("keyboard");
        for (const char* where : {"profile", "detail"}) {
            QTest::addRow("%s, click", where) << QString::fromLatin1(where) << false;
            QTest::addRow("%s, keyboard", where) << QString::fromLatin1(where) << true;
        }
    }

    void tagOpensTheHashtagPage() {
        QFETCH(QString, where);
        QFETCH(bool, keyboard);
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);
        // Waits until the previous row's pages are gone. A hashtag page still on screen would
        // satisfy the later check before this row had clicked anything.
        QVERIFY(waitFor([&] { return nav->depth() == 1 && !shownHashtagPage(&m_window); }));
        // The profile goes through the screen opener and the detail page through a named route, so
        // both ways of pushing a page over the feed are covered.
        if (where == u"profile")
            ScreenOpener::of(m_app).openProfile(m_app, m_user.id, QString());
        else
            QVERIFY(pushRoute(m_app, Route::Post, {{u"id"_s, m_postId}}));

        int span = -1;
        RichTextWithHashtagsMentions* view = nullptr;
        const bool shown =
            waitFor([&] { return (view = shownTagView(&m_window, m_tag, &span)); }, 30000);
        // The picture is taken before the check below, which leaves the method when it fails.
        if (!shown)
            test::saveScreenshot(&m_window, u"hashtag_link_"_s + where + u"_missing"_s);
        QVERIFY2(shown, "the post's text is not shown");
        // A card can count as visible while it is still clipped or covered. The mouse scan and the
        // click need real pixels on screen.
        QVERIFY(waitFor([&] { return view->visibleRegion().boundingRect().height() > 10; }));
        test::saveScreenshot(&m_window, u"hashtag_link_"_s + where);
        // Focus goes to the text itself first, so that the Tab key is handled there and lands on a
        // link inside it.
        if (keyboard) {
            view->setFocus(Qt::OtherFocusReason);
            // Tab walks the links of the text; the first is the tag.
            QTest::keyClick(view, Qt::Key_Tab);
            QTest::keyClick(view, Qt::Key_Return);
        } else {
            // The index found by the wait above is used on the same view, so the point belongs to
            // this tag's link.
            const std::optional<QPoint> at = linkPoint(view, span);
            QVERIFY2(at, "no point of the text reports the tag's link");
            QTest::mouseClick(view, Qt::LeftButton, {}, *at);
        }
        HashtagPage* page = nullptr;
        QVERIFY2(waitFor([&] { return (page = shownHashtagPage(&m_window)); }),
                 "the hashtag page did not open");
        // It stands on top, where the reader is, and closes back to the page it came from.
        QVERIFY(page->visibleRegion().boundingRect().width() > 300);
        test::saveScreenshot(&m_window, u"hashtag_link_"_s + where + u"_opened"_s);
        auto* back = page->findChild<QToolButton*>(u"hashtagBack"_s);
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(waitFor([&] { return !shownHashtagPage(&m_window); }));
        // The card is looked up again and not compared with the old pointer, so a card that was
        // rebuilt in the meantime is accepted too.
        QVERIFY(waitFor([&] { return shownTagView(&m_window, m_tag, &span) != nullptr; }));
        // Removes the profile or detail page, so the next row finds the navigator at depth 1.
        nav->popUntil([nav](QWidget* p) { return p == nav->rootPage(); });
    }

    // The first column picks the post and the second the link in it. The coloured post is used
    // twice, once for its tag and once for its mention.
    void namesAndColouredTextOpenTheirPages_data() {
        QTest::addColumn<QString>("post");
        QTest::addColumn<bool>("mention");
        QTest::newRow("mention in a post's text") << u"mention"_s << true;
        QTest::newRow("tag in a coloured post") << u"coloured"_s << false;
        QTest::newRow("mention in a coloured post") << u"coloured"_s << true;
    }

    // Opens the chosen post in the detail page, clicks the chosen link and waits for the page that
    // this kind of link leads to.
    void namesAndColouredTextOpenTheirPages() {
        QFETCH(QString, post);
        QFETCH(bool, mention);
        m_app->router().go(routes::home);
        auto* nav = m_window.findChild<Navigator*>(u"rootNavigator"_s);
        QVERIFY(nav);
        QVERIFY(waitFor([&] { return nav->depth() == 1; }));
        const QString id = post == u"mention" ? m_mentionPostId : m_colouredPostId;
        QVERIFY(pushRoute(m_app, Route::Post, {{u"id"_s, id}}));
        const TextSpan::Kind kind = mention ? TextSpan::Kind::Mention : TextSpan::Kind::Hashtag;
        // Span targets are compared without their mark: the handle has no "@" and the tag no "#".
        const QString target = mention ? m_handle : m_tag;
        int span = -1;
        RichTextWithHashtagsMentions* view = nullptr;
        QVERIFY2(
            waitFor([&] { return (view = shownSpanView(&m_window, kind, target, &span)); }, 30000),
            "the post's text is not shown");
        QVERIFY(waitFor([&] { return view->visibleRegion().boundingRect().height() > 10; }));
        const std::optional<QPoint> at = linkPoint(view, span);
        QVERIFY2(at, "no point of the text reports the link");
        QTest::mouseClick(view, Qt::LeftButton, {}, *at);
        // The span holds just the handle while the profile is matched by user id, so a pass also
        // shows that the handle led to the right user.
        if (mention)
            QVERIFY2(
                waitFor([&] { return shownProfilePage(&m_window, m_named.id) != nullptr; }, 30000),
                "the named user's profile did not open");
        else
            QVERIFY2(waitFor([&] { return shownHashtagPage(&m_window) != nullptr; }),
                     "the hashtag page did not open");
        nav->popUntil([nav](QWidget* p) { return p == nav->rootPage(); });
    }

private:
    // Declared first and so destroyed last, after the window and the widgets in it.
    test::BackendHarness m_harness;
    test::BackendHarness::User m_named;
    QString m_handle;
    QString m_mentionPostId;
    QString m_colouredPostId;
    // The signed-in user, who is also the author of the three posts.
    test::BackendHarness::User m_user;
    QString m_tag;
    QString m_postId;
    // A widget held by value, so the application object has to exist before the test object is
    // constructed.
    QMainWindow m_window;
    MyApp* m_app = nullptr;
};

} // namespace halvio

HALVIO_TEST_MAIN(halvio::HashtagLinksTest)
#include "hashtag_links_test.moc"
