// Notes: how a row becomes a note and back, the texts of its times, counts and cards; then
// against halvio-backend two clients of one user and one of another: what each sees, the search
// with filter characters, the statistics, the export file and its import into another account,
// the editor's auto-save and flush on close, the toggles, the offline cache, and the screens.
#include "app/core/app_theme.h"
#include "app/notes/create_note_page.h"
#include "app/notes/note.h"
#include "app/notes/note_card.h"
#include "app/notes/note_card_actions.h"
#include "app/notes/note_details_page.h"
#include "app/notes/note_list_view.h"
#include "app/notes/notes_page.h"
#include "app/notes/notes_search_page.h"
#include "app/notes/notes_service.h"
#include "app/notes/notes_settings_page.h"
#include "app/offline/offline_cache_service.h"
#include "app/offline/offline_service.h"
#include "app/offline/offline_settings.h"
#include "platform/device/connectivity.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/signed_in_pool.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::Note;
using halvio::NotesService;
using halvio::NoteType;
using halvio::TaskStatus;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::SignedInClient;

namespace {

// The smallest row the tests treat as valid; what it leaves out shows the defaults of
// Note::fromJson. Keys in extra replace those of the same name, but a key cannot be removed this
// way. The two times differ on purpose: one has milliseconds and Z, the other microseconds and a
// numeric offset.
QJsonObject row(QJsonObject extra = {}) {
    QJsonObject r{{u"id"_s, u"n1"_s},
                  {u"user_id"_s, u"u1"_s},
                  {u"title"_s, u"عنوان"_s},
                  {u"content"_s, u"نص"_s},
                  {u"created_at"_s, u"2026-01-01T10:00:00.000Z"_s},
                  {u"updated_at"_s, u"2026-01-02T10:00:00.123456+00:00"_s}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

// A plain personal note, neither pinned nor public and without tags. Status, reminder and due date
// are not set here; tests that need them fill them in on the returned value.
NotesService::NoteFields fields(const QString& title, const QString& body) {
    NotesService::NoteFields f;
    f.title = title;
    f.content = body;
    f.type = NoteType::Note;
    f.category = halvio::NoteCategory::Personal;
    f.tags = QStringList();
    f.isPinned = false;
    f.isPublic = false;
    return f;
}

// The user the offline cache files its entries under: the process client's.
QString cacheUser() {
    // Reads the process-wide client, not the clients the tests sign in for their users. If there
    // is no client or no session the result is the empty string, which the cache tests then use as
    // the user in their keys.
    auto* client = halvio::supabase::SupabaseClient::instance();
    const auto session = client ? client->auth().currentSession() : std::nullopt;
    return session ? session->user.id : QString();
}

// Adds eight random hex digits, so a search for the word cannot meet notes left by another test or
// an earlier run. The Id128 form has no braces or hyphens, so the suffix brings in no filter
// characters.
QString unique(const QString& stem) {
    return stem + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

} // namespace

// The tests share one backend and take their accounts from a pool. QtTest calls the private slots
// in the order of their declaration, with each _data slot supplying the rows of the test that
// follows it.
class NotesTest : public QObject {
    Q_OBJECT

    BackendHarness harness;
    // Must stay below harness: members are built in the order of their declaration and destroyed
    // in reverse, and the pool is constructed from the harness.
    halvio::test::SignedInPool users{harness, u"notes"_s};

private Q_SLOTS:
    // Runs once before the first test and sets process-wide state the later tests rely on: the
    // text direction, a secret store in memory instead of the system's, short pauses, and a fixed
    // answer to whether there is a network.
    void initTestCase() {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        halvio::SecureStore::useInMemoryBackend();
        halvio::OfflineService::setPauseUnitForTesting(std::chrono::milliseconds(20));
        // Online as far as the machine can tell: failures come from the backend's answers.
        halvio::Connectivity::instance().setOverride(QStringList{u"wifi"_s});
        // Points the reachability probe at the test backend itself, so that no outside address has
        // to answer.
        halvio::OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    }

    // Names that are not known are replaced and not refused: a type becomes note, a category
    // other, a status pending. Category names are matched with their case, so "Work" is unknown. A
    // status that is absent stays absent, which the table writes as "-".
    void rowsBecomeNotes_data() {
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("status"); // "-": none
        QTest::newRow("unknown type")
            << QJsonObject{{u"type"_s, u"memo"_s}} << u"note"_s << u"other"_s << u"-"_s;
        QTest::newRow("capital category")
            << QJsonObject{{u"category"_s, u"Work"_s}} << u"note"_s << u"other"_s << u"-"_s;
        QTest::newRow("unknown status") << QJsonObject{{u"task_status"_s, u"done"_s}} << u"note"_s
                                        << u"other"_s << u"pending"_s;
        QTest::newRow("stored names") << QJsonObject{{u"type"_s, u"task"_s},
                                                     {u"category"_s, u"study"_s},
                                                     {u"task_status"_s, u"inProgress"_s}}
                                      << u"task"_s << u"study"_s << u"inProgress"_s;
    }
    void rowsBecomeNotes() {
        QFETCH(QJsonObject, extra);
        QFETCH(QString, type);
        QFETCH(QString, category);
        QFETCH(QString, status);
        const Note n = Note::fromJson(row(extra));
        QCOMPARE(halvio::NoteKinds::look(n.type).stored, type);
        QCOMPARE(halvio::NoteKinds::look(n.category).stored, category);
        QCOMPARE(n.taskStatus ? halvio::NoteKinds::look(*n.taskStatus).stored : u"-"_s, status);
        QVERIFY(n.tags.isEmpty() && !n.isPinned && !n.isPublic && !n.isArchived);
        // The row has a text but no word_count, and the count is still 0: reading takes the stored
        // number and does not count the words again.
        QCOMPARE(n.wordCount, 0);
        // The map has its 18 keys, and gives the same note back.
        const QJsonObject map = n.toJson();
        // The number and the names of the keys are both checked, so a field added to Note has to
        // appear in keyOrder and in this count.
        QCOMPARE(map.keys().size(), 18);
        for (const QString& k : Note::keyOrder())
            QVERIFY(map.contains(k));
        // Dates that are not set are written as null under their keys and not left out, which
        // keeps the map at its full size.
        QVERIFY(map.value(u"reminder_date"_s).isNull() && map.value(u"due_date"_s).isNull());
        const Note back = Note::fromJson(map);
        QCOMPARE(back.toJson(), map);
    }

    // A value of the wrong JSON type is an error, while an unknown name of the right type falls
    // back to a default as in the test above. Nothing is converted: "true" is not a flag and "3"
    // is not a count.
    void brokenRowsAreRefused_data() {
        QTest::addColumn<QJsonObject>("bad");
        QTest::newRow("title not text") << row({{u"title"_s, 5}});
        // Built by a lambda that is called on the spot, because row() can add or replace keys but
        // not drop one.
        QTest::newRow("no id") << [] {
            QJsonObject r = row();
            r.remove(u"id"_s);
            return r;
        }();
        QTest::newRow("time abc") << row({{u"created_at"_s, u"abc"_s}});
        QTest::newRow("flag as text") << row({{u"is_pinned"_s, u"true"_s}});
        QTest::newRow("count as text") << row({{u"word_count"_s, u"3"_s}});
        QTest::newRow("tags not texts") << row({{u"tags"_s, QJsonArray{1, 2}}});
    }
    void brokenRowsAreRefused() {
        QFETCH(QJsonObject, bad);
        // Accepts any type derived from std::exception, so the test does not fix which one is
        // thrown.
        QVERIFY_THROWS_EXCEPTION(std::exception, Note::fromJson(bad));
    }

    // The functions take the present moment as an argument, so the checks near a limit do not
    // depend on how long the test takes.
    void textsOfANote() {
        Note n = Note::fromJson(row());
        // Exactly 100 characters are shown whole. One more cuts the preview back to 100 and adds
        // three dots, so the longest preview has 103 characters.
        n.content = QString(100, u'ن');
        QCOMPARE(n.preview(), n.content);
        n.content += u'x';
        QCOMPARE(n.preview(), QString(100, u'ن') + u"..."_s);
        // Markup is removed from the preview, leaving the bare word.
        n.content = u"<b>كلمة</b>"_s;
        QCOMPARE(n.preview(), u"كلمة"_s);

        const QDateTime now = QDateTime::currentDateTime();
        // Pairs of an age in seconds and its text. 59 seconds still reads as now, and so does a
        // time 30 seconds ahead, which a device with a slow clock can meet. 30 hours hold one
        // whole day and read as yesterday; 50 hours hold two.
        const QList<std::pair<qint64, QString>> ages{{59, u"الآن"_s},
                                                     {-30, u"الآن"_s},
                                                     {59 * 60, u"منذ 59 دقيقة"_s},
                                                     {23 * 3600, u"منذ 23 ساعة"_s},
                                                     {30 * 3600, u"أمس"_s},
                                                     {50 * 3600, u"2 أيام"_s}};
        for (const auto& [seconds, text] : ages) {
            n.updatedAt = now.addSecs(-seconds);
            QCOMPARE(n.formattedUpdatedDate(now), text);
        }
        // Eight days are too far back for a relative text, so the plain date appears, with day and
        // month not padded to two digits.
        n.createdAt = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
        QCOMPARE(n.formattedCreatedDate(QDateTime(QDate(2024, 3, 13), QTime(12, 0))),
                 u"5/3/2024"_s);
        n.createdAt = QDateTime(QDate(2024, 3, 5), QTime(9, 5));
        QCOMPARE(n.formattedCreatedDate(QDateTime(QDate(2024, 3, 5), QTime(11, 5))),
                 u"اليوم 09:05"_s);
        // Whole 24-hour periods count, not calendar days.
        n.createdAt = QDateTime(QDate(2024, 3, 4), QTime(23, 0));
        // Only eleven hours lie between the two times. No whole day has passed, so a note from the
        // evening before still reads as today.
        QCOMPARE(n.formattedCreatedDate(QDateTime(QDate(2024, 3, 5), QTime(10, 0))),
                 u"اليوم 23:00"_s);

        // A note without a due date is not overdue. With one, it becomes overdue once that moment
        // has passed, tested a minute to each side of now.
        QVERIFY(!n.isOverdue());
        n.dueDate = now.addSecs(60);
        QVERIFY(!n.isOverdue(now));
        n.dueDate = now.addSecs(-60);
        QVERIFY(n.isOverdue(now));

        // The card goes by calendar days, unlike formattedCreatedDate above: it is given a date
        // and not a moment, and 9 May at 18:30 is yesterday for any hour of 10 May. Further dates
        // show day and month without the year.
        const QDate today(2026, 5, 10);
        QCOMPARE(
            halvio::NoteCard::_formatDateTime(QDateTime(QDate(2026, 5, 9), QTime(18, 30)), today),
            u"أمس 18:30"_s);
        QCOMPARE(
            halvio::NoteCard::_formatDateTime(QDateTime(QDate(2026, 5, 11), QTime(8, 5)), today),
            u"غداً 08:05"_s);
        QCOMPARE(
            halvio::NoteCard::_formatDateTime(QDateTime(QDate(2026, 6, 7), QTime(9, 0)), today),
            u"7/6 09:00"_s);
        // The details page writes the full date with its year and uses no relative words. Hours
        // and minutes are padded to two digits, day and month are not.
        QCOMPARE(
            halvio::NoteDetailsPage::_formatDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7))),
            u"5/3/2025 09:07"_s);
    }

