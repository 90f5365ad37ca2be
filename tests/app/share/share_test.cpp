/*
 * Drives the share options sheet and the re-share sheet through their widgets and checks what
 * reaches the backend fixture. A Sharer signs a user in, builds the services the sheets need and
 * opens them in its own window, while the fixture's admin calls prepare other people's posts,
 * communities and settings. A test then clicks as a user would, waits for the snack bar, a signal
 * or the sheet's deletion, and reads the stored rows back. Refusals are tested beside successes:
 * the sheet must stay open and no row may appear. Each test has to check ok() before it uses its
 * Sharer.
 */
#include "app/core/app_theme.h"
#include "app/notifications/notifications_api.h"
#include "app/share/share_api.h"
#include "app/share/share_options_sheet.h"
#include "app/share/share_post_sheet.h"
#include "app/share/share_target_tile.h"
#include "app/studio/activity_log_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::PostType;
using halvio::ShareOptionsSheet;
using halvio::SharePostSheet;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// One signed-in sharer with the sheets' services; the system share target and the clipboard
// are recorded instead of used.
struct Sharer {
    // Members are destroyed in reverse order. The window is declared last so that it goes first,
    // taking its sheets with it while the services they point to still exist, and the signed-in
    // user is declared first so that its client outlives the APIs built on it.
    std::unique_ptr<SignedInClient> user;
    std::unique_ptr<halvio::NotificationsApi> notices;
    std::unique_ptr<halvio::ShareApi> api;
    std::unique_ptr<halvio::ActivityLogApi> log;
    std::unique_ptr<halvio::test::TestPosts> posts;
    halvio::ShareServices services;
    QString copied;
    QString sharedText;
    QString sharedSubject;
    int sounds = 0;
    std::unique_ptr<QWidget> window;

    // The lambdas stored in services capture this, so a Sharer must stay where it was constructed:
    // moving it would leave them writing to the old object. A constructor cannot use QVERIFY to
    // stop the test, so a failed sign-in shows only through ok().
    Sharer(const halvio::test::BackendHarness& harness, const QString& tag, int width = 500) {
        user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        // The notices of the user's client, as the composition root hands them over.
        notices = std::make_unique<halvio::NotificationsApi>(user->client());
        api = std::make_unique<halvio::ShareApi>(user->client(), *notices);
        // The activity log's writer, as the composition root hands it over.
        log = std::make_unique<halvio::ActivityLogApi>(user->client());
        halvio::ActivityLogApi* writer = log.get();
        // The lambda keeps a bare pointer to the log, so it may be called only while log is alive.
        api->logActivity = [writer](QString target, QString kind, QString type, QJsonObject extra) {
            return writer->logUserActivity(target, kind, type, extra);
        };
        posts = std::make_unique<halvio::test::TestPosts>(user->client());
        services.api = api.get();
        services.posts = &posts->create;
        services.views = &posts->views;
        services.copyText = [this](QString text) { copied = text; };
        services.shareText = [this](QString text, QString subject) {
            sharedText = text;
            sharedSubject = subject;
            return true;
        };
        services.playShareSound = [this] { ++sounds; };
        services.feedFilter = [] { return u"newest"_s; };
        // The base address ends in a slash, and the link tests expect exactly one slash before
        // "post", so they also check how the two parts are joined.
        services.webSiteUrl = u"https://halvio.test/"_s;
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 900);
        window->setAutoFillBackground(true);
        // isVisible() is true only if the parents are shown as well, so without this call the
        // visibility checks on the sheets would fail.
        window->show();
    }
    bool ok() const { return user && user->ok(); }
    const QString& id() const { return user->userId(); }
    // Gives an empty string while no bar is shown, so a wait for a certain text can poll this from
    // the start.
    QString snack() const {
        halvio::SnackBar* bar = halvio::currentSnackBar(window.get());
        return bar ? bar->text() : QString();
    }
    // Opening returns no pointer, so the sheet is looked up among the window's children until it
    // exists and has stopped loading. The pointer stays null if no sheet appears before the wait
    // ends, which is why callers check it.
    ShareOptionsSheet* openOptions(const Post& post) {
        halvio::openShareOptionsSheet(window.get(), post, services);
        ShareOptionsSheet* sheet = nullptr;
        waitFor([&] {
            sheet = window->findChild<ShareOptionsSheet*>();
            return sheet && !sheet->isLoading();
        });
        return sheet;
    }
    // Works like openOptions but waits only for the sheet to exist, not for any loading. The
    // callback is moved on, and it may be empty in tests that do not complete a share.
    SharePostSheet* openReShare(const Post& post, std::function<void()> onShared) {
        halvio::openSharePostSheet(window.get(), post, std::move(onShared), services);
        SharePostSheet* sheet = nullptr;
        waitFor([&] { return (sheet = window->findChild<SharePostSheet*>()); });
        return sheet;
    }
};

