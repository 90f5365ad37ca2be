// The main composer as the user meets it: what leaving it asks and keeps, text put in at the
// cursor, the inline palette, the before/after tool, refusals of bad input, and pictures of
// the sheet and its pages in both themes at three widths.
#include "app/composer/link_composer_sheet.h"
#include "app/composer/mention_picker_sheet.h"
#include "app/composer/recording_dialog.h"
#include "app/core/app_theme.h"
#include "app/publishing/community_drafts_widget.h"
#include "app/publishing/inline_color_palette.h"
#include "app/publishing/location_picker_sheet.h"
#include "app/publishing/new_space_post_sheet.h"
#include "app/publishing/post_settings_screen.h"
#include "app/publishing/publishing_drafts.h"
#include "app/publishing/space_drafts_widget.h"
#include "app/reactions/reaction_icon.h"
#include "platform/device/position_source.h"
#include "platform/media/audio_player.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/app/composer/composer_test_support.h"
#include "tests/support/backend_harness.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoroTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTextDocument>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::NewSpacePostSheet;
using halvio::PublishingDrafts;
using halvio::PublishingRules;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::waitFor;
using Route = PublishingRules::Route;

namespace {

// Opens the composer in a real window, acts on it with keys, clicks and direct calls, and reads
// the outcome from its widgets, its state and the local box. Sheet owns the window and finds the
// composer inside it. The test class keeps one backend client, rig and set of services for the
// whole run, and init gives a new user id before each case so that drafts and cached tags stay
// apart. Cases that need other people, feelings, tags or a recorder change a copy of the services
// before building a Sheet. Tools that wait for the user are spawned, and waitFor then watches for
// their effect.
struct Sheet {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    NewSpacePostSheet* sheet = nullptr;

    Sheet(const NewSpacePostSheet::Services& services, const QString& spaceId,
          const QString& communityId = {}, int width = 500) {
        window->resize(width, 900);
        window->setLayoutDirection(Qt::RightToLeft);
        window->show();
        const halvio::PageResult shown =
            halvio::openNewSpacePostSheet(window.get(), spaceId, u"مساحة التصميم"_s, communityId,
                                          u"مجتمع القراءة"_s, {}, services);
        Q_UNUSED(shown);
        // The call that opens the sheet hands back the page's result and not the widget, so the
        // composer is looked up among the window's children until it is visible. If it does not
        // show in time, the pointer may still be null, and a case has to check it before use.
        waitFor([this] {
            for (NewSpacePostSheet* s : window->findChildren<NewSpacePostSheet*>())
                sheet = s;
            return sheet && sheet->isVisible();
        });
    }
    // The order of the tests matters. The sheet may be deleted once it closes, and the raw pointer
    // would then dangle, so visibility is asked only after the window is known to still hold a
    // composer.
    bool closed() const {
        return sheet == nullptr || window->findChildren<NewSpacePostSheet*>().isEmpty() ||
               !sheet->isVisible();
    }
    // Looked up anew on each call, so null means that the dialog is gone. Cases use that to wait
    // for its end as well as for its appearance.
    QWidget* dialog() const { return findByName(window.get(), u"spaceDraftDialog"_s); }
};

// With no bar on show this gives an empty text, so it can be polled before the message appears.
QString snackText(QWidget* window) {
    const auto* bar = halvio::currentSnackBar(window);
    return bar ? bar->text() : QString();
}

} // namespace

class PublishingSheetTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;
    // Declared before the rig because the rig is built on *client. Members are destroyed in
    // reverse order, so the rig goes first and does not outlast the client it was given.
    std::unique_ptr<halvio::supabase::SupabaseClient> client;
    std::unique_ptr<halvio::test::ComposerRig> rig;
    // Starting point for the cases. A case that replaces a hook copies this first, so the change
    // does not leak into the cases after it.
    NewSpacePostSheet::Services services;
    QString user;

    void reset() {
        user = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The lambda takes a copy of the id and does not read the member. Services copied earlier
        // therefore keep answering with the id they were made with, even after the next reset.
        const QString id = user;
        services.composer.userId = [id] { return id; };
    }

