/*
 * Drives the composer sheet through its tools, backgrounds, attachments, drafts, closing dialog
 * and layout, and reads the result back from its sections and from the stored draft. A test that
 * opens a sheet makes a LocalRig first and an OpenComposer after it, so the window goes before the
 * services it uses. Picker answers are queued before the tool that asks for them is pressed.
 * Changes that arrive later are polled with waitFor, while staysTrue watches for a change that
 * must not come.
 */
#include "app/composer/background_picker.h"
#include "app/composer/color_palette_rows.h"
#include "app/composer/color_swatch.h"
#include "app/composer/composer_attachments.h"
#include "app/composer/composer_rules.h"
#include "app/core/app_theme.h"
#include "platform/store/box.h"
#include "platform/store/secure_store.h"
#include "platform/ui/spawn.h"
#include "tests/app/composer/composer_sheet_fixture.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::ComposerRules;
using halvio::ComposerTools;
using halvio::NewPostSheet;
using halvio::test::ComposerRig;
using halvio::test::findByName;
using halvio::test::OpenComposer;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace {

// Services without a backend: the sheet's tools and draft need none.
struct LocalRig {
    // A new id for each rig keeps drafts apart, because every rig opens the same named box and
    // drafts are looked up by user.
    QString userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Declared after userId and before rig: the rig is built from both, and members are destroyed
    // in reverse, so the rig goes before its client.
    std::unique_ptr<halvio::supabase::SupabaseClient> client;
    std::unique_ptr<ComposerRig> rig;
    explicit LocalRig(const halvio::test::BackendHarness& harness)
        : client(harness.makeClient())
        , rig(std::make_unique<ComposerRig>(*client, userId)) {}
};

// The spy is connected before the press so the signal cannot be missed. The button is released
// even when nothing fired within 3000 ms, so a failed press does not leave the mouse held down for
// later steps.
bool longPress(ComposerTools* tools, QWidget* w) {
    QSignalSpy held(tools, &ComposerTools::longPressed);
    QTest::mousePress(w, Qt::LeftButton, {}, w->rect().center());
    const bool fired = held.wait(3000);
    QTest::mouseRelease(w, Qt::LeftButton, {}, w->rect().center());
    return fired;
}

// The newest visible widget of that name: an older dialog may still be fading out.
QWidget* newestShown(QWidget* window, const QString& name) {
    // The loop does not stop at the first match: the last visible one in child order wins, which
    // picks the later of two sibling dialogs.
    QWidget* found = nullptr;
    waitFor([&] {
        for (QWidget* w : window->findChildren<QWidget*>(name))
            if (w->isVisible())
                found = w;
        return found != nullptr;
    });
    // Null when nothing became visible in time, so callers check it before clicking.
    return found;
}

// Same search as newestShown, by type instead of object name, and null on a timeout as well.
template <typename T> T* shownChild(QWidget* window) {
    T* found = nullptr;
    waitFor([&] {
        for (T* c : window->findChildren<T*>())
            if (c->isVisible())
                found = c;
        return found != nullptr;
    });
    return found;
}

} // namespace

// The harness is shared by all tests of the class, while rigs and windows are local to each test
// and so start afresh.
class ComposerSheetTest : public QObject {
    Q_OBJECT