// Inserts a row with the fixture's admin access, not as the sharer, and returns the new id. An
// answer without rows gives an empty string, because Qt's JSON accessors fall back to empty
// values.
QString inserted(const halvio::test::BackendHarness& harness, const QString& table,
                 const QJsonObject& row) {
    return harness.adminRest("POST", u"/rest/v1/"_s + table, row)
        .toArray()
        .first()
        .toObject()
        .value(u"id"_s)
        .toString();
}

// Builds the Post in memory only, without reading the backend. The id must therefore come from an
// inserted row whenever the test expects the share to be stored. The time is set one hour back.
Post postOf(const QString& id, const QString& content, PostType type = PostType::Text) {
    Post post;
    post.id = id;
    post.userName = u"كاتب الأصل"_s;
    post.content = content;
    post.type = type;
    post.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    return post;
}

// Reads the posts by the sharer that point at the given original, using the reader's own session.
// The coroutine takes its data as parameters, because captures would live in the temporary lambda
// and not in the coroutine frame. The client and the result array are passed by reference and must
// last until await returns.
QJsonArray sharesOf(SignedInClient& reader, const QString& sharer, const QString& original) {
    QJsonArray rows;
    halvio::test::await([](halvio::supabase::SupabaseClient& c, QString who, QString of,
                           QJsonArray& out) -> QCoro::Task<> {
        auto query = c.from(u"posts"_s)
                         .select(u"user_id,type,content,shared_post_id,community_id,space_id"_s)
                         .eq(u"user_id"_s, who)
                         .eq(u"shared_post_id"_s, of);
        const auto answer = co_await query;
        out = answer.data.toArray();
    }(reader.client(), sharer, original, rows));
    return rows;
}

} // namespace

// The harness is shared by all tests in the class, so each test creates its own users and filters
// its reads by their ids. Qt Test calls initTestCase first, and calls a slot ending in _data
// before the test of the same name, which then runs once per row.
class ShareSheetsTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // A community owned by someone else; the sharer joins it with `status` ("" for not at all).
    QString community(const QString& owner, const QString& name, const QString& sharer,
                      const QString& status) {
        const QString id =
            inserted(harness, u"communities"_s, {{u"owner_id"_s, owner}, {u"name"_s, name}});
        // The membership row is written directly as admin, so a test can set any status without
        // going through a join request.
        if (!status.isEmpty())
            inserted(harness, u"community_members"_s,
                     {{u"community_id"_s, id}, {u"user_id"_s, sharer}, {u"status"_s, status}});
        return id;
    }
    QString original(const QString& author, const QJsonObject& extra = {}) {
        QJsonObject row = extra;
        row.insert(u"user_id"_s, author);
        // Tests for the key, not for text: an extra with an empty content keeps it empty, as a
        // share row needs, while an extra without the key gets the default sentence. The author is
        // set after the copy and so replaces any user_id in extra.
        if (!row.contains(u"content"_s))
            row.insert(u"content"_s, u"منشور يستحق المشاركة"_s);
        return inserted(harness, u"posts"_s, row);
    }

