// The quick comment bar of a post card against the local backend: a text comment stored once
// however often "إرسال" is pressed, the card's counts and its parent told; a send that fails
// keeping the dialog and its text; picture, video, voice and sticker comments stored under
// their paths, which another user cannot take over; and which form the bar takes.
#include "app/core/app_theme.h"
#include "app/media/media_api.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/post_card/post_card_loader.h"
#include "app/post_card/post_stats_row.h"
#include "app/post_card/quick_comment_bar.h"
#include "app/post_card/quick_comment_dialog.h"
#include "app/post_card/quick_voice_recording_dialog.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/media_picker.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/dialog.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using halvio::Post;
using halvio::PostCard;
using halvio::PostCardContext;
using halvio::QuickCommentBar;
using halvio::QuickCommentDialog;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// A gallery that hands back a prepared file.
class QuickBarPicker : public halvio::media::MediaPicker {
public:
    // Empty stands for a user who closes the gallery without choosing; a test sets the path before
    // the picture or video button is pressed.
    std::optional<QString> answer;
    QCoro::Task<std::optional<QString>> pickFile(QWidget*, Kind) override {
        const std::optional<QString> picked = answer;
        co_return picked;
    }
    QCoro::Task<QStringList> pickFiles(QWidget*, Kind) override {
        // The multiple choice form reuses the same answer: a list of one path, or an empty list
        // when nothing was picked.
        const QStringList picked = answer ? QStringList{*answer} : QStringList{};
        co_return picked;
    }
};

// A microphone whose take is a prepared file, copied where the dialog asks.
class QuickBarRecorder : public halvio::media::AudioRecorder {
public:
    explicit QuickBarRecorder(QString source)
        : m_source(std::move(source)) {}
    bool hasDevice() const override { return true; }
    // Recording is faked by putting the finished take at the target straight away. An older file
    // there has to go first, because QFile::copy refuses to overwrite. The path is kept for stop()
    // to hand back.
    void start(const QString& to) override {
        m_path = to;
        QFile::remove(to);
        QFile::copy(m_source, to);
        m_recording = true;
    }
    QCoro::Task<QString> stop() override {
        m_recording = false;
        const QString finished = m_path;
        co_return finished;
    }
    void cancel() override { m_recording = false; }
    bool isRecording() const override { return m_recording; }
    // Always zero, so the one second the voice test expects cannot come from here; it has to be
    // counted outside the recorder.
    qint64 durationMs() const override { return 0; }

private:
    QString m_source;
    QString m_path;
    bool m_recording = false;
};

// Builds the opening ftyp box of an MP4 file, then zeros with no real track, enough for a check of
// the leading bytes but not for playback. The brand must be exactly four characters, hence "M4A "
// with its space: size 4 + "ftyp" 4 + brand 4 + version 4 + brand 4 + "isom" 4 = 24, the 0x18 in
// the first four bytes.
QByteArray quickBarMp4Bytes(const QByteArray& brand) {
    // The literal is split because f is a hex digit and would otherwise be read as part of \x18.
    // The length 8 is given since the text starts with zero bytes, where a plain C string would
    // end.
    QByteArray bytes("\x00\x00\x00\x18"
                     "ftyp",
                     8);
    bytes += brand + QByteArray("\x00\x00\x00\x00", 4) + brand + "isom";
    bytes += QByteArray(256, '\0');
    return bytes;
}

// One signed-in user with the context their cards are built on. Members are destroyed in reverse
// order, so the client is still there when the context is let go. Tests declare their window after
// the readers, which makes the cards go before the context they were given.
struct QuickBarReader {
    std::unique_ptr<SignedInClient> client;
    std::shared_ptr<PostCardContext> context;
    QuickBarPicker picker;
    // Runs before any member is destroyed, so reads still on their way can finish against a living
    // client and loader, for at most 15 seconds. The context is null when signing in failed.
    ~QuickBarReader() {
        if (context && context->loader)
            waitFor([this] { return context->loader->pendingReads() == 0; }, 15000);
    }
};

} // namespace