    // The card's menu opens without waiting inside the tap: a card the list rebuilds while the
    // menu is open takes its menu with it, and a choice still reaches the card.
    void cardMenuWithoutWaiting_data() {
        // Each row takes one way out of the open menu: an entry is chosen, or the card is
        // destroyed beneath it.
        QTest::addColumn<bool>("deleteCard");
        QTest::addRow("pin chosen") << false;
        QTest::addRow("card rebuilt away") << true;
    }
    void cardMenuWithoutWaiting() {
        QFETCH(bool, deleteCard);
        Note note = Note::fromJson(row());
        int pins = 0;
        halvio::NoteCard::Callbacks callbacks;
        callbacks.pin = [&pins] { ++pins; };
        QWidget window;
        window.resize(500, 300);
        // QPointer turns null when the card is deleted, which lets the test see the deletion and
        // keeps the last delete harmless.
        QPointer<halvio::NoteCard> card = new halvio::NoteCard(note, callbacks, &window);
        window.show();
        auto* button = card->findChild<QToolButton*>(u"note_card_menu"_s);
        QVERIFY(button);
        QPointer<QMenu> menu;
        bool opened = false;
        // Runs inside the menu if it waits in the tap, after the tap if it does not.
        QTimer::singleShot(0, &window, [&] {
            // The menu is found as the application's active popup. If none is open yet, the
            // callback returns, opened stays false and the wait below runs out.
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            opened = true;
            // Destroys the card while its menu is showing, as a list does when it rebuilds its
            // rows. The menu is expected to go with it, so nothing may touch it after this.
            if (deleteCard) {
                delete card;
                return;
            }
            // The first entry is the pin action. Calling trigger() runs it without a mouse event,
            // so the menu does not close by itself and is closed on the next line.
            menu->actions().first()->trigger();
            menu->close();
        });
        halvio::test::click(button);
        QVERIFY(halvio::test::waitFor([&] { return opened && (deleteCard ? !card : pins == 1); }));
        // The menu must be destroyed in both rows and not only hidden; otherwise each tap would
        // leave one behind.
        QVERIFY(halvio::test::waitFor([&] { return !menu; }));
        QCOMPARE(pins, deleteCard ? 0 : 1);
        // Does nothing when the card is already gone. Otherwise the card leaves its parent as it
        // is deleted, so the window does not delete it a second time.
        delete card;
    }

