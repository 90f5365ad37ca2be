// The conversation screen's bubbles, message actions and attachments between two signed-in
// clients: picture, file, sticker and voice note reach the other side with their bubbles;
// reactions are counted at once and set, changed and removed live; forwards count refusals;
// delete for everyone shows on both sides and a refused one gives the bubble back; files are
// saved, never opened, and only from the project's storage; bad input says so in Arabic and
// leaves no temporary file. Screenshots of every bubble kind, the sheets and the recording bar.
#include "app/chats/audio_player_bubble.h"
#include "app/chats/chat.h"
#include "app/chats/chat_attachments.h"
#include "app/chats/chat_media_addresses.h"
#include "app/chats/chat_message_actions.h"
#include "app/chats/chat_message_row.h"
#include "app/chats/voice_note_recorder.h"
#include "app/core/app_theme.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/media_error.h"
#include "platform/media/temp_files.h"
#include "platform/store/secure_store.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/spawn.h"
#include "tests/app/chats/chat_side.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::await;
using test::Side;
using test::waitFor;

namespace {

// A microphone that writes a small file; `failStart` makes the start refuse.
class FakeRecorder : public media::AudioRecorder {
public:
    // The three switches are read when the recorder is called, not when it is built, so a test can
    // flip them between two recordings on the same page.
    bool failStart = false;
    bool emptyStop = false;
    bool device = true;
    // Set by start() and kept after the recording ends, so a test can still ask whether that file
    // is gone. The next start() that succeeds overwrites it.
    QString path;
    bool hasDevice() const override { return device; }
    void start(const QString& p) override {
        // Throws before `path` is assigned and before a file exists, so after a refused start
        // `path` still names the recording before it.
        if (failStart)
            throw media::MediaError(media::MediaError::Kind::Failed, u"تعذّر بدء التسجيل"_s);
        path = p;
        QFile f(p);
        // 2048 filler bytes rather than audio; this recorder only has to leave a file that exists
        // and is not empty.
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(2048, 'a'));
        m_on = true;
    }
    // A coroutine, so its exception reaches the caller when the task is awaited, while start()
    // throws straight out of the call.
    QCoro::Task<QString> stop() override {
        m_on = false;
        // The written file stays on disk here. If it is gone afterwards, the code that called
        // stop() removed it.
        if (emptyStop)
            throw media::MediaError(media::MediaError::Kind::BadInput, u"لم يُسجَّل شيء"_s);
        co_return path;
    }
    void cancel() override {
        m_on = false;
        // Unlike stop(), cancel deletes the file itself.
        QFile::remove(path);
    }
    bool isRecording() const override { return m_on; }
    qint64 durationMs() const override { return 0; }

private:
    bool m_on = false;
};

// Gives the path back so that a call can stand directly as the argument of a send. A file already
// there is truncated.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

// Builds a message without the backend, for rows shown on their own. `mediaUrl` is only assigned
// when an address is given, so a text message has none instead of an empty one.
Message make(const QString& id, const QString& sender, MediaType type, const QString& content,
             const QString& media = {}) {
    Message m;
    m.id = id;
    m.chatId = u"c"_s;
    m.senderId = sender;
    m.type = type;
    m.content = content;
    if (!media.isEmpty())
        m.mediaUrl = media;
    m.createdAt = QDateTime::currentDateTime().addSecs(-3600);
    return m;
}

} // namespace

// The slots share one backend fixture and one downloads folder. The slots that need clients sign
// in their own under names of their own, so one conversation does not show up in another's lists.
// Most checks come in two steps: `await` runs an action to its end on one client, then `waitFor`
// polls until the other client's page shows the result.
class ChatMediaPageTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;
    // Stands in for the user's downloads folder through withMedia(), and is removed with its
    // contents when the test object goes.
    QTemporaryDir downloads;

    // A failed call and an answer without an id both give an empty string, so callers can check
    // for emptiness alone.
    QString chatBetween(Side& a, Side& b) {
        auto o = await(a.api->getOrCreateChat(b.id()));
        return o.ok() ? o.value.value_or(QString()) : QString();
    }
    // Returns a copy of the first stored message of the type in list order. Pending copies are
    // skipped, so a result means the backend has the row. With two messages of one type only the
    // first is ever found.
    static std::optional<Message> ofType(Side& s, MediaType type) {
        for (const Message& m : s.page->messages())
            if (m.type == type && !m.isPending())
                return m;
        return std::nullopt;
    }
    static QString lastSnack(Side& s) { return lastSnackBarText(s.window.get()); }
    static void shoot(QWidget* w, const QString& name,
                      const QList<int>& widths = {500, 900, 1400}) {
        test::shootChat(w, name, widths);
    }
    // Called before open(), since it only leaves a function that fills in the page's options. The
    // recorder stays the caller's object, which lets the test change its switches while the page
    // is using it.
    void withMedia(Side& s, FakeRecorder* recorder) {
        s.extra = [this, recorder](ChatPage::Options& o) {
            o.recorder = recorder;
            o.downloadsFolder = downloads.path();
        };
    }