private Q_SLOTS:
    // The standard paths and the secure store are redirected before any client exists, so signing
    // in does not touch the real user's data. If a check fails here, Qt Test runs none of the
    // tests.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    // The picker offers only the community the sharer joined; the share names the original.
    void aShareIntoAJoinedCommunityIsReadBackByReference() {
        Sharer sharer(harness, u"share-community"_s);
        QVERIFY(sharer.ok());
        const auto owner = harness.createUser(u"share-community-owner"_s);
        // The three communities cover the three cases: an approved member, a pending one, and no
        // membership row at all. Only the first may be listed.
        const QString joined = community(owner.id, u"نادي القراءة"_s, sharer.id(), u"approved"_s);
        const QString pending = community(owner.id, u"نادي الانتظار"_s, sharer.id(), u"pending"_s);
        const QString stranger = community(owner.id, u"نادي الغرباء"_s, sharer.id(), QString());
        const QString postId = original(owner.id);

        ShareOptionsSheet* sheet = sharer.openOptions(postOf(postId, u"منشور يستحق المشاركة"_s));
        QVERIFY(sheet);
        QStringList listed;
        for (const halvio::Community& c : sheet->communities())
            listed << c.id;
        QVERIFY(listed.contains(joined));
        QVERIFY(!listed.contains(pending) && !listed.contains(stranger));

        halvio::test::click(halvio::test::findByName(sheet, u"share_option_community"_s));
        QWidget* tile = nullptr;
        QVERIFY(waitFor([&] {
            return (tile = halvio::test::findByName(sharer.window.get(),
                                                    u"share_community_"_s + joined));
        }));
        // The subtitle says one member. The sharer's row is the only membership this test adds, as
        // the owner is named just in owner_id.
        QCOMPARE(qobject_cast<halvio::ShareTargetTile*>(tile)->subtitle(), u"1 عضو"_s);
        // QPointer becomes null when the sheet is deleted, so the wait below proves that the sheet
        // is really gone and not just hidden. The plain sheet pointer must not be used after that.
        const QPointer<ShareOptionsSheet> guard(sheet);
        halvio::test::click(tile);
        QVERIFY(waitFor([&] { return sharer.snack() == u"تم مشاركة المنشور في نادي القراءة"_s; }));
        QVERIFY(waitFor([&] { return !guard; }));

        const QJsonArray rows = sharesOf(*sharer.user, sharer.id(), postId);
        QCOMPARE(rows.size(), 1);
        // toString() turns a JSON null into an empty string, so the content check below accepts
        // both null and "" as nothing copied.
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"type"_s).toString(), u"shared"_s);
        QCOMPARE(row.value(u"community_id"_s).toString(), joined);
        // By reference: nothing of the original is copied under the sharer's name.
        QCOMPARE(row.value(u"content"_s).toString(), QString());
        // The log entry is polled for, since it may arrive after the share itself is done. Its
        // target is the original post, not the new share row.
        QVERIFY(waitFor([&] {
            return harness
                       .adminRest("GET", u"/rest/v1/activity_logs?user_id=eq."_s + sharer.id() +
                                             u"&type=eq.share_post&target_id=eq."_s + postId)
                       .toArray()
                       .size() == 1;
        }));
        halvio::clearSnackBars(sharer.window.get());
    }

    // Membership ended while the picker was open: the backend refuses, both sheets stay.
    void aRefusedCommunityShareKeepsThePickerOpenWithTheMessage() {
        Sharer sharer(harness, u"share-refused"_s);
        QVERIFY(sharer.ok());
        const auto owner = harness.createUser(u"share-refused-owner"_s);
        const QString joined = community(owner.id, u"نادي مغلق"_s, sharer.id(), u"approved"_s);
        const QString postId = original(owner.id);
        ShareOptionsSheet* sheet = sharer.openOptions(postOf(postId, u"نص"_s));
        QVERIFY(sheet);
        halvio::test::click(halvio::test::findByName(sheet, u"share_option_community"_s));
        QWidget* tile = nullptr;
        QVERIFY(waitFor([&] {
            return (tile = halvio::test::findByName(sharer.window.get(),
                                                    u"share_community_"_s + joined));
        }));
        // The picker still shows the tile from its earlier load, so the click sends a share that
        // is no longer allowed. The delete itself is verified, because a failed one would leave
        // the sharer a member and the share would go through.
        QVERIFY(harness.admin("DELETE", u"/rest/v1/community_members?user_id=eq."_s + sharer.id())
                    .ok());
        // The spy must exist before the click. Its wait() counts only signals that arrive after it
        // starts, so this relies on the answer coming through the event loop and not inside the
        // click.
        QSignalSpy finished(sheet, &ShareOptionsSheet::pickerActionFinished);
        halvio::test::click(tile);
        QVERIFY(finished.wait(15000));
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(sharer.snack(), u"حدث خطأ في المشاركة"_s);
        // A single look could pass just before a sheet starts to close, so the picker has to stay
        // visible for 300 ms.
        QVERIFY(
            halvio::test::staysTrue([&] { return sheet->picker() && sheet->picker()->isVisible(); },
                                    std::chrono::milliseconds(300)));
        QVERIFY(sheet->isVisible());
        QVERIFY(sharesOf(*sharer.user, sharer.id(), postId).isEmpty());
        halvio::clearSnackBars(sharer.window.get());
    }

    void reSharesPointAtTheOriginal_data() {
        QTest::addColumn<QString>("mode"); // quick, thought, shared
        QTest::newRow("quick share: no content") << u"quick"_s;
        QTest::newRow("a thought hidden again is still sent") << u"thought"_s;
        QTest::newRow("a share of a share points at the original") << u"shared"_s;
    }
    void reSharesPointAtTheOriginal() {
        QFETCH(QString, mode);
        Sharer sharer(harness, u"reshare"_s);
        QVERIFY(sharer.ok());
        const auto author = harness.createUser(u"reshare-author"_s);
        const QString first = original(author.id);
        Post post = postOf(first, u"منشور يستحق المشاركة"_s);
        // Builds a chain of author, middle and sharer: the middle user's row points at the first
        // post, and the Post given to the sheet carries that post as originalPost. The rows are
        // later looked up by the first id, so a share pointing at the middle row would give 0 rows
        // instead of 1.
        if (mode == u"shared") {
            const auto middle = harness.createUser(u"reshare-middle"_s);
            const QString share = original(middle.id, {{u"type"_s, u"shared"_s},
                                                       {u"content"_s, QString()},
                                                       {u"shared_post_id"_s, first}});
            Post shown = postOf(share, QString(), PostType::Shared);
            shown.originalPost = std::make_shared<const Post>(post);
            post = shown;
        }
        int completed = 0;
        SharePostSheet* sheet = sharer.openReShare(post, [&] { ++completed; });
        QVERIFY(sheet);
        QCOMPARE(sheet->mainButton()->text(), u"مشاركة للمتابعين"_s);
        const QString thought = u"فكرتي عن هذا"_s;
        // The mode button is clicked twice with typing in between. The field is hidden again at
        // the end, yet the text must survive and be sent, so hiding it may not clear it.
        if (mode == u"thought") {
            halvio::test::click(halvio::test::findByName(sheet, u"share_post_mode"_s));
            QCOMPARE(sheet->mainButton()->text(), u"نشر"_s);
            QVERIFY(sheet->thoughtField()->isVisible());
            sheet->thoughtField()->insertPlainText(thought);
            halvio::test::click(halvio::test::findByName(sheet, u"share_post_mode"_s));
            QVERIFY(!sheet->thoughtField()->isVisible());
        }
        const QPointer<SharePostSheet> guard(sheet);
        halvio::test::click(sheet->mainButton());
        QVERIFY(waitFor([&] { return !guard; }, 15000));
        QCOMPARE(completed, 1);
        // The posts area announces the new post; the sheet adds no second announcement.
        QVERIFY(waitFor([&] { return sharer.posts->create.postsRefreshNotifier.value() == 1; }));
        // The wait above ends as soon as the counter reads 1. Watching it for another 300 ms
        // catches a second announcement that comes late and would make it 2.
        QVERIFY(halvio::test::staysTrue(
            [&] { return sharer.posts->create.postsRefreshNotifier.value() == 1; },
            std::chrono::milliseconds(300)));
        QCOMPARE(sharer.sounds, 1);
        const QJsonArray rows = sharesOf(*sharer.user, sharer.id(), first);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"type"_s).toString(), u"shared"_s);
        // Only the "thought" row expects text. The other two expect an empty content, so the
        // original's words must not turn up in the sharer's row.
        QCOMPARE(row.value(u"content"_s).toString(), mode == u"thought" ? thought : QString());
    }

    // A followers-only original the sharer does not follow: refused, said, and the sheet stays.
    void aFailedReShareKeepsTheSheetOpenWithTheMessage() {
        Sharer sharer(harness, u"reshare-refused"_s);
        QVERIFY(sharer.ok());
        const auto author = harness.createUser(u"reshare-private"_s);
        // The restriction is on the stored post only. The Post handed to the sheet does not carry
        // it, so the refusal has to come from the backend.
        const QString hidden = original(author.id, {{u"posts_privacy"_s, u"followers"_s}});
        int completed = 0;
        SharePostSheet* sheet =
            sharer.openReShare(postOf(hidden, u"للمتابعين"_s), [&] { ++completed; });
        QVERIFY(sheet);
        QSignalSpy finished(sheet, &SharePostSheet::shareFinished);
        halvio::test::click(sheet->mainButton());
        QVERIFY(finished.wait(15000));
        // On failure the signal still fires, with an empty string, so a listener must look at the
        // argument to tell the outcome.
        QCOMPARE(finished.first().first().toString(), QString());
        // Only the start of the message is fixed, as the error text follows it. The whole message
        // is printed if the check fails.
        QVERIFY2(sharer.snack().startsWith(u"فشل إعادة النشر: "_s), qPrintable(sharer.snack()));
        QVERIFY(sheet->isVisible());
        // The sheet must be usable again after the refusal: no longer busy, with its button
        // enabled, so that the user can try once more.
        QVERIFY(!sheet->isSharing());
        QVERIFY(sheet->mainButton()->isEnabled());
        QCOMPARE(completed, 0);
        QCOMPARE(sharer.posts->create.postsRefreshNotifier.value(), 0);
        QVERIFY(sharesOf(*sharer.user, sharer.id(), hidden).isEmpty());
        halvio::clearSnackBars(sharer.window.get());
    }

    void sendingInAChatAsksTheReceiversSettings_data() {
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<bool>("sent");
        QTest::newRow("receiver takes messages") << u"everyone"_s << true;
        QTest::newRow("receiver takes none") << u"none"_s << false;
    }
    void sendingInAChatAsksTheReceiversSettings() {
        QFETCH(QString, privacy);
        QFETCH(bool, sent);
        Sharer sharer(harness, u"share-chat"_s);
        QVERIFY(sharer.ok());
        SignedInClient receiver(harness, harness.createUser(u"share-chat-receiver"_s));
        QVERIFY(receiver.ok());
        // The receiver's setting is stored before the sheet opens. It is the only thing that
        // differs between the two rows: "everyone" must let the message through, "none" must stop
        // it.
        harness.adminRest(
            "POST", u"/rest/v1/user_settings"_s,
            QJsonObject{{u"user_id"_s, receiver.userId()}, {u"privacy_messages"_s, privacy}});
        const QString postId = original(receiver.userId());
        ShareOptionsSheet* sheet = sharer.openOptions(postOf(postId, u"نص"_s));
        QVERIFY(sheet);
        const QPointer<ShareOptionsSheet> guard(sheet);
        // The picker lists 50 people at most; the receiver is chosen as its row would be.
        halvio::test::click(halvio::test::findByName(sheet, u"share_option_message"_s));
        // The picker is opened although its rows are not clicked, because the refused case checks
        // further down that it is still there.
        QVERIFY(waitFor([&] { return sheet->picker() && sheet->picker()->isVisible(); }));
        // Only the id and the name are filled in. The id decides who receives the message, and the
        // name comes back in the success notice.
        halvio::PickerUser to{receiver.userId(), u"المستلم"_s, QString(), QString(), QString()};
        // Awaiting the send directly means it has finished when the next line runs, so the refusal
        // message can be checked at once without polling.
        halvio::test::await(sheet->_sendToUser(to));
        if (!sent) {
            QVERIFY2(sharer.snack().startsWith(u"حدث خطأ في الإرسال: "_s),
                     qPrintable(sharer.snack()));
            QVERIFY(guard && guard->isVisible() && guard->picker());
        } else {
            QVERIFY(waitFor([&] { return sharer.snack() == u"تم إرسال المنشور إلى المستلم"_s; }));
        }
        const QJsonArray messages =
            harness.adminRest("GET", u"/rest/v1/messages?sender_id=eq."_s + sharer.id()).toArray();
        // The stored rows decide, not just the notice: a refused send must leave no message from
        // this sender.
        QCOMPARE(messages.size(), sent ? 1 : 0);
        if (sent) {
            const QJsonObject message = messages.first().toObject();
            QCOMPARE(message.value(u"content"_s).toString(),
                     u"شارك منشوراً معك - Post ID: "_s + postId);
            // media_url holds the bare post id here, not an address, together with the media type
            // "link". Code that reads such messages has to treat the field as an id.
            QCOMPARE(message.value(u"media_url"_s).toString(), postId);
            QCOMPARE(message.value(u"media_type"_s).toString(), u"link"_s);
            QCOMPARE(message.value(u"receiver_id"_s).toString(), receiver.userId());
        }
        halvio::clearSnackBars(sharer.window.get());
    }

    void linksAndExternalShares() {
        Sharer sharer(harness, u"share-links"_s);
        QVERIFY(sharer.ok());
        // No row is inserted for this id: copying and external sharing are expected to work from
        // the Post alone.
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ShareOptionsSheet* sheet = sharer.openOptions(postOf(id, QString()));
        QVERIFY(sheet);
        halvio::test::click(halvio::test::findByName(sheet, u"share_option_copy_link"_s));
        QCOMPARE(sharer.copied, u"https://halvio.test/post/"_s + id);
        QVERIFY(waitFor([&] { return sharer.snack() == u"تم نسخ الرابط"_s; }));
        halvio::clearSnackBars(sharer.window.get());

        sheet = sharer.openOptions(postOf(id, QString()));
        QVERIFY(sheet);
        halvio::test::click(halvio::test::findByName(sheet, u"share_option_external"_s));
        // For this post with empty content, the options sheet shares a fixed sentence without the
        // link, unlike the re-share sheet further down.
        QCOMPARE(sharer.sharedText, u"شاهد هذا المنشور في هالفيو"_s);
        QCOMPARE(sharer.sharedSubject, u"منشور من هالفيو"_s);
        // The count covers both actions so far, copying and external sharing, which together may
        // play the sound just once.
        QCOMPARE(sharer.sounds, 1);

        SharePostSheet* reShare = sharer.openReShare(postOf(id, QString()), {});
        QVERIFY(reShare);
        halvio::test::click(halvio::test::findByName(reShare, u"share_post_external"_s));
        // The content is empty, so only the two line breaks and the link are left. Unlike a
        // finished re-share, sharing outside the app leaves this sheet open.
        QCOMPARE(sharer.sharedText, u"\n\nhttps://halvio.test/post/"_s + id);
        QVERIFY(reShare->isVisible());
    }

    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("500 light") << 500 << false;
        QTest::newRow("500 dark") << 500 << true;
        QTest::newRow("1280 light") << 1280 << false;
        QTest::newRow("1280 dark") << 1280 << true;
    }
    // Saves pictures for viewing and compares none of them here, so this test fails only if a step
    // on the way does, such as a sheet that does not open.
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme belongs to the whole application, so it is applied before the window and
        // sheets are built, and the light one is put back at the end for the tests that run later.
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        // Keeps the four rows apart by name: width 500 in dark gives "_500_dark", so the first
        // picture is share_options_sheet_500_dark.
        const QString suffix = u"_"_s + QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        Sharer sharer(harness, u"share-shots"_s, width);
        QVERIFY(sharer.ok());
        const auto owner = harness.createUser(u"share-shots-owner"_s);
        community(owner.id, u"نادي القراءة"_s, sharer.id(), u"approved"_s);
        community(owner.id, u"محبو السفر"_s, sharer.id(), u"approved"_s);
        const QString postId = original(owner.id);
        const Post post = postOf(postId, u"رحلة قصيرة إلى البحر مع الأصدقاء، والطقس كان رائعاً"_s);
        ShareOptionsSheet* sheet = sharer.openOptions(post);
        QVERIFY(sheet);
        QTest::qWait(400); // the sheet's slide settles
        halvio::test::saveScreenshot(sharer.window.get(), u"share_options_sheet"_s + suffix);
        halvio::test::click(halvio::test::findByName(sheet, u"share_option_community"_s));
        QVERIFY(waitFor([&] { return sheet->picker() && sheet->picker()->isVisible(); }));
        QTest::qWait(400);
        halvio::test::saveScreenshot(sharer.window.get(), u"share_community_picker"_s + suffix);
        // The picker is reached through the sheet, so it is closed first, while the sheet pointer
        // can still be used.
        halvio::closeSheet(sheet->picker());
        halvio::closeSheet(sheet);
        SharePostSheet* reShare = sharer.openReShare(post, {});
        QVERIFY(reShare);
        halvio::test::click(halvio::test::findByName(reShare, u"share_post_mode"_s));
        QTest::qWait(400);
        halvio::test::saveScreenshot(sharer.window.get(), u"share_post_sheet"_s + suffix);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }
};

HALVIO_REGISTER_TEST(ShareSheetsTest)

#include "share_test.moc"