    // A card action tells its list after the backend took it, words a refusal through the
    // list, and leaves alone a list that closed before the answer.
    void cardActionsReportToTheirList_data() {
        // The first two rows are plain successes, the third runs the action as a user who does not
        // own the note, and the last removes the page while the answer is still on its way.
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("othersNote");
        QTest::addColumn<bool>("pageCloses");
        QTest::addRow("pin") << u"pin"_s << false << false;
        QTest::addRow("archive") << u"archive"_s << false << false;
        QTest::addRow("pin of another's note") << u"pin"_s << true << false;
        QTest::addRow("list closed first") << u"archive"_s << false << true;
    }
    void cardActionsReportToTheirList() {
        QFETCH(QString, action);
        QFETCH(bool, othersNote);
        QFETCH(bool, pageCloses);
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        NotesService notesA(a->client()), notesB(b->client());
        HALVIO_AWAIT_OK(made, notesA.createNote(fields(unique(u"بطاقة"_s), u"نص"_s)));
        // A bare widget is enough to play the list's page, since the actions here only have to
        // notice whether it still exists.
        QPointer<QWidget> page = new QWidget;
        int changes = 0;
        QStringList refusals;
        // The note belongs to A. Passing B's service makes the backend turn the action down, which
        // is how the refusal is produced without faking an answer.
        halvio::NoteCardActions actions(
            page, othersNote ? &notesB : &notesA, [&changes] { ++changes; },
            [&refusals](const std::exception&, const QString& label) {
                refusals << label;
                return label;
            });
        const Note note = *made.value;
        // Starts the action without waiting for it. That gap is what lets the next step delete the
        // page before the answer has been handled.
        auto pending =
            halvio::test::start(action == u"pin" ? actions.pin(note) : actions.archive(note));
        if (pageCloses)
            delete page.data();
        QVERIFY(pending->wait(halvio::test::kAwaitLimit));
        // The action itself ends well even when the backend refuses, because the refusal goes to
        // the list's callback and is not thrown to the caller.
        QVERIFY2(pending->ok(), qPrintable(pending->describe()));
        const bool taken = !othersNote && !pageCloses;
        QCOMPARE(changes, taken ? 1 : 0);
        // Only the refusal puts a label here. The closed list gets neither a change nor a message.
        QCOMPARE(refusals, othersNote ? QStringList{u"خطأ"_s} : QStringList{});
        if (taken) {
            // Reads the note again, so the check rests on what the backend stored and not on what
            // the action reported.
            HALVIO_AWAIT_OK(stored, notesA.getNote(note.id));
            QVERIFY(stored.value->has_value());
            const Note& row = **stored.value;
            QCOMPARE(action == u"pin" ? row.isPinned : row.isArchived, true);
        }
        // A QPointer that is already null yields a null pointer, so this does nothing in the row
        // that closed the page.
        delete page.data();
        QVERIFY(a->settle() && b->settle());
    }