    halvio::test::BackendHarness harness;

private Q_SLOTS:
    // Runs once before the tests. Test mode has to be set before the first rig opens its box, so
    // that standard paths lead to test folders. A failed check here makes Qt Test skip the test
    // functions.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        halvio::SecureStore::useInMemoryBackend();
        halvio::test::applyTestTheme(false);
        QVERIFY2(harness.valid(), "no backend fixture");
    }

    // Follows one sheet from the full grid to the compact row and back, using the before/after
    // tool in between to show that the compact buttons work on the same attachments.
    void toolGridAndCompactRowSwitch() {
        LocalRig local(harness);
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        auto* toggle = findByName<QPushButton>(open.sheet, u"composerToolsToggle"_s);
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), u"إخفاء الأدوات"_s);
        QWidget* grid = findByName(open.sheet, u"composerToolGrid"_s);
        QVERIFY(grid && grid->isVisible());

        // Each grid row reads from right to left: the first tool stands rightmost.
        for (const QList<ComposerTools::Tool>& row : ComposerTools::gridRows()) {
            // Neighbours are compared in grid coordinates, starting from the second tool. Each one
            // must lie further left than the one before it and at the same height, so a row that
            // wrapped would fail.
            for (int i = 1; i < row.size(); ++i) {
                QWidget* before = open.sheet->tools()->toolButton(row.at(i - 1), true);
                QWidget* after = open.sheet->tools()->toolButton(row.at(i), true);
                QVERIFY(before->mapTo(grid, QPoint()).x() > after->mapTo(grid, QPoint()).x());
                QCOMPARE(before->mapTo(grid, QPoint()).y(), after->mapTo(grid, QPoint()).y());
            }
        }
        halvio::test::click(toggle);
        QCOMPARE(toggle->text(), u"إظهار الأدوات"_s);
        QVERIFY(waitFor(
            [&] { return findByName(open.sheet, u"composerCompactTools"_s)->isVisible(); }));
        QVERIFY(!grid->isVisible());

        // The compact before/after button follows the mode; switching it on with nothing
        // attached opens the picker first.
        QPushButton* beforeAfter =
            open.sheet->tools()->toolButton(ComposerTools::Tool::BeforeAfter, false);
        // One picker answer holding three files. The mode keeps two of them, which is why the size
        // expected below is 2 and not 3.
        local.rig->picker->queue = {{local.rig->picture(u"1.png"_s, Qt::red),
                                     local.rig->picture(u"2.png"_s, Qt::green),
                                     local.rig->picture(u"3.png"_s, Qt::blue)}};
        halvio::test::click(beforeAfter);
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 2; }));
        QVERIFY(open.sheet->attachments()->_isBeforeAfter());
        QCOMPARE(beforeAfter->property("beforeAfterOn").toBool(), true);
        QCOMPARE(local.rig->picker->calls, 1);
        // Switching the mode off must not ask for files again, so the picker's call count is still
        // 1 afterwards.
        halvio::test::click(beforeAfter);
        QVERIFY(waitFor([&] { return !open.sheet->attachments()->_isBeforeAfter(); }));
        QCOMPARE(beforeAfter->property("beforeAfterOn").toBool(), false);
        QCOMPARE(local.rig->picker->calls, 1);

        // The second press of the toggle brings the grid back at once; no wait is used here.
        halvio::test::click(toggle);
        QVERIFY(grid->isVisible());
    }

    // A long press on the colour tool works as a switch: the first opens the palette with a colour
    // already applied, the second closes it and clears the background. The typed text has to
    // survive both changes of field.
    void paletteLongPressSelectsAndClearsTheBackground() {
        LocalRig local(harness);
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        open.sheet->setText(u"نص يبقى"_s);
        QWidget* color = open.sheet->tools()->toolButton(ComposerTools::Tool::Color, true);
        QVERIFY(longPress(open.sheet->tools(), color));
        QVERIFY(waitFor([&] { return open.sheet->textSection()->_showColorPalette(); }));
        // value_or turns a missing colour into an empty string, so the comparison fails with a
        // message instead of reading an empty optional.
        QCOMPARE(open.sheet->textSection()->_bgColorHex().value_or(QString()), u"#4267B2"_s);
        // With a background set, another field takes over the text, so the active field is asked
        // for again each time and not kept in a variable.
        QCOMPARE(open.sheet->textSection()->activeTextField()->objectName(),
                 u"composerBackgroundField"_s);
        QVERIFY(open.sheet->textSection()->activeTextField()->isVisible());
        QCOMPARE(open.sheet->textSection()->activeTextField()->palette().color(QPalette::Text),
                 QColor(Qt::white));

        // A gradient replaces the solid colour; a solid colour replaces the gradient.
        auto* rows = findByName<halvio::ColorPaletteRows>(open.sheet, u"composerPaletteRows"_s);
        QVERIFY(rows);
        // Colour and gradient exclude each other. Swatch 11 sets the gradient and must empty the
        // hex value; solid swatch 12 then sets the hex value and must empty the gradient.
        QTest::mouseClick(rows->gradientSwatches().at(11), Qt::LeftButton);
        QVERIFY(!open.sheet->textSection()->_bgColorHex() &&
                open.sheet->textSection()->_selectedGradient());
        QVERIFY(rows->gradientSwatches().at(11)->isSelected());
        QVERIFY(!rows->solidSwatches().at(0)->isSelected());
        QTest::mouseClick(rows->solidSwatches().at(12), Qt::LeftButton);
        QCOMPARE(open.sheet->textSection()->_bgColorHex().value_or(QString()), u"#FFEB3B"_s);
        QVERIFY(!open.sheet->textSection()->_selectedGradient());

        // By now a solid colour chosen by hand is active, so this press shows that clearing is not
        // limited to the colour the first press applied.
        QVERIFY(longPress(open.sheet->tools(), color));
        QVERIFY(waitFor([&] { return !open.sheet->textSection()->_showColorPalette(); }));
        QVERIFY(!open.sheet->textSection()->_bgColorHex() &&
                !open.sheet->textSection()->_selectedColor());
        QCOMPARE(open.sheet->textSection()->activeTextField()->objectName(),
                 u"composerTextField"_s);
        // The text set before the first long press is still there after moving to the background
        // field and back.
        QCOMPARE(open.sheet->text(), u"نص يبقى"_s);
    }

    // Goes through three rounds of the picker on one sheet holding a picture and a link: applied
    // without a colour, applied and declined, applied and confirmed. The order matters, since only
    // the last round removes the attachments the earlier ones need.
    void backgroundPickerWarnsBeforeRemovingAttachments() {
        LocalRig local(harness);
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        local.rig->picker->queue = {{local.rig->picture(u"p.png"_s, Qt::red)}};
        // spawn starts the pick without waiting for it, so the arrival of the picture is polled on
        // the next line.
        halvio::spawn(open.sheet->attachments()->_pickImage());
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 1; }));
        QVERIFY(halvio::test::addLinkThroughSheet(open, u"رابط"_s, u"https://example.com/x"_s));

        // Opens the picker through the grid's colour button and returns the visible one, or null
        // if none appeared.
        const auto openPicker = [&]() -> halvio::BackgroundPicker* {
            halvio::test::click(open.sheet->tools()->toolButton(ComposerTools::Tool::Color, true));
            return shownChild<halvio::BackgroundPicker>(open.window.get());
        };
        // "تطبيق" without a colour keeps what is attached.
        halvio::BackgroundPicker* picker = openPicker();
        QVERIFY(picker);
        halvio::test::click(findByName(picker, u"backgroundApply"_s));
        // Nothing signals that attachments were left alone, so the state is watched for 300 ms.
        QVERIFY(halvio::test::staysTrue(
            [&] {
                return open.sheet->attachments()->_selectedMedia().size() == 1 &&
                       open.sheet->attachments()->_linkUrl();
            },
            std::chrono::milliseconds(300)));

        // A colour chosen, then the warning declined: attachments stay, no background.
        picker = openPicker();
        QVERIFY(picker);
        // Picking a swatch changes the sheet at once, before the apply button is pressed. The next
        // check relies on that, and declining therefore has something to roll back.
        QTest::mouseClick(picker->findChildren<halvio::ColorSwatch*>().at(3), Qt::LeftButton);
        QCOMPARE(open.sheet->textSection()->_bgColorHex().value_or(QString()), u"#673AB7"_s);
        halvio::test::click(findByName(picker, u"family_Roboto"_s));
        halvio::test::click(findByName(picker, u"backgroundApply"_s));
        QWidget* cancel = newestShown(open.window.get(), u"backgroundRemoveCancel"_s);
        QVERIFY(cancel);
        // The dialog may be deleted as it closes. QPointer then becomes null, so the wait below
        // can test it without touching a dead widget.
        const QPointer<QWidget> declined = cancel;
        halvio::test::click(cancel);
        QVERIFY(waitFor([&] { return !open.sheet->textSection()->_bgColorHex(); }));
        // The declined dialog must be gone before the picker opens again, so that the next round
        // does not meet its buttons.
        QVERIFY(waitFor([&] { return !declined || !declined->isVisible(); }));
        QCOMPARE(open.sheet->attachments()->_selectedMedia().size(), 1);
        QVERIFY(open.sheet->attachments()->_linkUrl());
        // Declining takes back the colour only: the font family picked in the same visit stays.
        QCOMPARE(open.sheet->textSection()->_fontFamily(), u"Roboto"_s);

        // Accepted: the background stays and the media and the link go.
        picker = openPicker();
        QVERIFY(picker);
        // The same swatch as in the declined round, so the two rounds differ only in the answer to
        // the warning.
        QTest::mouseClick(picker->findChildren<halvio::ColorSwatch*>().at(3), Qt::LeftButton);
        halvio::test::click(findByName(picker, u"backgroundApply"_s));
        QWidget* confirm = newestShown(open.window.get(), u"backgroundRemoveConfirm"_s);
        QVERIFY(confirm);
        halvio::test::click(confirm);
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_selectedMedia().isEmpty(); }));
        // The fetched link details must go together with the link, or a preview could remain for a
        // link that is no longer attached.
        QVERIFY(!open.sheet->attachments()->_linkUrl() && !open.sheet->attachments()->_linkMeta());
        QCOMPARE(open.sheet->textSection()->_bgColorHex().value_or(QString()), u"#673AB7"_s);
    }

    // Checks the draft at four points: while typing, after the window is gone, after the box is
    // closed and reopened, and in a new composer. The inner blocks end each composer's life where
    // the next step needs it gone.
    void draftsAreKeptAcrossARestart() {
        LocalRig local(harness);
        const QString typed = u"مسودة تبقى بعد الإغلاق"_s;
        {
            OpenComposer first(local.rig->services);
            QVERIFY(first.ready());
            // Characters are sent as key presses, so the text takes the path of real typing and
            // not that of setText. The key code is 0 because the character travels in the event's
            // text.
            for (const QChar c : typed) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
                QApplication::sendEvent(first.sheet->textSection()->activeTextField(), &press);
            }
            QCOMPARE(first.sheet->text(), typed);
            // Read through a separate draft object with no wait, so the text must reach the box
            // with the last key press.
            QCOMPARE(halvio::ComposerDraft(*local.rig->services.box, local.userId).text(), typed);
        }
        QCOMPARE(halvio::ComposerDraft(*local.rig->services.box, local.userId).text(), typed);
        // The box read again from its file, as after a restart.
        halvio::Box::closeAll();
        QVERIFY(!local.rig->services.box->isOpen());
        // Services keep a plain pointer to the box. Reopening by name has to return the same
        // object, or every rig made earlier would point at the wrong one.
        QCOMPARE(&halvio::Box::open(local.rig->services.box->name()), local.rig->services.box);
        QVERIFY(local.rig->services.box->isOpen());
        QCOMPARE(halvio::ComposerDraft(*local.rig->services.box, local.userId).text(), typed);
        // A second composer on the same home folder.
        {
            OpenComposer second(local.rig->services);
            QVERIFY(second.ready());
            QCOMPARE(second.sheet->text(), typed);
            // Another account on the machine does not get it.
            ComposerRig other(*local.client, QUuid::createUuid().toString(QUuid::WithoutBraces));
            // This rig shares the client and the box and differs only in its user id, so an empty
            // text shows that drafts are kept per user.
            OpenComposer third(other.services);
            QVERIFY(third.ready());
            QCOMPARE(third.sheet->text(), QString());
        }
    }

    // The text is stored as it changes, but time and background only on an explicit save. So the
    // cancel row still expects the text, though with no timestamp. The timestamp column also
    // decides whether a background colour is expected.
    void closingAsksAndKeepsOrDiscards_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<bool>("timestamp");
        QTest::newRow("save") << u"save"_s << true << u"نص للحفظ"_s << true;
        QTest::newRow("discard") << u"discard"_s << true << QString() << false;
        QTest::newRow("continue") << u"cancel"_s << false << u"نص للحفظ"_s << false;
    }
    void closingAsksAndKeepsOrDiscards() {
        QFETCH(QString, choice);
        QFETCH(bool, closes);
        QFETCH(QString, textAfter);
        QFETCH(bool, timestamp);
        LocalRig local(harness);
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        // fromRgba reads the top byte as alpha, so the leading FF makes the colour opaque. It is
        // the colour expected in the saved draft below.
        open.sheet->textSection()->_applySolidBackground(QColor::fromRgba(0xFF4267B2));
        open.sheet->setText(u"نص للحفظ"_s);
        halvio::test::click(findByName(open.sheet, u"composerClose"_s));
        // The dialog's buttons are named after the choice, so the row "continue" with choice
        // "cancel" looks for draft_cancel. The dialog opens after the click, hence the wait.
        QWidget* button = nullptr;
        QVERIFY(waitFor([&] {
            button = findByName(open.window.get(), u"draft_"_s + choice);
            return button && button->isVisible();
        }));
        halvio::test::click(button);
        // The draft is compared only after the sheet has finished or has stayed open for 300 ms,
        // so the values belong to the outcome and not to a moment in between.
        const halvio::ComposerDraft draft(*local.rig->services.box, local.userId);
        if (closes)
            QVERIFY(waitFor([&] { return open.result.isDone(); }));
        else
            QVERIFY(halvio::test::staysTrue([&] { return !open.result.isDone(); },
                                            std::chrono::milliseconds(300)));
        QCOMPARE(draft.text(), textAfter);
        QCOMPARE(draft.timestamp().has_value(), timestamp);
        QCOMPARE(draft.bgColor().value_or(QString()), timestamp ? u"#4267B2"_s : QString());
        // None of the three answers may publish the post.
        QCOMPARE(open.posted, 0);
    }

    // Attaches two links in turn, the first answered 1500 ms late and the second without delay.
    // The late answer belongs to a link already replaced and must not overwrite the newer details.
    void aLateLinkAnswerIsDropped() {
        LocalRig local(harness);
        halvio::test::PageServer pages;
        pages.serve(u"slow"_s, halvio::test::linkPage(u"القديم"_s, {}, {}), 1500);
        pages.serve(u"fast"_s, halvio::test::linkPage(u"الجديد"_s, {}, {}));
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        QVERIFY(halvio::test::addLinkThroughSheet(open, u"أول"_s, pages.url(u"slow"_s)));
        QVERIFY(halvio::test::addLinkThroughSheet(open, u"ثان"_s, pages.url(u"fast"_s)));
        QVERIFY(waitFor([&] {
            return open.sheet->attachments()->_linkMeta() &&
                   open.sheet->attachments()->_linkMeta()->value(u"title"_s).toString() ==
                       u"الجديد";
        }));
        // Without this check the test could pass with no race at all. The server counts a request
        // on arrival, before its delay, so one hit means the slow answer is on its way.
        QVERIFY(waitFor([&] { return pages.hits(u"slow"_s) == 1; }));
        // 2500 ms is longer than the 1500 ms delay, so the late answer falls inside the watched
        // time.
        QVERIFY(halvio::test::staysTrue(
            [&] {
                return open.sheet->attachments()->_linkMeta()->value(u"title"_s).toString() ==
                       u"الجديد";
            },
            std::chrono::milliseconds(2500)));
        auto* title = findByName<QLabel>(open.sheet, u"linkPreviewTitle"_s);
        QVERIFY(title);
        // The preview shows the label typed into the link sheet, not the title fetched from the
        // page.
        QCOMPARE(title->text(), u"ثان"_s);
    }

    // The remove button empties the box it stands in from inside its own click: the sheet
    // must come out of it whole, with the tile gone once the click has ended.
    void removeButtonOfAnAttachmentTile_data() {
        // The tool travels through the table as a plain int and is cast back to the enum in the
        // test.
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("button");
        QTest::newRow("slider") << int(ComposerTools::Tool::Slider) << u"removeSlider"_s;
        QTest::newRow("video") << int(ComposerTools::Tool::Video) << u"removeVideo"_s;
    }
    void removeButtonOfAnAttachmentTile() {
        QFETCH(int, tool);
        QFETCH(QString, button);
        LocalRig local(harness);
        OpenComposer open(local.rig->services);
        QVERIFY(open.ready());
        const auto which = ComposerTools::Tool(tool);
        // The slider gets two pictures in one answer. The video is only 4096 equal bytes under an
        // .mp4 name, so the test needs no playable clip.
        if (which == ComposerTools::Tool::Slider)
            local.rig->picker->queue = {{local.rig->picture(u"a.png"_s, Qt::red),
                                         local.rig->picture(u"b.png"_s, Qt::blue)}};
        else
            local.rig->picker->queue = {{local.rig->file(u"clip.mp4"_s, QByteArray(4096, 'v'))}};
        halvio::test::click(open.sheet->tools()->toolButton(which, true));
        // Held by QPointer because the click under test leads to the button's own deletion; the
        // pointer turning null is what the test later waits for.
        QPointer<QWidget> remove;
        QVERIFY(waitFor([&] {
            remove = findByName(open.sheet, button);
            return remove && remove->isVisible();
        }));
        // Taken before the click, since the parent cannot be asked for once the button is gone.
        QPointer<QWidget> tile = remove->parentWidget();
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        // The attachment state must be empty as soon as the click returns. The widgets are given
        // time below, because a button cannot be destroyed while it is still handling its own
        // click.
        QVERIFY(!open.sheet->attachments()->_isSlider());
        QVERIFY(open.sheet->attachments()->_sliderImages().isEmpty());
        QVERIFY(open.sheet->attachments()->_selectedMedia().isEmpty());
        QVERIFY(waitFor([&] { return !remove; }));
        // Only the video's tile is expected to be destroyed with its button. For the slider it is
        // enough that the button goes and the preview is hidden.
        if (which == ComposerTools::Tool::Video)
            QVERIFY(waitFor([&] { return !tile; }));
        QVERIFY(!open.sheet->attachments()->previews()->sliderPreview()->isVisible());
        QVERIFY(!open.sheet->attachments()->previews()->mediaPreview()->isVisible());
        QVERIFY(!findByName(open.sheet, button));
    }

    // The text section on its own: what the pickers write goes where the author's cursor
    // stands, in whichever field shows the text, and reaches the draft at once.
    void textSectionInsertsAtTheCursor_data() {
        // Anchor and position are equal for a bare cursor and differ for a selection. The word has
        // 5 characters, so 5 is its end and 0 its start.
        QTest::addColumn<bool>("background");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("after");
        QTest::newRow("cursor at the end") << false << 5 << 5 << u"مرحبا@x "_s;
        QTest::newRow("cursor inside") << false << 2 << 2 << u"مر@x حبا"_s;
        QTest::newRow("a selection stays, written before") << false << 4 << 1 << u"م@x رحبا"_s;
        QTest::newRow("in the background field") << true << 0 << 0 << u"@x مرحبا"_s;
    }
    void textSectionInsertsAtTheCursor() {
        QFETCH(bool, background);
        QFETCH(int, anchor);
        QFETCH(int, position);
        QFETCH(QString, after);
        LocalRig local(harness);
        // Built without a sheet or window, from the box, the user id and the mention search alone.
        halvio::ComposerTextSection section(
            {local.rig->services.box, local.userId, local.rig->services.mentionSearch});
        section.setText(u"مرحبا"_s);
        if (background)
            section._applySolidBackground(QColor::fromRgba(0xFF4267B2));
        // Asked for after the background is applied, since that decides which field is active.
        QPlainTextEdit* field = section.activeTextField();
        QCOMPARE(field->objectName(),
                 background ? u"composerBackgroundField"_s : u"composerTextField"_s);
        QTextCursor cursor(field->document());
        // The first call places both ends of the cursor and the second moves only one. Anchor 4
        // and position 1 therefore select characters 1 to 3, with the cursor at the front.
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        field->setTextCursor(cursor);

        section.insertAtCursor(u"@x "_s);
        QCOMPARE(section.text(), after);
        // The insertion is 3 characters long and starts at the lower end of the selection. For
        // anchor 4 and position 1 that is 1, so the cursor must end at 4, with the selected text
        // kept after it.
        QCOMPARE(field->textCursor().position(), qMin(anchor, position) + 3);
        QVERIFY(!field->textCursor().hasSelection());
        QCOMPARE(halvio::ComposerDraft(*local.rig->services.box, local.userId).text(), after);
    }

    // Six tools share the last row: at every width each tile shows its whole label, wrapped
    // under its circle where the row is narrow, never cut or drawn over; one drag handle.
    void toolTilesShowWholeLabels_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("500") << 500;
        QTest::newRow("900") << 900;
        QTest::newRow("1400") << 1400;
    }
    void toolTilesShowWholeLabels() {
        QFETCH(int, width);
        LocalRig local(harness);
        OpenComposer open(local.rig->services, width);
        QVERIFY(open.ready());
        // The condition is always true, so this is a plain 300 ms pause in which the layout can
        // settle before it is measured.
        halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(300));
        for (const ComposerTools::ToolData& tool : ComposerTools::tools()) {
            QWidget* tile = open.sheet->tools()->toolButton(tool.tool, true);
            auto* label = tile->findChild<QLabel*>(u"composerToolLabel"_s);
            auto* circle = tile->findChild<QLabel*>(u"composerToolCircle"_s);
            QVERIFY2(label && circle, qPrintable(tool.key));
            QCOMPARE(label->text(), tool.label);
            // geometry() is relative to the parent widget, so it can be compared with the tile's
            // rectangle only while label and circle sit directly in the tile.
            QVERIFY2(tile->rect().contains(label->geometry()), qPrintable(tool.key));
            QVERIFY2(tile->rect().contains(circle->geometry()), qPrintable(tool.key));
            QVERIFY2(!label->geometry().intersects(circle->geometry()), qPrintable(tool.key));
            // Lines break only between words, so a single word wider than the label would be cut
            // however many lines there are. Each word is therefore measured alone first.
            const QFontMetrics fm(label->font());
            for (const QString& word : tool.label.split(u' '))
                QVERIFY2(fm.horizontalAdvance(word) <= label->contentsRect().width(),
                         qPrintable(tool.key));
            // Lays out the whole label at the label's real width with wrapping. If the height this
            // takes is more than the label has, its last line would be cut.
            const QRect needed =
                fm.boundingRect(label->contentsRect(), Qt::TextWordWrap, tool.label);
            QVERIFY2(needed.height() <= label->contentsRect().height(), qPrintable(tool.key));
        }
        int handles = 0;
        for (QWidget* w : open.window->findChildren<QWidget*>(u"sheetDragHandle"_s))
            handles += w->isVisible() ? 1 : 0;
        QCOMPARE(handles, 0); // the sheet's own handle is the only one
    }

    void screenshots_data() { halvio::test::addScreenshotRows(); }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme applies to the whole application and is set before the window is built, so the
        // widgets are created under it.
        halvio::test::applyTestTheme(dark);
        LocalRig local(harness);
        OpenComposer open(local.rig->services, width);
        QVERIFY(open.ready());
        open.sheet->setText(u"يوم جميل في الحديقة مع الأصدقاء"_s);
        // Five pictures in one answer. The badge must read +2, which means three of them count as
        // shown.
        local.rig->picker->queue = {
            {local.rig->picture(u"s1.png"_s, QColor(0x4CAF50), {320, 200}),
             local.rig->picture(u"s2.png"_s, QColor(0x2196F3), {320, 200}),
             local.rig->picture(u"s3.png"_s, QColor(0xFF9800), {320, 200}),
             local.rig->picture(u"s4.png"_s, QColor(0xE91E63), {320, 200}),
             local.rig->picture(u"s5.png"_s, QColor(0x9C27B0), {320, 200})}};
        halvio::spawn(open.sheet->attachments()->_pickImage());
        QVERIFY(waitFor([&] { return open.sheet->attachments()->_selectedMedia().size() == 5; }));
        auto* badge = findByName<QLabel>(open.sheet, u"moreImagesBadge"_s);
        QVERIFY(badge);
        QCOMPARE(badge->text(), u"+2"_s);
        // Made-up ids are enough here: they only fill the audience section for the picture.
        open.sheet->audience()->_setMentionedUserIds({u"a"_s, u"b"_s, u"c"_s});
        halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(400));
        // Width and theme go into the name, for example composer_500_dark, so the rows do not
        // overwrite each other's pictures.
        const QString suffix = QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        halvio::test::saveScreenshot(open.window.get(), u"composer_"_s + suffix);
        open.sheet->textSection()->_togglePalette();
        halvio::test::staysTrue([] { return true; }, std::chrono::milliseconds(300));
        halvio::test::saveScreenshot(open.window.get(), u"composer_background_"_s + suffix);
        // Puts the light theme from initTestCase back, so what runs afterwards does not inherit
        // the dark one.
        halvio::test::applyTestTheme(false);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
HALVIO_REGISTER_TEST(ComposerSheetTest)
#include "composer_sheet_test.moc"
