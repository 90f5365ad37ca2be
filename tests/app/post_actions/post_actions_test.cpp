// The post action menu and its sheets against the local backend, as readers of their own see
// them: the menu's entries per viewer and post, reporting (the author never learns who
// reported; a moderator does), hiding a post and an author's posts for a while, saving and
// watch later kept apart, a failed edit put into words, the hidden and saved posts pages, and
// screenshots of the sheets light and dark at 500 and 1280 px.
#include "app/accounts/accounts_api.h"
#include "app/core/app_config.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/supabase_service.h"
#include "app/home/app_services.h"
#include "app/post_actions/action_sheet_row.h"
#include "app/post_actions/hidden_post_card.h"
#include "app/post_actions/hidden_posts_page.h"
#include "app/post_actions/hide_reason.h"
#include "app/post_actions/post_action_menu.h"
#include "app/post_actions/post_actions_sheet.h"
#include "app/post_actions/post_hide_options_sheet.h"
#include "app/post_actions/post_list_bar.h"
#include "app/post_actions/report_reason_sheet.h"
#include "app/post_actions/saved_items_page.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/post_views_api.h"
#include "app/posts/post_writes_api.h"
#include "app/posts/posts_parts.h"
#include "platform/store/preference_store.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/modal_route.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/process_accounts.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Builds a Post without a backend. id, name and created_at are written over whatever the caller
// passes, and the other fields go through untouched, so a row names only what its check depends
// on. Each call gets a new id, so two samples are never the same post.
Post samplePost(const QJsonObject& fields) {
    QJsonObject row = fields;
    row.insert(u"id"_s, QUuid::createUuid().toString(QUuid::WithoutBraces));
    // The default author is not the viewer ending in bb that menuEntries signs in as, so a sample
    // counts as someone else's post unless the viewer is taken from post.userId.
    if (!row.contains(u"user_id"_s))
        row.insert(u"user_id"_s, u"00000000-0000-4000-8000-00000000000a"_s);
    row.insert(u"name"_s, u"سارة"_s);
    row.insert(u"created_at"_s, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return Post::fromMap(row);
}

// Keeps the order of the items, so comparing the result with a list checks the order of the menu
// as well as its contents.
QStringList keysOf(const QList<PostActionItem>& items) {
    QStringList keys;
    for (const auto& item : items)
        keys.append(item.key);
    return keys;
}

// Gives a null string when no item has the key. A row that expects a title therefore also fails
// when the entry itself is absent.
QString titleOf(const QList<PostActionItem>& items, const QString& key) {
    for (const auto& item : items)
        if (item.key == key)
            return item.title;
    return {};
}

// A submit callback answering after a short wait, as a stored report does.
QCoro::Task<bool> answerLater(bool answer) {
    // The timer and the answer live in the coroutine's frame: the answer is copied at the call, so
    // changing the caller's variable later does not alter a reply already under way. The 150 ms
    // leave time to see the sheet submitting and to click again.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(150);
    co_await qCoro(&timer, &QTimer::timeout);
    co_return answer;
}

} // namespace