    // The two counters differ on markup. The stored count ignores tags, so an empty paragraph has
    // 0 words; the live one gives 1 for it. A lone "<" with no closing bracket is not a tag and
    // counts as a word in both, which makes "a < b" three.
    void wordsAndCharacters_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("live");
        QTest::newRow("empty") << QString() << 0 << 0;
        QTest::newRow("spaces") << u"    "_s << 0 << 0;
        QTest::newRow("empty paragraph") << u"<p></p>"_s << 0 << 1;
        QTest::newRow("three words") << u"  كلمة   كلمة\nكلمة "_s << 3 << 3;
        QTest::newRow("tags inside") << u"<b>مرحبا</b> بكم"_s << 2 << 2;
        QTest::newRow("unclosed bracket") << u"a < b"_s << 3 << 3;
    }
    void wordsAndCharacters() {
        QFETCH(QString, body);
        QFETCH(int, stored);
        QFETCH(int, live);
        QCOMPARE(NotesService::wordCount(body), stored);
        // For a blank body the test puts in 0 itself and does not call liveWordCount, so its
        // result for blank text is not settled here.
        QCOMPARE(body.trimmed().isEmpty() ? 0 : NotesService::liveWordCount(body), live);
        // Spaces and the line break count too: two spaces, a, three spaces, b, the break, c and
        // one space make ten.
        QCOMPARE(NotesService::characterCount(u"  a   b\nc "_s), 10);
    }

    // Two clients of A and one of B: each sees only their own notes, everywhere.
    void twoUsersSeeOnlyTheirOwn() {
        // Checked first, so a backend that failed to start is named as the cause instead of
        // showing up as a failed sign-in.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
        // The exact totals below hold only if the accounts taken here start without notes.
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        // A second client signed in as the same user. What it sees must have come through the
        // backend, since it shares no service object with the first.
        auto a2 = std::make_unique<SignedInClient>(harness, a->user());
        QVERIFY(a2->ok());
        NotesService notesA(a->client()), notesA2(a2->client()), notesB(b->client());
        const QString word = unique(u"سفر"_s);

        HALVIO_AWAIT_OK(plain, notesA.createNote(fields(u"رحلة "_s + word, u"حقيبة وجواز"_s)));
        NotesService::NoteFields task = fields(u"مهمة"_s, u"احجز الفندق"_s);
        task.type = NoteType::Task;
        task.taskStatus = TaskStatus::InProgress;
        // The word is given twice on purpose. The list of tags further down must show it once.
        task.tags = QStringList{word, u"عمل"_s, word};
        // A day ahead, so that the reminder still lies in the future when the upcoming ones are
        // asked for.
        task.reminderDate = QDateTime::currentDateTimeUtc().addDays(1);
        HALVIO_AWAIT_OK(made, notesA.createNote(task));
        QCOMPARE(made.value->wordCount, 2);
        QCOMPARE(made.value->userId, a->userId());
        // No HTML was supplied, and the field stays unset instead of being filled from the text.
        QVERIFY(!made.value->htmlContent);

        HALVIO_AWAIT_OK(listA2, notesA2.getUserNotes());
        QCOMPARE(listA2.value->size(), 2);
        HALVIO_AWAIT_OK(stats, notesA2.getNotesStats());
        // A has two notes, but only one is a task. That task is in progress and still counts as
        // pending.
        QCOMPARE(stats.value->value(u"total_tasks"_s), 1);
        QCOMPARE(stats.value->value(u"pending_tasks"_s), 1);
        QCOMPARE(stats.value->keys().size(), 7);
        HALVIO_AWAIT_OK(reminders, notesA2.getUpcomingReminders());
        QCOMPARE(reminders.value->size(), 1);
        HALVIO_AWAIT_OK(tags, notesA2.getAllTags());
        QStringList expectedTags{word, u"عمل"_s};
        // The expected tags are sorted with QString's own comparison, by code unit and not by the
        // rules of a language, and the service must return them in the same order.
        std::sort(expectedTags.begin(), expectedTags.end());
        QCOMPARE(*tags.value, expectedTags);

        HALVIO_AWAIT_OK(listB, notesB.getUserNotes());
        QVERIFY(listB.value->isEmpty());
        HALVIO_AWAIT_OK(searchB, notesB.searchNotes(word));
        QVERIFY(searchB.value->isEmpty());
        HALVIO_AWAIT_OK(tagsB, notesB.getAllTags());
        QVERIFY(tagsB.value->isEmpty());
        HALVIO_AWAIT_OK(statsB, notesB.getNotesStats());
        QCOMPARE(statsB.value->value(u"total_notes"_s), 0);
        HALVIO_AWAIT_OK(exportB, notesB.exportNotes());
        QCOMPARE(exportB.value->value(u"notes_count"_s).toInt(), 0);
        // Asking for another user's note is no error. The call succeeds with an empty value, just
        // as if the note did not exist.
        HALVIO_AWAIT_OK(getB, notesB.getNote(made.value->id));
        QVERIFY(!getB.value->has_value());

        // B's writes of A's note change nothing; B's auto-save completes quietly.
        HALVIO_AWAIT_OK(saved, notesB.autoSave(made.value->id, u"مسروق"_s));
        // The operations answer differently to a note that is not B's: update and pin fail, while
        // auto-save and delete report success and have no effect. A caller cannot conclude from
        // the success of those two that a row was touched.
        const auto updateB = await(notesB.updateNote(made.value->id, fields(u"x"_s, u"y"_s)));
        QVERIFY(!updateB.ok());
        QVERIFY(!await(notesB.togglePin(made.value->id)).ok());
        HALVIO_AWAIT_OK(deleteB, notesB.deleteNote(made.value->id));
        HALVIO_AWAIT_OK(again, notesA.getNote(made.value->id));
        QVERIFY(again.value->has_value());
        // Read back as A: the text is still the original, so neither the auto-save nor the update
        // went through, and the note itself outlived the delete.
        QCOMPARE((*again.value)->content, u"احجز الفندق"_s);

        // The search: a tag as a whole element, a title by a part of it, no archived notes.
        HALVIO_AWAIT_OK(byTag, notesA.searchNotes(word));
        // One note is found by the word in its title, the other by the word among its tags.
        QCOMPARE(byTag.value->size(), 2);
        // Archiving the plain note leaves the task as the only one that the normal list and the
        // search return.
        HALVIO_AWAIT_OK(archived, notesA.toggleArchive(plain.value->id));
        QVERIFY(archived.value->isArchived);
        HALVIO_AWAIT_OK(afterArchive, notesA.searchNotes(word));
        QCOMPARE(afterArchive.value->size(), 1);
        HALVIO_AWAIT_OK(active, notesA.getUserNotes());
        QCOMPARE(active.value->size(), 1);
        // With true the call returns the archived notes alone and not both kinds together: the
        // result is 1, not 2.
        HALVIO_AWAIT_OK(archive, notesA.getUserNotes(true));
        QCOMPARE(archive.value->size(), 1);
        QVERIFY(a->settle() && a2->settle() && b->settle());
    }

    // Filter characters in a search match only themselves and never add a condition.
    void searchTextIsOnlyText() {
        auto a = users.take();
        QVERIFY(a->ok());
        NotesService notes(a->client());
        // Holds characters that mean something in a filter: % and _ are wildcards of SQL LIKE, the
        // backslash escapes, and commas, dots, brackets and quotes divide or wrap the parts of a
        // PostgREST condition.
        const QString odd = u"%_*\\,.:(){}\""_s;
        HALVIO_AWAIT_OK(one, notes.createNote(fields(u"رموز "_s + odd, u"نص"_s)));
        // The second note has none of these characters. If a lone % acted as a wildcard, it would
        // match this note too and the comparison of ids would fail.
        HALVIO_AWAIT_OK(other, notes.createNote(fields(u"عادية"_s, u"بلا رموز"_s)));
        const QStringList queries{odd,    u"%"_s, u"_"_s,  u"*"_s,         u"\\"_s,
                                  u","_s, u")"_s, u"\""_s, u"title.eq.x"_s};
        for (const QString& q : queries) {
            const auto found = await(notes.searchNotes(q));
            QVERIFY2(found.ok(), qPrintable(q + u": "_s + found.describe()));
            QStringList ids;
            for (const Note& n : *found.value)
                ids << n.id;
            // "title.eq.x" looks like a condition, but as text it occurs in neither note, so the
            // right answer is an empty list and not an error.
            const QStringList expected =
                q == u"title.eq.x"_s ? QStringList() : QStringList{one.value->id};
            QCOMPARE(ids, expected);
        }
        // A search text of 10000 characters must still be answered, with nothing found, and not
        // fail for its length.
        HALVIO_AWAIT_OK(longQuery, notes.searchNotes(QString(10000, u'ن')));
        QVERIFY(longQuery.value->isEmpty());
        QVERIFY(a->settle());
    }

    // Export of A's notes, then its import into B's account: new notes of B's.
    void exportAndImport() {
        // B starts with no notes, so the three that are found there later can only come from the
        // import.
        auto a = users.take(), b = users.take();
        QVERIFY(a->ok() && b->ok());
        NotesService notesA(a->client()), notesB(b->client());
        for (int i = 0; i < 3; ++i)
            QVERIFY(await(notesA.createNote(fields(u"مذكرة %1"_s.arg(i), u"نص"_s))).ok());
        QTemporaryDir folder;
        // The last entry is the folder for the export file. Giving a temporary one keeps the test
        // out of the user's own folders.
        halvio::NotesSettingsPage page({&notesA, {}, folder.path()});
        QVERIFY(halvio::test::waitFor([&] { return !page.isLoading(); }));
        QCOMPARE(page.stats().value(u"active_notes"_s), 3);
        page.show();
        // The export ends only after its closing dialog is confirmed, so it is started here and
        // waited for after the click. Waiting for it at this point would block until the time
        // limit.
        const auto exported = halvio::test::start(page._export());
        QVERIFY(halvio::test::waitFor([&] { return !page.lastExportPath().isEmpty(); }));
        auto* ok = halvio::test::findByName<QPushButton>(page.window(), u"notes_export_ok"_s);
        // The path can be known before the dialog is up, so the button is looked up again on each
        // try until it exists.
        QVERIFY(halvio::test::waitFor([&] {
            ok = halvio::test::findByName<QPushButton>(page.window(), u"notes_export_ok"_s);
            return ok;
        }));
        ok->click();
        QVERIFY(exported->wait(halvio::test::kAwaitLimit));
        const QString path = page.lastExportPath();
        QVERIFY(QFileInfo(path).fileName().startsWith(u"notes_export_"_s));
        // The name is built around a time, and a colon is not allowed in file names on Windows.
        QVERIFY(!QFileInfo(path).fileName().contains(u':'));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Key order is checked on the raw bytes, because a QJsonObject does not keep the order in
        // which keys were written.
        const QByteArray text = file.readAll();
        // The file keeps the export's own key order.
        QVERIFY(text.indexOf("\"export_date\"") < text.indexOf("\"notes_count\""));
        QVERIFY(text.indexOf("\"id\"") < text.indexOf("\"updated_at\""));
        const QJsonObject doc = QJsonDocument::fromJson(text).object();
        QCOMPARE(doc.value(u"notes_count"_s).toInt(), 3);
        // Each exported note carries the same 18 keys that Note::toJson gives.
        for (const QJsonValue& n : doc.value(u"notes"_s).toArray())
            QCOMPARE(n.toObject().size(), 18);

        HALVIO_AWAIT_OK(imported,
                        notesB.importNotes(halvio::NotesSettingsPage::readImportFile(path)));
        QCOMPARE(*imported.value, 3);
        HALVIO_AWAIT_OK(listB, notesB.getUserNotes());
        QCOMPARE(listB.value->size(), 3);
        // The file names A as the owner, but the imported notes must belong to the account that
        // imports them.
        for (const Note& n : *listB.value)
            QCOMPARE(n.userId, b->userId());
        HALVIO_AWAIT_OK(listA, notesA.getUserNotes());
        // A still has three, so the import made copies and did not move the notes.
        QCOMPARE(listA.value->size(), 3);
        QVERIFY(a->settle() && b->settle());
    }

    // Three kinds of result: -1 for a refused file, 0 for a valid file without notes, and 1 where
    // one entry of several is usable. The reason is a piece of text that the error has to contain.
    void importEntriesAndRefusals_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("stored"); // -1: refused
        QTest::addColumn<QString>("reason");
        QTest::newRow("not json") << QByteArray("not json") << -1 << u"JSON"_s;
        QTest::newRow("a list") << QByteArray("[1,2]") << -1 << u"بنية ملف المذكرات غير مدعومة"_s;
        QTest::newRow("notes a number")
            << QByteArray(R"({"notes": 5})") << -1 << u"ملف المذكرات غير صالح"_s;
        QTest::newRow("empty list") << QByteArray(R"({"notes": []})") << 0 << QString();
        // Of the three entries, the 7 and the "x" are not objects and are skipped. The first has a
        // bad date, a flag given as text and unknown names, and is still stored with those fields
        // put back to defaults.
        QTest::newRow("odd entries")
            << QByteArray(R"({"notes": [{"content": "x", "reminder_date": "abc",
                 "is_pinned": "true", "type": "memo", "task_status": "done"}, 7, "x"]})")
            << 1 << QString();
        // Builds 5001 empty objects, one more than the 5000 allowed. The refusal must name that
        // limit.
        QByteArray many = "{\"notes\": [";
        for (int i = 0; i < 5001; ++i)
            many += i ? ",{}" : "{}";
        many += "]}";
        QTest::newRow("5001 notes") << many << -1 << u"5000"_s;
        // The JSON is well formed and its notes list is empty, as in the row that is accepted, so
        // only the size of the padding can lead to the refusal.
        QTest::newRow("6 MiB") << (QByteArray("{\"notes\": [], \"pad\": \"") +
                                   QByteArray(6 * 1024 * 1024, 'x') + "\"}")
                               << -1 << u"5"_s;
    }
    void importEntriesAndRefusals() {
        QFETCH(QByteArray, file);
        QFETCH(int, stored);
        QFETCH(QString, reason);
        auto a = users.take();
        QVERIFY(a->ok());
        NotesService notes(a->client());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"in.json"_s);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        // Closing writes out the buffered bytes; the reader opens the same path on its own.
        out.close();
        QString error;
        int count = -1;
        // A refusal can come from two places: readImportFile throws at once, while importNotes
        // reports failure in its outcome. Both end up in error and leave count at -1, so the
        // checks below need not know which step refused.
        try {
            const QJsonObject object = halvio::NotesSettingsPage::readImportFile(path);
            const auto imported = await(notes.importNotes(object));
            if (imported.ok())
                count = *imported.value;
            else
                error = imported.describe();
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        QCOMPARE(count, stored);
        if (stored < 0)
            QVERIFY2(error.contains(reason), qPrintable(error));
        if (stored == 1) {
            HALVIO_AWAIT_OK(list, notes.getUserNotes());
            QCOMPARE(list.value->size(), 1);
            const Note& n = list.value->first();
            // The import is more lenient than Note::fromJson, which throws on a flag given as text
            // and turns an unknown status into pending. Here the flag becomes false, the status
            // and the bad date are dropped, and a missing title gets a set text.
            QCOMPARE(n.title, u"مذكرة مستوردة"_s);
            QCOMPARE(n.type, NoteType::Note);
            QCOMPARE(n.category, halvio::NoteCategory::Other);
            QVERIFY(!n.taskStatus && !n.isPinned && !n.reminderDate);
        }
        QVERIFY(a->settle());
    }

    // The editor: one auto-save after three idle seconds, a flush when it closes early, and
    // nothing for a new note.
    void editorSavesTheBody() {
        // Goes through three stages with one backend user: an edit left alone until it saves, an
        // edit cut short by closing the page, and a new note that is stored only by its button.
        auto a = users.take();
        QVERIFY(a->ok());
        NotesService notes(a->client());
        HALVIO_AWAIT_OK(made, notes.createNote(fields(u"مسودة"_s, u"بداية"_s)));
        halvio::Navigator navigator;
        navigator.resize(900, 800);
        navigator.show();
        auto* editor = new halvio::CreateNotePage({&notes, *made.value});
        navigator.push(editor);
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        // Loading the note's text into the field must not count as an edit, or opening a note
        // would already save it.
        QVERIFY(!editor->autoSavePending());
        auto* body = halvio::test::findByName<QPlainTextEdit>(editor, u"note_editor_body"_s);
        // A fresh text field has its cursor at the start, and insertPlainText writes at the
        // cursor. Without this move the new word would land in front of the old one.
        body->moveCursor(QTextCursor::End);
        body->insertPlainText(u" ونهاية"_s);
        QVERIFY(editor->autoSavePending());
        QCOMPARE(editor->words(), 2);
        // Both flags have to clear: the first covers the idle wait, the second the request that
        // follows. Looking at the first alone could read the note before the backend has the text.
        QVERIFY(halvio::test::waitFor(
            [&] { return !editor->autoSavePending() && !editor->isAutoSaving(); }));
        HALVIO_AWAIT_OK(stored, notes.getNote(made.value->id));
        QCOMPARE((*stored.value)->content, u"بداية ونهاية"_s);
        // The auto-save brings the stored word count up to date along with the text.
        QCOMPARE((*stored.value)->wordCount, 2);

        // Closed one second after typing: the text still lands.
        body->insertPlainText(u" أخيرة"_s);
        // 300 ms is well short of the three idle seconds, so the timer cannot have saved yet and
        // the text can only arrive through the flush on closing.
        QTest::qWait(300);
        QTest::keyClick(&navigator, Qt::Key_Escape);
        // With nothing left to pop, the editor has been closed.
        QVERIFY(halvio::test::waitFor([&] { return !navigator.canPop(); }));
        // The flush may still be running after the page has gone, so the note is read repeatedly
        // until the full text appears.
        QVERIFY(halvio::test::waitFor([&] {
            const auto now = await(notes.getNote(made.value->id));
            return now.ok() && *now.value && (**now.value).content == u"بداية ونهاية أخيرة"_s;
        }));

        // A new note: no auto-save, the save button validates and creates.
        auto* fresh = new halvio::CreateNotePage({&notes, std::nullopt});
        // The result completes when the page closes and carries the created note, which is read
        // from it below.
        const halvio::PageResult result = navigator.push(fresh);
        halvio::test::findByName<QPlainTextEdit>(fresh, u"note_editor_body"_s)
            ->insertPlainText(u"نص"_s);
        QVERIFY(!fresh->autoSavePending());
        // The title is still empty, so this click shows the error and the page stays open.
        halvio::test::findByName<QPushButton>(fresh, u"note_editor_save"_s)->click();
        QVERIFY(halvio::test::findByName<QLabel>(fresh, u"note_editor_title_error"_s)->isVisible());
        halvio::test::findByName<QLineEdit>(fresh, u"note_editor_title"_s)->setText(u"عنوان"_s);
        // Switching to a task sets the status to pending. Switching back keeps it, which is why
        // the created note of type Note still has a pending status below.
        fresh->setType(NoteType::Task);
        QCOMPARE(fresh->taskStatus(), TaskStatus::Pending);
        fresh->setType(NoteType::Note);
        halvio::test::findByName<QLineEdit>(fresh, u"note_editor_tag"_s)->setText(u"عمل"_s);
        fresh->_addTag();
        // Tags are trimmed before they are compared, so the padded word is a duplicate and is not
        // added. The blank one after it is dropped as well, which leaves one tag.
        halvio::test::findByName<QLineEdit>(fresh, u"note_editor_tag"_s)->setText(u" عمل "_s);
        fresh->_addTag();
        halvio::test::findByName<QLineEdit>(fresh, u"note_editor_tag"_s)->setText(u"   "_s);
        fresh->_addTag();
        QCOMPARE(fresh->tags(), QStringList{u"عمل"_s});
        halvio::test::findByName<QPushButton>(fresh, u"note_editor_save"_s)->click();
        // The page closes only after the backend has accepted the note, so the wait covers the
        // request too.
        QVERIFY(halvio::test::waitFor([&] { return result.isDone(); }));
        const Note created = result.value().value<Note>();
        QCOMPARE(created.title, u"عنوان"_s);
        QCOMPARE(created.taskStatus, TaskStatus::Pending);
        QCOMPARE(created.tags, QStringList{u"عمل"_s});
        QVERIFY(!created.reminderDate);
        QVERIFY(a->settle());
    }

    // The home screen from the backend, then from its offline copy when the backend answers
    // nothing: within a day it shows, older or another user's it does not.
    void notesScreenAndItsOfflineCopy() {
        auto a = users.take();
        QVERIFY(a->ok());
        NotesService notes(a->client());
        // Pinned and completed at once, because the two pull in opposite directions in the order
        // of the list.
        NotesService::NoteFields done = fields(u"مهمة منتهية"_s, u"تم"_s);
        done.type = NoteType::Task;
        done.taskStatus = TaskStatus::Completed;
        done.isPinned = true;
        HALVIO_AWAIT_OK(first, notes.createNote(done));
        HALVIO_AWAIT_OK(second, notes.createNote(fields(u"عادية"_s, u"نص عادي"_s)));
        // Combines theme and width to save runs: light is shown at 500 pixels, dark at 1400. The
        // page is built anew in each round and so loads again.
        for (const bool dark : {false, true}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            auto* page = new halvio::NotesPage({&notes});
            halvio::Navigator navigator(page);
            navigator.resize(dark ? 1400 : 500, 800);
            navigator.show();
            QVERIFY(QTest::qWaitForWindowExposed(&navigator));
            QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
            QCOMPARE(page->shownNotes().size(), 2);
            // A completed task goes last, pinned or not.
            QCOMPARE(page->shownNotes().last().id, first.value->id);
            QCOMPARE(page->stats().value(u"active_notes"_s), 2);
            halvio::test::saveScreenshot(&navigator,
                                         dark ? u"notes_all_dark"_s : u"notes_all_light"_s);
            // Only the completed task is pinned, so one of the two notes stays after the filter.
            page->_filterNotes(u"pinned"_s);
            QCOMPARE(page->shownNotes().size(), 1);
            page->selectTab(halvio::NotesPage::ArchiveTab);
            // The archive tab has its own list and loads by itself. It must report empty, which
            // differs from the offline state checked further down.
            QVERIFY(halvio::test::waitFor([&] {
                return page->listOf(halvio::NotesPage::ArchiveTab)->state() ==
                       halvio::NoteListView::State::Empty;
            }));
            halvio::test::saveScreenshot(&navigator,
                                         dark ? u"notes_archive_dark"_s : u"notes_archive_light"_s);
            page->selectTab(halvio::NotesPage::AllTab);
        }
        // The theme belongs to the whole application, so it is put back before the tests that
        // follow.
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));

        // Offline: a client without a session answers nothing; the cache stands in.
        auto nobody = harness.makeClient();
        NotesService offline(*nobody);
        const QString notesCache = QString::fromLatin1(halvio::NotesPage::kNotesCache);
        const QString cacheKey = halvio::OfflineCacheService::storageKey(notesCache, cacheUser());
        halvio::Box& box = halvio::OfflineCacheService::boxFor(cacheUser());
        // Writes a cache entry past the service, with an age of the caller's choosing. The value
        // is wrapped as {"v":...}, the opening brace is cut off with mid(1), and the time is put
        // in front, which gives {"ts":"...","v":[...]}. The time is local and has no offset.
        const auto writeCache = [&](const QString& user, qint64 ageSeconds, const QJsonValue& v) {
            QJsonObject wrapper{{u"v"_s, v}};
            QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
            json = "{\"ts\":\"" +
                   QDateTime::currentDateTime()
                       .addSecs(-ageSeconds)
                       .toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s)
                       .toUtf8() +
                   "\"," + json.mid(1);
            halvio::OfflineCacheService::boxFor(user).put(
                halvio::OfflineCacheService::storageKey(notesCache, user), QString::fromUtf8(json));
        };
        const QJsonArray cached{first.value->toJson(), second.value->toJson()};
        // Each case gives an age, an owner and the number of notes shown. Two hours is within the
        // day, so both notes appear; 25 hours is past it. The third copy is only ten minutes old
        // but is filed under another user, so it must not show.
        const QList<std::tuple<qint64, QString, int>> cases{
            {2 * 3600, cacheUser(), 2}, {25 * 3600, cacheUser(), 0}, {600, u"someone-else"_s, 0}};
        for (const auto& [age, user, shown] : cases) {
            // Clears this user's entry first. Otherwise the copy from the round before would still
            // be there when the entry is written under another user's key.
            box.remove(cacheKey);
            writeCache(user, age, cached);
            auto* page = new halvio::NotesPage({&offline});
            halvio::Navigator navigator(page);
            navigator.resize(900, 800);
            navigator.show();
            QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
            QCOMPARE(page->shownNotes().size(), shown);
            // Without a usable copy the main tab shows its empty state, while the reminders tab
            // reports that it is offline. In the shown code the reminders tab does so in all three
            // cases, even when the main tab could use a copy.
            if (shown == 0)
                QCOMPARE(page->listOf(halvio::NotesPage::AllTab)->state(),
                         halvio::NoteListView::State::Empty);
            page->selectTab(halvio::NotesPage::RemindersTab);
            QVERIFY(halvio::test::waitFor([&] {
                return page->listOf(halvio::NotesPage::RemindersTab)->state() ==
                       halvio::NoteListView::State::Offline;
            }));
            if (age == 2 * 3600)
                halvio::test::saveScreenshot(&navigator, u"notes_reminders_offline"_s);
        }
        // A broken copy reads as none.
        box.put(cacheKey, u"{\"ts\":\"x\",\"v\":[{\"id\":5}]}"_s);
        auto* page = new halvio::NotesPage({&offline});
        halvio::Navigator navigator(page);
        navigator.show();
        QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
        QVERIFY(page->shownNotes().isEmpty());
        // Takes the broken entry out again, so it is not left behind for a later user of the same
        // box.
        box.remove(cacheKey);
        QVERIFY(a->settle());
    }

    // The editor (new, and a task with its status, reminder and tags), the details and the
    // settings with its help, about and delete-all dialogs, at three widths, light and dark.
    void screensPhotographed() {
        // Two themes at three widths, with four pages and three dialogs each, make 42 pictures.
        // There are few checks between them; the aim is that each screen opens, can be
        // photographed and closes again.
        auto a = users.take();
        QVERIFY(a->ok());
        NotesService notes(a->client());
        NotesService::NoteFields task = fields(u"تحضير العرض"_s, u"مراجعة الشرائح ثم التدرب"_s);
        task.type = NoteType::Task;
        task.taskStatus = TaskStatus::InProgress;
        task.tags = QStringList{u"عمل"_s, u"عاجل"_s};
        task.reminderDate = QDateTime::currentDateTimeUtc().addDays(1);
        HALVIO_AWAIT_OK(made, notes.createNote(task));
        const auto shoot = [&](halvio::Navigator& navigator, const QString& name) {
            halvio::test::saveScreenshot(&navigator, name);
        };
        for (const bool dark : {false, true}) {
            halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                                : halvio::AppTheme::getLightTheme(u"default"_s));
            for (const int width : {500, 900, 1400}) {
                // Goes at the end of each file name, for example notes_editor_new_dark_900, so
                // that no picture overwrites another.
                const QString tag = (dark ? u"_dark_"_s : u"_light_"_s) + QString::number(width);
                halvio::Navigator navigator;
                navigator.resize(width, 820);
                navigator.show();
                QVERIFY(QTest::qWaitForWindowExposed(&navigator));
                navigator.push(new halvio::CreateNotePage({&notes, std::nullopt}));
                // Lets the event loop run briefly, so the pushed page is laid out and painted
                // before the picture is taken.
                QTest::qWait(20);
                shoot(navigator, u"notes_editor_new"_s + tag);
                navigator.pop();
                auto* editor = new halvio::CreateNotePage({&notes, *made.value});
                navigator.push(editor);
                // Opening an existing task keeps its stored status; the pending default is for
                // notes that become tasks in the editor.
                QCOMPARE(editor->taskStatus(), TaskStatus::InProgress);
                QTest::qWait(20);
                shoot(navigator, u"notes_editor_task"_s + tag);
                navigator.pop();
                navigator.push(new halvio::NoteDetailsPage({&notes, *made.value}));
                QTest::qWait(20);
                shoot(navigator, u"notes_details"_s + tag);
                navigator.pop();
                auto* settings = new halvio::NotesSettingsPage({&notes});
                navigator.push(settings);
                QVERIFY(halvio::test::waitFor([&] { return !settings->isLoading(); }));
                shoot(navigator, u"notes_settings"_s + tag);
                for (const QString& dialog : {u"notes_help_dialog"_s, u"notes_about_dialog"_s,
                                              u"notes_delete_all_dialog"_s}) {
                    // Help and about are plain calls. Deleting everything is a task that waits for
                    // the answer in its dialog, so it is spawned and left running while the test
                    // finds that dialog and cancels it.
                    if (dialog == u"notes_help_dialog"_s)
                        settings->showHelp();
                    else if (dialog == u"notes_about_dialog"_s)
                        settings->showAbout();
                    else
                        halvio::spawn(settings->_deleteAllData(), u"test"_s);
                    QVERIFY(halvio::test::waitFor(
                        [&] { return halvio::test::findByName(&navigator, dialog); }));
                    QTest::qWait(20);
                    shoot(navigator, dialog + tag);
                    // The delete-all dialog is left through its cancel button, since confirming
                    // would remove the note the later rounds still show. The other two close with
                    // a button named after the dialog plus _ok.
                    const QString close = dialog == u"notes_delete_all_dialog"_s
                                              ? u"notes_delete_all_cancel"_s
                                              : dialog + u"_ok"_s;
                    QVERIFY(halvio::test::findByName(&navigator, close));
                    halvio::test::click(halvio::test::findByName(&navigator, close));
                    // Waits until the dialog is really gone, so that it cannot cover the next one
                    // or the page in the following round.
                    QVERIFY(halvio::test::waitFor(
                        [&] { return !halvio::test::findByName(&navigator, dialog); }));
                }
            }
        }
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
        // Cancelled, the delete-all dialog removed nothing.
        HALVIO_AWAIT_OK(still, notes.getNote(made.value->id));
        // The delete-all dialog was opened and cancelled six times, once per theme and width, and
        // the note is still there.
        QVERIFY(still.value->has_value());
        QVERIFY(a->settle());
    }

    // The search screen: the latest search wins, blanks search nothing, tags start queries.
    void searchScreen() {
        auto a = users.take();
        QVERIFY(a->ok());
        NotesService notes(a->client());
        // The tag is unique, and the note's title does not contain it, so the search by tag at the
        // end can find the note only through its tags.
        const QString tag = unique(u"وسم"_s);
        NotesService::NoteFields f = fields(u"abc مذكرة"_s, u"نص"_s);
        f.tags = QStringList{tag};
        HALVIO_AWAIT_OK(made, notes.createNote(f));
        auto* page = new halvio::NotesSearchPage({&notes});
        halvio::Navigator navigator(page);
        navigator.resize(900, 800);
        navigator.show();
        // Waits for the tag list to equal this one tag, which also shows that the screen has
        // finished loading its suggestions.
        QVERIFY(halvio::test::waitFor([&] { return page->allTags() == QStringList{tag}; }));

        QVERIFY(halvio::test::findByName(page, u"notes_search_tags"_s)->isVisible());
        halvio::test::saveScreenshot(&navigator, u"notes_search_start"_s);
        // Spaces alone must start no request and must not count as a search, so the start view
        // with its tags stays.
        QTest::keyClicks(page->field(), u"   "_s);
        QVERIFY(!page->isLoading() && !page->hasSearched());
        page->field()->clear();
        // The keys arrive one by one, so the text passes through "a" and "ab" before it is
        // complete. The results have to belong to the last text, whatever the earlier ones
        // started.
        QTest::keyClicks(page->field(), u"abc"_s);
        QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->results().size(), 1);
        QCOMPARE(page->view(), halvio::NotesSearchPage::View::Results);
        halvio::test::saveScreenshot(&navigator, u"notes_search_results"_s);
        // Typed after the text already there, which makes it "abczzz". Nothing matches, and the
        // view must say so instead of keeping the earlier result.
        QTest::keyClicks(page->field(), u"zzz"_s);
        QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->view(), halvio::NotesSearchPage::View::Empty);
        page->clear();
        // Clearing leads back to the start view and not to the empty one, which is meant for a
        // search that found nothing.
        QCOMPARE(page->view(), halvio::NotesSearchPage::View::Start);
        // Choosing a tag puts it into the field and searches for it, so the user sees what was
        // looked for and can edit it.
        page->searchTag(tag);
        QVERIFY(halvio::test::waitFor([&] { return !page->isLoading(); }));
        QCOMPARE(page->field()->text(), tag);
        QCOMPARE(page->results().size(), 1);
        QVERIFY(a->settle());
    }
};

// Creates a full QApplication, which the widgets, themes and pictures in these tests need.
QTEST_MAIN(NotesTest)
#include "notes_test.moc"