// QtTest runs the private slots of one object, so the backend and the temporary folder below are
// shared by all tests here. A slot ending in _data fills the table for the slot of the same name,
// which then runs once per row.
class QuickCommentBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests; if a check fails here, QtTest runs none of them. Test mode and
    // the in-memory store keep the user's real settings folders and stored secrets out of the run.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "no backend fixture");
        QVERIFY(files.isValid());
    }

    // The rows fix the order of the decisions: being signed out beats a granted right, and a
    // granted right beats the post's permission text. That text counts only when the right is
    // refused or not yet known.
    void barFormFollowsTheRight_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("right"); // -1 unknown, 0 no, 1 yes
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("form");
        using F = QuickCommentBar::Form;
        QTest::newRow("signed out") << false << 1 << u"everyone"_s << int(F::Empty);
        QTest::newRow("allowed") << true << 1 << u"disabled"_s << int(F::Bar);
        // Spaces around the permission and its letter case must not matter, and "disabled" locks
        // the bar just as "none" does.
        QTest::newRow("locked, any case") << true << 0 << u"  DISABLED "_s << int(F::Locked);
        QTest::newRow("none while asking") << true << -1 << u"none"_s << int(F::Locked);
        // While the right is still being asked for, the bar already shows the restricted form
        // instead of offering a field that may be taken away.
        QTest::newRow("followers while asking")
            << true << -1 << u"Followers"_s << int(F::FollowersOnly);
        QTest::newRow("followers refused") << true << 0 << u"followers"_s << int(F::FollowersOnly);
        // Refused although the permission names no restriction: there is no reason to show, so the
        // bar stays empty.
        QTest::newRow("other refused") << true << 0 << u"everyone"_s << int(F::Empty);
    }
    void barFormFollowsTheRight() {
        QFETCH(bool, signedIn);
        QFETCH(int, right);
        QFETCH(QString, permission);
        QFETCH(int, form);
        // A table column holds no optional here, so the number carries three states: -1 becomes
        // nullopt, 0 false and 1 true.
        const std::optional<bool> known = right < 0 ? std::nullopt : std::optional(right == 1);
        QCOMPARE(int(QuickCommentBar::formFor(signedIn, known, permission)), form);
    }

    // An empty name and a missing name key must both give the fallback letter; otherwise the first
    // letter of the name is used.
    void avatarLetterFallsBackToMeem() {
        QCOMPARE(QuickCommentBar::avatarLetter({{u"name"_s, u""_s}}), u"م"_s);
        QCOMPARE(QuickCommentBar::avatarLetter({}), u"م"_s);
        QCOMPARE(QuickCommentBar::avatarLetter({{u"name"_s, u"سارة"_s}}), u"س"_s);
    }

    // Follows one comment from the click on the bar to the stored row, then back through the
    // card's fresh read to the callback given in addCard.
    void aTextCommentIsStoredOnceAndCounted() {
        auto author = reader(u"qauthor"_s);
        auto alice = reader(u"qalice"_s);
        const QString postId = insertPost(author->client->userId(), u"منشور للتعليق"_s,
                                          {{u"bg_color"_s, u"#FF5722"_s}});
        QVERIFY(!postId.isEmpty());
        auto window = host(500);
        QList<Post> reported;
        PostCard* card = addCard(*window, *alice, postId, &reported);
        QVERIFY(card);
        QuickCommentBar* bar = card->quickCommentBar();
        QVERIFY(bar);
        QVERIFY(waitFor([&] { return bar->form() == QuickCommentBar::Form::Bar; }));

        QWidget* field = findByName(bar, u"quickCommentField"_s);
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        QuickCommentDialog* dialog = nullptr;
        // The predicate also stores the dialog it finds, so the pointer is set once the wait
        // succeeds.
        QVERIFY(waitFor([&] { return (dialog = QuickCommentDialog::shownOn(card)) != nullptr; }));
        auto* text = findByName<QPlainTextEdit>(dialog, u"quickCommentText"_s);
        auto* send = findByName<QPushButton>(dialog, u"quickCommentSend"_s);
        QVERIFY(text && send);
        QVERIFY(waitFor([&] { return send->isVisible(); }));
        // Blank text sends nothing and keeps the dialog.
        text->setPlainText(u"   "_s);
        QTest::mouseClick(send, Qt::LeftButton);
        QVERIFY(!dialog->isSending());

        text->setPlainText(u"  تعليق سريع  "_s);
        // The spy has to exist before the click, or a quick answer could be missed.
        QSignalSpy sent(dialog, &QuickCommentDialog::sent);
        QTest::mouseClick(send, Qt::LeftButton);
        // Checked with no return to the event loop in between: the click itself must mark the
        // dialog as sending and disable the button, otherwise a second press could slip in before
        // the request leaves.
        QVERIFY(dialog->isSending());
        QVERIFY(!send->isEnabled());
        // A second press, by mouse or by a queued click, while the first is on its way.
        QTest::mouseClick(send, Qt::LeftButton);
        // Calling send() directly goes past the disabled button and reaches the dialog's own
        // guard. The repeated call must report success, not an error, while storing nothing.
        QVERIFY(await(dialog->send()).ok());
        // QSignalSpy::wait counts only signals that arrive during the wait, so the repeated send()
        // above has to answer before the first one completes.
        QVERIFY(sent.wait(15000));
        QCOMPARE(sent.size(), 1);
        // A successful send closes the dialog, so its pointers are not used past this point.
        QVERIFY(waitFor([&] { return QuickCommentDialog::shownOn(card) == nullptr; }));

        const QJsonArray rows = commentRows(postId);
        // Read from the backend rather than the card: a double send would show here as two rows,
        // even if the card counted one.
        QCOMPARE(rows.size(), 1);
        // The text was typed with two spaces on each side; the stored content must be trimmed.
        QCOMPARE(rows.first()[u"content"_s].toString(), u"تعليق سريع"_s);
        QCOMPARE(rows.first()[u"user_id"_s].toString(), alice->client->userId());
        QCOMPARE(rows.first()[u"type"_s].toString(), u"text"_s);
        // The card read its post again: the count and the coloured styling, and its parent knows.
        QCOMPARE(card->post().commentsCount, 1);
        QCOMPARE(card->post().bgColor.value_or(QString()), u"#FF5722"_s);
        QVERIFY(!reported.isEmpty());
        // Only the last report is compared, since earlier ones, such as for a view, may still
        // carry a count of 0.
        QCOMPARE(reported.last().commentsCount, 1);
        auto* snack = halvio::currentSnackBar(card);
        QVERIFY(snack);
        QCOMPARE(snack->text(), u"تم إضافة التعليق بنجاح"_s);
        halvio::test::saveScreenshot(window.get(), u"quick_comment_bar_500_light"_s);
    }

    // The failure is produced by deleting the post behind the card's back, so the comment refers
    // to a post that is gone.
    void aFailedSendKeepsTheDialogAndItsText() {
        auto author = reader(u"qauthor"_s);
        auto alice = reader(u"qalice"_s);
        const QString postId = insertPost(author->client->userId(), u"سيُحذف قبل التعليق"_s);
        auto window = host(500);
        QList<Post> reported;
        PostCard* card = addCard(*window, *alice, postId, &reported);
        QVERIFY(card);
        QVERIFY(
            waitFor([&] { return card->quickCommentBar()->form() == QuickCommentBar::Form::Bar; }));
        // Opens the dialog without a click; it must be there as soon as the call returns, so no
        // wait follows.
        card->quickCommentBar()->_showQuickCommentDialog();
        QuickCommentDialog* dialog = QuickCommentDialog::shownOn(card);
        QVERIFY(dialog);
        dialog->setText(u"لن يصل"_s);
        // Has to come after addCard, which needs to load the post, and before the send.
        harness.adminRest("DELETE", u"/rest/v1/posts?id=eq."_s + postId);
        QSignalSpy failed(dialog, &QuickCommentDialog::sendFailed);
        QTest::mouseClick(findByName(dialog, u"quickCommentSend"_s), Qt::LeftButton);
        QVERIFY(failed.wait(15000));
        QCOMPARE(failed.first().first().toString(), u"خطأ في إضافة التعليق"_s);
        // The very same dialog must still be open, not a new one, with its text kept and its
        // button enabled so the user can try again.
        QCOMPARE(QuickCommentDialog::shownOn(card), dialog);
        QCOMPARE(dialog->text(), u"لن يصل"_s);
        QVERIFY(!dialog->isSending());
        QVERIFY(findByName<QPushButton>(dialog, u"quickCommentSend"_s)->isEnabled());
        auto* snack = halvio::currentSnackBar(card);
        QVERIFY(snack);
        QCOMPARE(snack->text(), u"خطأ في إضافة التعليق"_s);
        QCOMPARE(card->post().commentsCount, 0);
        // The parent may hear of the view, never of a comment.
        for (const Post& told : reported)
            QCOMPARE(told.commentsCount, 0);
        QCOMPARE(commentRows(postId).size(), 0);
        // A failed send leaves the dialog open, so the test closes it itself before the window
        // goes.
        halvio::closeDialog(dialog);
    }

    // The kind chooses the button to press and the file to prepare, the type is what the stored
    // row must say, and a null caption means none was written.
    void attachedCommentsAreStoredUnderTheirPaths_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("caption");
        QTest::newRow("picture with caption") << u"image"_s << u"image"_s << u"صورة جميلة"_s;
        QTest::newRow("video, no caption") << u"video"_s << u"video"_s << QString();
        QTest::newRow("voice") << u"voice"_s << u"voice"_s << QString();
        QTest::newRow("sticker") << u"sticker"_s << u"sticker"_s << QString();
    }
    // The four kinds start differently but meet in the same comment dialog. From there the send,
    // the row, the count and the parent's report are checked alike; only the column and path of
    // the stored file differ.
    void attachedCommentsAreStoredUnderTheirPaths() {
        QFETCH(QString, kind);
        QFETCH(QString, type);
        QFETCH(QString, caption);
        auto author = reader(u"qauthor"_s);
        auto alice = reader(u"qalice"_s);
        auto bob = reader(u"qbob"_s);
        const QString postId = insertPost(author->client->userId(), u"منشور للوسائط"_s);
        const QString sticker = u"https://stickers.example/wave.gif"_s;
        const QString source = prepareFile(kind);
        alice->picker.answer = source;
        // The context's picker, recorder and sticker hooks are filled in before addCard passes the
        // context to the card. The picker is a plain pointer into the reader, which stays alive
        // longer than the window.
        alice->context->picker = &alice->picker;
        alice->context->makeRecorder = [source] {
            return std::make_unique<QuickBarRecorder>(source);
        };
        // Captures of a coroutine lambda live in the lambda object, not in the coroutine's frame,
        // so the value is copied to a local before it is returned.
        alice->context->pickSticker = [sticker](QWidget*) -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> chosen = sticker;
            co_return chosen;
        };
        auto window = host(500);
        QList<Post> reported;
        PostCard* card = addCard(*window, *alice, postId, &reported);
        QVERIFY(card);
        QuickCommentBar* bar = card->quickCommentBar();
        QVERIFY(waitFor([&] { return bar->form() == QuickCommentBar::Form::Bar; }));

        const QString button = kind == u"image"_s   ? u"quickCommentImage"_s
                               : kind == u"video"_s ? u"quickCommentVideo"_s
                               : kind == u"voice"_s ? u"quickCommentMic"_s
                                                    : u"quickCommentGif"_s;
        QWidget* tap = findByName(bar, button);
        QVERIFY(tap);
        QTest::mouseClick(tap, Qt::LeftButton);
        if (kind == u"voice"_s) {
            halvio::QuickVoiceRecordingDialog* recording = nullptr;
            // Waits for the recording itself and not just for the dialog, since stopping before
            // the recorder has started would give no take.
            QVERIFY(waitFor([&] {
                for (auto* found : window->findChildren<halvio::QuickVoiceRecordingDialog*>())
                    recording = found;
                return recording == nullptr ? false : recording->isRecording();
            }));
            // The poll ends soon after the counter reaches 1, and stop is pressed at once. Waiting
            // longer could let it reach 2 and break the checks for "1s" and a voice_duration of 1.
            QTRY_COMPARE_WITH_TIMEOUT(recording->seconds(), 1, 3000);
            QCOMPARE(recording->timeText(), u"00:01"_s);
            QTest::mouseClick(findByName(recording, u"quickVoiceStop"_s), Qt::LeftButton);
        }
        QuickCommentDialog* dialog = nullptr;
        QVERIFY(waitFor([&] { return (dialog = QuickCommentDialog::shownOn(card)) != nullptr; }));
        if (kind == u"voice"_s)
            QCOMPARE(findByName<QLabel>(dialog, u"quickCommentVoiceLength"_s)->text(),
                     u"مدة التسجيل: 1s"_s);
        dialog->setText(caption);
        QSignalSpy sent(dialog, &QuickCommentDialog::sent);
        QSignalSpy failed(dialog, &QuickCommentDialog::sendFailed);
        QTest::mouseClick(findByName(dialog, u"quickCommentSend"_s), Qt::LeftButton);
        // On a timeout the message shows the text of the failure signal if one came, which tells a
        // refused send from a silent one.
        QVERIFY2(sent.wait(20000),
                 failed.isEmpty() ? "no answer" : qPrintable(failed.first().first().toString()));

        const QJsonArray rows = commentRows(postId);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row[u"type"_s].toString(), type);
        // QString treats null and empty as equal, so a row without a caption passes whether the
        // column holds an empty text or null.
        QCOMPARE(row[u"content"_s].toString(), caption);
        // Stays empty for a sticker, whose link is stored as it is with no upload; that skips the
        // check on uploaded files at the end.
        QString stored;
        if (kind == u"voice"_s) {
            QCOMPARE(row[u"voice_duration"_s].toInt(), 1);
            stored = row[u"voice_url"_s].toString();
            QVERIFY2(stored.contains(u"/comments/voice/voice_comment_"_s), qPrintable(stored));
            QVERIFY(stored.endsWith(u".m4a"_s));
        } else if (kind == u"sticker"_s) {
            QCOMPARE(row[u"media_url"_s].toString(), sticker);
        } else {
            stored = row[u"media_url"_s].toString();
            QVERIFY2(stored.contains(u"/comments/"_s + postId + u'/'), qPrintable(stored));
            QVERIFY(stored.endsWith(kind == u"image"_s ? u".png"_s : u".mp4"_s));
        }
        // The card's count comes from reading the post again, which may finish after the sent
        // signal, so it is polled.
        QTRY_COMPARE_WITH_TIMEOUT(card->post().commentsCount, 1, 5000);
        QVERIFY(!reported.isEmpty());
        QCOMPARE(reported.last().commentsCount, 1);

        if (!stored.isEmpty()) {
            // Another user cannot put a file of their own under that name.
            const qsizetype at = stored.indexOf(u"/media/"_s);
            QVERIFY(at > 0);
            // Cuts the storage path out of the link: 7 is the length of "/media/", and anything
            // from a question mark on is dropped. For example ".../media/comments/42/a.png?x=1"
            // gives "comments/42/a.png".
            const QString path = stored.mid(at + 7).section(u'?', 0, 0);
            halvio::MediaApi bobMedia(bob->client->client());
            const QByteArray other = QByteArray("not alice's file");
            // Bob uploads with his own session to the exact path Alice's file already has; the
            // backend has to refuse him.
            auto taken = await(bobMedia.uploadMedia(other, path));
            QVERIFY(!taken.ok());
        }
    }

    void screenshotsLightAndDark_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void screenshotsLightAndDark() {
        QFETCH(bool, dark);
        // The theme belongs to the whole application, so it is set before any widget is built and
        // put back to light at the end.
        if (dark)
            halvio::AppTheme::apply(*qApp, halvio::AppTheme::getDarkTheme(u"default"_s));
        auto author = reader(u"qauthor"_s);
        auto alice = reader(u"qalice"_s);
        const QString open = insertPost(author->client->userId(), u"يمكنك التعليق هنا"_s);
        const QString locked = insertPost(author->client->userId(), u"التعليقات مقفلة"_s,
                                          {{u"comment_permission"_s, u"none"_s}});
        auto window = host(500);
        PostCard* first = addCard(*window, *alice, open, nullptr);
        PostCard* second = addCard(*window, *alice, locked, nullptr);
        QVERIFY(first && second);
        QVERIFY(waitFor(
            [&] { return first->quickCommentBar()->form() == QuickCommentBar::Form::Bar; }));
        // No wait is needed: "none" gives the locked form both while the right is unknown and once
        // it is refused.
        QCOMPARE(int(second->quickCommentBar()->form()), int(QuickCommentBar::Form::Locked));
        // Shrinks the window from the 900 pixels of host() to what the two cards need; the pause
        // after it lets layout and painting settle before the picture is taken.
        window->adjustSize();
        QTest::qWait(300);
        halvio::test::saveScreenshot(window.get(), dark ? u"quick_comment_bar_dark"_s
                                                        : u"quick_comment_bar_light"_s);
        first->quickCommentBar()->_showQuickCommentDialog();
        QVERIFY(QuickCommentDialog::shownOn(first));
        QTest::qWait(300);
        halvio::test::saveScreenshot(window.get(), dark ? u"quick_comment_dialog_dark"_s
                                                        : u"quick_comment_dialog_light"_s);
        halvio::closeDialog(QuickCommentDialog::shownOn(first));
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }

private:
    // Creates a user and signs them in. The result lives on the heap, so the address of its picker
    // stays the same while the context points to it. After a failed sign-in the context remains
    // null.
    std::unique_ptr<QuickBarReader> reader(const QString& tag) {
        auto made = std::make_unique<QuickBarReader>();
        QJsonObject metadata{{u"name"_s, QString(u"قارئ "_s + tag)}};
        made->client = std::make_unique<SignedInClient>(harness, harness.createUser(tag, metadata));
        if (made->client->ok())
            made->context = halvio::test::cardContextFor(made->client->client());
        return made;
    }

    // Writes the post straight to the backend and returns its id, or an empty string when no row
    // came back. Extra columns such as bg_color can be added, but the author and content given
    // here replace any of the same name.
    QString insertPost(const QString& authorId, const QString& content, QJsonObject extra = {}) {
        extra.insert(u"user_id"_s, authorId);
        extra.insert(u"content"_s, content);
        const QJsonArray rows = harness.adminRest("POST", u"/rest/v1/posts"_s, extra).toArray();
        return rows.isEmpty() ? QString() : rows.first().toObject().value(u"id"_s).toString();
    }

    QJsonArray commentRows(const QString& postId) {
        return harness.adminRest("GET", u"/rest/v1/comments?post_id=eq."_s + postId).toArray();
    }

    // Gives a file fit for the kind: a real PNG for a picture, bytes with an MP4 style header for
    // the rest. A sticker also gets take.m4a, which its flow does not use. Names are fixed, so a
    // later call overwrites the earlier file.
    QString prepareFile(const QString& kind) {
        if (kind == u"image"_s) {
            const QString path = files.filePath(u"picked.png"_s);
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(0x1877F2));
            image.save(path);
            return path;
        }
        const bool video = kind == u"video"_s;
        const QString path = files.filePath(video ? u"picked.mp4"_s : u"take.m4a"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(quickBarMp4Bytes(video ? QByteArray("mp42") : QByteArray("M4A ")));
        return path;
    }

    // The window is shown while still empty because addCard waits for its card to become visible,
    // which needs a visible parent. Right to left layout matches the Arabic interface, and the
    // zero margins give the card the full width.
    std::unique_ptr<QWidget> host(int width) {
        auto window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 900);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Without this the column would stretch a lone card over the full height of the window.
        column->setAlignment(Qt::AlignTop);
        window->show();
        return window;
    }

    // Loads the post as the given user sees it and returns a card ready for clicks, or nullptr
    // when the read fails, the post is absent or the card does not settle in time.
    PostCard* addCard(QWidget& window, QuickBarReader& who, const QString& postId,
                      QList<Post>* reported) {
        auto loaded = await(who.context->posts->reads.getPostByIdWithReactions(postId));
        // Two separate failures: the read itself went wrong, or it succeeded and found no such
        // post.
        if (!loaded.ok() || !*loaded.value)
            return nullptr;
        halvio::PostCardOptions options;
        if (reported)
            options.onPostUpdated = [reported](const Post& post) { reported->append(post); };
        auto* card = new PostCard(**loaded.value, options, *who.context);
        // The layout makes the window the card's parent, so the window deletes it and callers must
        // not.
        window.layout()->addWidget(card);
        // The bar's form depends on the right to comment, which is fetched after the card is
        // built; waiting for a known answer keeps tests from judging a form that is about to
        // change.
        if (!waitFor([card] { return card->canComment().has_value() && card->isVisible(); }))
            return nullptr;
        return card;
    }

    BackendHarness harness;
    QTemporaryDir files;
};

HALVIO_REGISTER_TEST(QuickCommentBarTest)
#include "quick_comment_bar_test.moc"