// The harness, the temporary folder and the services last for the whole run, while window, shared
// and copied start afresh for each test function and data row. The backend keeps its rows between
// tests, so a test that needs it creates its own users and posts and filters by their ids instead
// of counting whole tables.
class PostActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Test mode redirects the standard paths, and it has to be on before the store is cleared:
        // a store kept under those paths would otherwise lose the user's own preferences.
        QStandardPaths::setTestModeEnabled(true);
        PreferenceStore::instance().clear();
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        // A failed check in initTestCase makes Qt Test skip the test functions, so a machine
        // without the backend reports this one message instead of a failure per test.
        QVERIFY2(harness.valid(), "no backend fixture");
        BackendSettings settings;
        settings.url = harness.backend().url;
        settings.anonKey = harness.backend().anonKey;
        settings.local = true;
        QVERIFY(await(SupabaseService::initializeClient(settings)).ok());
        SupabaseService::instance();
        QVERIFY(temp.isValid());
        // The first call of root() builds the services, which is why it comes after
        // initializeClient. The hooks set on this context stay in force for the later tests, since
        // root() keeps handing back the same object.
        PostCardContext& hooks = root().cards();
        // Stands in for the system's share dialog: the files and text are kept in shared, where
        // shareAsPicture reads them back, and nothing leaves the process.
        hooks.shareFiles = [this](QStringList files, QString text) {
            shared.append({files, text});
            return true;
        };
        hooks.copyText = [this](QString text) { copied.append(text); };
        // Pictures made for sharing land in a folder that QTemporaryDir deletes with the test
        // object. shareAsPicture lists this folder to see whether a file was written.
        hooks.temporaryFolder = [this] { return temp.path(); };
    }

    // The title row of the hidden-posts and saved pages: its button and F5 both refresh, once.
    void titleRowRefreshes_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("F5") << true;
    }
    void titleRowRefreshes() {
        QFETCH(bool, byKey);
        QWidget page;
        int refreshes = 0;
        auto* column = new QVBoxLayout(&page);
        column->addLayout(
            PostListBar::make(&page, u"عنوان"_s, u"rowRefresh"_s, 4, [&] { ++refreshes; }));
        page.show();
        // Shortcuts work only in an active window, so being exposed, which is enough for the other
        // tests, would not do for the F5 row.
        QVERIFY(QTest::qWaitForWindowActive(&page));
        if (byKey)
            QTest::keySequence(&page, QKeySequence::Refresh);
        else
            test::click(test::findByName(&page, u"rowRefresh"_s));
        // An exact count fails for a control that does nothing and also for one connected twice.
        QCOMPARE(refreshes, 1);
    }

    // Qt Test calls this before each data row too, so a picture shared by one row of
    // shareAsPicture is not counted in the next.
    void init() {
        shared.clear();
        copied.clear();
    }

    // Runs after a failed test as well, so a sheet left open does not reach the next one. The
    // route is closed first and the event loop turns for 50 ms, which lets work posted by the
    // closing, such as a coroutine waiting for the sheet, run while the window still exists. Only
    // then is the window destroyed.
    void cleanup() {
        if (ModalRoute* route = windowRoute())
            route->close();
        QTest::qWait(50);
        window.reset();
    }

    // ---- Entries ----

    void menuEntries_data() {
        QTest::addColumn<Post>("post");
        // owner is read only when signedIn is true; the signed out row sets it to false merely to
        // fill the column.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<QString>("followStatus");
        QTest::addColumn<bool>("inWatchLater");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("checkedKey");
        QTest::addColumn<QString>("checkedTitle");
        // The expected keys are joined in menu order: the entries for this kind of viewer, then
        // the three every row has, then copy_text or watch_later if the post calls for one of
        // them.
        const QStringList others{u"toggle_follow"_s, u"report"_s, u"block"_s};
        const QStringList all{u"share_to_story"_s, u"share_as_image"_s, u"toggle_save"_s};
        QTest::newRow("own text post")
            << samplePost({{u"type"_s, u"text"_s}, {u"content"_s, u"نص"_s}}) << true << true
            << QString() << false
            << (QStringList{u"edit"_s, u"toggle_pin"_s, u"comment_permission"_s, u"delete"_s} +
                all + QStringList{u"copy_text"_s})
            << u"toggle_save"_s << u"حفظ المنشور"_s;
        // Compared with the row above, an image post loses edit and copy_text, and is_pinned turns
        // the pin entry's title into the one that unpins.
        QTest::newRow("own pinned image post")
            << samplePost({{u"type"_s, u"image"_s},
                           {u"media_url"_s, u"https://cdn.example/a.jpg"_s},
                           {u"is_pinned"_s, true}})
            << true << true << QString() << false
            << (QStringList{u"toggle_pin"_s, u"comment_permission"_s, u"delete"_s} + all)
            << u"toggle_pin"_s << u"إلغاء تثبيت المنشور"_s;
        // With a picture as its media the save entry speaks of the image, where the text post's
        // speaks of the post.
        QTest::newRow("other's image post")
            << samplePost(
                   {{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://cdn.example/a.jpg"_s}})
            << true << false << u"not_following"_s << false << (others + all) << u"toggle_save"_s
            << u"حفظ الصورة"_s;
        // The background colour alone brings copy_text back: type and media are those of the row
        // above, which lacks it. The accepted follow makes the follow entry offer to end it.
        QTest::newRow("other's coloured image post")
            << samplePost({{u"type"_s, u"image"_s},
                           {u"media_url"_s, u"https://cdn.example/a.jpg"_s},
                           {u"bg_color"_s, u"#FF0000"_s}})
            << true << false << u"accepted"_s << false
            << (others + all + QStringList{u"copy_text"_s}) << u"toggle_follow"_s
            << u"إلغاء متابعة سارة"_s;
        // Without a viewer the menu has the same keys as for another user's text post, follow,
        // report and block included, rather than a shorter list.
        QTest::newRow("signed out")
            << samplePost({{u"type"_s, u"text"_s}, {u"content"_s, u"نص"_s}}) << false << false
            << QString() << false << (others + all + QStringList{u"copy_text"_s})
            << u"toggle_follow"_s << u"متابعة سارة"_s;
        // The file name decides here, not the type: an .mp4 under type image counts as video, so
        // watch_later appears and the save title names the post instead of the image.
        QTest::newRow("image post holding a video is not offered as a picture")
            << samplePost(
                   {{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://cdn.example/v.mp4"_s}})
            << true << false << u"pending"_s << false
            << (others + all + QStringList{u"watch_later"_s}) << u"toggle_save"_s
            << u"حفظ المنشور"_s;
        // This row and the next cross the two states: in watch later but not saved, then saved but
        // not in watch later. A watch_later title worked out from isSaved would be wrong in both.
        QTest::newRow("video in watch later, not saved")
            << samplePost(
                   {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/v.mkv"_s}})
            << true << false << QString() << true << (others + all + QStringList{u"watch_later"_s})
            << u"watch_later"_s << u"إزالة من المشاهدة لاحقًا"_s;
        QTest::newRow("saved video, not in watch later")
            << samplePost({{u"type"_s, u"video"_s},
                           {u"media_url"_s, u"https://cdn.example/v.mkv"_s},
                           {u"isSaved"_s, true}})
            << true << false << QString() << false << (others + all + QStringList{u"watch_later"_s})
            << u"watch_later"_s << u"حفظ للمشاهدة لاحقًا"_s;
    }
    void menuEntries() {
        QFETCH(Post, post);
        QFETCH(bool, signedIn);
        QFETCH(bool, owner);
        QFETCH(QString, followStatus);
        QFETCH(bool, inWatchLater);
        QFETCH(QStringList, keys);
        QFETCH(QString, checkedKey);
        QFETCH(QString, checkedTitle);
        // An empty optional means signed out. Otherwise the viewer is the post's own author or a
        // fixed other id, which is how the owner column reaches entries().
        std::optional<QString> viewer;
        if (signedIn)
            viewer = owner ? post.userId : u"00000000-0000-4000-8000-0000000000bb"_s;
        // Worked out from the post instead of being a column, so the rows also check the video
        // rule on .mp4 under type image and .mkv under type video.
        const bool video = PostCardRules::postHasVideoContent(post);
        const auto items = PostActionMenu::entries(post, viewer, followStatus, video, inWatchLater);
        QCOMPARE(keysOf(items), keys);
        QCOMPARE(titleOf(items, checkedKey), checkedTitle);
        // The follow entry's glyph says what a tap does: follow, or end the follow.
        for (const PostActionItem& item : items)
            if (item.key == u"toggle_follow"_s)
                QCOMPARE(item.glyph, item.title.startsWith(u"إلغاء متابعة"_s) ? u"person_remove"_s
                                                                              : u"person_add"_s);
    }

    void copiedTextOfCustomPostsIsItsWords() {
        // custom_text holds JSON inside a string. Only its text member is copied, without the
        // spaces around it, and the size and alignment stay behind.
        const Post custom = samplePost(
            {{u"type"_s, u"image"_s},
             {u"custom_text"_s, u"{\"text\":\" كلمات \",\"size\":20,\"align\":\"center\"}"_s}});
        QCOMPARE(PostActionMenu::copyableText(custom), u"كلمات"_s);
        // Content of two spaces counts as nothing to copy, even with a background colour that
        // would otherwise put copy_text in the menu. QCOMPARE treats null and empty strings as
        // equal, so either passes.
        const Post empty = samplePost(
            {{u"type"_s, u"image"_s}, {u"content"_s, u"  "_s}, {u"bg_color"_s, u"#000000"_s}});
        QCOMPARE(PostActionMenu::copyableText(empty), QString());
    }

    // ---- Sheets ----

    void actionsSheetHandsBackTheTappedKey() {
        openWindow(500);
        // Both ways of having no picture are covered: the first item has an empty asset path, the
        // second a path that should lead to no file. The trailing true marks the first item as
        // destructive.
        QList<PostActionItem> items{
            PostActionItem::make(u"delete"_s, u"delete"_s, QString(), u"حذف"_s, u"نهائياً"_s, true),
            PostActionItem::make(u"report"_s, u"flag"_s, u"assets/none.svg"_s, u"إبلاغ"_s, {})};
        // Two levels, because a dismissed sheet is an answer too. The outer optional is filled
        // once the sheet has closed; the inner one holds the tapped key, or nothing when no row
        // was tapped.
        std::optional<std::optional<QString>> answer;
        // The lambda captures nothing and takes all it needs as parameters. Parameters are copied
        // into the coroutine's frame, whereas captures would live in this temporary lambda, which
        // is gone after the statement while the coroutine still waits for the sheet.
        spawn([](QWidget* w, QList<PostActionItem> list,
                 std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            *out = co_await PostActionsSheet::show(w, list);
        }(window.get(), items, &answer));
        auto* sheet = sheetContent<PostActionsSheet>();
        QVERIFY(sheet);
        ActionSheetRow* destructive = sheet->rowFor(u"delete"_s);
        QVERIFY(destructive);
        // A missing asset falls back on the glyph; a destructive glyph is red.
        QVERIFY(!destructive->drawsAsset());
        QCOMPARE(destructive->glyphColor(), QColor(0xE5, 0x39, 0x35));
        QVERIFY(!sheet->rowFor(u"report"_s)->drawsAsset());
        QTest::mouseClick(sheet->rowFor(u"report"_s), Qt::LeftButton);
        // waitFor keeps the event loop turning, which the coroutine needs in order to resume and
        // store the answer.
        QVERIFY(waitFor([&] { return answer.has_value(); }));
        QCOMPARE(answer->value_or(QString()), u"report"_s);

        // Dismissed: no key.
        answer.reset();
        spawn([](QWidget* w, QList<PostActionItem> list,
                 std::optional<std::optional<QString>>* out) -> QCoro::Task<> {
            *out = co_await PostActionsSheet::show(w, list);
        }(window.get(), items, &answer));
        QVERIFY(sheetContent<PostActionsSheet>());
        // The key goes to the route, which lies over the window and handles the dismissal, not to
        // the window or to the sheet's content.
        QTest::keyClick(windowRoute(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return answer.has_value(); }));
        // The outer value is there and the inner one is missing: show() returned, but without a
        // key.
        QVERIFY(!answer->has_value());
    }

    void reportSheetSendsOnceAndStaysOpenWhenRefused() {
        openWindow(500);
        QList<QPair<QString, QString>> calls;
        // submit captures this variable by reference, so setting it to true further down makes the
        // same callback accept the second sending.
        bool answer = false;
        ReportReasonSheet::Submit submit = [&](QString reason, QString details) {
            calls.append({reason, details});
            return answerLater(answer);
        };
        // Stays empty as long as the sheet is open, which is how the test tells a refusal that
        // keeps the sheet from one that closes it.
        std::optional<bool> closed;
        spawn(
            [](QWidget* w, ReportReasonSheet::Submit s, std::optional<bool>* out) -> QCoro::Task<> {
                *out = co_await ReportReasonSheet::show(w, u"الإبلاغ عن المنشور"_s, s);
            }(window.get(), submit, &closed));
        auto* sheet = sheetContent<ReportReasonSheet>();
        QVERIFY(sheet);
        // Nothing can be sent before a reason is chosen, so submit never receives an empty reason
        // from this button.
        QVERIFY(!sheet->sendButton()->isEnabled());
        // Details typed under "other" go along after switching reason; spaces are trimmed.
        QTest::mouseClick(findByName<QRadioButton>(sheet, u"reportReason_other"_s), Qt::LeftButton);
        QVERIFY(sheet->detailsField()->isVisible());
        sheet->detailsField()->setPlainText(u"  تفاصيل  "_s);
        // Choosing spam hides the field but must not clear it: the text typed under other is
        // expected in the call below, next to the reason chosen last.
        QTest::mouseClick(findByName<QRadioButton>(sheet, u"reportReason_spam"_s), Qt::LeftButton);
        QVERIFY(!sheet->detailsField()->isVisible());
        QVERIFY(sheet->sendButton()->isEnabled());
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        // The second click falls within the 150 ms in which the first sending is still unanswered.
        // It has to be ignored, so calls holds one entry afterwards, not two.
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        QVERIFY(sheet->isSubmitting());
        // Submitting ends on a refusal too. Were the flag to stay set, the button would never
        // become usable again.
        QVERIFY(waitFor([&] { return !sheet->isSubmitting(); }));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.first(), qMakePair(u"spam"_s, u"تفاصيل"_s));
        // Refused: the sheet stays with its choice, ready to send again.
        QVERIFY(!closed.has_value());
        QVERIFY(sheet->sendButton()->isEnabled());
        answer = true;
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return closed.has_value(); }));
        // show() returns true only after submit has answered true. The count of two that follows
        // shows that the retry called submit again rather than reusing the refused call.
        QCOMPARE(*closed, true);
        QCOMPARE(calls.size(), 2);
    }

    // expected is the log the callbacks leave: empty if none ran, report for the report callback,
    // and hide: followed by the reason's name for the hide callback.
    void hideSheetRunsOnlyTheChosenCallback_data() {
        QTest::addColumn<QString>("reason"); // selected first; empty: none
        QTest::addColumn<QString>("exit");   // the control that closes the sheet
        QTest::addColumn<QString>("expected");
        QTest::newRow("close button") << u"spam"_s << u"hideSheetClose"_s << QString();
        // Like the close button, cancel starts from a chosen reason: leaving the sheet must
        // discard the choice, not carry it out.
        QTest::newRow("cancel") << u"spam"_s << u"hideCancel"_s << QString();
        QTest::newRow("escape") << QString() << u"escape"_s << QString();
        QTest::newRow("report with a reason")
            << u"misleading"_s << u"hideSheetReport"_s << u"report"_s;
        QTest::newRow("hide") << u"hideUserTemporary"_s << u"hideConfirm"_s
                              << u"hide:hideUserTemporary"_s;
    }
    void hideSheetRunsOnlyTheChosenCallback() {
        QFETCH(QString, reason);
        QFETCH(QString, exit);
        QFETCH(QString, expected);
        openWindow(500);
        // Both callbacks write to the same list, so the joined text shows which of them ran and
        // how often. A hide followed by a report would read as two entries and fail.
        QStringList ran;
        const Post post = samplePost({{u"type"_s, u"text"_s}, {u"content"_s, u"نص"_s}});
        showPostHideOptions(
            window.get(), post,
            [&](HideReason r) { ran.append(u"hide:"_s + HideReasons::name(r)); },
            [&] { ran.append(u"report"_s); });
        auto* sheet = sheetContent<PostHideOptionsSheet>();
        QVERIFY(sheet);
        // The confirm row stays hidden until a reason is chosen, so there is no way to confirm a
        // hide without one.
        QVERIFY(!sheet->confirmRow()->isVisible());
        QVERIFY(findByName(sheet, u"hideReason_hideUser"_s));
        QCOMPARE(sheet->radioFor(HideReason::HideUser)->text(), u"إخفاء كل منشورات سارة"_s);
        if (!reason.isEmpty()) {
            // The radio buttons are named hideReason_ plus the reason's name, so the data rows can
            // pick one by its plain name.
            QTest::mouseClick(findByName(sheet, u"hideReason_"_s + reason), Qt::LeftButton);
            QVERIFY(sheet->confirmRow()->isVisible());
        }
        if (exit == u"escape")
            QTest::keyClick(windowRoute(), Qt::Key_Escape);
        else
            QTest::mouseClick(findByName(sheet, exit), Qt::LeftButton);
        QVERIFY(waitFor([&] { return !windowRoute(); }));
        // The route is already gone, but a callback may still be queued. Without this pause a
        // callback that ran wrongly after the closing would be missed and the empty rows would
        // pass.
        QTest::qWait(50);
        QCOMPARE(ran.join(u','), expected);
    }

    void hideSheetConfirmInView_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1400") << 1400;
        QTest::newRow("800") << 800;
        QTest::newRow("500") << 500;
    }
    // The confirm row shows once a reason is chosen: the sheet grows to hold it, so the button
    // is on screen without scrolling for it.
    void hideSheetConfirmInView() {
        QFETCH(int, width);
        openWindow(width);
        // Lower than the 900 px openWindow gives, so that there is less room for the sheet and
        // growing by the confirm row matters.
        window->resize(width, 720);
        const Post post = samplePost({{u"type"_s, u"text"_s}, {u"content"_s, u"نص"_s}});
        showPostHideOptions(
            window.get(), post, [](HideReason) {}, [] {});
        auto* sheet = sheetContent<PostHideOptionsSheet>();
        QVERIFY(sheet);
        // Positions are compared further down, so the sheet has to be at rest before the click.
        QTest::qWait(300); // the slide-up
        QTest::mouseClick(findByName(sheet, u"hideReason_spam"_s), Qt::LeftButton);
        auto* confirm = findByName<QPushButton>(sheet, u"hideConfirm"_s);
        QVERIFY(confirm);
        // QScrollArea puts its widget inside its viewport, so the area is two parents up. If the
        // sheet gets another wrapper the cast gives null and the next check fails, rather than the
        // wrong widget being measured.
        auto* scroll = qobject_cast<QScrollArea*>(sheet->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // Both rectangles are mapped into window coordinates so they can be compared. The button
        // has to lie inside the window and inside the viewport: a button scrolled out of the
        // viewport may still have a position within the window.
        const auto inView = [&] {
            if (!confirm->isVisible())
                return false;
            const QRect button(confirm->mapTo(window.get(), QPoint(0, 0)), confirm->size());
            const QRect viewport(scroll->viewport()->mapTo(window.get(), QPoint(0, 0)),
                                 scroll->viewport()->size());
            return window->rect().contains(button) && viewport.contains(button);
        };
        QVERIFY(waitFor(inView));
        // Not squeezed into the height the sheet opened with either.
        QVERIFY(waitFor([&] { return sheet->height() >= sheet->sizeHint().height(); }));
        // A layout short of space can shrink the button below its preferred height while the
        // button remains inside the viewport, so its height is checked separately.
        QVERIFY(confirm->height() >= confirm->sizeHint().height());
        QVERIFY(!scroll->verticalScrollBar()->isVisible());
        halvio::test::saveScreenshot(window.get(),
                                     u"post_hide_sheet_chosen_"_s + QString::number(width));
        QTest::keyClick(windowRoute(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return !windowRoute(); }));
    }

    // A null reason means the post has no hideReason at all. The user_choice row has one that is
    // not a reason from the hide sheet; it gets a plain text of its own, different from the one
    // used when no reason is given.
    void hiddenCardWordsTheReason_data() {
        QTest::addColumn<QJsonValue>("reason");
        QTest::addColumn<QString>("reasonText");
        QTest::addColumn<QString>("benefitText");
        QTest::newRow("none") << QJsonValue() << u"تم إخفاء هذا المنشور بناءً على طلبك"_s
                              << u"سيساعدنا هذا في تحسين المحتوى المعروض لك"_s;
        QTest::newRow("spam") << QJsonValue(u"spam"_s) << u"تم تصنيفه كمحتوى مزعج"_s
                              << u"سنحمي حسابك من المحتوى المزعج والغير مرغوب فيه"_s;
        QTest::newRow("temporary")
            << QJsonValue(u"hideUserTemporary"_s) << u"تم إخفاء منشورات سارة لمدة 30 يوماً"_s
            << u"ستختفي منشورات سارة من خلاصتك لمدة 30 يوماً"_s;
        QTest::newRow("stored hide") << QJsonValue(u"user_choice"_s) << u"تم إخفاء هذا المنشور"_s
                                     << u"سيساعدنا هذا في تحسين تجربتك على المنصة"_s;
    }
    void hiddenCardWordsTheReason() {
        QFETCH(QJsonValue, reason);
        QFETCH(QString, reasonText);
        QFETCH(QString, benefitText);
        QJsonObject fields{{u"type"_s, u"text"_s}};
        // The field is left out instead of being inserted as null, so the card sees a post that
        // never carried a reason.
        if (!reason.isNull())
            fields.insert(u"hideReason"_s, reason);
        // The card is never shown or given a parent: its texts are ready once the constructor
        // returns.
        HiddenPostCard card(samplePost(fields), [] {});
        QCOMPARE(card.reasonText(), reasonText);
        QCOMPARE(card.benefitText(), benefitText);
    }

    // The author's name inside the hidden card's texts is shown as typed, never as markup.
    void hiddenCardShowsTheAuthorAsTyped() {
        // QLabel guesses the format of its text by default and would draw this as rich text, with
        // the image tag naming a local file.
        const QString markup = u"<img src='file:///etc/hostname'><b>سارة</b>"_s;
        Post post = samplePost({{u"type"_s, u"text"_s}, {u"hideReason"_s, u"hideUser"_s}});
        // Set on the finished post because samplePost writes its own name over any name in the
        // fields.
        post.userName = markup;
        HiddenPostCard card(post, [] {});
        QVERIFY(card.reasonText().contains(markup));
        int shown = 0;
        for (const QLabel* label : card.findChildren<QLabel*>()) {
            if (!label->text().contains(markup))
                continue;
            ++shown;
            QCOMPARE(int(label->textFormat()), int(Qt::PlainText));
        }
        // The reason and the benefit text each contain the name. The count keeps the loop from
        // passing when no label shows it at all.
        QCOMPARE(shown, 2);
    }

    void hiddenCardOffersOnlyRowsThatAct() {
        openWindow(500);
        int undone = 0;
        int blocked = 0;
        const Post post = samplePost({{u"type"_s, u"text"_s}});
        // Built without any MoreActions. Adding it to the window's layout gives it a parent, so
        // the window deletes it.
        auto* bare = new HiddenPostCard(post, [&] { ++undone; });
        window->layout()->addWidget(bare);
        QVERIFY(bare->moreOptionKeys().isEmpty());
        // A card with nothing to offer hides the button itself, instead of opening an empty sheet.
        QVERIFY(!findByName(bare, u"hiddenMore"_s)->isVisible());
        QTest::mouseClick(findByName(bare, u"hiddenUndo"_s), Qt::LeftButton);
        QCOMPARE(undone, 1);

        // Only block is set. The callback left empty produces no row, so the key list and the
        // opened sheet both hold block alone.
        HiddenPostCard::MoreActions blockOnly;
        blockOnly.block = [&] { ++blocked; };
        auto* withBlock = new HiddenPostCard(
            post, [] {}, blockOnly);
        window->layout()->addWidget(withBlock);
        QCOMPARE(withBlock->moreOptionKeys(), QList<QString>{u"block"_s});
        QTest::mouseClick(findByName(withBlock, u"hiddenMore"_s), Qt::LeftButton);
        auto* sheet = sheetContent<PostActionsSheet>();
        QVERIFY(sheet);
        QCOMPARE(keysOf(sheet->items()), QStringList{u"block"_s});
        QCOMPARE(sheet->rowFor(u"block"_s)->subtitle(), u"حظر سارة نهائياً"_s);
        QTest::mouseClick(sheet->rowFor(u"block"_s), Qt::LeftButton);
        // The tap closes the sheet first and the card learns the key from its answer, so the
        // callback may run after mouseClick has returned.
        QVERIFY(waitFor([&] { return blocked == 1; }));
    }

    // ---- Against the backend ----

    void reportReachesModeratorsNotTheAuthor() {
        const auto author = makeUser(u"reported"_s);
        const auto reporter = makeUser(u"reporter"_s);
        const auto moderator = makeUser(u"moderator"_s);
        QVERIFY(author.valid() && reporter.valid() && moderator.valid());
        // The admin request returns the rows it changed. An empty list would mean no profile
        // matched, and the moderator would be an ordinary user in the checks below. This comes
        // before the report is sent, so that the moderator already has the role when the notices
        // go out.
        QVERIFY(!harness
                     .adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + moderator.id,
                                QJsonObject{{u"is_admin"_s, true}})
                     .toArray()
                     .isEmpty());
        const QString postId = insertPost(author.id, u"منشور سيُبلغ عنه"_s);
        // Signing in comes before addCard, so the post is loaded and the report sent as the
        // reporter.
        signInAs(reporter);
        PostCard* card = addCard(postId, 500);
        QVERIFY(card);
        // Spawned, not awaited: reportPost waits for the sheet, and the test has to answer that
        // sheet itself.
        spawn(PostActionMenu::reportPost(card));
        auto* sheet = sheetContent<ReportReasonSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(findByName(sheet, u"reportReason_hate"_s), Qt::LeftButton);
        QTest::mouseClick(sheet->sendButton(), Qt::LeftButton);
        QVERIFY(waitFor([&] { return snackText() == u"تم إرسال البلاغ، شكراً لك"_s; }, 10000));

        // Each client has a session of its own, so author and moderator can read the backend under
        // their own rights while the process stays signed in as the reporter.
        SignedInClient authorClient(harness, author);
        SignedInClient moderatorClient(harness, moderator);
        QVERIFY(authorClient.ok() && moderatorClient.ok());
        const auto reportsSeenBy = [&](SignedInClient& who) {
            return await(who->from(u"post_reports"_s)
                             .select(u"reporter_id,reason"_s)
                             .eq(u"post_id"_s, postId)
                             .execute());
        };
        const auto reportNoticesOf = [&](SignedInClient& who) {
            return await(who->from(u"notifications"_s)
                             .select(u"sender_id"_s)
                             .eq(u"type"_s, u"content_report"_s)
                             .eq(u"ref_id"_s, postId)
                             .execute());
        };
        const auto authorReports = reportsSeenBy(authorClient);
        // The request has to succeed before its empty list means anything; a failed request would
        // also yield no rows. The same order is kept for the notices.
        QVERIFY(authorReports.ok());
        QVERIFY(authorReports.value->data.toArray().isEmpty());
        const auto authorNotices = reportNoticesOf(authorClient);
        QVERIFY(authorNotices.ok());
        QVERIFY(authorNotices.value->data.toArray().isEmpty());

        const auto moderatorReports = reportsSeenBy(moderatorClient);
        QVERIFY(moderatorReports.ok());
        // The same query as for the author, now with one row: the report exists, and what differs
        // is who is asking.
        const QJsonArray rows = moderatorReports.value->data.toArray();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()[u"reporter_id"_s].toString(), reporter.id);
        QCOMPARE(rows.first()[u"reason"_s].toString(), u"hate"_s);
        const auto moderatorNotices = reportNoticesOf(moderatorClient);
        QVERIFY(moderatorNotices.ok());
        // One notice, sent in the reporter's name. The author's identical query came back empty,
        // so neither the report nor the notice tells the author who sent it.
        QCOMPARE(moderatorNotices.value->data.toArray().size(), 1);
        QCOMPARE(moderatorNotices.value->data.toArray().first()[u"sender_id"_s].toString(),
                 reporter.id);
    }

    void hidingTheAuthorsPosts_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("days"); // 0: until undone
        QTest::newRow("for 30 days") << u"hideUserTemporary"_s << 30;
        QTest::newRow("for good") << u"hideUser"_s << 0;
    }
    void hidingTheAuthorsPosts() {
        QFETCH(QString, reason);
        QFETCH(int, days);
        const auto author = makeUser(u"hidden_author"_s);
        const auto viewer = makeUser(u"hider"_s);
        QVERIFY(author.valid() && viewer.valid());
        const QString first = insertPost(author.id, u"الأول"_s);
        const QString second = insertPost(author.id, u"الثاني"_s);
        signInAs(viewer);
        QStringList hiddenIds;
        PostCardOptions options;
        options.onHide = [&](const QString& id) { hiddenIds.append(id); };
        PostCard* card = addCard(first, 500, options);
        QVERIFY(card);
        // The starting point: both posts are in the feed before the hide, so the 0 further down is
        // due to the hide and not to an empty feed.
        QCOMPARE(feedPostsOf(author.id), 2);

        // Opens the sheet and returns at once, so the choice can be made here step by step.
        PostActionMenu::showHideOptions(card);
        auto* sheet = sheetContent<PostHideOptionsSheet>();
        QVERIFY(sheet);
        QTest::mouseClick(findByName(sheet, u"hideReason_"_s + reason), Qt::LeftButton);
        QTest::mouseClick(findByName(sheet, u"hideConfirm"_s), Qt::LeftButton);
        QVERIFY(waitFor([&] { return !hiddenIds.isEmpty(); }, 10000));
        // onHide names only the post whose card was used, although the hide covers the author.
        // Other cards by that author are not reported through this callback.
        QCOMPARE(hiddenIds, QStringList{first});
        QVERIFY(waitFor(
            [&] { return snackText() == u"تم إخفاء المنشور - يمكنك إعادته من الإعدادات"_s; }));
        // Every post of the author is out of the reader's feed, not only the one hidden.
        QCOMPARE(feedPostsOf(author.id), 0);
        // The second post is never addressed by its id. It is there so the feed count can tell
        // hiding an author, which gives 0, from hiding one post, which would leave 1.
        Q_UNUSED(second);
        const QJsonArray mutes =
            harness
                .adminRest("GET", u"/rest/v1/mute_post_users?select=expires_at&user_id=eq."_s +
                                      viewer.id + u"&muted_user_id=eq."_s + author.id)
                .toArray();
        QCOMPARE(mutes.size(), 1);
        const QJsonValue ends = mutes.first()[u"expires_at"_s];
        if (days == 0) {
            // No end date is stored for a hide that lasts until it is undone, so null must not be
            // read as already over.
            QVERIFY(ends.isNull());
            return;
        }
        const QDateTime until = QDateTime::fromString(ends.toString(), Qt::ISODateWithMs);
        QVERIFY(until.isValid());
        // The stored end should lie 30 days from now. The 600 seconds allow for the time the
        // requests took and for a backend clock that differs a little from this machine's.
        QVERIFY(qAbs(QDateTime::currentDateTimeUtc().addDays(days).secsTo(until)) < 600);
        // Once the period is over the author's posts come back.
        harness.adminRest(
            "PATCH",
            u"/rest/v1/mute_post_users?user_id=eq."_s + viewer.id + u"&muted_user_id=eq."_s +
                author.id,
            QJsonObject{{u"expires_at"_s, QDateTime::currentDateTimeUtc().addSecs(-60).toString(
                                              Qt::ISODateWithMs)}});
        // The test deleted no row and only moved the end 60 seconds into the past. That both posts
        // return shows the feed compares expires_at when it is read.
        QCOMPARE(feedPostsOf(author.id), 2);
    }

    // Another user can neither read, remove nor add rows of someone's watch-later list.
    void watchLaterRowsBelongToTheirUser() {
        const auto author = makeUser(u"wl_author"_s);
        const auto viewer = makeUser(u"wl_viewer"_s);
        const auto stranger = makeUser(u"wl_stranger"_s);
        QVERIFY(author.valid() && viewer.valid() && stranger.valid());
        const QString postId = insertPost(
            author.id, u"فيديو"_s,
            {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/clip.mp4"_s}});
        // Added with admin rights, so the list has an entry without anyone signing in as the
        // viewer.
        harness.adminRest("POST", u"/rest/v1/video_watch_later"_s,
                          QJsonObject{{u"user_id"_s, viewer.id}, {u"post_id"_s, postId}});
        QCOMPARE(rowsFor(u"video_watch_later"_s, viewer.id, postId), 1);
        SignedInClient other(harness, stranger);
        QVERIFY(other.ok());
        const auto read = await(other->from(u"video_watch_later"_s)
                                    .select(u"id"_s)
                                    .eq(u"user_id"_s, viewer.id)
                                    .execute());
        QVERIFY(read.ok());
        // The request itself succeeds and simply returns nothing: rows of other users are filtered
        // out, not answered with an error.
        QCOMPARE(read.value->data.toArray().size(), 0);
        const auto removed = await(
            other->from(u"video_watch_later"_s).remove().eq(u"user_id"_s, viewer.id).execute());
        // The outcome is not checked because a delete that matches no row the caller may touch can
        // still report success. The proof is the admin count below, which must still be 1.
        Q_UNUSED(removed);
        QCOMPARE(rowsFor(u"video_watch_later"_s, viewer.id, postId), 1);
        const auto added =
            await(other->from(u"video_watch_later"_s)
                      .insert(QJsonObject{{u"user_id"_s, viewer.id}, {u"post_id"_s, postId}})
                      .execute());
        QVERIFY(!added.ok());
    }

    void savingAndWatchLaterAreKeptApart() {
        const auto author = makeUser(u"video_author"_s);
        const auto viewer = makeUser(u"video_viewer"_s);
        QVERIFY(author.valid() && viewer.valid());
        const QString postId = insertPost(
            author.id, u"فيديو"_s,
            {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/clip.mp4"_s}});
        signInAs(viewer);
        PostCard* card = addCard(postId, 500);
        QVERIFY(card);
        // The notifier lives as long as the process and other tests raise it too, so the checks
        // compare with this value, not with zero.
        const int refreshes = watchLaterRefreshNotifier().value();

        // Can be awaited directly because this entry opens no sheet or dialog that the test would
        // have to answer.
        QVERIFY(await(PostActionMenu::handleMenu(card, u"watch_later"_s)).ok());
        QCOMPARE(snackText(), u"تم حفظه للمشاهدة لاحقًا"_s);
        QCOMPARE(rowsFor(u"video_watch_later"_s, viewer.id, postId), 1);
        QCOMPARE(rowsFor(u"saved_posts"_s, viewer.id, postId), 0);
        QVERIFY(!card->post().isSaved);
        // One step per change: pages that show the list reload on this signal, and raising it
        // twice would reload them twice.
        QCOMPARE(watchLaterRefreshNotifier().value(), refreshes + 1);

        QVERIFY(await(PostActionMenu::handleMenu(card, u"toggle_save"_s)).ok());
        QCOMPARE(rowsFor(u"saved_posts"_s, viewer.id, postId), 1);
        QVERIFY(card->post().isSaved);
        // The menu words each from its own state.
        const auto items = PostActionMenu::entries(
            card->post(), viewer.id, QString(), true,
            await(card->context().posts->writes.isInWatchLater(postId)).value.value_or(false));
        // After both toggles the post is in both lists, so both titles offer removal. The
        // watch_later state is read afresh from the backend, while the saved state comes from the
        // card's post.
        QCOMPARE(titleOf(items, u"watch_later"_s), u"إزالة من المشاهدة لاحقًا"_s);
        QCOMPARE(titleOf(items, u"toggle_save"_s), u"إزالة الفيديو من المحفوظات"_s);

        // The same entry now removes the post from watch later. The saved row and the card's
        // isSaved have to survive, which shows that neither toggle touches the other's state.
        QVERIFY(await(PostActionMenu::handleMenu(card, u"watch_later"_s)).ok());
        QCOMPARE(rowsFor(u"video_watch_later"_s, viewer.id, postId), 0);
        QCOMPARE(rowsFor(u"saved_posts"_s, viewer.id, postId), 1);
        QVERIFY(card->post().isSaved);
    }

    // A toggle the backend refuses (the post went meanwhile) is told, and nothing changes.
    void saveAndWatchLaterFailuresAreShown_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::newRow("save") << u"toggle_save"_s << u"فشل تحديث المحفوظات"_s;
        QTest::newRow("watch later") << u"watch_later"_s << u"فشل تحديث قائمة المشاهدة لاحقًا"_s;
    }
    void saveAndWatchLaterFailuresAreShown() {
        QFETCH(QString, key);
        QFETCH(QString, message);
        const auto author = makeUser(u"gone_author"_s);
        const auto viewer = makeUser(u"gone_viewer"_s);
        QVERIFY(author.valid() && viewer.valid());
        const QString postId = insertPost(
            author.id, u"فيديو سيحذف"_s,
            {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/gone.mp4"_s}});
        signInAs(viewer);
        int changes = 0;
        PostCardOptions options;
        options.onChanged = [&] { ++changes; };
        PostCard* card = addCard(postId, 500, options);
        QVERIFY(card);
        const int refreshes = watchLaterRefreshNotifier().value();
        // Deleted after the card has loaded, so the card still shows a post that the backend no
        // longer has when the toggle is sent.
        harness.adminRest("DELETE", u"/rest/v1/posts?id=eq."_s + postId);

        // The task finishes with ok even though the backend refused: the failure reaches the
        // reader through the snack bar and not through this result.
        QVERIFY(await(PostActionMenu::handleMenu(card, key)).ok());
        QCOMPARE(snackText(), message);
        QVERIFY(!card->post().isSaved);
        QCOMPARE(changes, 0);
        // A refused toggle must leave no trace: no onChanged, no signal to the watch later page
        // and no row in either table.
        QCOMPARE(watchLaterRefreshNotifier().value(), refreshes);
        QCOMPARE(rowsFor(u"saved_posts"_s, viewer.id, postId), 0);
        QCOMPARE(rowsFor(u"video_watch_later"_s, viewer.id, postId), 0);
    }

    void editingThePost_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        QTest::newRow("new text") << u"  نص جديد  "_s << true;
        // Longer than the backend keeps: the update is refused and the reader is told.
        QTest::newRow("refused") << QString(20001, u'ن') << false;
    }
    void editingThePost() {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        const auto owner = makeUser(u"editor"_s);
        QVERIFY(owner.valid());
        const QString postId = insertPost(owner.id, u"نص قديم"_s, {{u"type"_s, u"text"_s}});
        signInAs(owner);
        int changes = 0;
        PostCardOptions options;
        options.onChanged = [&] { ++changes; };
        PostCard* card = addCard(postId, 500, options);
        QVERIFY(card);
        // Spawned because the edit entry waits for its dialog, which is filled in and saved below.
        spawn(PostActionMenu::handleMenu(card, u"edit"_s));
        QWidget* dialog = nullptr;
        // The predicate stores what it finds, so dialog is set as soon as the wait succeeds.
        QVERIFY(waitFor([&] { return (dialog = findByName(window.get(), u"editPostDialog"_s)); }));
        auto* field = findByName<QPlainTextEdit>(dialog, u"editPostField"_s);
        // The dialog starts from the stored text, so saving without a change would not blank the
        // post.
        QCOMPARE(field->toPlainText(), u"نص قديم"_s);
        field->setPlainText(text);
        QTest::mouseClick(findByName(dialog, u"editPostSave"_s), Qt::LeftButton);
        // Reads the column with admin rights instead of asking the card, so the check sees what
        // was stored and not what the card shows.
        const auto content = [&] {
            const QJsonArray rows =
                harness.adminRest("GET", u"/rest/v1/posts?select=content&id=eq."_s + postId)
                    .toArray();
            return rows.isEmpty() ? QString() : rows.first()[u"content"_s].toString();
        };
        if (stored) {
            QVERIFY(waitFor([&] { return changes == 1; }, 10000));
            // The spaces typed at both ends are dropped on the way to the backend.
            QCOMPARE(content(), text.trimmed());
            // A successful edit shows no message, so an empty text here means that no error came
            // up either.
            QCOMPARE(snackText(), QString());
            return;
        }
        QVERIFY(waitFor([&] { return !snackText().isEmpty(); }, 10000));
        // The message and the unchanged callback belong together: onChanged would make a page
        // reload for an edit that was never stored.
        QCOMPARE(changes, 0);
        QCOMPARE(content(), u"نص قديم"_s);
    }

    void shareAsPicture_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("text post") << u"سطر أول\nسطر ثانٍ طويل بعض الشيء"_s << true;
        QTest::newRow("blank text post") << u"   "_s << false;
    }
    void shareAsPicture() {
        QFETCH(QString, content);
        QFETCH(bool, drawn);
        const auto owner = makeUser(u"picture"_s);
        QVERIFY(owner.valid());
        const QString postId = insertPost(owner.id, content, {{u"type"_s, u"text"_s}});
        signInAs(owner);
        PostCard* card = addCard(postId, 500);
        QVERIFY(card);
        // The folder serves both rows, so an earlier picture may lie in it. The blank post is
        // judged by the listing staying the same, not by the folder being empty.
        const QStringList before = QDir(temp.path()).entryList(QDir::Files);
        QVERIFY(await(PostActionMenu::handleMenu(card, u"share_as_image"_s)).ok());
        const QStringList after = QDir(temp.path()).entryList(QDir::Files);
        // Content made of spaces only has nothing to draw: the reader is told, no file is written
        // and the share hook is not called.
        if (!drawn) {
            QCOMPARE(snackText(), u"لا يوجد محتوى للمشاركة كصورة"_s);
            QCOMPARE(after, before);
            QVERIFY(shared.isEmpty());
            return;
        }
        QCOMPARE(shared.size(), 1);
        // The post's text goes along with the picture, with its line break kept.
        QCOMPARE(shared.first().second, content);
        QCOMPARE(shared.first().first.size(), 1);
        const QString path = shared.first().first.first();
        QVERIFY(QFileInfo(path).fileName().startsWith(u"shared_post_"_s));
        QVERIFY(path.endsWith(u".png"_s));
        const QImage picture(path);
        // The width is that of the picture and not of the card, which is laid out 500 px wide
        // here.
        QCOMPARE(picture.width(), 1080);
        QVERIFY(picture.height() > 80 + 2 * 40); // two lines of 40-px text and the margins
        // A point this close to the corner lies in the margin, so it shows the background and no
        // part of a letter.
        QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::white));
    }

    void hiddenPostsDates_data() {
        QTest::addColumn<qint64>("secondsAgo");
        QTest::addColumn<QString>("text");
        const qint64 day = 86400;
        // A time ahead of now, as with a backend clock running slightly fast, reads as now and not
        // as a negative count.
        QTest::newRow("future") << qint64(-30) << u"الآن"_s;
        QTest::newRow("seconds") << qint64(42) << u"منذ 42 ثانية"_s;
        // 3 * 3600 + 5 is 10805 seconds: three full hours, and the 5 seconds left over are
        // dropped.
        QTest::newRow("hours") << qint64(3 * 3600 + 5) << u"منذ 3 ساعة"_s;
        // 8 days hold one full week, and a single unit is written without a number. 14 days hold
        // two and get the number, while 45 and 400 days move on to one month and one year.
        QTest::newRow("8 days") << 8 * day << u"منذ أسبوع"_s;
        QTest::newRow("14 days") << 14 * day << u"منذ 2 أسابيع"_s;
        QTest::newRow("45 days") << 45 * day << u"منذ شهر"_s;
        QTest::newRow("400 days") << 400 * day << u"منذ سنة"_s;
    }
    void hiddenPostsDates() {
        QFETCH(qint64, secondsAgo);
        QFETCH(QString, text);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Both calls share one fixed now. Were the page to read the clock itself, a slow run could
        // turn 42 seconds into 43.
        QCOMPARE(HiddenPostsPage::_formatDate(now.addSecs(-secondsAgo), now), text);
        QCOMPARE(HiddenPostsPage::shortContent(QString(100, u'a')), QString(100, u'a'));
        // The limit is 100 characters and the dots come on top: 100 stay as they are, while 101
        // become the first 100 plus three dots.
        QCOMPARE(HiddenPostsPage::shortContent(QString(101, u'a')), QString(100, u'a') + u"..."_s);
    }

    void hiddenPostsPageShowsPostsAgain() {
        const auto author = makeUser(u"hp_author"_s);
        const auto viewer = makeUser(u"hp_viewer"_s);
        QVERIFY(author.valid() && viewer.valid());
        const QString a = insertPost(author.id, u"أول مخفي"_s);
        const QString b = insertPost(author.id, u"ثاني مخفي"_s);
        signInAs(viewer);
        halvio::PostsParts* posts = &root().posts();
        // The order matters: a is hidden before b, so b is the newest hide and has to head the
        // list.
        QVERIFY(await(posts->views.hidePostPermanently(a)).ok());
        QVERIFY(await(posts->views.hidePostPermanently(b)).ok());
        openWindow(500);
        auto* page = new HiddenPostsPage(posts->lists, posts->views);
        window->layout()->addWidget(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }, 10000));
        QCOMPARE(page->entries().size(), 2);
        QCOMPARE(page->entries().first().postId, b); // newest hide first
        QVERIFY(findByName(page, u"hiddenEntry_"_s + a));
        // Two quick unhides remove exactly those two and leave the empty view.
        QTest::mouseClick(findByName(findByName(page, u"hiddenEntry_"_s + a), u"hiddenEntryShow"_s),
                          Qt::LeftButton);
        // Every entry has a button with this same name, so it is looked up inside its entry. The
        // second click does not wait for the first request, so removing one entry must not disturb
        // the other.
        QTest::mouseClick(findByName(findByName(page, u"hiddenEntry_"_s + b), u"hiddenEntryShow"_s),
                          Qt::LeftButton);
        QVERIFY(waitFor([&] { return page->entries().isEmpty(); }, 10000));
        // The entry list and the widgets are waited for separately, as the empty view may appear a
        // moment after the last entry has left the list.
        QVERIFY(waitFor([&] { return findByName(page, u"hiddenPostsEmpty"_s) != nullptr; }));
        // Read from the table itself: the entries must be gone there, not only from the page.
        QCOMPARE(rowsFor(u"hidden_posts"_s, viewer.id, a), 0);
        QCOMPARE(rowsFor(u"hidden_posts"_s, viewer.id, b), 0);
    }

    void savedItemsPageSortsAndFollowsTheCards() {
        const auto author = makeUser(u"saved_author"_s);
        const auto other = makeUser(u"saved_other"_s);
        const auto viewer = makeUser(u"saver"_s);
        QVERIFY(author.valid() && other.valid() && viewer.valid());
        const QString text = insertPost(author.id, u"نص محفوظ"_s, {{u"type"_s, u"text"_s}});
        const QString link =
            insertPost(other.id, u"رابط"_s,
                       {{u"type"_s, u"link"_s}, {u"link_url"_s, u"https://example.com"_s}});
        const QString image =
            insertPost(author.id, u"صورة"_s,
                       {{u"type"_s, u"image"_s}, {u"media_url"_s, u"https://cdn.example/p.jpg"_s}});
        const QString video =
            insertPost(author.id, u"فيديو"_s,
                       {{u"type"_s, u"video"_s}, {u"media_url"_s, u"https://cdn.example/p.mp4"_s}});
        const QString audio =
            insertPost(author.id, u"صوت"_s,
                       {{u"type"_s, u"audio"_s}, {u"media_url"_s, u"https://cdn.example/p.m4a"_s}});
        signInAs(viewer);
        halvio::PostsParts* posts = &root().posts();
        // The audio post is saved like the others but appears in none of the three tabs compared
        // below. Those comparisons are exact, so its turning up in one of them would fail.
        for (const QString& id : {text, link, image, video, audio})
            QVERIFY(await(posts->writes.setPostSaved(id, true)).ok());
        openWindow(1280);
        auto* page = new SavedItemsPage(root().cards());
        window->layout()->addWidget(page);
        QVERIFY(waitFor([&] { return !page->isLoading(); }, 15000));
        // Sorted, because these checks are about which posts a tab holds and not about their
        // order.
        const auto idsOf = [&](SavedItemsPage::Tab tab) {
            QStringList ids;
            for (const Post& p : page->tabPosts(tab))
                ids.append(p.id);
            ids.sort();
            return ids;
        };
        QStringList postsTab{text, link};
        postsTab.sort();
        QCOMPARE(idsOf(SavedItemsPage::Tab::Posts), postsTab);
        QCOMPARE(idsOf(SavedItemsPage::Tab::Images), QStringList{image});
        QCOMPARE(idsOf(SavedItemsPage::Tab::Videos), QStringList{video});

        // Unsaving through a card's menu reloads the page without that post.
        PostCard* linkCard = nullptr;
        for (PostCard* c : page->cards(SavedItemsPage::Tab::Posts))
            if (c->post().id == link)
                linkCard = c;
        QVERIFY(linkCard);
        // Spawned, so that the test can go on watching the page while the entry runs. linkCard is
        // not used again after this, since a reload may replace the cards.
        spawn(PostActionMenu::handleMenu(linkCard, u"toggle_save"_s));
        QVERIFY(waitFor(
            [&] {
                // Both conditions are needed: while the page is loading its lists may not be
                // final, and before the reload starts the link is still among them.
                return !page->isLoading() && idsOf(SavedItemsPage::Tab::Posts) == QStringList{text};
            },
            15000));

        // Blocking from the images tab drops that author there at once, and only there.
        QCOMPARE(page->cards(SavedItemsPage::Tab::Images).size(), 1);
        PostCard* imageCard = page->cards(SavedItemsPage::Tab::Images).first();
        // Blocking from this menu asks nothing first, so it can be awaited directly.
        QVERIFY(await(PostActionMenu::handleMenu(imageCard, u"block"_s)).ok());
        // Checked without waiting: the tab's list must already be without the author when the task
        // ends, not only after a reload.
        QVERIFY(idsOf(SavedItemsPage::Tab::Images).isEmpty());
        // This video is by the author just blocked, so its staying shows that only the tab used
        // for the block changes.
        QCOMPARE(idsOf(SavedItemsPage::Tab::Videos), QStringList{video});
        // The list changes at once but the card widgets may be removed a little later, hence the
        // wait.
        QVERIFY(waitFor([&] { return page->cards(SavedItemsPage::Tab::Images).isEmpty(); }));
    }

    // ---- Screenshots ----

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
        // Applied before the window opens, so its widgets are built under the theme being
        // photographed.
        AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                    : AppTheme::getLightTheme(u"default"_s));
        // Keeps the four rows from overwriting each other: 500 and dark give
        // post_actions_sheet_500_dark for the first picture.
        const QString suffix = u"_"_s + QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        const Post post = samplePost({{u"type"_s, u"video"_s},
                                      {u"content"_s, u"منشور تجريبي"_s},
                                      {u"media_url"_s, u"https://cdn.example/v.mp4"_s}});
        openWindow(width);
        // Both actions are set so that the card behind the sheets shows its more button.
        HiddenPostCard::MoreActions rows;
        rows.block = [] {};
        rows.report = [] {};
        auto* hidden = new HiddenPostCard(
            samplePost({{u"type"_s, u"text"_s}, {u"hideReason"_s, u"hideUserTemporary"_s}}), [] {},
            rows);
        window->layout()->addWidget(hidden);

        const auto shoot = [&](const QString& name) {
            QTest::qWait(400); // the sheet's slide settles
            halvio::test::saveScreenshot(window.get(), name + suffix);
        };
        const auto entries = PostActionMenu::entries(
            post, u"00000000-0000-4000-8000-0000000000bb"_s, u"accepted"_s, true, false);
        spawn([](QWidget* w, QList<PostActionItem> list) -> QCoro::Task<> {
            co_await PostActionsSheet::show(w, list);
        }(window.get(), entries));
        QVERIFY(sheetContent<PostActionsSheet>());
        shoot(u"post_actions_sheet"_s);
        // Each sheet has to be gone before the next one opens, because sheetContent looks only at
        // the topmost route.
        windowRoute()->close();
        QVERIFY(waitFor([&] { return !windowRoute(); }));

        spawn([](QWidget* w) -> QCoro::Task<> {
            // Declared inside the coroutine, so the callback lives in its frame for as long as the
            // sheet is open.
            const ReportReasonSheet::Submit submit = [](QString, QString) {
                return answerLater(true);
            };
            co_await ReportReasonSheet::show(w, u"الإبلاغ عن المنشور"_s, submit);
        }(window.get()));
        auto* report = sheetContent<ReportReasonSheet>();
        QVERIFY(report);
        // This reason brings out the details field, so the picture shows the sheet with all its
        // parts.
        report->select(u"other"_s);
        shoot(u"post_report_sheet"_s);
        windowRoute()->close();
        QVERIFY(waitFor([&] { return !windowRoute(); }));

        showPostHideOptions(
            window.get(), post, [](HideReason) {}, [] {});
        auto* hide = sheetContent<PostHideOptionsSheet>();
        QVERIFY(hide);
        // Choosing a reason makes the confirm row appear, so the picture includes it.
        hide->select(HideReason::HideUserTemporary);
        shoot(u"post_hide_sheet"_s);
        windowRoute()->close();
        QVERIFY(waitFor([&] { return !windowRoute(); }));
        // The theme belongs to the application, not to the window, so it is set back to light for
        // whatever test runs next.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
    }

