// The composer's pickers and the tools that publish at once, against the local backend: voice
// posts (named and anonymous) read back through the feed, their failures, sticker posts with a
// feeling and mentions (an anonymous one's mention rows and notifications name no sender),
// stories, the tools staying off while a publish runs, and the mention and feeling pickers.
#include "app/composer/composer_rules.h"
#include "app/composer/mention_picker_sheet.h"
#include "app/composer/recording_dialog.h"
#include "app/core/app_theme.h"
#include "app/posts/new_post.h"
#include "app/posts/post_pages_api.h"
#include "app/posts/posts_parts.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/postgrest_filter_builder.h"
#include "platform/supabase/rpc_arguments.h"
#include "platform/supabase/storage_client.h"
#include "platform/supabase/storage_file_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/app/composer/composer_sheet_fixture.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_posts.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ComposerRules;
using halvio::ComposerTools;
using halvio::NewPostSheet;
using halvio::Post;
using halvio::PostType;
using halvio::test::ComposerRig;
using halvio::test::OpenComposer;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// The newest visible widget of that name (an older one may still be fading out).
template <typename T> T* shownNamed(QWidget* window, const QString& name) {
    // The loop has no break, so when several visible widgets share the name, the last one in
    // findChildren order wins. If none shows up while waitFor runs, the result is null, so callers
    // check the pointer before using it.
    T* found = nullptr;
    waitFor([&] {
        for (T* w : window->findChildren<T*>(name))
            if (w->isVisible())
                found = w;
        return found != nullptr;
    });
    return found;
}

// Wraps a query builder in a task that test::await can take. The builder is passed by value so
// that it lives in the coroutine's frame until the reply has come, even when the caller built it
// as a temporary.
QCoro::Task<halvio::supabase::PostgrestResponse>
sent(halvio::supabase::PostgrestFilterBuilder query) {
    co_return co_await query;
}

// No snack bar and a bar without text both give an empty string, so an empty result can stand for
// "nothing was said" in the failure tests.
QString snackText(QWidget* window) {
    const auto* bar = halvio::currentSnackBar(window);
    return bar ? bar->text() : QString();
}

// Runs the voice tool through its recording dialog, stopping or cancelling it.
void recordThroughDialog(OpenComposer& open, bool stop) {
    // Started but not awaited: the coroutine stops at its dialog, and the click below is what lets
    // it go on. Awaiting it here would block before anything could press a button.
    halvio::spawn(open.sheet->instantPosts()->_recordAndSendVoice());
    auto* button = shownNamed<QPushButton>(open.window.get(),
                                           stop ? u"recordingStop"_s : u"recordingCancel"_s);
    if (button)
        halvio::test::click(button);
}

} // namespace

// The tests share one harness but create their own users, and look rows up by user id or by the
// new post's id. Exact counts such as "one post" or "no posts" therefore need a new user for each
// data row.
class ComposerToolsTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

    // The path is a table name with its query string. Reading through the harness's admin call
    // shows the stored row itself, not what a feed makes of it. A reply that is not an array
    // becomes an empty one, so the callers' size check fails before first() is reached.
    QJsonArray adminRows(const QString& path) {
        return harness.adminRest("GET", u"/rest/v1/"_s + path).toArray();
    }