private Q_SLOTS:
    void initTestCase() {
        // Test mode and the in-memory secret store come before the client and the rig, so whatever
        // those set up already finds the test locations and not the user's own data.
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        QVERIFY2(harness.valid(), "no backend fixture");
        client = harness.makeClient();
        rig = std::make_unique<halvio::test::ComposerRig>(*client, QString());
        services.composer = rig->services;
    }
    // Qt Test calls this before each test function and, in a data-driven one, before each row.
    // Every row thus starts as a user without drafts or cached tags.
    void init() { reset(); }

    // Leaving by the back key asks only when text, media, a link or a colour would be lost;
    // the box of the dialog speaks of unsaved work only for text and media.
    void leavingAsksOnlyForWork_data() {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("note");
        QTest::newRow("white space") << u"blank"_s << false << false;
        QTest::newRow("a voice clip alone") << u"voice"_s << false << false;
        QTest::newRow("a place alone") << u"place"_s << false << false;
        QTest::newRow("a link alone") << u"link"_s << true << false;
        QTest::newRow("text") << u"text"_s << true << true;
        QTest::newRow("a picture") << u"picture"_s << true << true;
    }
    void leavingAsksOnlyForWork() {
        QFETCH(QString, content);
        QFETCH(bool, asks);
        QFETCH(bool, note);
        Sheet open(services, u"space-1"_s);
        QVERIFY(open.sheet);
        // The clip player is made with the first clip, never for a sheet without one.
        QVERIFY(!open.sheet->findChild<halvio::media::AudioPlayer*>());
        if (content == u"blank")
            open.sheet->setText(u"  \n "_s);
        else if (content == u"voice") {
            open.sheet->_keepVoiceClip(rig->file(u"v.m4a"_s, "clip"), 2);
            QVERIFY(open.sheet->findChild<halvio::media::AudioPlayer*>());
        } else if (content == u"place")
            open.sheet->setSelectedLocation(QJsonObject{{u"name"_s, u"جدة"_s}});
        else if (content == u"link")
            open.sheet->setLinkState(
                {u"https://a.example"_s, QJsonObject{{u"label"_s, u"a"_s}}, u"a"_s});
        else if (content == u"text")
            open.sheet->setText(u"نص"_s);
        else
            open.sheet->setMediaFiles({rig->picture(u"p.png"_s, Qt::red)});
        // The key goes to the sheet itself, the same route as a user leaving by the keyboard. What
        // happens next depends on the content: the sheet closes at once or the draft dialog
        // appears.
        QTest::keyClick(open.sheet, Qt::Key_Escape);
        if (!asks) {
            QVERIFY(waitFor([&] { return open.closed(); }));
            return;
        }
        QVERIFY(waitFor([&] { return open.dialog() && open.dialog()->isVisible(); }));
        // The note is a widget that exists only when it applies, so its presence is compared with
        // the row. A link alone brings up the dialog but no note.
        QCOMPARE(findByName(open.dialog(), u"draftUnsavedNote"_s) != nullptr, note);
        halvio::test::click(findByName(open.dialog(), u"draft_continue"_s));
        // Going on must remove the dialog and leave the composer open. The second check is
        // meaningful only once the dialog is gone, hence the wait.
        QVERIFY(waitFor([&] { return !open.dialog(); }));
        QVERIFY(!open.closed());
    }

    // "حفظ كمسودة" keeps the text with its time and the space's name for this user; the next
    // sheet of that space opens on it; "تجاهل المنشور" leaves an empty text and no companions.
    // The header's close button asks the same question.
    void savedAndDiscardedDrafts() {
        halvio::Box& box = *services.composer.box;
        const QString space = QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            // The inner scope ends the first window before the drafts are read. What the next
            // sheet shows must then come from the box and not from a composer that is still alive.
            Sheet open(services, space);
            open.sheet->setText(u"abc"_s);
            halvio::test::click(open.sheet->closeButton());
            QVERIFY(waitFor([&] { return open.dialog() && open.dialog()->isVisible(); }));
            halvio::test::click(findByName(open.dialog(), u"draft_save"_s));
            QVERIFY(waitFor([&] { return open.closed(); }));
        }
        // This reader is used again after the discard further down, where the time and the name
        // are gone. It therefore has to read the box at each call and not keep what it saw at
        // construction.
        const PublishingDrafts drafts(box, user, {Route::Space, space});
        QCOMPARE(drafts.text(), u"abc"_s);
        QVERIFY(drafts.timestamp());
        QCOMPARE(drafts.targetName().value_or(QString()), u"مساحة التصميم"_s);
        // Another account on this device finds nothing.
        QCOMPARE(PublishingDrafts(box, u"someone-else"_s, {Route::Space, space}).text(), QString());
        {
            Sheet open(services, space);
            QCOMPARE(open.sheet->text(), u"abc"_s);
            QTest::keyClick(open.sheet, Qt::Key_Escape);
            QVERIFY(waitFor([&] { return open.dialog() && open.dialog()->isVisible(); }));
            halvio::test::click(findByName(open.dialog(), u"draft_discard"_s));
            QVERIFY(waitFor([&] { return open.closed(); }));
        }
        // The default "gone" tells an absent key from a stored empty text. The comparison with an
        // empty string passes only if the key is still there, and it also fixes the key's layout:
        // prefix, space id, colon, user id.
        QCOMPARE(box.get(u"draft_space_post_"_s + space + u':' + user).toString(u"gone"_s),
                 QString());
        QVERIFY(!drafts.timestamp());
        QVERIFY(!drafts.targetName());
        // A sheet with a community and a space is a community sheet: its own draft, its own keys.
        const QString community = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The draft is written straight to the box, under the community's target, before the sheet
        // opens. Had the sheet taken the space's target, it would have opened empty.
        PublishingDrafts(box, user, {Route::Community, community})
            .save(u"للمجتمع"_s, u"مجتمع"_s, {});
        Sheet both(services, space, community);
        QCOMPARE(both.sheet->text(), u"للمجتمع"_s);
        QCOMPARE(both.sheet->sheetTarget().route, Route::Community);
    }

    // Hashtags, feelings and mentions go in at the cursor; a selection is not replaced.
    void textGoesInAtTheCursor() {
        Sheet open(services, {});
        QPlainTextEdit* field = open.sheet->activeTextField();
        open.sheet->setText(u"مرحبا"_s);
        // The tag is cleaned first: its blanks go, one mark is put in front, and a blank is added
        // after it and before it where the text ends in a letter. 5 letters, a blank, 4 characters
        // of tag and a blank make 11, which is where the cursor must stand.
        open.sheet->_insertHashtag(u" #سفر "_s);
        QCOMPARE(open.sheet->text(), u"مرحبا #سفر "_s);
        QCOMPARE(field->textCursor().position(), int(open.sheet->text().size()));
        // This cursor works on the document alone; the field takes over the selection from 0 to 5
        // only with setTextCursor. The tag then lands at the start of the selection, position 0,
        // and the selected word stays behind it.
        QTextCursor select(open.sheet->_textController());
        select.setPosition(0);
        select.setPosition(5, QTextCursor::KeepAnchor);
        field->setTextCursor(select);
        open.sheet->_insertHashtag(u"أول"_s);
        QCOMPARE(open.sheet->text(), u"#أول مرحبا #سفر "_s);
        // Nothing is left of the tag after its marks are removed, so the text must not change, not
        // even by a blank.
        open.sheet->_insertHashtag(u"###"_s);
        QCOMPARE(open.sheet->text(), u"#أول مرحبا #سفر "_s);
        // No trending list, no row, even while loading.
        QVERIFY(!open.sheet->hashtagsRow()->isVisible());
    }

    // The trending row shows the user's last load at once (never another user's), the fresh
    // load replaces and keeps it, and a chip writes its tag at the cursor.
    void trendingRowShowsTheLastLoadThenTheFresh() {
        halvio::Box* box = services.composer.box;
        QVERIFY(box);
        const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
        box->put(u"popular_hashtags_v1:"_s + user, PublishingRules::toCache({{u"قديم"_s, 5}}));
        box->put(u"popular_hashtags_v1:"_s + other, PublishingRules::toCache({{u"غريب"_s, 9}}));
        // The flag holds the load back, which gives the case time to look at the stored list while
        // the loading mark is still up. It is shared because both the hook and the case need it.
        const auto release = std::make_shared<bool>(false);
        NewSpacePostSheet::Services withTags = services;
        // The tags are returned with the smaller count first on purpose, so that the order on
        // screen shows whether the sheet ranks them. Sleeping between looks at the flag lets the
        // event loop go on working.
        withTags.popularHashtags = [release]() -> QCoro::Task<QList<halvio::TrendingHashtag>> {
            while (!*release)
                co_await QCoro::sleepFor(std::chrono::milliseconds(5));
            co_return QList<halvio::TrendingHashtag>{{u"أخبار"_s, 3}, {u"رياضة"_s, 12}};
        };
        Sheet open(withTags, {});
        const auto chipTexts = [&open] {
            QStringList texts;
            for (auto* chip :
                 open.sheet->hashtagsRow()->findChildren<QPushButton*>(u"hashtagChip"_s))
                texts.append(chip->text());
            return texts;
        };
        QVERIFY(waitFor([&] { return findByName(open.sheet, u"hashtagsLoading"_s); }));
        QVERIFY(open.sheet->hashtagsRow()->isVisible());
        // One chip with the count 5 is the whole row. The list stored under the other user's id,
        // with its count of 9, must not show up here.
        QCOMPARE(chipTexts(), QStringList{PublishingRules::chipLabel({u"قديم"_s, 5})});

        // The spy is connected before the flag is set, so the signal cannot be sent unseen.
        QSignalSpy loaded(open.sheet, &NewSpacePostSheet::hashtagsLoaded);
        *release = true;
        QVERIFY(loaded.wait(5000));
        QVERIFY(waitFor([&] { return !findByName(open.sheet, u"hashtagsLoading"_s); }));
        // The expected order is by count, 12 before 3, the reverse of how the load returned them.
        const QStringList fresh{PublishingRules::chipLabel({u"رياضة"_s, 12}),
                                PublishingRules::chipLabel({u"أخبار"_s, 3})};
        QCOMPARE(chipTexts(), fresh);
        // The fresh load must also have replaced the single stored row under this user's key, or
        // the next sheet would open on the old list.
        QCOMPARE(PublishingRules::fromCache(box->get(u"popular_hashtags_v1:"_s + user)).size(), 2);

        open.sheet->setText(u"مرحبا"_s);
        // The chip is found by its label with the count, but what it writes is the bare tag with
        // blanks around it, without the 12.
        QWidget* first = findByText(open.sheet->hashtagsRow(), fresh.first());
        QVERIFY(first);
        halvio::test::click(first);
        QCOMPARE(open.sheet->text(), u"مرحبا #رياضة "_s);
    }

    // The feeling chip shows the chosen feeling's own icon and title, and goes with its mark.
    void feelingChipShowsItsIcon() {
        Sheet open(services, {});
        halvio::ReactionModel happy;
        happy.id = 3;
        happy.category = u"feeling"_s;
        happy.title = u"سعيد"_s;
        happy.icon = u"😀"_s;
        open.sheet->setFeeling(happy, happy.title);
        QWidget* chip = open.sheet->feelingChip();
        // isHidden looks at the chip's own state and not at its parents, so the answer does not
        // depend on whether the area around it is on screen.
        QVERIFY(!chip->isHidden());
        auto* icon = chip->findChild<halvio::ReactionIcon*>(u"feelingChipIcon"_s);
        QVERIFY(icon);
        // The feeling's icon is an emoji character, so it must be drawn as text and not loaded as
        // a picture.
        QCOMPARE(int(icon->form()), int(halvio::ReactionIcon::Form::Text));
        QVERIFY(findByText(chip, u"سعيد"_s));
        halvio::ReactionModel tired = happy;
        tired.id = 4;
        tired.title = u"متعب"_s;
        tired.icon = u"😫"_s;
        open.sheet->setFeeling(tired, tired.title);
        // A replaced icon can live on until the event loop deletes it. Retrying until one is left
        // keeps the next lookup from finding the old one.
        QTRY_COMPARE(chip->findChildren<halvio::ReactionIcon*>().size(), 1);
        QCOMPARE(chip->findChild<halvio::ReactionIcon*>()->property("feelingId").toInt(), 4);
        halvio::test::click(findByName(chip, u"feelingChipClear"_s));
        QVERIFY(chip->isHidden());
    }

    // The feeling tool writes the writer's feeling, "أنت" for a writer without a name, or the
    // activity with what the user typed under the space composer's own question.
    void feelingToolWritesTheSentence_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("feeling, named")
            << u"feeling"_s << u"ليلى"_s << u"ليلى يشعر بـ سعيد "_s << u"سعيد"_s;
        QTest::newRow("feeling, no name")
            << u"feeling"_s << QString() << u"أنت يشعر بـ سعيد "_s << u"سعيد"_s;
        // For an activity the sentence leaves out the writer's name, although this row has one.
        // The label is the same sentence without the blank at its end.
        QTest::newRow("activity") << u"Activity"_s << u"ليلى"_s << u"يقرأ الكتاب "_s
                                  << u"يقرأ الكتاب"_s;
    }
    void feelingToolWritesTheSentence() {
        QFETCH(QString, category);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, label);
        const bool activity = category == u"Activity";
        NewSpacePostSheet::Services withFeeling = services;
        withFeeling.composer.userName = [name] { return name; };
        // Takes the place of the feeling picker and answers at once with one entry. The rest of
        // the tool's path, from the question to the text and the chip, runs as in the app.
        withFeeling.composer.pickFeeling =
            [category, activity](QWidget*) -> QCoro::Task<std::optional<halvio::ReactionModel>> {
            halvio::ReactionModel entry;
            entry.id = 12;
            entry.category = category;
            entry.title = activity ? u"يقرأ"_s : u"سعيد"_s;
            co_return entry;
        };
        Sheet open(withFeeling, {});
        // For an activity the tool stops to wait for the user's answer. It is spawned so that the
        // case can go on and fill in the field that the tool is waiting for.
        halvio::spawn(open.sheet->_openReactionPicker());
        if (activity) {
            QLineEdit* field = nullptr;
            QVERIFY(waitFor([&] {
                field = open.window->findChild<QLineEdit*>(u"activityDetailField"_s);
                return field && field->isVisible();
            }));
            QCOMPARE(field->placeholderText(),
                     u"اكتب ما يقوم به (مثال: التلفاز، الموسيقى، الكتاب...)"_s);
            // The blanks around the word must be trimmed. Otherwise the sentence would have two
            // between the title and the detail and two at its end.
            field->setText(u" الكتاب "_s);
            halvio::test::click(
                findByName<QPushButton>(field->parentWidget(), u"activityDetailDone"_s));
        }
        // The feeling being set is the sign that the tool has finished, so text and label are
        // compared after it and not while the tool may still be working.
        QVERIFY(waitFor([&] { return open.sheet->_selectedFeeling().has_value(); }));
        QCOMPARE(open.sheet->text(), text);
        QCOMPARE(open.sheet->_selectedFeelingTitle(), label);
    }

    // The mention tool writes each inserted person's handle (the name when there is no user
    // name) and keeps the people chosen as the picker closes; a swipe away keeps those before.
    void mentionToolWritesHandles() {
        NewSpacePostSheet::Services withPeople = services;
        // The second person has no user name, which makes the tool fall back to the display name:
        // @نور beside @sara_k.
        withPeople.composer.mutualFollowers = []() -> QCoro::Task<QList<halvio::PickerUser>> {
            co_return QList<halvio::PickerUser>{
                {u"id-sara"_s, u"سارة"_s, u"sara_k"_s, QString(), QString()},
                {u"id-nour"_s, u"نور"_s, QString(), QString(), QString()},
            };
        };
        Sheet open(withPeople, {});
        open.sheet->setText(u"مرحبا "_s);
        // A picker closed earlier may still be among the window's children, so the visible one is
        // taken. A QPointer is returned because the picker may be deleted on closing, and it turns
        // null then instead of dangling.
        const auto picker = [&] {
            halvio::MentionPickerSheet* shown = nullptr;
            waitFor([&] {
                for (auto* p : open.window->findChildren<halvio::MentionPickerSheet*>())
                    if (p->isVisible())
                        shown = p;
                return shown != nullptr;
            });
            return QPointer<halvio::MentionPickerSheet>(shown);
        };
        halvio::spawn(open.sheet->_openMentionPicker());
        QPointer<halvio::MentionPickerSheet> sheet = picker();
        QVERIFY(sheet);
        halvio::test::click(findByName<QToolButton>(sheet, u"mentionInsert_id-nour"_s));
        QCOMPARE(open.sheet->text(), u"مرحبا @نور "_s);
        halvio::test::click(findByName<QToolButton>(sheet, u"mentionInsert_id-sara"_s));
        QCOMPARE(open.sheet->text(), u"مرحبا @نور @sara_k "_s);
        // The ids stand in the order of insertion, not in the order of the list, where sara comes
        // first.
        QCOMPARE(open.sheet->_mentionedUserIds(), QStringList({u"id-nour"_s, u"id-sara"_s}));
        halvio::test::click(findByName<QPushButton>(sheet, u"mentionPickerDone"_s));
        QVERIFY(waitFor([&] { return !sheet || !sheet->isVisible(); }));
        QCOMPARE(open.sheet->mentionChipLabel()->text(), u"ذكرت 2 شخص"_s);
        QVERIFY(!open.sheet->mentionChip()->isHidden());

        halvio::spawn(open.sheet->_openMentionPicker());
        sheet = picker();
        QVERIFY(sheet);
        // The choice is changed inside the picker, which is then closed without its Done button.
        // The composer's list must stay as it was before this second opening, with both people.
        sheet->toggle(u"id-sara"_s);
        halvio::closeSheet(sheet);
        QVERIFY(waitFor([&] { return !sheet || !sheet->isVisible(); }));
        QCOMPARE(open.sheet->_mentionedUserIds(), QStringList({u"id-nour"_s, u"id-sara"_s}));
    }

    // The voice tool attaches the stopped clip where the recorder left it, or where it was asked
    // to write when its stop says nothing; a cancel leaves no file and no clip.
    void voiceToolKeepsTheStoppedClip_data() {
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::newRow("stopped") << u"stop"_s << u"تم حفظ التسجيل الصوتي"_s;
        QTest::newRow("stopped, the recorder silent") << u"silent"_s << u"تم حفظ التسجيل الصوتي"_s;
        QTest::newRow("cancelled") << u"cancel"_s << QString();
        QTest::newRow("no microphone") << u"device"_s << u"لا يوجد إذن لاستخدام الميكروفون"_s;
    }
    void voiceToolKeepsTheStoppedClip() {
        QFETCH(QString, end);
        QFETCH(QString, message);
        // Declared before the Sheet that gets its address, so it is destroyed after it and the
        // composer does not hold a pointer to a dead recorder.
        halvio::test::ClipRecorder recorder;
        // The row is turned into the recorder's behaviour: device says whether there is a
        // microphone, tells whether its stop reports the path.
        recorder.device = end != u"device";
        recorder.tells = end != u"silent";
        NewSpacePostSheet::Services withMicrophone = services;
        withMicrophone.composer.recorder = &recorder;
        Sheet open(withMicrophone, {});
        halvio::spawn(open.sheet->_recordAndSendVoice());
        // Without a microphone no recording starts, so there is no dialog to wait for and the case
        // goes straight to the message.
        if (end != u"device") {
            QVERIFY(waitFor([&] { return open.sheet->_isRecording(); }));
            QPushButton* button = nullptr;
            // The button is searched from the window, not from the composer, and must be visible
            // before the click.
            QVERIFY(waitFor([&] {
                button = findByName<QPushButton>(open.window.get(), end == u"cancel"
                                                                        ? u"recordingCancel"_s
                                                                        : u"recordingStop"_s);
                return button && button->isVisible();
            }));
            // The main composer's wording and its five-minute limit.
            auto* dialog = open.window->findChild<halvio::RecordingDialog*>();
            QVERIFY(dialog);
            QCOMPARE(dialog->limit(), 300);
            QVERIFY(findByText(dialog, u"جاري التسجيل..."_s));
            halvio::test::click(button);
        }
        if (!message.isEmpty())
            QVERIFY(waitFor([&] { return snackText(open.window.get()) == message; }));
        // Both the recorder and the sheet must be done before the clip is looked at. Otherwise the
        // path could be read before the stop or the cancel has run to its end.
        QVERIFY(waitFor([&] { return !recorder.recording && !open.sheet->_isRecording(); }));
        const bool kept = end == u"stop" || end == u"silent";
        QCOMPARE(open.sheet->_recordedAudioPath().has_value(), kept);
        if (kept)
            QCOMPARE(*open.sheet->_recordedAudioPath(), recorder.path);
        // The path stays empty when nothing was recorded, so there is no file to ask about. After
        // a cancel the file must be gone from the disk, not just from the composer.
        if (!recorder.path.isEmpty())
            QCOMPARE(QFile::exists(recorder.path), kept);
    }

    // The palette: a picked colour waits for "تطبيق"; the block's close mark keeps it pending;
    // "تطبيق" without one removes the background.
    void inlinePalette() {
        Sheet open(services, {});
        QCOMPARE(open.sheet->_paletteColors().size(), 36);
        // The case goes on to walk two separate values, the pending colour and the applied
        // background. Picking changes the first; applying copies it to the second, or clears the
        // second when nothing is pending.
        open.sheet->_pickColor();
        QVERIFY(open.sheet->palette()->isVisible());
        const QColor pale = QColor::fromRgba(0xFFFFEAA7);
        open.sheet->_selectInlineColor(pale);
        QVERIFY(!open.sheet->_backgroundColorHex());
        // The preview already changes the writing before the colour is applied: on the pale yellow
        // the text turns black with an alpha of 0xDD, that is 221 of 255.
        QCOMPARE(open.sheet->activeTextField()->palette().color(QPalette::Text).rgba(),
                 0xDD000000u);
        open.sheet->_applyPendingColor();
        QCOMPARE(open.sheet->_backgroundColorHex().value_or(QString()), u"#ffeaa7"_s);
        // Clearing takes away the applied background but leaves the pending colour, so applying
        // again brings back #ffeaa7 without a new pick.
        open.sheet->_clearBackground();
        QVERIFY(!open.sheet->_backgroundColorHex());
        QVERIFY(open.sheet->_pendingColor());
        open.sheet->_applyPendingColor();
        QCOMPARE(open.sheet->_backgroundColorHex().value_or(QString()), u"#ffeaa7"_s);
        // Unlike clearing, the no-colour button empties both values, and the apply that follows
        // has nothing to bring back.
        halvio::test::click(findByName(open.sheet->palette(), u"paletteNoColor"_s));
        QVERIFY(!open.sheet->_pendingColor() && !open.sheet->_backgroundColorHex());
        open.sheet->_applyPendingColor();
        QVERIFY(!open.sheet->_backgroundColorHex());
    }

    // Before/after keeps two pictures; with none it opens the picker first.
    void beforeAfterTool() {
        Sheet open(services, {});
        QStringList five;
        for (int i = 0; i < 5; ++i)
            five.append(rig->picture(u"ba%1.png"_s.arg(i), Qt::red));
        open.sheet->setMediaFiles(five);
        halvio::spawn(open.sheet->_toggleBeforeAfter());
        QVERIFY(waitFor([&] { return open.sheet->_beforeAfterMode(); }));
        // Turning the mode on cuts the five pictures to the first two in their order; the other
        // three leave the composer.
        QCOMPARE(open.sheet->_mediaFiles(), five.mid(0, 2));
        QVERIFY(findByName(open.sheet->previews(), u"beforeAfterBadge"_s));
        halvio::spawn(open.sheet->_toggleBeforeAfter());
        QVERIFY(waitFor([&] { return !open.sheet->_beforeAfterMode(); }));
        open.sheet->setMediaFiles({});
        // The outer list holds one answer per call of the picker, the inner one the files of that
        // answer: here a single picture for a single call.
        rig->picker->queue = {{rig->picture(u"x.png"_s, Qt::blue)}};
        // The rig is shared by the cases, so its counter may already stand above zero. Only the
        // growth by one is checked.
        const int calls = rig->picker->calls;
        halvio::spawn(open.sheet->_toggleBeforeAfter());
        QVERIFY(waitFor([&] { return open.sheet->_mediaFiles().size() == 1; }));
        QCOMPARE(rig->picker->calls, calls + 1);
        // The image tool stops at four entries.
        open.sheet->setMediaFiles(five.mid(0, 4));
        QVERIFY(!open.sheet->toolbar()->isToolEnabled(halvio::SpaceComposerToolbar::Tool::Image));
    }

    // Bad input: a text over the backend's limit, a damaged picture, a huge picture, a file one
    // byte over the limit, a link that is no web address: each a message, nothing lost.
    void badInputIsRefusedWithAMessage() {
        Sheet open(services, {});
        // One character above the limit, the smallest text that must be refused.
        const QString tooLong(20001, u'ن');
        open.sheet->setText(tooLong);
        halvio::spawn(open.sheet->_createPost());
        QVERIFY(waitFor([&] {
            return halvio::test::findByText(
                open.window.get(), u"النص أطول من الحد المسموح (20000 حرف). اختصره ثم انشر."_s);
        }));
        QCOMPARE(open.sheet->text(), tooLong);
        // The refusal must come before the settings page opens, or the user would fill that in for
        // a post that cannot be sent.
        QVERIFY(!findByName(open.window.get(), u"postSettingsScreen"_s));

        // The file has the right extension and begins with the marker bytes of a JPEG, but plain
        // text follows. A look at the name or the first bytes would accept it.
        const QString damaged =
            rig->file(u"damaged.jpg"_s, QByteArray("\xFF\xD8\xFF\xE0 not a jpeg", 16));
        const QString huge = rig->file(u"huge.png"_s, {});
        // A picture whose header says 20000 × 20000.
        {
            // A single pixel keeps the file small; only the size written in its header is huge.
            // The test thus needs no memory for 400 million pixels.
            QImage tiny(1, 1, QImage::Format_RGB32);
            tiny.fill(Qt::white);
            QByteArray png = halvio::test::encodedImage(tiny, "PNG");
            // IHDR width and height at bytes 16..23.
            const quint32 side = 20000;
            // PNG stores these numbers with the highest byte first. 20000 is 0x4E20, so the four
            // bytes are 00 00 4E 20, written at 16 for the width and at 20 for the height.
            for (int i = 0; i < 4; ++i) {
                png[16 + i] = char((side >> (24 - 8 * i)) & 0xFF);
                png[20 + i] = char((side >> (24 - 8 * i)) & 0xFF);
            }
            QFile f(huge);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(png);
        }
        const QString fine = rig->picture(u"fine.png"_s, Qt::green);
        // The three files come in one answer. The two bad ones must drop out without taking the
        // good one with them.
        rig->picker->queue = {{damaged, huge, fine}};
        halvio::spawn(open.sheet->_pickImages());
        QVERIFY(waitFor([&] { return open.sheet->_mediaFiles() == QStringList{fine}; }));

        halvio::NewSpacePostSheet::Services limited = services;
        // Lowers the limit to 2097152 bytes, so a file one byte too large can be written in the
        // test without filling the disk.
        limited.maxFileBytes = 2 * 1048576;
        Sheet small(limited, {});
        small.sheet->_acceptPickedFile(rig->file(u"over.pdf"_s, QByteArray(2 * 1048576 + 1, 'x')));
        QVERIFY(!small.sheet->_selectedFile());
        QVERIFY(waitFor([&] {
            return halvio::test::findByText(small.window.get(),
                                            u"حجم الملف أكبر من الحد المسموح (2MB)"_s);
        }));
        // The name is kept as it is for display, Arabic letters and blank included; replacing them
        // belongs to the storage path.
        small.sheet->_acceptPickedFile(rig->file(u"ملف عربي.pdf"_s, QByteArray(10, 'x')));
        QVERIFY(small.sheet->_selectedFile());
        QCOMPARE(small.sheet->_selectedFile()->name, u"ملف عربي.pdf"_s);

        // The file tool's dialog offers only the allowed kinds; a file of another kind picked
        // anyway (a picker without filters) is still refused.
        rig->picker->queue = {{rig->file(u"run.bat"_s, QByteArray(10, 'x'))}};
        halvio::spawn(small.sheet->_pickPostFile());
        // The offered kinds are recorded when the picker is called, so the wait ends once the
        // spawned tool has got that far.
        QVERIFY(waitFor([&] { return !rig->picker->offeredExtensions.isEmpty(); }));
        QCOMPARE(rig->picker->offeredExtensions.size(),
                 PublishingRules::allowedFileExtensions().size());
        QVERIFY(rig->picker->offeredExtensions.contains(u"pdf"_s));
        for (const QString& refused : {u"bat"_s, u"scr"_s, u"lnk"_s})
            QVERIFY2(!rig->picker->offeredExtensions.contains(refused), qPrintable(refused));
        // An empty queue shows that the tool has taken the answer with the .bat file. The accepted
        // PDF must then still be selected: a refused pick does not remove the earlier file.
        QVERIFY(waitFor([&] { return rig->picker->queue.isEmpty(); }));
        QCOMPARE(small.sheet->_selectedFile()->name, u"ملف عربي.pdf"_s);

        // Both addresses have a scheme, but not one of a web page. The sheet is not shown in this
        // case, so the error label is judged by isHidden, since isVisible would be false either
        // way.
        for (const QString& address : {u"javascript:alert(1)"_s, u"file:///etc/passwd"_s}) {
            halvio::LinkComposerSheet link(u"نص"_s, address);
            link.save();
            QVERIFY(!link.errorLabel()->isHidden());
        }
    }

    // The place picker: blanks ask nothing, a hit closes it with the place, and a device
    // without a position says so and keeps it open; the sheet's chip shows the place.
    void placePicker() {
        // Counts the calls of the search hook. It should still be 0 after the blanks and exactly 1
        // after the real word, which also rules out a late search for the blanks.
        int searches = 0;
        const halvio::LocationPickerSheet::Search search =
            [&searches](QString text) -> QCoro::Task<QList<QJsonObject>> {
            ++searches;
            const QJsonObject hit{{u"id"_s, u"l1"_s}, {u"name"_s, QString(text + u" الساحلية"_s)}};
            co_return QList<QJsonObject>{hit};
        };
        QWidget host;
        host.resize(500, 800);
        host.show();
        // The null pointer stands for a device that has no source of positions; the request for
        // the current one then has to end in the message.
        auto* picker = new halvio::LocationPickerSheet(search, nullptr);
        const halvio::PageResult shown = halvio::showBottomSheet(&host, picker);
        picker->searchField()->setText(u"   "_s);
        QCOMPARE(searches, 0);
        QVERIFY(picker->results().isEmpty());
        halvio::spawn(picker->useCurrentPosition());
        QVERIFY(waitFor([&] {
            return halvio::test::findByText(&host,
                                            u"لا يمكن الوصول للموقع. الرجاء تفعيل الأذونات."_s);
        }));
        // The result is still open, so after the failed request the user can go on and search by
        // name.
        QVERIFY(!shown.isDone());
        picker->searchField()->setText(u"جدة"_s);
        QVERIFY(waitFor([&] { return picker->results().size() == 1; }));
        QCOMPARE(searches, 1);
        // Choosing a row closes the sheet and completes its result with the place as a JSON
        // object, the same shape that the composer takes below.
        picker->choose(0);
        QVERIFY(waitFor([&] { return shown.isDone(); }));
        QCOMPARE(shown.value().toJsonObject().value(u"name"_s).toString(), u"جدة الساحلية"_s);

        // A source with a fixed position answers the request without real hardware. The place then
        // gets the general name موقعي and the sheet closes by itself.
        halvio::PositionSource here(halvio::PositionSource::Position{21.5, 39.2});
        auto* located = new halvio::LocationPickerSheet(search, &here);
        const halvio::PageResult mine = halvio::showBottomSheet(&host, located);
        halvio::spawn(located->useCurrentPosition());
        QVERIFY(waitFor([&] { return mine.isDone(); }));
        QCOMPARE(mine.value().toJsonObject().value(u"name"_s).toString(), u"موقعي"_s);

        Sheet open(services, {});
        open.sheet->setSelectedLocation(shown.value().toJsonObject());
        QCOMPARE(open.sheet->locationChipLabel()->text(), u"في جدة الساحلية"_s);
    }

    // The sheet and its pages at three widths in both themes.
    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        // Three widths times two themes make six rows, and the row names, such as "500 dark", tell
        // them apart in the test output.
        for (const int width : {500, 900, 1400})
            for (const bool dark : {false, true})
                QTest::addRow("%d %s", width, dark ? "dark" : "light") << width << dark;
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        halvio::test::applyTestTheme(dark);
        // The tag, such as 500_dark, ends each picture's file name, so the six rows do not
        // overwrite one another.
        const QString tag = u"%1_%2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s);
        Sheet open(services, u"space-shot"_s, {}, width);
        open.sheet->setText(u"رحلة إلى البحر #سفر"_s);
        open.sheet->setMediaFiles({rig->picture(u"s1.png"_s, QColor(0x4E, 0xCD, 0xC4), {320, 240}),
                                   rig->picture(u"s2.png"_s, QColor(0xFF, 0x6B, 0x6B), {320, 240}),
                                   u"/tmp/clip.mp4"_s});
        open.sheet->_keepVoiceClip(rig->file(u"shot.m4a"_s, "clip"), 75);
        open.sheet->_acceptPickedFile(rig->file(u"خطة الرحلة.pdf"_s, QByteArray(5000, 'x')));
        // The link covers positions 0 to 4, the first word of the text set above, so the label and
        // the marked letters agree.
        open.sheet->setLinkState(
            {u"https://example.com/trip"_s,
             PublishingRules::buildUpdatedLinkMeta(std::nullopt, 4, u"رحلة"_s, {}, 0,
                                                   u"https://example.com/trip"_s),
             u"رحلة"_s});
        open.sheet->setSelectedLocation(QJsonObject{{u"name"_s, u"جدة"_s}});
        open.sheet->setMentionedUserIds({u"a"_s, u"b"_s});
        // The condition cannot fail, so this serves as a plain wait of 400 ms in which layout and
        // animations can come to rest before a picture is taken.
        const auto settle = [] {
            halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(400));
        };
        settle();
        halvio::test::saveScreenshot(open.window.get(), u"publishing_sheet_full_"_s + tag);
        // The same sheet is used for the second picture, now with the tools folded and a violet
        // background applied through the palette.
        open.sheet->toolbar()->setExpanded(false);
        open.sheet->_pickColor();
        open.sheet->_selectInlineColor(QColor(0x96, 0x75, 0xFA));
        open.sheet->_applyPendingColor();
        settle();
        halvio::test::saveScreenshot(open.window.get(), u"publishing_sheet_compact_"_s + tag);

        QWidget page;
        page.resize(width, 900);
        page.setLayoutDirection(Qt::RightToLeft);
        auto* settings =
            new halvio::PostSettingsScreen(u"everyone"_s, u"followers"_s, {}, {}, {}, &page);
        settings->resize(width, 900);
        // Switches on publishing to a space so that the picture shows the page in that state.
        settings->_togglePublishToSpace(true);
        page.show();
        halvio::test::saveScreenshot(&page, u"publishing_settings_"_s + tag);

        QWidget host;
        host.resize(width, 700);
        host.setLayoutDirection(Qt::RightToLeft);
        host.show();
        // The search gives one fixed place with a long name, so the picture is the same on each
        // run and shows how such a name fits the narrow width.
        auto* location = new halvio::LocationPickerSheet(
            [](QString) -> QCoro::Task<QList<QJsonObject>> {
                co_return QList<QJsonObject>{{{u"name"_s, u"جدة، مكة المكرمة، السعودية"_s},
                                              {u"latitude"_s, 21.54},
                                              {u"longitude"_s, 39.17}}};
            },
            nullptr);
        const halvio::PageResult shownLocation = halvio::showBottomSheet(&host, location);
        location->searchField()->setText(u"جدة"_s);
        QVERIFY(waitFor([&] { return location->results().size() == 1; }));
        settle();
        halvio::test::saveScreenshot(&host, u"publishing_location_"_s + tag);
        // The link sheet opens on the same host next. Closing this one and waiting for its result
        // keeps it out of the following picture.
        halvio::closeSheet(location);
        QVERIFY(waitFor([&] { return shownLocation.isDone(); }));
        auto* link = new halvio::LinkComposerSheet(u"صفحة الفعالية"_s, u"https://example.com"_s,
                                                   nullptr, u"مثال: صفحة الفعالية"_s);
        const halvio::PageResult shownLink = halvio::showBottomSheet(&host, link);
        settle();
        halvio::test::saveScreenshot(&host, u"publishing_link_"_s + tag);
        halvio::closeSheet(link);
        QVERIFY(waitFor([&] { return shownLink.isDone(); }));

        halvio::Box& box = *services.composer.box;
        const QString space = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString community = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The cards below read their text from the box, so both drafts have to be stored under the
        // same user and targets before the cards are built.
        PublishingDrafts(box, user, {Route::Space, space})
            .save(u"مسودة عن رحلة البحر"_s, u"مساحة"_s, {});
        PublishingDrafts(box, user, {Route::Community, community})
            .save(u"مسودة طويلة لمنشور في المجتمع تتجاوز الأربعين حرفاً بكثير"_s, u"مجتمع"_s, {});
        QWidget cards;
        cards.resize(width, 600);
        cards.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&cards);
        // The user id is copied into the lambda, and the box is passed by address; it belongs to
        // the rig and outlives the cards.
        const halvio::TargetDraftCard::Services d{&box, [u = user] { return u; }, {}, {}};
        column->addWidget(new halvio::SpaceDraftsWidget(space, u"مساحة التصميم"_s, {}, d));
        column->addWidget(new halvio::CommunityDraftsWidget(community, u"مجتمع القراءة"_s, {}, d));
        column->addStretch(1);
        cards.show();
        halvio::test::saveScreenshot(&cards, u"publishing_drafts_"_s + tag);
        // The theme holds for the whole application, so it is set back to light for the cases and
        // rows that follow.
        halvio::test::applyTestTheme(false);
    }
};

// As in the rules test, the .moc include after this line supplies the meta-object of a Q_OBJECT
// class defined in a .cpp.
HALVIO_REGISTER_TEST(PublishingSheetTest)
#include "publishing_sheet_test.moc"