private Q_SLOTS:
    // Runs before the other slots, and a failed check here keeps them from running. The test paths
    // and the in-memory store have to be in place before the first client signs in, or the session
    // would go to the user's real locations.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        QVERIFY(downloads.isValid());
    }

    // The chips count only the six chat reactions, bold on the user's own; the read mark and
    // the swipes follow the reading direction.
    void bubbleRulesOnScreen() {
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(500, 300);
        auto* layout = new QVBoxLayout(&window);
        ChatMessageRow::Host host;
        host.otherUserName = u"سارة"_s;
        Message mine = make(u"m1"_s, u"me"_s, MediaType::Text, u"انظر https://example.org"_s);
        // Two kinds are counted here, but only `like` is among the reactions a chat bubble shows.
        mine.reactionCounts = {{u"like"_s, 2}, {u"wow"_s, 1}};
        mine.currentUserReaction = u"like"_s;
        mine.readAt = QDateTime::currentDateTime();
        auto* own = new ChatMessageRow(mine, true, &window, &host);
        auto* other = new ChatMessageRow(make(u"m2"_s, u"o"_s, MediaType::Text, u"أهلًا"_s), false,
                                         &window, &host);
        layout->addWidget(own);
        layout->addWidget(other);
        window.show();
        // The rows get their width from the layout of a shown window, and both the visibility
        // checks and the swipe distances below depend on it.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto chips =
            own->findChildren<QToolButton*>(QRegularExpression(u"^chatReactionChip_"_s));
        // From like 2 and wow 1 a single chip remains, reading thumbs up and 2. Its `mine`
        // property is set because the message's own reaction is `like`.
        QCOMPARE(chips.size(), 1);
        QCOMPARE(chips.first()->text(), QString::fromUtf8("\U0001F44D") + u" 2"_s);
        QVERIFY(chips.first()->property("mine").toBool());
        own->setShowsRead(true);
        QVERIFY(own->findChild<QWidget*>(u"chatReadMark"_s)->isVisible());
        // The read mark takes the place of the tick in the bubble; the two must not appear
        // together.
        QVERIFY(!own->findChild<QLabel*>(u"chatBubbleTick"_s));

        // The overrides win: a removed own reaction leaves no chip.
        ChatMessageRow::Overrides o;
        // The message itself still holds its counts and its own `like`. The empty map and the
        // empty string must therefore count as given values, or the row would fall back to the
        // message and show the chip again.
        o.counts = QMap<QString, int>{};
        o.myReaction = QString();
        own->setOverrides(o);
        QVERIFY(
            own->findChildren<QToolButton*>(QRegularExpression(u"^chatReactionChip_"_s)).isEmpty());

        // Both rows write into one list in the order of the swipes, so the comparison at the end
        // also catches a signal that should not have come.
        QList<MessageBubbleRules::Swipe> seen;
        for (ChatMessageRow* row : {own, other})
            connect(row, &ChatMessageRow::swiped, this,
                    [&seen](const QString&, MessageBubbleRules::Swipe s) { seen << s; });
        // 40% of the row's width is far enough to count as a swipe, and the 20% used last is not.
        // On a row 480 wide that is 192 against 96.
        const int far = int(own->width() * 0.4);
        // Right to left: leftward is toward the end (the reply panel), rightward deletes.
        own->finishSwipe(-far);
        own->finishSwipe(far);
        other->finishSwipe(-far);
        other->finishSwipe(far);
        other->finishSwipe(-int(other->width() * 0.2));
        // Five swipes, three signals: the own row gives Reply and Delete, the other's row gives
        // Reply. Its rightward swipe gives nothing, since the other's message cannot be deleted,
        // and the short one gives nothing either.
        QCOMPARE(seen, (QList<MessageBubbleRules::Swipe>{MessageBubbleRules::Swipe::Reply,
                                                         MessageBubbleRules::Swipe::Delete,
                                                         MessageBubbleRules::Swipe::Reply}));
    }

    // A picture, two files, a sticker and a voice note go from A to B; B sees each with its
    // bubble. Bad input is refused in Arabic with nothing sent and no temporary file left.
    void attachmentsReachTheOtherSide() {
        Side a(harness, u"chat-media-a"_s), b(harness, u"chat-media-b"_s);
        FakeRecorder recorder;
        withMedia(a, &recorder);
        const QString chatId = chatBetween(a, b);
        QVERIFY(!chatId.isEmpty());
        // Lets the page's own permission check pass, so what follows depends on the attachments
        // alone.
        a.letWrite = true;
        a.open(chatId, b.id(), u"ب"_s);
        b.open(chatId, a.id(), u"أ"_s);
        // Both pages must have finished a first read before anything is sent; from then on, what B
        // shows has come to a page that was already open.
        QVERIFY(
            waitFor([&] { return a.page->streamReads() > 0 && b.page->streamReads() > 0; }, 20000));
        QTemporaryDir dir;

        const QString picture = dir.filePath(u"p.png"_s);
        // A real picture is needed, because the sender reads it: the unreadable one further down
        // is refused.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        await(a.page->attachments()->sendImageAt(picture));
        QVERIFY(waitFor([&] { return ofType(b, MediaType::Image).has_value(); }, 20000));
        const Message sentPicture = *ofType(b, MediaType::Image);
        // The message stores a path inside the chat's folder, not a web address. The row has to
        // turn it into a signed address before it can load the picture, which is what the next
        // wait looks for.
        QVERIFY(sentPicture.mediaUrl->startsWith(u"chat/"_s + chatId + u"/"_s));
        QVERIFY(waitFor(
            [&] {
                // The row can be missing while the list has not built it, and the signed address
                // comes later than the row, so both are polled together.
                ChatMessageRow* row = b.page->rowOf(sentPicture.id);
                return row && row->resolvedMediaUrl().contains(u"/object/sign/chat_media/"_s);
            },
            20000));

        // The capitals in the name matter: the message content must keep `Report.PDF` exactly as
        // it is, while the bubble's label shows only the type.
        await(a.page->attachments()->sendFileAt(
            writeFile(dir.filePath(u"Report.PDF"_s), "%PDF-1.4 test")));
        QVERIFY(waitFor([&] { return ofType(b, MediaType::File).has_value(); }, 20000));
        QCOMPARE(ofType(b, MediaType::File)->content, u"Report.PDF"_s);
        QCOMPARE(b.page->rowOf(ofType(b, MediaType::File)->id)
                     ->findChild<QLabel*>(u"chatBubbleFileLabel"_s)
                     ->text(),
                 u"PDF"_s);

        // Refusals, each in Arabic, nothing sent.
        const int before = int(a.page->messages().size());
        // Cleared before each refusal, otherwise the notice of the one before could satisfy the
        // next check.
        clearSnackBars(a.window.get());
        // `README` has no extension, so the notice names an empty one: the text ends in a bare dot
        // after the colon.
        await(a.page->attachments()->sendFileAt(writeFile(dir.filePath(u"README"_s), "x")));
        QCOMPARE(lastSnack(a), u"نوع الملف غير مدعوم: ."_s);
        clearSnackBars(a.window.get());
        // The name and the first bytes are those of a JPEG but no picture follows, so only an
        // attempt to read the image can refuse it.
        await(a.page->attachments()->sendImageAt(
            writeFile(dir.filePath(u"bad.jpg"_s), "\xFF\xD8\xFF garbage")));
        QVERIFY2(lastSnack(a).startsWith(u"تعذّر قراءة الصورة"_s), qPrintable(lastSnack(a)));
        clearSnackBars(a.window.get());
        // A plain http address is refused before anything is sent, while the https one below goes
        // through.
        await(a.page->attachments()->sendSticker(u"http://tracker.example/a.gif"_s));
        QCOMPARE(lastSnack(a), u"عنوان الملصق غير صالح"_s);
        // The page's list also holds pending copies, so an equal count means that no refused
        // attachment left one behind.
        QCOMPARE(int(a.page->messages().size()), before);

        // A sticker shows at once and stays once stored.
        const QString sticker = u"https://media.example/sticker.gif"_s;
        await(a.page->attachments()->sendSticker(sticker));
        QVERIFY(waitFor(
            [&] {
                // Searched by address, because a sticker's address must arrive unchanged, unlike
                // the picture's, which became a storage path.
                for (const Message& m : b.page->messages())
                    if (m.mediaUrl == sticker)
                        return true;
                return false;
            },
            20000));

        // A voice note: the bar replaces the composer, the note goes as audio, the file goes.
        const int tempBefore = media::TempFiles::instance().count();
        a.page->attachments()->_startRecording();
        QVERIFY(a.page->attachments()->voiceNotes()->isRecording());
        // Position 4 of the bottom area is the recording bar, and 0, checked after the stop, is
        // the composer.
        QCOMPARE(a.bottom(), 4);
        shoot(a.window.get(), u"chat_recording_bar"_s);
        await(a.page->attachments()->_stopRecording());
        QCOMPARE(a.bottom(), 0);
        // The recorder's stop() left the file in place, so the page removed it once the note was
        // sent. The equal count below shows that its entry among the temporary files went too.
        QVERIFY(!QFile::exists(recorder.path));
        QCOMPARE(media::TempFiles::instance().count(), tempBefore);
        QVERIFY(waitFor([&] { return ofType(b, MediaType::Audio).has_value(); }, 20000));
        QVERIFY(ofType(b, MediaType::Audio)->mediaUrl->endsWith(u".m4a"_s));
        QVERIFY(waitFor(
            [&] {
                auto* bubble =
                    b.page->rowOf(ofType(b, MediaType::Audio)->id)->findChild<AudioPlayerBubble*>();
                // The bubble can exist before its address is known, so a valid address is waited
                // for as well.
                return bubble && bubble->url().isValid();
            },
            20000));

        // A recorder that fails to start leaves no clock; cancel and a refused stop leave no file.
        recorder.failStart = true;
        // The exception thrown by start() must end inside this call; if it came out, the test
        // would stop here.
        a.page->attachments()->_startRecording();
        QVERIFY(!a.page->attachments()->voiceNotes()->isRecording());
        QVERIFY(!a.page->attachments()->voiceNotes()->timerActive());
        recorder.failStart = false;
        a.page->attachments()->_startRecording();
        // Copied now because the next recording overwrites `recorder.path`.
        const QString cancelled = recorder.path;
        a.page->attachments()->_cancelRecording();
        QVERIFY(!QFile::exists(cancelled));
        // The clock must return to zero on cancel, or the next recording bar would open with the
        // old time.
        QCOMPARE(a.page->attachments()->voiceNotes()->elapsedText(), u"0:00"_s);
        recorder.emptyStop = true;
        a.page->attachments()->_startRecording();
        // The stop that follows throws and leaves this file on disk, so its absence afterwards is
        // the page's own doing.
        const QString empty = recorder.path;
        clearSnackBars(a.window.get());
        await(a.page->attachments()->_stopRecording());
        // The notice is the text carried by the recorder's exception, shown unchanged.
        QCOMPARE(lastSnack(a), u"لم يُسجَّل شيء"_s);
        QVERIFY(!QFile::exists(empty));
        // Four attempts lie behind this count: one sent, one that never started, one cancelled and
        // one refused at the stop. None may leave an entry.
        QCOMPARE(media::TempFiles::instance().count(), tempBefore);

        // Without a microphone the button says so in Arabic and starts nothing.
        recorder.device = false;
        clearSnackBars(a.window.get());
        auto* mic = a.page->findChild<QToolButton*>(u"chatMic"_s);
        QVERIFY(mic && mic->isVisible());
        QTest::mousePress(mic, Qt::LeftButton);
        QTest::mouseRelease(mic, Qt::LeftButton);
        QVERIFY(waitFor([&] { return lastSnack(a) == u"لا يوجد ميكروفون متصل بهذا الجهاز"_s; }));
        QVERIFY(!a.page->attachments()->voiceNotes()->isRecording());
    }

    // Reactions: counted at once, set, changed and removed (choosing one's own again removes
    // it), each live on the other side; the reactors list names who reacted.
    void reactionsAreCountedAndLive() {
        Side a(harness, u"chat-react-a"_s), b(harness, u"chat-react-b"_s);
        const QString chatId = chatBetween(a, b);
        QVERIFY(await(b.api->sendMessage(chatId, u"تفاعل معي"_s, MediaType::Text)).ok());
        a.open(chatId, b.id(), u"ب"_s);
        b.open(chatId, a.id(), u"أ"_s);
        QVERIFY(waitFor([&] { return a.find(u"تفاعل معي"_s) && b.find(u"تفاعل معي"_s); }, 20000));
        const Message m = *a.find(u"تفاعل معي"_s);
        // Reads what the row shows, not what the message holds, because a reaction appears on the
        // row before the stored message has it. A row that is not built gives an empty map.
        auto counts = [](Side& s, const QString& id) {
            ChatMessageRow* row = s.page->rowOf(id);
            return row ? row->shownCounts() : QMap<QString, int>{};
        };
        using Counts = QMap<QString, int>;
        // Started without waiting for its end, so the next line sees the count while the backend's
        // answer is still on its way. With `await` the check would pass even if the row only
        // changed after the answer.
        spawn(a.page->messageActions()->_applyReaction(m, u"love"_s));
        QCOMPARE(counts(a, m.id), (Counts{{u"love"_s, 1}}));
        QVERIFY(waitFor([&] { return counts(b, m.id) == Counts{{u"love"_s, 1}}; }, 20000));
        // The page's copy must hold `love` before the next choice, since a choice is judged
        // against the message handed in. For that reason the calls below pass a fresh find() and
        // not `m`, which still has no reaction.
        QVERIFY(waitFor([&] { return a.find(u"تفاعل معي"_s)->currentUserReaction == u"love"_s; },
                        20000));
        clearSnackBars(a.window.get());
        await(a.page->messageActions()->_applyReaction(*a.find(u"تفاعل معي"_s), u"fire"_s));
        // A user has one reaction per message: `fire` replaces `love`, so the result is fire 1 and
        // not one of each.
        QCOMPARE(counts(a, m.id), (Counts{{u"fire"_s, 1}}));
        QVERIFY(waitFor([&] { return counts(b, m.id) == Counts{{u"fire"_s, 1}}; }, 20000));
        QCOMPARE(lastSnack(a), u"تم التفاعل مع الرسالة"_s);

        a.page->messageActions()->_showReactionPicker(*a.find(u"تفاعل معي"_s));
        shoot(a.window.get(), u"chat_reaction_picker"_s, {500});
        closeSheet(a.window->findChild<QWidget*>(u"chatReactionPicker"_s));
        await(a.page->messageActions()->_showReactorsList(*a.find(u"تفاعل معي"_s)));
        QVERIFY(waitFor([&] { return a.window->findChild<QWidget*>(u"chatReactorsList"_s); }));
        const auto types = a.window->findChildren<QLabel*>(u"chatReactorType"_s);
        // Only A has reacted, so the list has one entry, and it carries the reaction's key.
        QCOMPARE(types.size(), 1);
        QCOMPARE(types.first()->text(), u"fire"_s);
        closeSheet(a.window->findChild<QWidget*>(u"chatReactorsList"_s));

        // The own reaction chosen again: gone from the counts at once and on B's side.
        QVERIFY(waitFor([&] { return a.find(u"تفاعل معي"_s)->currentUserReaction == u"fire"_s; },
                        20000));
        clearSnackBars(a.window.get());
        // The message passed in already has `fire` as the user's own reaction, which turns the
        // same choice into a removal.
        await(a.page->messageActions()->_applyReaction(*a.find(u"تفاعل معي"_s), u"fire"_s));
        QVERIFY(counts(a, m.id).isEmpty());
        QCOMPARE(lastSnack(a), u"تمت إزالة التفاعل"_s);
        QVERIFY(waitFor([&] { return counts(b, m.id).isEmpty(); }, 20000));
    }

    // Forward to two chats, one refused by its receiver's privacy; a delete for everyone shows
    // on both sides, a refused one gives the bubble back; the action sheet offers by kind.
    void forwardAndDeleteForEveryone() {
        Side a(harness, u"chat-fwd-a"_s), b(harness, u"chat-fwd-b"_s), c(harness, u"chat-fwd-c"_s),
            d(harness, u"chat-fwd-d"_s);
        // All three chats are made before D closes its messages, so the refusal later comes from
        // sending and not from opening the chat.
        const QString ab = chatBetween(a, b);
        const QString ac = chatBetween(a, c);
        const QString ad = chatBetween(a, d);
        QVERIFY(!ab.isEmpty() && !ac.isEmpty() && !ad.isEmpty());
        QVERIFY(await(a.api->sendMessage(ab, u"للنقل"_s, MediaType::Text)).ok());
        a.open(ab, b.id(), u"ب"_s);
        b.open(ab, a.id(), u"أ"_s);
        QVERIFY(waitFor([&] { return a.find(u"للنقل"_s) && b.find(u"للنقل"_s); }, 20000));
        const Message m = *a.find(u"للنقل"_s);
        // The lists are compared in order. `edit` and `delete` come first and only for one's own
        // message; the other four are offered to both sides.
        QCOMPARE(a.page->messageActions()->actionKeys(m, true),
                 (QStringList{u"edit"_s, u"delete"_s, u"reply"_s, u"reactions"_s, u"forward"_s,
                              u"copy"_s}));
        QCOMPARE(b.page->messageActions()->actionKeys(*b.find(u"للنقل"_s), false),
                 (QStringList{u"reply"_s, u"reactions"_s, u"forward"_s, u"copy"_s}));
        a.page->messageActions()->_onMessageLongPress(m.id);
        QVERIFY(waitFor([&] { return a.window->findChild<QWidget*>(u"chatActionSheet"_s); }));
        shoot(a.window.get(), u"chat_action_sheet"_s);
        closeSheet(a.window->findChild<QWidget*>(u"chatActionSheet"_s));

        // D takes messages from nobody now.
        harness.adminRest("POST", u"/rest/v1/user_settings"_s,
                          QJsonObject{{u"user_id"_s, d.id()}, {u"privacy_messages"_s, u"none"_s}});
        const auto outcome = await(a.page->messageActions()->_forwardTo(m, {ac, ad}));
        QVERIFY(outcome.ok());
        // The pair holds delivered and refused: C's chat took the message and D's did not. A
        // refused target is counted and does not make the whole outcome fail.
        QCOMPARE(*outcome.value, (QPair<int, int>{1, 1}));

        // The sheet: "إرسال" waits for a tick.
        clearSnackBars(a.window.get());
        // Not awaited, so that the test can tick a chat and press the button while the forward is
        // under way.
        spawn(a.page->messageActions()->_forwardMessage(m));
        QVERIFY(
            waitFor([&] { return a.window->findChild<QWidget*>(u"chatForwardSheet"_s); }, 20000));
        auto* send = a.window->findChild<QPushButton*>(u"chatForwardSend"_s);
        QVERIFY(!send->isEnabled());
        // Each checkbox is named after its chat's id. Only C's chat is ticked, hence the 1 in the
        // notice below.
        a.window->findChild<QCheckBox*>(u"chatForwardTarget_"_s + ac)->setChecked(true);
        QVERIFY(send->isEnabled());
        shoot(a.window.get(), u"chat_forward_sheet"_s, {500});
        send->click();
        QVERIFY(
            waitFor([&] { return lastSnack(a) == u"تمت إعادة التوجيه إلى 1 محادثة"_s; }, 20000));

        // Delete for everyone (asked first on the screen; here already answered).
        await(a.page->messageActions()->_deleteForEveryone(m, false));
        QVERIFY(waitFor(
            [&] {
                // Looked up by id, because the text that find() searches for is replaced by the
                // deletion. The message keeps its place in the list and only its content and kind
                // change.
                const auto shown = b.page->messageById(m.id);
                return shown && shown->content == u"تم حذف هذه الرسالة"_s &&
                       b.page->rowOf(m.id)->content() == MessageBubbleRules::Content::Deleted;
            },
            20000));
        // A message the backend does not let A delete (B's): the bubble comes back.
        QVERIFY(await(b.api->sendMessage(ab, u"من ب"_s, MediaType::Text)).ok());
        QVERIFY(waitFor([&] { return a.find(u"من ب"_s).has_value(); }, 20000));
        Message notMine = *a.find(u"من ب"_s);
        // Only this local copy is altered. The backend still knows B as the sender, so the refusal
        // comes from there and not from the page.
        notMine.senderId = a.id(); // as if the screen took it for the user's own
        clearSnackBars(a.window.get());
        await(a.page->messageActions()->_deleteForEveryone(notMine, false));
        QCOMPARE(lastSnack(a), u"فشل حذف الرسالة على الخادم"_s);
        // The page hides the bubble before the answer comes, so a refusal has to undo that mark as
        // well as bring the row back to its text.
        QVERIFY(!a.page->messageActions()->isLocallyDeleted(notMine.id));
        QCOMPARE(a.page->rowOf(notMine.id)->content(), MessageBubbleRules::Content::Text);
    }

    // Files are saved into the downloads folder under a safe name, never over another file;
    // an address outside the project's storage or answering 404 says so.
    void filesAreSavedNeverOpened() {
        Side a(harness, u"chat-file-a"_s), b(harness, u"chat-file-b"_s);
        FakeRecorder recorder;
        // B is the one who saves, so B's page gets the temporary downloads folder; no recording is
        // made in this test.
        withMedia(b, &recorder);
        const QString chatId = chatBetween(a, b);
        a.letWrite = true;
        a.open(chatId, b.id(), u"ب"_s);
        b.open(chatId, a.id(), u"أ"_s);
        QTemporaryDir dir;
        await(a.page->attachments()->sendFileAt(writeFile(dir.filePath(u"notes.txt"_s), "hello")));
        QVERIFY(waitFor([&] { return ofType(b, MediaType::File).has_value(); }, 20000));
        const Message file = *ofType(b, MediaType::File);
        // Takes the name beforehand, so that saving under it has to find another.
        writeFile(QDir(downloads.path()).filePath(u"evil.txt"_s), "kept");
        clearSnackBars(b.window.get());
        // The name is traced in two steps: the folders in `..\..\evil.txt` are dropped, leaving
        // `evil.txt`, and as that is taken the file becomes `evil (1).txt`. The name comes from
        // this argument and not from the stored `notes.txt`.
        await(
            b.page->messageActions()->_openFileExternalUrl(*file.mediaUrl, u"..\\..\\evil.txt"_s));
        QVERIFY2(lastSnack(b).startsWith(u"تم حفظ الملف في التنزيلات"_s), qPrintable(lastSnack(b)));
        QFile saved(QDir(downloads.path()).filePath(u"evil (1).txt"_s));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("hello"));
        // The file that was there first must still have its own bytes, which shows the download
        // did not write through it.
        QFile kept(QDir(downloads.path()).filePath(u"evil.txt"_s));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("kept"));

        clearSnackBars(b.window.get());
        await(b.page->messageActions()->_openFileExternalUrl(u"https://elsewhere.example/x.pdf"_s,
                                                             u"x.pdf"_s));
        QCOMPARE(lastSnack(b), u"لا يمكن تنزيل هذا الملف: العنوان ليس من خادم التطبيق"_s);
        // This address does lie in the project's storage, so it passes the address check and fails
        // only at the download, with a different notice. The time in milliseconds makes a name
        // that no stored file has.
        const QString missing = b.api->client().url() + u"/storage/v1/object/public/media/none-"_s +
                                QString::number(QDateTime::currentMSecsSinceEpoch()) + u".pdf"_s;
        clearSnackBars(b.window.get());
        await(b.page->messageActions()->_openFileExternalUrl(missing, u"none.pdf"_s));
        QCOMPARE(lastSnack(b), u"فشل في فتح الملف"_s);
        shoot(b.window.get(), u"chat_files"_s, {500});
    }

    // The official chat's stored paths are signed at every build; web addresses go as they are
    // and a blank path shows nothing.
    void officialMediaIsSigned() {
        Side a(harness, u"chat-official-a"_s);
        int signs = 0;
        a.extra = [&signs](ChatPage::Options& o) {
            // Counts its calls, so the test can tell which addresses were signed. The path is
            // taken by value, as a coroutine keeps its own copy of such a parameter across
            // suspensions.
            o.signOfficialMedia = [&signs](QString path) -> QCoro::Task<std::optional<QString>> {
                ++signs;
                co_return u"https://signed.example/"_s + path;
            };
        };
        a.open(Chat::officialChatId(), QString(), u"Halvio Official"_s);
        QCOMPARE(await(a.page->mediaAddresses()->_resolveOfficialMediaUrl(u"   "_s)).valueOr(),
                 QString());
        QCOMPARE(await(a.page->mediaAddresses()->_resolveOfficialMediaUrl(
                           u"https://cdn.example/a.jpg"_s))
                     .valueOr(),
                 u"https://cdn.example/a.jpg"_s);
        // Neither the blank path nor the full web address may have reached the signer.
        QCOMPARE(signs, 0);
        // The spaces around the path are removed before signing, or they would show up inside the
        // signed address.
        QCOMPARE(await(a.page->mediaAddresses()->_resolveOfficialMediaUrl(u" updates/a.jpg "_s))
                     .valueOr(),
                 u"https://signed.example/updates/a.jpg"_s);
        await(a.page->mediaAddresses()->_resolveOfficialMediaUrl(u"updates/a.jpg"_s));
        // The same path was resolved twice, and both times were signed. An address kept from the
        // first call would leave this at 1.
        QCOMPARE(signs, 2);
        // A blank path gives empty bytes here, as it gave an empty address above.
        QCOMPARE(await(a.page->mediaAddresses()->_getOfficialVideoThumb(u"  "_s)).valueOr(),
                 QByteArray());
    }

    // Every bubble kind in one conversation, with the attachment menu open.
    void everyBubbleKind() {
        Side a(harness, u"chat-kinds-a"_s), b(harness, u"chat-kinds-b"_s);
        const QString chatId = chatBetween(a, b);
        ChatsApi& api = *a.api;
        QVERIFY(await(api.sendMessage(chatId, u"نص مع رابط https://example.org و a@b.org"_s,
                                      MediaType::Text))
                    .ok());
        QVERIFY(await(api.sendMessage(chatId, QString::fromUtf8("\u2764\uFE0F"), MediaType::Emoji))
                    .ok());
        // Forwarding stores a message by its address alone, so the media kinds can be made without
        // uploading a file.
        QVERIFY(await(api.forwardMessageToChat(chatId, u"https://media.example/i.jpg"_s,
                                               MediaType::Image))
                    .ok());
        QVERIFY(await(api.forwardMessageToChat(chatId, u"https://media.example/v.mp4"_s,
                                               MediaType::Video))
                    .ok());
        QVERIFY(await(api.forwardMessageToChat(chatId, u"https://media.example/a.m4a"_s,
                                               MediaType::Audio))
                    .ok());
        QVERIFY(await(api.forwardMessageToChat(chatId, u"https://media.example/report.pdf"_s,
                                               MediaType::File))
                    .ok());
        // A link carries the post's id where the others carry an address, with the shared text as
        // its content.
        QVERIFY(await(api.forwardMessageToChat(chatId, u"7"_s, MediaType::Link,
                                               u"شارك منشوراً معك - Post ID: 7"_s))
                    .ok());
        QVERIFY(
            await(api.forwardMessageToChat(chatId, u"https://media.example/x"_s, MediaType::Voice))
                .ok());
        QVERIFY(await(api.sendMessage(chatId, u"ستُحذف"_s, MediaType::Text)).ok());
        a.open(chatId, b.id(), u"سارة"_s, 900);
        QVERIFY(waitFor([&] { return a.find(u"ستُحذف"_s).has_value(); }, 20000));
        // Deleting this text yields the last kind, the deleted bubble, without which the count
        // below could not be reached.
        await(a.page->messageActions()->_deleteForEveryone(*a.find(u"ستُحذف"_s), false));
        QVERIFY(waitFor(
            [&] {
                QSet<MessageBubbleRules::Content> kinds;
                for (const Message& m : a.page->messages())
                    if (ChatMessageRow* row = a.page->rowOf(m.id))
                        kinds.insert(row->content());
                // Nine messages must give nine different kinds: text, emoji, picture, video,
                // audio, file, link, voice and deleted. Two of them drawn alike would leave 8, and
                // so would a row that is not built, since only built rows are counted.
                return kinds.size() == 9;
            },
            20000));
        a.window->resize(900, 1600);
        shoot(a.window.get(), u"chat_every_bubble"_s);
        // The same call opens and closes the menu, so the second one checks that the state flips
        // back.
        a.page->attachments()->_toggleComposerActions();
        QVERIFY(a.page->attachments()->composerActionsOpen());
        shoot(a.window.get(), u"chat_attachment_menu"_s);
        a.page->attachments()->_toggleComposerActions();
        QVERIFY(!a.page->attachments()->composerActionsOpen());
    }
};

// The .moc include after this line is needed because a Q_OBJECT class defined in a .cpp file has
// its generated code compiled in that same file.
HALVIO_REGISTER_TEST(ChatMediaPageTest)
#include "chat_media_page_test.moc"
