// The conversation builds rows only near the view: what a row showed comes back with the row
// built again after scrolling away — reactions chosen on the screen, a delete for everyone, a
// signed picture address, a voice note that went on playing (or paused where it was) — and a
// swipe cut short by scrolling leaves a row at rest that swipes again.
#include "app/chats/audio_playback_keeper.h"
#include "app/chats/audio_player_bubble.h"
#include "app/chats/chat_message_actions.h"
#include "app/chats/chat_message_row.h"
#include "app/core/app_theme.h"
#include "platform/store/secure_store.h"
#include "platform/ui/lazy_list.h"
#include "tests/app/chats/chat_side.h"
#include "tests/platform/media/media_fixtures.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::await;
using test::Side;
using test::waitFor;

namespace {

enum class Away { Playing, Paused, NeverStarted, NoKeeper, FinishedAway, OldStillThere };

} // namespace

Q_DECLARE_METATYPE(Away)

class ChatRecycledRowsTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;
    QTemporaryDir files;

    QString toneFile(double seconds) {
        const QString path = files.filePath(u"tone_%1.wav"_s.arg(seconds));
        if (!QFile::exists(path))
            test::writeFile(path, test::makeWav(seconds, 16000, [](double) { return 0.5; }));
        return path;
    }

    // Scrolls the conversation to its first message and back to its newest; `whileAway` runs
    // while the row of `id` is not built.
    static bool awayAndBack(Side& s, const QString& id, const std::function<void()>& whileAway) {
        auto* list = s.page->findChild<LazyList*>(u"chatMessageList"_s);
        list->setScrollOffset(0);
        QCoreApplication::processEvents();
        if (s.page->rowOf(id))
            return false;
        if (whileAway)
            whileAway();
        list->setScrollOffset(list->contentExtent());
        QCoreApplication::processEvents();
        return s.page->rowOf(id) != nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        QVERIFY(files.isValid());
    }

    // A bubble that goes hands a started note to the keeper; a bubble of the same message takes
    // it back as it is then. Notes never started, and bubbles without a keeper, leave nothing.
    void voiceNoteOutlivesItsBubble_data() {
        QTest::addColumn<Away>("away");
        QTest::addColumn<double>("seconds");
        QTest::newRow("playing goes on") << Away::Playing << 6.0;
        QTest::newRow("paused keeps its place") << Away::Paused << 6.0;
        QTest::newRow("never started") << Away::NeverStarted << 6.0;
        QTest::newRow("no keeper") << Away::NoKeeper << 6.0;
        QTest::newRow("ends while away") << Away::FinishedAway << 0.6;
        QTest::newRow("built again before the old one went") << Away::OldStillThere << 6.0;
    }
    void voiceNoteOutlivesItsBubble() {
        QFETCH(Away, away);
        QFETCH(double, seconds);
        const QUrl url = QUrl::fromLocalFile(toneFile(seconds));
        QWidget window;
        window.resize(320, 80);
        AudioPlaybackKeeper keeper;
        auto* first = new AudioPlayerBubble(url, true, &window);
        if (away != Away::NoKeeper)
            first->keepWith(&keeper, u"m1"_s);
        window.show();
        qint64 left = 0;
        if (away != Away::NeverStarted) {
            first->_toggle();
            QVERIFY(first->isPlaying());
            QVERIFY(waitFor([&] { return first->position() > 150; }, 10000));
            if (away == Away::Paused)
                first->_toggle();
            left = first->position();
        }
        if (away == Away::OldStillThere) {
            auto* again = new AudioPlayerBubble(QUrl(), true, &window);
            again->keepWith(&keeper, u"m1"_s);
            QVERIFY(again->isPlaying());
            QVERIFY(!first->isPlaying());
            first->_toggle(); // the old one has nothing left to start
            delete first;
            QVERIFY(!keeper.holds(u"m1"_s));
            QVERIFY(again->isPlaying());
            delete again;
            QVERIFY(keeper.isPlaying(u"m1"_s));
            return;
        }
        delete first;
        if (away == Away::NeverStarted || away == Away::NoKeeper) {
            QVERIFY(!keeper.holds(u"m1"_s));
            return;
        }
        QVERIFY(keeper.holds(u"m1"_s));
        if (away == Away::FinishedAway)
            QVERIFY(waitFor([&] { return !keeper.isPlaying(u"m1"_s); }, 10000));
        else
            QTest::qWait(300);

        // The address comes later, as a signed one does: a note playing on can still be paused.
        auto* again = new AudioPlayerBubble(QUrl(), true, &window);
        again->keepWith(&keeper, u"m1"_s);
        QVERIFY(!keeper.holds(u"m1"_s));
        auto* button = again->findChild<QToolButton*>(u"audioToggle"_s);
        switch (away) {
        case Away::Playing:
            QVERIFY(again->isPlaying());
            QVERIFY(again->position() > left);
            QVERIFY(button->isEnabled());
            again->_toggle();
            QVERIFY(!again->isPlaying());
            break;
        case Away::Paused:
            QVERIFY(!again->isPlaying());
            QCOMPARE(again->position(), left);
            QVERIFY(again->barValue() > 0);
            break;
        case Away::FinishedAway:
            QVERIFY(!again->isPlaying());
            QCOMPARE(again->barValue(), 1000);
            break;
        case Away::NeverStarted:
        case Away::NoKeeper:
        case Away::OldStillThere:
            break;
        }
        delete again;
    }

    // Each kind of row state, set on the screen, comes back after its row was dropped.
    void recycledRowKeepsItsState_data() {
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"reaction", "deleted", "picture", "voice", "swipe"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void recycledRowKeepsItsState() {
        QFETCH(QString, kind);
        Side a(harness, u"chat-recycle-a-"_s + kind), b(harness, u"chat-recycle-b-"_s + kind);
        const auto chat = await(a.api->getOrCreateChat(b.id()));
        QVERIFY(chat.ok());
        const QString chatId = *chat.value;
        // 79 older texts, then the message under test, the newest.
        QVERIFY(test::seedTexts(harness, chatId, a.id(), b.id(), 79,
                                QDateTime::currentDateTimeUtc().addSecs(-7200)));
        if (kind == u"picture"_s) {
            QImage picture(320, 240, QImage::Format_RGB32);
            picture.fill(QColor(0x44, 0x8A, 0xFF));
            const QString file = files.filePath(u"picture.jpg"_s);
            QVERIFY(picture.save(file, "JPEG", 80));
            QVERIFY(await(b.api->sendMessage(chatId, QString(), MediaType::Image, file)).ok());
        } else if (kind == u"voice"_s) {
            QVERIFY(
                await(b.api->sendMessage(chatId, QString(), MediaType::Audio, toneFile(8.0))).ok());
        } else {
            // Own for the delete; the other member's for the reply of the swipe.
            Side& sender = kind == u"deleted"_s ? a : b;
            QVERIFY(await(sender.api->sendMessage(chatId, u"الأخيرة"_s, MediaType::Text)).ok());
        }
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->messages().size() == 80; }, 20000));
        const Message target = a.page->messages().last();
        QVERIFY(waitFor([&] { return a.page->rowOf(target.id) != nullptr; }, 10000));
        ChatMessageRow* row = a.page->rowOf(target.id);
        std::function<void()> whileAway;

        if (kind == u"reaction"_s) {
            await(a.page->messageActions()->_applyReaction(target, u"fire"_s));
        } else if (kind == u"deleted"_s) {
            await(a.page->messageActions()->_deleteForEveryone(target, false));
        } else if (kind == u"picture"_s) {
            QVERIFY(waitFor([&] { return !a.page->rowOf(target.id)->resolvedMediaUrl().isEmpty(); },
                            20000));
        } else if (kind == u"voice"_s) {
            // Looked up each time: a new copy of the message (its read time) fills the row anew,
            // and the note goes on in the new bubble.
            const auto bubble = [&] {
                ChatMessageRow* now = a.page->rowOf(target.id);
                return now ? now->findChild<AudioPlayerBubble*>() : nullptr;
            };
            QVERIFY(waitFor(
                [&] { return bubble() && bubble()->url().isValid() && !bubble()->url().isEmpty(); },
                20000));
            bubble()->_toggle();
            QVERIFY(waitFor([&] { return bubble()->position() > 150; }, 20000));
            QVERIFY(bubble()->isPlaying());
            whileAway = [&] {
                // Once the dropped row is gone its note plays on in the keeper.
                QVERIFY(waitFor([&] { return a.page->audioKeeper()->isPlaying(target.id); }, 5000));
                QTest::qWait(200);
            };
        } else if (kind == u"swipe"_s) {
            // A drag under way when the list scrolls.
            auto* slide = row->findChild<QWidget*>(u"chatMessageSlide"_s);
            const QPoint at = row->rect().center();
            QTest::mousePress(row, Qt::LeftButton, {}, at);
            QTest::mouseMove(row, at + QPoint(-row->width() / 5, 0));
            QVERIFY(slide->x() < row->layout()->contentsMargins().left());
        }
        const QString addressBefore = row->resolvedMediaUrl();
        QVERIFY(awayAndBack(a, target.id, whileAway));
        row = a.page->rowOf(target.id);

        if (kind == u"reaction"_s) {
            QCOMPARE(row->shownReaction(), u"fire"_s);
            QCOMPARE(row->shownCounts().value(u"fire"_s), 1);
            QVERIFY(row->findChild<QToolButton*>(u"chatReactionChip_fire"_s));
        } else if (kind == u"deleted"_s) {
            QCOMPARE(row->content(), MessageBubbleRules::Content::Deleted);
        } else if (kind == u"picture"_s) {
            // At once, before the row is painted: the address signed for the first row.
            QCOMPARE(row->resolvedMediaUrl(), addressBefore);
        } else if (kind == u"voice"_s) {
            auto* bubble = row->findChild<AudioPlayerBubble*>();
            QVERIFY(bubble->isPlaying());
            QVERIFY(bubble->position() > 150);
            QVERIFY(!a.page->audioKeeper()->holds(target.id));
        } else if (kind == u"swipe"_s) {
            auto* slide = row->findChild<QWidget*>(u"chatMessageSlide"_s);
            QCOMPARE(slide->x(), row->layout()->contentsMargins().left());
            // The button comes up over the new row: it was not pressed there, nothing happens.
            QTest::mouseRelease(row, Qt::LeftButton, {}, row->rect().center());
            QVERIFY(!a.page->findChild<QWidget*>(u"chatReplyBar"_s)->isVisibleTo(a.page));
            // The rebuilt row swipes as any: the other member's message becomes the answered one.
            row->finishSwipe(-int(row->width() * 0.4));
            auto* reply = a.page->findChild<QWidget*>(u"chatReplyBar"_s);
            QVERIFY(reply->isVisibleTo(a.page));
        }
    }

    // The conversation with its rows built lazily, at the three widths, light and dark.
    void screenshots() {
        Side a(harness, u"chat-recycle-shot-a"_s), b(harness, u"chat-recycle-shot-b"_s);
        const auto chat = await(a.api->getOrCreateChat(b.id()));
        QVERIFY(chat.ok());
        const QString chatId = *chat.value;
        QJsonArray rows;
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3 * 86400);
        for (int i = 0; i < 60; ++i)
            rows.append(QJsonObject{
                {u"chat_id"_s, chatId},
                {u"sender_id"_s, i % 3 ? a.id() : b.id()},
                {u"content"_s, i % 7 == 0 ? QString(u"رسالة أطول قليلًا تلتف على أكثر من سطر "
                                                    u"حين يضيق العرض، رقم "_s +
                                                    QString::number(i))
                                          : QString(u"رسالة "_s + QString::number(i))},
                {u"created_at"_s, start.addSecs(i * 1800).toString(Qt::ISODateWithMs)}});
        QVERIFY(harness.adminRest("POST", u"/rest/v1/messages"_s, rows).isArray());
        a.open(chatId, b.id(), u"ب"_s);
        QVERIFY(waitFor([&] { return a.page->messages().size() == 60; }, 20000));
        QVERIFY(waitFor([&] { return a.page->rowOf(a.page->messages().last().id); }, 10000));
        auto* list = a.page->findChild<LazyList*>(u"chatMessageList"_s);
        QVERIFY(list->builtRows().size() < 60);
        test::shootChat(a.window.get(), u"chat_lazy_list"_s);
        // After a resize the newest message is still in view.
        const QRect newest = a.page->rowOf(a.page->messages().last().id)->geometry();
        QVERIFY(newest.intersects(list->viewport()->rect()));
    }
};

HALVIO_REGISTER_TEST(ChatRecycledRowsTest)
#include "chat_recycled_rows_test.moc"