private:
    // The tag is worked into the display name. If the backend refuses the user the result is not
    // valid(), which the tests check before going on.
    BackendHarness::User makeUser(const QString& tag) {
        return harness.createUser(tag, QJsonObject{{u"name"_s, QString(u"مستخدم "_s + tag)}});
    }

    // Changes the session of the whole process. The services behind root() act as this user from
    // here on, until the next call.
    void signInAs(const BackendHarness::User& user) {
        const auto out = await(halvio::test::processAccounts().signIn(user.email, user.password));
        QVERIFY2(out.ok(), qPrintable(out.describe()));
    }

    // Inserts with admin rights, so a post can be written for any user without signing in as them.
    // user_id and content replace the same keys in extra. Returns the id the backend assigned, or
    // a null string if no row came back.
    QString insertPost(const QString& authorId, const QString& content, QJsonObject extra = {}) {
        extra.insert(u"user_id"_s, authorId);
        extra.insert(u"content"_s, content);
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, extra).toArray();
        return rows.isEmpty() ? QString() : rows.first()[u"id"_s].toString();
    }

    // The process's root, built once the test program's client exists.
    halvio::AppServices& root() {
        // Built on first use and then kept, so the hooks put in place by initTestCase are still
        // there in every later test.
        if (!m_root)
            m_root = halvio::AppServices::forProcess();
        return *m_root;
    }

    void openWindow(int width) {
        // Replacing the window destroys the previous one with everything on it, so pointers to its
        // cards and sheets end here. This also holds for addCard, which opens a window of its own.
        window = std::make_unique<QWidget>();
        root().attachTo(window.get());
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        // Keeps a card at its natural height at the top, instead of stretching it over the 900 px.
        column->setAlignment(Qt::AlignTop);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Loads the post as the signed-in user and shows it in a new window. Returns null if the
    // request fails, the post is not found or the card does not settle in time. The window owns
    // the card, so the pointer is valid until the next openWindow or cleanup.
    PostCard* addCard(const QString& postId, int width, PostCardOptions options = {}) {
        PostCardContext& context = root().cards();
        auto loaded = await(context.posts->reads.getPostByIdWithReactions(postId));
        // Two things are told apart here: a request that failed, and one that succeeded without
        // finding a post.
        if (!loaded.ok() || !*loaded.value)
            return nullptr;
        openWindow(width);
        auto* card = new PostCard(**loaded.value, options, context);
        window->layout()->addWidget(card);
        // canComment is empty until its answer has arrived. Waiting for it means a test starts its
        // menu action on a card that has finished loading.
        if (!waitFor([card] { return card->canComment().has_value() && card->isVisible(); }))
            return nullptr;
        return card;
    }

    ModalRoute* windowRoute() const { return window ? ModalRoute::topmost(window.get()) : nullptr; }

    // Waits until the topmost route shows content of this type and returns it, or null when the
    // time runs out. A different sheet on top does not count: the cast gives null and the wait
    // goes on.
    template <typename Content> Content* sheetContent() {
        Content* found = nullptr;
        waitFor([&] {
            ModalRoute* route = windowRoute();
            found = route ? qobject_cast<Content*>(route->content()) : nullptr;
            return found != nullptr;
        });
        return found;
    }

    // An empty string stands for no message, whether no bar is up or no window is open.
    // editingThePost relies on this to check that nothing was shown.
    QString snackText() const {
        SnackBar* bar = window ? currentSnackBar(window.get()) : nullptr;
        return bar ? bar->text() : QString();
    }

    // The reader's feed rows by that author, as the backend's view gives them.
    int feedPostsOf(const QString& authorId) {
        // Uses the process's own client, not the admin one, so the feed is the one the signed-in
        // reader gets, with that reader's hides applied.
        auto& client = SupabaseService::instance().client();
        const auto rows = await(
            client.from(u"posts_feed"_s).select(u"id"_s).eq(u"user_id"_s, authorId).execute());
        // A failed request gives -1, which none of the expected counts can match, so it is not
        // mistaken for an empty feed.
        return rows.ok() ? int(rows.value->data.toArray().size()) : -1;
    }

    // Counts with admin rights, so the result does not depend on who is signed in. An answer that
    // is not a list counts as 0.
    int rowsFor(const QString& table, const QString& userId, const QString& postId) {
        return int(harness
                       .adminRest("GET", u"/rest/v1/"_s + table + u"?select=id&user_id=eq."_s +
                                             userId + u"&post_id=eq."_s + postId)
                       .toArray()
                       .size());
    }

    // Members are destroyed from the last to the first, so the order matters: the window and its
    // widgets go before the services they use, and the services go before the temporary folder and
    // the harness.
    BackendHarness harness;
    QTemporaryDir temp;
    std::shared_ptr<halvio::AppServices> m_root;
    std::unique_ptr<QWidget> window;
    QList<QPair<QStringList, QString>> shared;
    QStringList copied;
};

// The class is defined in a .cpp file and uses Q_OBJECT, so the moc output has to be included
// after it, or its meta-object code would be missing at link time.
HALVIO_REGISTER_TEST(PostActionsTest)
#include "post_actions_test.moc"