private Q_SLOTS:
    void initTestCase() {
        // Both switches come before any client or composer is built, so paths from QStandardPaths
        // point to Qt's test locations and the secure store keeps its values in memory.
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        // When initTestCase fails, Qt Test skips the test functions, so a backend that is not
        // there is reported once and not by each test in turn.
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    void storyPathsAndClock_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        // The underscore after 1700 is the separator and the rest stand for letters: four for the
        // first word and five for the second. The space, the dot and the extension are kept with
        // their case.
        QTest::newRow("arabic letters, a space and an extension")
            << u"صورة العيد.JPG"_s << u"posts_stories/u1/1700_____ _____.JPG"_s;
        QTest::newRow("latin kept")
            << u"my-trip_2.mp4"_s << u"posts_stories/u1/1700_my-trip_2.mp4"_s;
        // Only the slash is replaced here; the two dots stay, since without a slash they are just
        // part of one file name.
        QTest::newRow("no folder climbing") << u"../x"_s << u"posts_stories/u1/1700_.._x"_s;
        // A name made of dots alone has no other character to keep it from being read as a folder
        // step, so its dots are replaced too: the separator plus two underscores.
        QTest::newRow("dots alone") << u".."_s << u"posts_stories/u1/1700___"_s;
    }
    void storyPathsAndClock() {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QCOMPARE(ComposerRules::storyStoragePath(u"u1"_s, 1700, name), stored);
        // The argument is in seconds, and minutes do not roll over into hours: 65 gives 1 minute
        // and 5 seconds, while 6000 gives 100 minutes, so the minutes part may grow past two
        // digits.
        QCOMPARE(halvio::RecordingDialog::_format(0), u"00:00"_s);
        QCOMPARE(halvio::RecordingDialog::_format(65), u"01:05"_s);
        QCOMPARE(halvio::RecordingDialog::_format(6000), u"100:00"_s);
    }

    void voicePostReadBackThroughTheFeed_data() {
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("named") << false;
        QTest::newRow("anonymous") << true;
    }
    void voicePostReadBackThroughTheFeed() {
        QFETCH(bool, anonymous);
        SignedInClient author(harness, harness.createUser(u"voice-author"_s));
        SignedInClient reader(harness, harness.createUser(u"voice-reader"_s));
        QVERIFY2(author.ok() && reader.ok(), qPrintable(author.error() + reader.error()));
        ComposerRig rig(author.client(), author.userId());
        halvio::test::ClipRecorder recorder;
        // The services hold a plain pointer. The recorder is declared before the composer, so it
        // is destroyed after it and stays valid while the voice tool can still use it.
        rig.services.recorder = &recorder;
        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        open.sheet->setText(u"نص المسودة يبقى"_s);
        open.sheet->audience()->setAnonymous(anonymous);

        // The spy is connected before the tool starts, so an early end of the publish would still
        // be recorded.
        QSignalSpy finished(open.sheet, &NewPostSheet::toolPublishFinished);
        recordThroughDialog(open, true);
        QVERIFY(finished.wait(30000));
        // The signal's second argument is the id of the new post. It is empty when publishing
        // failed, as the refused upload in voiceToolFailures shows, and then the snack bar's text
        // explains the failed check.
        const QString postId = finished.first().at(1).toString();
        QVERIFY2(!postId.isEmpty(), qPrintable(snackText(open.window.get())));
        QVERIFY(open.result.isDone());
        QVERIFY(waitFor([&] { return snackText(open.window.get()) == u"تم نشر الرسالة الصوتية"; }));
        // The voice tool leaves the draft alone and the recording's file is gone.
        QCOMPARE(halvio::ComposerDraft(*rig.services.box, author.userId()).text(),
                 u"نص المسودة يبقى"_s);
        QVERIFY(!QFile::exists(recorder.path));

        // Read with the second user's client, because the author's own view of an anonymous post
        // would not prove what others get to see.
        const std::optional<Post> post = halvio::test::feedPostFor(reader, postId);
        QVERIFY2(post, "the voice post is not in another reader's feed");
        QCOMPARE(int(post->type), int(PostType::Voice));
        // value_or turns a missing address into an empty string, so this check fails with a
        // message. Since a failed QVERIFY2 leaves the function, the next line may use the optional
        // directly.
        QVERIFY2(post->mediaUrl.value_or(QString()).contains(u"voice_"_s),
                 qPrintable(post->mediaUrl.value_or(QString())));
        QVERIFY(post->mediaUrl->endsWith(u".m4a"_s));
        QCOMPARE(post->isAnonymous, anonymous);
        // For an anonymous post the test only demands that the feed's user id is not the author's;
        // it does not fix what stands there instead.
        if (anonymous)
            QVERIFY2(post->userId != author.userId(), qPrintable(post->userId));
        else
            QCOMPARE(post->userId, author.userId());
    }

    // An empty message does not mean the same in all rows: for "cancel" and "silent" no snack bar
    // may appear at all, while for "upload" some text must appear but its wording is left open.
    void voiceToolFailures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("no microphone") << u"device"_s << u"لا يوجد إذن لاستخدام الميكروفون"_s;
        QTest::newRow("empty recording") << u"empty"_s << u"فشل تسجيل الصوت"_s;
        QTest::newRow("cancelled") << u"cancel"_s << QString();
        QTest::newRow("recorder silent on stop") << u"silent"_s << QString();
        QTest::newRow("upload refused") << u"upload"_s << QString();
    }
    void voiceToolFailures() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        SignedInClient author(harness, harness.createUser(u"voice-fail"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        // A client without a session: its upload is refused.
        auto signedOut = harness.makeClient();
        // The refused upload still runs under the author's real user id. Only the session is
        // missing, so the composer starts as usual and the failure comes at the upload.
        ComposerRig rig(kind == u"upload" ? *signedOut : author.client(), author.userId());
        halvio::test::ClipRecorder recorder;
        // Each kind changes one thing and leaves the recorder's other defaults alone, so a failure
        // can be tied to a single cause: no device, no bytes, or a stop that does not say where
        // the clip is.
        recorder.device = kind != u"device";
        if (kind == u"empty")
            recorder.content.clear();
        recorder.tells = kind != u"silent";
        rig.services.recorder = &recorder;
        OpenComposer open(rig.services);
        QVERIFY(open.ready());

        QSignalSpy finished(open.sheet, &NewPostSheet::toolPublishFinished);
        // Without a microphone no recording dialog is expected, so the tool is started directly;
        // the helper would wait for a button that does not come.
        if (kind == u"device") {
            halvio::spawn(open.sheet->instantPosts()->_recordAndSendVoice());
        } else {
            recordThroughDialog(open, kind != u"cancel");
        }
        // A refused upload got as far as publishing, so it must report its end through the signal,
        // with an empty id. The other kinds end before that and are judged by the snack bar alone,
        // or by its absence.
        if (kind == u"upload") {
            QVERIFY(finished.wait(30000));
            QCOMPARE(finished.first().at(1).toString(), QString());
            QVERIFY(waitFor([&] { return !snackText(open.window.get()).isEmpty(); }));
        } else if (!message.isEmpty()) {
            QVERIFY(waitFor([&] { return snackText(open.window.get()) == message; }));
        } else {
            // First wait until the tool has let go of its recording state, then watch. That
            // something does not happen can only be seen over a span of time, here half a second
            // without a snack bar or a finished signal.
            QVERIFY(waitFor([&] { return !open.sheet->instantPosts()->_isRecording(); }));
            QVERIFY(halvio::test::staysTrue(
                [&] { return snackText(open.window.get()).isEmpty() && finished.isEmpty(); },
                std::chrono::milliseconds(500)));
        }
        // Nothing was published, no recording is left behind, and the composer stays, ready
        // for another try.
        QVERIFY(!QFile::exists(recorder.path));
        QVERIFY(!open.result.isDone());
        QVERIFY(!open.sheet->publishing()->_isPosting());
        QVERIFY(!open.sheet->instantPosts()->_isRecording());
        QVERIFY(open.sheet->tools()->toolButton(ComposerTools::Tool::Voice, true)->isEnabled());
        // Read with the signed-in author's client for the "upload" kind as well, so the empty list
        // means that no post exists and not that the reader lacked a session.
        halvio::test::TestPosts api(author.client());
        HALVIO_AWAIT_OK(own, api.pages.fetchPostsByUser(author.userId()));
        QVERIFY(own.value->isEmpty());
    }

    void stickerPostCarriesFeelingAndMentions_data() {
        QTest::addColumn<bool>("anonymous");
        QTest::newRow("named") << false;
        QTest::newRow("anonymous") << true;
    }
    void stickerPostCarriesFeelingAndMentions() {
        QFETCH(bool, anonymous);
        SignedInClient author(harness, harness.createUser(u"sticker-author"_s));
        SignedInClient first(harness, harness.createUser(u"sticker-m1"_s));
        SignedInClient second(harness, harness.createUser(u"sticker-m2"_s));
        QVERIFY2(author.ok() && first.ok() && second.ok(), qPrintable(author.error()));
        ComposerRig rig(author.client(), author.userId());
        // A random address lets the check on media_url below recognise exactly this sticker. The
        // post must store the picker's address unchanged.
        const QString address = u"https://cdn.example/stickers/"_s +
                                QUuid::createUuid().toString(QUuid::Id128) + u".png"_s;
        int picks = 0;
        // The lambda returns its sticker without suspending, so the pick is over within the call
        // itself. The counter tells how often the tool really asked for a sticker.
        rig.services.pickSticker =
            [&picks, address](QWidget*) -> QCoro::Task<std::optional<halvio::StickerModel>> {
            ++picks;
            co_return halvio::StickerModel{u"s1"_s, u"قلب"_s, address, u"png"_s};
        };
        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        open.sheet->setText(u"لا يُنشر هذا النص مع الملصق"_s);
        open.sheet->audience()->setAnonymous(anonymous);
        open.sheet->audience()->_setFeeling(7, u"سعيد"_s, u"سعيد"_s);
        open.sheet->audience()->_setMentionedUserIds({first.userId(), second.userId()});

        QSignalSpy finished(open.sheet, &NewPostSheet::toolPublishFinished);
        halvio::spawn(open.sheet->instantPosts()->_openStickerPickerAndPost());
        // While it runs, the tools that publish stay off and a second sticker post starts
        // nothing (neither does a story).
        QVERIFY(open.sheet->publishing()->_isPosting());
        for (const auto tool :
             {ComposerTools::Tool::Sticker, ComposerTools::Tool::Story, ComposerTools::Tool::Voice})
            QVERIFY(!open.sheet->tools()->toolButton(tool, true)->isEnabled());
        halvio::spawn(open.sheet->instantPosts()->_openStickerPickerAndPost());
        halvio::spawn(open.sheet->instantPosts()->_shareStory());
        // One pick after two starts shows that the second run gave up before asking for a sticker.
        // The missing kind sheet shows the same for the story tool.
        QCOMPARE(picks, 1);
        QVERIFY(!open.window->findChild<QWidget*>(u"storyKindSheet"_s));

        QVERIFY(finished.wait(30000));
        const QString postId = finished.first().at(1).toString();
        QVERIFY2(!postId.isEmpty(), qPrintable(snackText(open.window.get())));
        QTRY_COMPARE(open.posted, 1);
        QVERIFY(open.result.isDone());
        QVERIFY(waitFor([&] { return snackText(open.window.get()) == u"تم نشر الملصق"; }));

        // The query by the author's id must find the post in both data rows: the table keeps the
        // real author even for an anonymous post, and is_anonymous carries the difference.
        const QJsonArray rows = adminRows(u"posts?select=*&user_id=eq."_s + author.userId());
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"id"_s).toString(), postId);
        QCOMPARE(row.value(u"type"_s).toString(), u"image"_s);
        QCOMPARE(row.value(u"media_url"_s).toString(), address);
        // The draft's text was set on purpose before the sticker was picked. It must not travel
        // with the post, while the feeling and the mentions must.
        QCOMPARE(row.value(u"content"_s).toString(), QString());
        QCOMPARE(row.value(u"reaction_id"_s).toInt(), 7);
        QCOMPARE(row.value(u"reaction_text"_s).toString(), u"سعيد"_s);
        QCOMPARE(row.value(u"is_anonymous"_s).toBool(), anonymous);

        // One row for each of the two mentioned people.
        const QJsonArray mentions = adminRows(u"post_mentions?select=*&post_id=eq."_s + postId);
        QCOMPARE(mentions.size(), 2);
        for (const QJsonValue& m : mentions) {
            // isNull is true only for a JSON null, not for a key that is absent, so this also
            // proves that the column is in the reply. Comparing toString() with an empty string
            // would accept both.
            const QJsonValue mentioner = m.toObject().value(u"mentioner_id"_s);
            if (anonymous)
                QVERIFY2(mentioner.isNull(), qPrintable(mentioner.toString()));
            else
                QCOMPARE(mentioner.toString(), author.userId());
        }
        // The notification is read with the mentioned person's own client, so the check covers
        // what that person can see, and it asks for exactly one row about this post.
        if (anonymous) {
            // The mentioned person hears of it, from nobody.
            const auto seen = halvio::test::await(
                sent(first->from(u"notifications"_s).select(u"*"_s).eq(u"ref_id"_s, postId)));
            QVERIFY2(seen.ok(), qPrintable(seen.describe()));
            const QJsonArray notes = seen.value->data.toArray();
            QCOMPARE(notes.size(), 1);
            QCOMPARE(notes.first().toObject().value(u"type"_s).toString(), u"mention"_s);
            QVERIFY(notes.first().toObject().value(u"sender_id"_s).isNull());
            // Nobody but the author writes such rows.
            const QJsonArray ids{second.userId()};
            // The caller here is mentioned in the post but did not write it. The backend has to
            // refuse the call itself, since no composer stands in between.
            const auto forged = halvio::test::await(sent(
                first->rpc(u"create_anonymous_post_mentions"_s, halvio::supabase::RpcArguments()
                                                                    .add(u"p_post_id"_s, postId)
                                                                    .add(u"p_user_ids"_s, ids))));
            QVERIFY(!forged.ok());
        }
    }

    void storyIsSharedFromAPickedPicture() {
        SignedInClient author(harness, harness.createUser(u"story-author"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        ComposerRig rig(author.client(), author.userId());
        // The outer list is the queue of picks and the inner one the files of a single pick, so
        // this is one pick with one picture. The name mixes Arabic letters, a space and a digit to
        // run through the storage path rules.
        rig.picker->queue = {{rig.picture(u"قصة 1.png"_s, QColor(0x2196F3), {200, 300})}};
        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        QSignalSpy finished(open.sheet, &NewPostSheet::toolPublishFinished);
        halvio::spawn(open.sheet->instantPosts()->_shareStory());
        auto* image = shownNamed<QPushButton>(open.window.get(), u"storyKind_image"_s);
        QVERIFY(image);
        halvio::test::click(image);
        QVERIFY(finished.wait(30000));
        const QString storyId = finished.first().at(1).toString();
        QVERIFY2(!storyId.isEmpty(), qPrintable(snackText(open.window.get())));
        QVERIFY(open.result.isDone());
        // A story closes the composer with its own result value, which lets the opener tell it
        // from an ordinary post.
        QCOMPARE(open.result.value().toString(), u"story_published"_s);

        const QJsonArray rows = adminRows(u"posts?select=*&id=eq."_s + storyId);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"user_id"_s).toString(), author.userId());
        QCOMPARE(row.value(u"type"_s).toString(), u"story"_s);
        QVERIFY(row.value(u"is_story"_s).toBool());
        QCOMPARE(row.value(u"story_duration"_s).toInt(), 24);
        // The number before the name is not known to the test, so only the folder and the end are
        // compared. The end is the separator, three underscores for the three Arabic letters, the
        // space and "1.png"; the space may stand as itself or as %20.
        const QString media = row.value(u"story_media"_s).toString();
        QVERIFY2(media.contains(u"posts_stories/"_s + author.userId() + u'/'), qPrintable(media));
        // Arabic letters of the name became "_"; the space and the extension stayed.
        QVERIFY2(media.endsWith(u"____%201.png"_s) || media.endsWith(u"____ 1.png"_s),
                 qPrintable(media));
    }

    void storyKindSheetLeftCreatesNothing() {
        SignedInClient author(harness, harness.createUser(u"story-cancel"_s));
        QVERIFY2(author.ok(), qPrintable(author.error()));
        ComposerRig rig(author.client(), author.userId());
        OpenComposer open(rig.services);
        QVERIFY(open.ready());
        halvio::spawn(open.sheet->instantPosts()->_shareStory());
        auto* cancel = shownNamed<QPushButton>(open.window.get(), u"storyKind_cancel"_s);
        QVERIFY(cancel);
        halvio::test::click(cancel);
        // The closed sheet may already be deleted or only hidden, and either counts as gone.
        QVERIFY(waitFor([&] {
            auto* sheet = open.window->findChild<QWidget*>(u"storyKindSheet"_s);
            return !sheet || !sheet->isVisible();
        }));
        // The choice of kind comes before the file picker, so leaving there must not have opened
        // the picker, and the composer stays open and idle.
        QCOMPARE(rig.picker->calls, 0);
        QVERIFY(!open.sheet->instantPosts()->_isUploadingStory());
        QVERIFY(!open.sheet->publishing()->_isPosting());
        QVERIFY(!open.result.isDone());
    }

    void mentionPickerSelectsAndInserts() {
        LocalSheet local(harness);
        // The third user's name and user name have nothing in common, which shows which of the two
        // the search looks at; the second has no user name, which the insert button has to cope
        // with.
        local.rig->services.mutualFollowers = []() -> QCoro::Task<QList<halvio::PickerUser>> {
            co_return QList<halvio::PickerUser>{
                {u"id-sara"_s, u"سارة"_s, u"sara_k"_s, QString(), QString()},
                {u"id-nour"_s, u"نور"_s, QString(), QString(), QString()},
                {u"id-x"_s, u"Omar"_s, u"zed"_s, QString(), QString()},
            };
        };
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        open.sheet->setText(u"مرحبا"_s);
        // textCursor() returns a copy, so moving it has no effect until it is set back. The caret
        // is put at the end because the mention is expected after the text.
        QTextCursor end = open.sheet->textSection()->activeTextField()->textCursor();
        end.movePosition(QTextCursor::End);
        open.sheet->textSection()->activeTextField()->setTextCursor(end);

        // Ticks then a swipe away keep the mentions as they were.
        halvio::spawn(open.sheet->audience()->_openMentionPicker());
        // A guarded pointer, because the sheet may be deleted once it is closed; the wait below
        // accepts null as well as hidden.
        QPointer<halvio::MentionPickerSheet> picker =
            shownNamed<halvio::MentionPickerSheet>(open.window.get(), u"mentionPicker"_s);
        QVERIFY(picker);
        // Spaces around the query and its case do not count: this finds "Omar". The user name
        // "zed" of the same person finds nobody, so the search goes by the shown name.
        picker->setQuery(u"  OM "_s);
        QCOMPARE(picker->shownUsers().size(), 1);
        picker->setQuery(u"zed"_s);
        QVERIFY(picker->shownUsers().isEmpty());
        picker->setQuery(QString());
        picker->toggle(u"id-sara"_s);
        halvio::closeSheet(picker);
        QVERIFY(waitFor([&] { return !picker || !picker->isVisible(); }));
        QVERIFY(open.sheet->audience()->_mentionedUserIds().isEmpty());

        // The insert button writes at once, also for someone without a user name.
        halvio::spawn(open.sheet->audience()->_openMentionPicker());
        picker = nullptr;
        // The first sheet may still be visible while it closes, and it carries the same name. It
        // is told apart by its ticked user: the new sheet starts with an empty selection, as the
        // swipe left no mentions behind.
        QVERIFY(waitFor([&] {
            for (auto* p : open.window->findChildren<halvio::MentionPickerSheet*>())
                if (p->isVisible() && p->selection().isEmpty())
                    picker = p;
            return picker != nullptr;
        }));
        // Guarded because the click rebuilds the rows. The button must still exist when its click
        // returns, yet no longer belong to the picker, so later lookups by name find the new row.
        QPointer<QToolButton> insert =
            halvio::test::findByName<QToolButton>(picker, u"mentionInsert_id-nour"_s);
        halvio::test::click(insert);
        // The rows are built again: the tapped one leaves at once and goes after its click.
        QVERIFY(insert && !picker->isAncestorOf(insert));
        // Someone without a user name is written as "@mention" with a space after it and none
        // added before. The id is stored at the same moment, without waiting for the done button.
        QCOMPARE(open.sheet->text(), u"مرحبا@mention "_s);
        QCOMPARE(open.sheet->audience()->_mentionedUserIds(), QStringList{u"id-nour"_s});
        halvio::test::click(halvio::test::findByName<QCheckBox>(picker, u"mentionCheck_id-sara"_s));
        QVERIFY(waitFor([&] { return picker->selection().size() == 2; }));
        halvio::test::click(halvio::test::findByName<QPushButton>(picker, u"mentionPickerDone"_s));
        QVERIFY(waitFor([&] { return open.sheet->audience()->_mentionedUserIds().size() == 2; }));
        // The ids come in the order they were chosen: Nour by the insert button, then Sara by her
        // box, although the list of followers has Sara first.
        QCOMPARE(open.sheet->audience()->_mentionedUserIds(),
                 QStringList({u"id-nour"_s, u"id-sara"_s}));
    }

    void feelingSentenceNeverNamesAnAnonymousAuthor_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("anonymousBefore");
        QTest::addColumn<bool>("anonymousAfter");
        // The detail drives the dialog that follows an activity: "-" presses its cancel button,
        // other text is typed and confirmed. The feeling rows leave it empty because no dialog
        // opens for them.
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("feeling, named")
            << u"feeling"_s << false << false << QString() << u"ليلى يشعر بـ سعيد "_s << u"سعيد"_s;
        QTest::newRow("feeling, anonymous") << u"feeling"_s << true << true << QString()
                                            << u"مستخدم مجهول يشعر بـ سعيد "_s << u"سعيد"_s;
        // The sentence is first written with the author's name and must be rewritten when the
        // switch is turned on afterwards. The category "mood" shows that a category other than
        // activity is handled like a feeling.
        QTest::newRow("feeling, anonymous switched on after")
            << u"mood"_s << false << true << QString() << u"مستخدم مجهول يشعر بـ سعيد "_s
            << u"سعيد"_s;
        // The capital letter checks that the category is compared without regard to case. The
        // typed detail loses its outer spaces, and the sentence ends in one space that the label
        // does not have.
        QTest::newRow("activity with a detail") << u"Activity"_s << true << true << u" الكتاب "_s
                                                << u"يقرأ الكتاب "_s << u"يقرأ الكتاب"_s;
        // Cancelling the detail does not cancel the activity: its title alone is used. An activity
        // sentence has no name in it, even for a named author.
        QTest::newRow("activity left without one")
            << u"activity"_s << false << false << u"-"_s << u"يقرأ "_s << u"يقرأ"_s;
    }
    void feelingSentenceNeverNamesAnAnonymousAuthor() {
        QFETCH(QString, category);
        QFETCH(bool, anonymousBefore);
        QFETCH(bool, anonymousAfter);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QFETCH(QString, label);
        LocalSheet local(harness);
        const bool activity = category.toLower() == u"activity";
        const QString title = activity ? u"يقرأ"_s : u"سعيد"_s;
        local.rig->services.userName = [] { return u"ليلى"_s; };
        local.rig->services.pickFeeling =
            [category, title](QWidget*) -> QCoro::Task<std::optional<halvio::ReactionModel>> {
            halvio::ReactionModel entry;
            entry.id = 12;
            entry.category = category;
            entry.title = title;
            co_return entry;
        };
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        open.sheet->audience()->setAnonymous(anonymousBefore);
        halvio::spawn(open.sheet->audience()->_openReactionPicker());
        if (activity) {
            auto* field = shownNamed<QLineEdit>(open.window.get(), u"activityDetailField"_s);
            QVERIFY(field);
            if (detail == u"-") {
                halvio::test::click(halvio::test::findByName<QPushButton>(
                    field->parentWidget(), u"activityDetailCancel"_s));
            } else {
                field->setText(detail);
                halvio::test::click(halvio::test::findByName<QPushButton>(field->parentWidget(),
                                                                          u"activityDetailDone"_s));
            }
        }
        // The feeling arrives only when the picker's coroutine has ended. Switching anonymity
        // before that would test a different order from the one the row describes.
        QVERIFY(waitFor([&] { return open.sheet->audience()->_selectedFeeling() == 12; }));
        open.sheet->audience()->setAnonymous(anonymousAfter);
        QCOMPARE(open.sheet->text(), text);
        QCOMPARE(open.sheet->audience()->_feelingText(), label);
        // Checks the text of the post about to be published as well, not only the text shown in
        // the field.
        if (anonymousAfter)
            QVERIFY(!open.sheet->currentPost().text.contains(u"ليلى"_s));
    }

    void screenshots_data() { halvio::test::addScreenshotRows(); }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme belongs to the whole application, so it is set before the composer is built.
        halvio::test::applyTestTheme(dark);
        LocalSheet local(harness);
        local.rig->services.mutualFollowers = []() -> QCoro::Task<QList<halvio::PickerUser>> {
            co_return QList<halvio::PickerUser>{
                {u"a"_s, u"سارة أحمد"_s, u"sara"_s, QString(), QString()},
                {u"b"_s, u"نور الهدى"_s, QString(), QString(), QString()},
                {u"c"_s, u"عمر خالد"_s, u"omar"_s, QString(), QString()},
            };
        };
        OpenComposer open(local.rig->services, width);
        QVERIFY(open.ready());
        open.sheet->setText(u"يوم جميل "_s);
        open.sheet->audience()->_setFeeling(3, u"سعيد"_s, u"سعيد"_s);
        halvio::spawn(open.sheet->audience()->_openMentionPicker());
        auto* picker =
            shownNamed<halvio::MentionPickerSheet>(open.window.get(), u"mentionPicker"_s);
        QVERIFY(picker);
        picker->toggle(u"a"_s);
        // The condition is always true, so this only lets 400 ms pass, giving the sheet time to
        // settle before the picture is taken.
        halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(400));
        const QString suffix = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        halvio::test::saveScreenshot(open.window.get(), u"composer_mentions_"_s + suffix);
        halvio::closeSheet(picker);

        halvio::spawn(open.sheet->instantPosts()->_recordAndSendVoice());
        halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(400));
        halvio::test::saveScreenshot(open.window.get(), u"composer_voice_no_mic_"_s + suffix);
        // Back to light, so that a dark row does not colour what runs after it.
        halvio::test::applyTestTheme(false);
    }

private:
    // A composer whose client is signed out: screens only.
    struct LocalSheet {
        // The order of these members matters: the rig is built from a reference to the client, so
        // the client has to be created first and, as members are destroyed in reverse, goes last.
        std::unique_ptr<halvio::supabase::SupabaseClient> client;
        std::unique_ptr<ComposerRig> rig;
        // The user id is a random one, not that of an account created on the backend. Tests using
        // this struct must therefore supply followers, names and feelings through the services and
        // not publish.
        explicit LocalSheet(const halvio::test::BackendHarness& harness)
            : client(harness.makeClient())
            , rig(std::make_unique<ComposerRig>(
                  *client, QUuid::createUuid().toString(QUuid::WithoutBraces))) {}
    };
};

HALVIO_REGISTER_TEST(ComposerToolsTest)
#include "composer_tools_test.moc"
