// The profile screen with the pieces the application registers at start-up: the header card
// and its picture taps, the owner's picture and edit sheets, the header that scrolls away with
// the lists, author taps on the cards of the lists, and the screen as its readers see it.
#include "app/comments/sheet/comments_sheet.h"
#include "app/comments/thread/hierarchical_comment_widget.h"
#include "app/core/app_theme.h"
#include "app/core/route_table.h"
#include "app/core/supabase_service.h"
#include "app/media/image_viewer.h"
#include "app/offline/offline_settings.h"
#include "app/post_card/post_card.h"
#include "app/profiles/avatar_post_page.h"
#include "app/profiles/card/profile_card.h"
#include "app/profiles/images/profile_image_confirm_page.h"
#include "app/profiles/images/profile_image_edit_page.h"
#include "app/profiles/images/profile_image_edit_sheet.h"
#include "app/profiles/manage/profile_edit_sheet.h"
#include "app/profiles/manage/profile_info_page.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_tabs.h"
#include "app/profiles/profiles_api.h"
#include "app/settings/change_email_page.h"
#include "platform/device/connectivity.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "tests/app/profiles/profiles_test_session.h"
#include "tests/support/app_root.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/stays_true.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QFileDialog>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <cmath>

using namespace Qt::StringLiterals;
using halvio::test::await;
using halvio::test::BackendHarness;
using halvio::test::findByName;
using halvio::test::findByText;
using halvio::test::SignedInClient;
using halvio::test::waitFor;

namespace halvio {

namespace {

// WCAG relative luminance and contrast ratio of two opaque colours.
double luminance(const QColor& c) {
    // Turns one sRGB channel from 0 to 1 back into linear light: small values lie on a straight
    // line, the rest on a power curve. A channel of 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4, about
    // 0.214.
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so white comes out as 1 and black as 0. redF() and its siblings
    // already give 0 to 1, which is the range the channel step expects.
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The order of the two colours makes no difference: the lighter goes on top of the fraction. Equal
// colours give 1, and white against black gives (1 + 0.05) / (0 + 0.05) = 21.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One measured text, with `what` naming it in failure messages. A ratio of 0 stands for "not
// measured", because a real measurement starts at 1; drawnTexts() keeps just the entries above 1.
struct TextContrast {
    QString what;
    double ratio = 0;
    QColor ink, ground;
};

// Each visible text (labels, and the placeholders of empty fields) as drawn in its window: the
// ground is the commonest pixel of the text's visible box, the ink the pixel that stands out
// from it most.
QList<TextContrast> drawnTexts(QWidget* root) {
    // One picture for each window, taken when its first text is measured and reused for the
    // others, so that the texts of a window are judged on the same drawing and the window is not
    // grabbed again for each label.
    QHash<QWidget*, QImage> shots;
    // Takes the box in the widget's own coordinates and gives back an empty TextContrast when
    // there is nothing to measure. The callers drop that result by its ratio of 0.
    const auto measure = [&shots](QWidget* w, QRect box, const QString& text) -> TextContrast {
        QWidget* top = w->window();
        // RGB32 has no transparency, so equal colours share one key in the pixel count below.
        if (!shots.contains(top))
            shots.insert(top, top->grab().toImage().convertToFormat(QImage::Format_RGB32));
        const QImage& shot = shots[top];
        // A grab is in device pixels while widget geometry is in logical ones. At a ratio of 2, a
        // box of 100 x 20 at (10, 5) is read as 200 x 40 at (20, 10).
        const qreal dpr = shot.devicePixelRatio();
        // Parts that are scrolled out or clipped by a parent are cut off first; otherwise the
        // pixels read at that place would belong to another widget.
        box = box.intersected(w->visibleRegion().boundingRect());
        // A sliver this small would hold at most a piece of a letter, and its commonest and most
        // distant colours would say little about the text.
        if (box.width() < 6 || box.height() < 8)
            return {};
        // Cutting the area to the picture keeps pixel() inside its bounds after the rounding.
        // QRect's bottom() and right() are the last pixels inside, hence the <= in the loops.
        const QRect area = QRect((QPointF(w->mapTo(top, box.topLeft())) * dpr).toPoint(),
                                 (QSizeF(box.size()) * dpr).toSize())
                               .intersected(shot.rect());
        QHash<QRgb, int> counts;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                ++counts[shot.pixel(x, y)];
        // A single colour means no letter was drawn in the box, so there is no ink to compare with
        // the ground.
        if (counts.size() < 2)
            return {};
        QRgb ground = 0;
        // Starting below zero lets the first colour win at once. This rests on letters covering
        // fewer pixels than the surface behind them, which holds for ordinary text but not for a
        // box filled by a picture.
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), ground = it.key();
        // The starting ratio is 1, what the ground scores against itself, so the ground cannot
        // become its own ink.
        TextContrast out{text + u" ("_s + w->objectName() + u")"_s, 1, {}, QColor(ground)};
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // Smoothed letter edges are blends of ink and ground and score lower than the full
            // ink, so taking the highest ratio passes over them. With two ink colours in one text,
            // the stronger one decides the result.
            const double ratio = contrast(QColor(it.key()), out.ground);
            if (ratio > out.ratio)
                out.ratio = ratio, out.ink = QColor(it.key());
        }
        return out;
    };
    QList<TextContrast> all;
    // findChildren() goes through the whole tree below root but leaves out root itself.
    for (QLabel* label : root->findChildren<QLabel*>()) {
        // Labels that show a picture are skipped, since their pixels would be measured as if they
        // were letters.
        if (!label->isVisible() || label->text().trimmed().isEmpty() || !label->pixmap().isNull())
            continue;
        const TextContrast t = measure(label, label->contentsRect(), label->text());
        if (t.ratio > 1)
            all.append(t);
    }
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        // A field with typed text shows no placeholder, so it is left out rather than having its
        // typed text reported under the placeholder's name.
        if (!field->isVisible() || !field->text().isEmpty() || field->placeholderText().isEmpty())
            continue;
        // The inner box, clear of the field's frame and rounded corners.
        const TextContrast t =
            measure(field, field->rect().adjusted(12, 6, -12, -6), field->placeholderText());
        if (t.ratio > 1)
            all.append(t);
    }
    return all;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows of the test with the same name. The tests share one backend and the process's
// single signed-in client, so each test makes its own users and signs in before it shows a page.
class ProfileScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void reservedWordsAreTheBackendsOwn();
    void editEntriesReachTheirSheets();
    void pictureChangesAreLogged_data();
    void pictureChangesAreLogged();
    void pictureTapsOpenTheirPosts_data();
    void pictureTapsOpenTheirPosts();
    void authorTapOpensTheirProfile();
    void commentCountFollowsTheSheet();
    void headerScrollsAwayWithTheList();
    void cardChangeKeepsTheScreen();
    void emailChangeFromTheNamePage();
    void screenAsSeen_data();
    void tabStripShowsWholeTabs_data();
    void tabStripShowsWholeTabs();
    void screenAsSeen();
    void darkTextsStandOut_data();
    void darkTextsStandOut();
    void cleanupTestCase();

private:
    BackendHarness harness;
    // Stays false until initTestCase() has a working client; cleanupTestCase() reads it to know
    // whether there is a client to settle.
    bool hasBackend = false;

    // The display name is built from the tag, and some tests compare against it in full: the tag
    // "edit-entries" gives "مستخدم edit-entries". Changing the prefix means changing those texts
    // too. Callers check valid() on the result.
    BackendHarness::User makeUser(const QString& tag) {
        return harness.createUser(tag, QJsonObject{{u"name"_s, QString(u"مستخدم "_s + tag)}});
    }
    // Changes who the pages act as, because they work through the process's client. Rows of
    // another user are written through a SignedInClient instead, which lets a test post as the
    // owner and then read as someone else.
    void signInAs(const BackendHarness::User& user) {
        HALVIO_SIGN_IN(SupabaseService::instance().client(), user);
    }
    // Returns the new row's id, or an empty string after a warning when the insert fails, so
    // callers must check for empty. The row is a copy, and the caller's object is left as it was.
    QString addPost(SignedInClient& author, QJsonObject row) {
        // insert() replaces an existing key, so the post belongs to the signed-in author whatever
        // the row carried.
        row.insert(u"user_id"_s, author.userId());
        const auto out =
            await(author->from(u"posts"_s).insert(row).select(u"id"_s).single().execute());
        if (!out.ok()) {
            qWarning() << "post not written:" << out.describe();
            return {};
        }
        return out.value->data.toObject().value(u"id"_s).toString();
    }
    // Reads with admin rights, so what the signed-in user may see does not affect the answer. With
    // no matching row, first() gives an undefined value and the result is an empty object.
    QJsonObject profileRowOf(const QString& userId) {
        return harness.adminRest("GET", u"/rest/v1/profiles?id=eq."_s + userId)
            .toArray()
            .first()
            .toObject();
    }
    // Writes the columns past the page and its client. A page that is already loaded is not told,
    // so the tests call this before show().
    void patchProfile(const QString& userId, const QJsonObject& columns) {
        harness.adminRest("PATCH", u"/rest/v1/profiles?id=eq."_s + userId, columns);
    }
    // The code of the newest message the backend sent to `email`, empty while there is none.
    QString codeSentTo(const QString& email, const QString& kind) {
        const auto out =
            harness.admin("GET", u"/auth/v1/admin/outbox?email="_s +
                                     QString::fromLatin1(QUrl::toPercentEncoding(email)));
        if (!out.ok())
            return {};
        const QJsonArray list = QJsonDocument::fromJson(out.value->body).array();
        for (const QJsonValue& mail : list)
            if (mail.toObject().value(u"kind"_s).toString() == kind)
                return mail.toObject().value(u"code"_s).toString();
        return {};
    }
    // Ends in a slash, and callers append the rest: "avatars/", the owner's id and "/p.jpg". The
    // tests that use it upload no file; they need the address in a row, not a picture behind it.
    QString storage() const {
        return harness.backend().url + u"/storage/v1/object/public/media/"_s;
    }
    // A window holding a navigator whose root is the profile of `userId`, loaded.
    struct Shown {
        // Owns the window, and with it the navigator, which becomes the window's child through the
        // layout. The two pointers below do not own anything and are valid only as long as this
        // window is.
        std::unique_ptr<QWidget> window;
        ProfilePage* page = nullptr;
        Navigator* navigator = nullptr;
    };
    // Waits until the page has finished a first load, so a test can look at tabs and posts
    // straight away. If that takes over 30 seconds it warns and still returns the window, and the
    // test's own checks then fail.
    Shown show(const QString& userId, int width, int height = 900) {
        Shown s;
        s.window = std::make_unique<QWidget>();
        s.window->setLayoutDirection(Qt::RightToLeft);
        test::processRoot().attachTo(s.window.get());
        auto* layout = new QVBoxLayout(s.window.get());
        // Without margins the navigator gets the full window width, so a width from a data row is
        // the page's width too. It matters at 1400, where screenAsSeen() expects the side panel:
        // default margins would leave the page narrower than that.
        layout->setContentsMargins(0, 0, 0, 0);
        s.page = new ProfilePage(userId, u"اسم من الرابط"_s, test::processProfileOptions(false));
        s.navigator = new Navigator(s.page);
        layout->addWidget(s.navigator);
        s.window->resize(width, height);
        s.window->show();
        if (!waitFor([&s] { return s.page->completedLoads() > 0; }, 30000))
            qWarning() << "profile did not load";
        return s;
    }
    // Gives null both before the tabs exist and when the header is something other than a
    // ProfileCard, so callers can check the result in one step.
    static ProfileCard* cardOf(ProfilePage* page) {
        return page->tabs() ? qobject_cast<ProfileCard*>(page->tabs()->header()) : nullptr;
    }
};

void ProfileScreenTest::initTestCase() {
    // When this fails, QFAIL returns at once and Qt Test skips the test functions, so none of them
    // needs to check the backend again.
    hasBackend = test::startProfilesSession(harness);
    if (!hasBackend)
        QFAIL("no backend");
    // The machine has no outside network: the backend itself answers the reachability probe.
    Connectivity::instance().setOverride(QStringList{u"wifi"_s});
    // The probe address and the allowed host go together with the forced "wifi" above: the
    // override names the network, and the probe has to find something that answers.
    OfflineSettings::current().probeUrl = harness.backend().url + u"/health"_s;
    OfflineSettings::current().probeHosts = {u"127.0.0.1"_s};
}

void ProfileScreenTest::cleanupTestCase() {
    // The last screens' loads and the sign-ins' follow-up reads end before the program does.
    if (hasBackend)
        QVERIFY(test::settleClient(SupabaseService::instance().client()));
}

// Two lists have to stay alike: the backend's table of refused names and the router's own set of
// words.
void ProfileScreenTest::reservedWordsAreTheBackendsOwn() {
    // The backend refuses exactly the words the router keeps out of "/<username>".
    const auto me = makeUser(u"reserved-reader"_s);
    QVERIFY(me.valid());
    SignedInClient client(harness, me);
    QVERIFY2(client.ok(), qPrintable(client.error()));
    HALVIO_AWAIT_OK(rows, client->from(u"reserved_usernames"_s).select(u"word"_s).execute());
    // Sets are compared, so order does not count, but a word missing on either side fails the
    // test.
    QSet<QString> backend;
    for (const QJsonValue& row : rows.value->data.toArray())
        backend.insert(row.toObject().value(u"word"_s).toString());
    QCOMPARE(backend, RouteTable::reservedWords());
    // And a word of the list in other letters is still refused as a name.
    const auto renamed = await(client->from(u"profiles"_s)
                                   .update(QJsonObject{{u"username"_s, u"SeTTings"_s}})
                                   .eq(u"id"_s, me.id)
                                   .execute());
    // "SeTTings" differs from the reserved word in letter case alone, so an accepted update would
    // mean the backend compares names letter for letter. The user renames their own row, which
    // leaves the word as the reason for the refusal.
    QVERIFY(!renamed.ok());
}

// Opens the edit dialog by its two ways as the owner, then shows the same profile to a second
// user, who must find neither way.
void ProfileScreenTest::editEntriesReachTheirSheets() {
    const auto me = makeUser(u"edit-entries"_s);
    QVERIFY(me.valid());
    signInAs(me);
    Shown s = show(me.id, 500);
    QVERIFY(s.page->isOwnProfile());

    // The app bar's edit button: the picture sheet, whose last way leads to the edit dialog.
    QVERIFY(waitFor([&] { return findByName(s.page, u"profileEdit"_s); }));
    test::click(findByName(s.page, u"profileEdit"_s));
    ProfileImageEditSheet* pictures = nullptr;
    // The condition also stores what it finds, so `pictures` is set once the wait succeeds. The
    // same pattern is used throughout these tests; the pointer stays null when the wait runs out.
    QVERIFY(waitFor([&] { return (pictures = s.window->findChild<ProfileImageEditSheet*>()); }));
    QCOMPARE(findByName<QLabel>(pictures, u"editSheetName"_s)->text(), u"مستخدم edit-entries"_s);
    test::click(findByName(pictures, u"editSheetInfo"_s));
    QVERIFY(waitFor([&] { return s.window->findChild<ProfileEditSheet*>(); }));
    // Waiting for the picture sheet to leave means the pop() below acts on the edit dialog.
    QVERIFY(waitFor([&] { return !s.window->findChild<ProfileImageEditSheet*>(); }));
    s.navigator->pop();
    // The old dialog must be gone before the second way is tried, or the next findChild() could
    // find it and pass without anything having opened.
    QVERIFY(waitFor([&] { return !s.window->findChild<ProfileEditSheet*>(); }));

    // The details card's "تعديل التفاصيل" at the head of the posts tab opens the dialog too.
    QWidget* edit = nullptr;
    QVERIFY(waitFor([&] { return (edit = findByName(s.page, u"detailsEdit"_s)); }));
    test::click(edit);
    QVERIFY(waitFor([&] { return s.window->findChild<ProfileEditSheet*>(); }));
    s.navigator->pop();
    QVERIFY(waitFor([&] { return !s.window->findChild<ProfileEditSheet*>(); }));

    // Another reader's view of the same profile has neither entry.
    const auto other = makeUser(u"edit-entries-reader"_s);
    QVERIFY(other.valid());
    signInAs(other);
    Shown theirs = show(me.id, 500);
    QVERIFY(!theirs.page->isOwnProfile());
    // The card is waited for first because the two checks after it are for absence. On a page
    // still being built they would hold for the wrong reason.
    QVERIFY(waitFor([&] { return findByName(theirs.page, u"profileDetailsCard"_s); }));
    QVERIFY(!findByName(theirs.page, u"profileEdit"_s));
    QVERIFY(!findByName(theirs.page, u"detailsEdit"_s));
}

// A picture of the photos tab opens the viewer; its comments button opens the post's comments
// sheet through the profile's parts. A comment written there adds one to the viewer's count, a
// comment removed there takes one off (and stays gone), and a count that was already behind the
// rows stays at 0.
void ProfileScreenTest::commentCountFollowsTheSheet() {
    // The owner writes the post and the reader does everything else, so the comments that are
    // removed later are the reader's own.
    const auto owner = makeUser(u"photo-owner"_s), reader = makeUser(u"photo-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    QString postId;
    {
        SignedInClient author(harness, owner);
        QVERIFY2(author.ok(), qPrintable(author.error()));
        postId = addPost(
            author, {{u"content"_s, u"صورة للتعليق"_s},
                     {u"type"_s, u"image"_s},
                     {u"media_url"_s, QString(storage() + u"posts/"_s + owner.id + u"/a.jpg"_s)}});
        QVERIFY(!postId.isEmpty());
    }
    // An earlier comment of the reader's that the post's count does not show.
    {
        SignedInClient earlier(harness, reader);
        QVERIFY2(earlier.ok(), qPrintable(earlier.error()));
        const QJsonObject row{
            {u"post_id"_s, postId}, {u"user_id"_s, reader.id}, {u"content"_s, u"قديم"_s}};
        HALVIO_AWAIT_OK(written, earlier->from(u"comments"_s).insert(row).execute());
    }
    // Sets the count back after the comment was written, which leaves a post with one comment row
    // and a count of 0. That is the state in which a plain subtraction would go below zero.
    harness.adminRest("PATCH", u"/rest/v1/posts?id=eq."_s + postId,
                      QJsonObject{{u"comments_count"_s, 0}});
    signInAs(reader);
    Shown s = show(owner.id, 500);
    ProfileTabs* tabs = s.page->tabs();
    QVERIFY(tabs);
    tabs->setCurrentTab(ProfileTabs::Photos);
    QWidget* tile = nullptr;
    // The photos tab fills after it is chosen, so both the tile's existence and its visibility are
    // waited for; a click on a hidden tile would do nothing.
    QVERIFY(waitFor([&] {
        tile = findByName(tabs->tabContent(ProfileTabs::Photos), u"profilePhotoTile"_s);
        return tile && tile->isVisible();
    }));
    QTest::mouseClick(tile, Qt::LeftButton);
    ImageViewer* viewer = nullptr;
    QVERIFY(
        waitFor([&] { return (viewer = qobject_cast<ImageViewer*>(s.navigator->currentPage())); }));
    QCOMPARE(viewer->post().commentsCount, 0);
    test::click(findByName(viewer, u"image_viewer_post_comments"_s));
    CommentsSheet* sheet = nullptr;
    QVERIFY(waitFor([&] { return (sheet = s.window->findChild<CommentsSheet*>()) != nullptr; }));
    // One row is shown although the post's count is 0: the sheet lists the comments themselves and
    // does not go by the stored number.
    QVERIFY(waitFor([&] { return sheet->shownComments().size() == 1; }, 20000));
    sheet->findChild<QPlainTextEdit*>(u"commentField"_s)->setPlainText(u"من العارض"_s);
    // Awaiting the send itself gives its result directly, where a click on a button would leave
    // the test to guess when it had ended.
    HALVIO_AWAIT_OK(sent, sheet->_addComment());
    QVERIFY(waitFor([&] { return viewer->post().commentsCount == 1; }));
    // The stored copy has taken the pending one's place.
    QVERIFY(waitFor(
        [&] {
            // A comment just written is first shown under an id that starts with "temp_". The
            // removals below need the stored row's id, so the test goes on only with two rows and
            // no such id among them.
            const QList<Comment>& shown = sheet->shownComments();
            return shown.size() == 2 && std::none_of(shown.begin(), shown.end(), [](const auto& c) {
                       return c.id.startsWith(u"temp_"_s);
                   });
        },
        20000));

    // Both go through the rows' own removal: 1, then 0, then still 0.
    for (const int left : {0, 0}) {
        // 2 on the first pass and 1 on the second; one row fewer is expected after each removal.
        const qsizetype before = sheet->shownComments().size();
        HierarchicalCommentWidget* row = nullptr;
        QVERIFY(waitFor([&] {
            // Takes the last visible row found. Which of the two comments goes first does not
            // matter, since the viewer's count ends at 0 after either.
            for (auto* shown : sheet->findChildren<HierarchicalCommentWidget*>())
                if (shown->isVisible())
                    row = shown;
            return row != nullptr;
        }));
        // Noted before the removal, because the row widget may be gone by the time the failure
        // message is put together.
        const QString target = row->comment().content + u" "_s + row->comment().id;
        // The removal is started without waiting, since it stops at a confirmation that the test
        // itself must click. Awaiting it here would block until that click, which could then never
        // come.
        auto removing = test::start(row->_deleteComment());
        QWidget* confirm = nullptr;
        QVERIFY(waitFor([&] {
            return (confirm = findByName(sheet->window(), u"commentDeleteConfirm"_s)) &&
                   confirm->isVisible();
        }));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QVERIFY2(removing->wait(20000), qPrintable(u"removal with %1 left"_s.arg(before)));
        // The question is gone before the next one is asked.
        QVERIFY(waitFor([&] { return !findByName(sheet->window(), u"commentDeleteConfirm"_s); }));
        QVERIFY2(waitFor([&] { return sheet->shownComments().size() == before - 1; }, 20000),
                 qPrintable(target + u" still shown"_s));
        // The first removal takes the count from 1 to 0. The second would make it -1, and the
        // value expected is still 0.
        QCOMPARE(viewer->post().commentsCount, left);
    }
    // The comment written here does not come back as its pending copy.
    using namespace std::chrono_literals;
    // An empty list right after the removal proves little, as a late refresh could put the pending
    // copy back. The list therefore has to stay empty for 800 ms.
    QVERIFY(test::staysTrue([&] { return sheet->shownComments().isEmpty(); }, 800ms));
    // Asks for the rows with admin rights, so the check covers what is stored and not just what
    // the sheet shows.
    QVERIFY(harness
                .adminRest("GET", u"/rest/v1/comments?select=id&is_deleted=eq.false&post_id=eq."_s +
                                      postId)
                .toArray()
                .isEmpty());
}

void ProfileScreenTest::pictureChangesAreLogged_data() {
    QTest::addColumn<bool>("cover");
    QTest::newRow("profile picture") << false;
    QTest::newRow("cover") << true;
}

// A new picture or cover chosen from the own profile (the edit button, the picture sheet, the
// file dialog, the crop and confirm pages) is a profile edit: the activity log lists it as
// "update_profile", naming the column it wrote.
void ProfileScreenTest::pictureChangesAreLogged() {
    QFETCH(bool, cover);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The cover is wide, 1500 x 600, and the profile picture square, 900 x 900. Both are made here
    // and saved as a real JPEG, because the edit page has to decode the file.
    QImage picture(cover ? 1500 : 900, cover ? 600 : 900, QImage::Format_RGB32);
    picture.fill(cover ? QColor(0x2E7D32) : QColor(0x1565C0));
    QVERIFY(picture.save(folder.filePath(u"picked.jpg"_s), "JPEG"));
    const auto me = makeUser(cover ? u"cover-log"_s : u"avatar-log"_s);
    QVERIFY(me.valid());
    signInAs(me);
    Shown s = show(me.id, 900);
    QVERIFY(waitFor([&] { return findByName(s.page, u"profileEdit"_s); }));
    test::click(findByName(s.page, u"profileEdit"_s));
    ProfileImageEditSheet* pictures = nullptr;
    QVERIFY(waitFor([&] { return (pictures = s.window->findChild<ProfileImageEditSheet*>()); }));
    test::click(
        findByName(pictures, cover ? u"editSheetCoverCamera"_s : u"editSheetAvatarCamera"_s));
    QWidget* gallery = nullptr;
    QVERIFY(waitFor([&] {
        return (gallery = findByName(s.window.get(), u"sourceGallery"_s)) && gallery->isVisible();
    }));
    test::click(gallery);
    QFileDialog* dialog = nullptr;
    // The file dialog is a window of its own and not a child of the test's window, so it is looked
    // for among the application's top-level widgets.
    QVERIFY(waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        return dialog != nullptr;
    }));
    // The directory is set before the name is typed, since "picked.jpg" on its own is looked up in
    // the dialog's current folder.
    dialog->setDirectory(folder.path());
    // "fileNameEdit" is the object name Qt gives the name field of its own file dialog. A dialog
    // drawn by the platform would have no such child.
    auto* fileName = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(fileName);
    fileName->setFocus();
    QTest::keyClicks(fileName, u"picked.jpg"_s);
    QTest::keyClick(fileName, Qt::Key_Return);
    ProfileImageEditPage* edit = nullptr;
    // The cast gives null until the edit page is the current one, so `edit` is checked before it
    // is used. The button is clicked only once the picture is decoded and the button is enabled.
    QVERIFY(waitFor(
        [&] {
            edit = qobject_cast<ProfileImageEditPage*>(s.navigator->currentPage());
            return edit && edit->isDecoded() && edit->nextButton()->isEnabled();
        },
        15000));
    test::click(edit->nextButton());
    ProfileImageConfirmPage* confirm = nullptr;
    QVERIFY(waitFor(
        [&] {
            return (confirm = qobject_cast<ProfileImageConfirmPage*>(s.navigator->currentPage()));
        },
        15000));
    test::click(confirm->publishButton());

    const QString column = cover ? u"cover_url"_s : u"avatar_url"_s;
    QJsonArray logged;
    // The log entry is polled for with admin rights because publishing goes on after the click;
    // the 30 seconds cover the upload as well as the writes.
    QVERIFY(waitFor(
        [&] {
            logged = harness
                         .adminRest("GET", u"/rest/v1/activity_logs?select=target_type,target_id,"
                                           u"extra_data&type=eq.update_profile&user_id=eq."_s +
                                               me.id)
                         .toArray();
            return !logged.isEmpty();
        },
        30000));
    // One change must leave one entry. The checks below then tie it to this user's profile and to
    // a list of fields holding just the column written: "cover_url" for a cover, "avatar_url"
    // otherwise.
    QCOMPARE(logged.size(), 1);
    const QJsonObject entry = logged.first().toObject();
    QCOMPARE(entry.value(u"target_type"_s).toString(), u"profile"_s);
    QCOMPARE(entry.value(u"target_id"_s).toString(), me.id);
    QCOMPARE(entry.value(u"extra_data"_s).toObject().value(u"fields"_s).toArray(),
             QJsonArray{column});
    QVERIFY(!profileRowOf(me.id).value(column).toString().isEmpty());
}

void ProfileScreenTest::pictureTapsOpenTheirPosts_data() {
    QTest::addColumn<bool>("cover");
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<bool>("withPost");
    QTest::addColumn<bool>("locked");
    // What opens: "card" (the backend's post), "made" (the device-only cover post), "".
    QTest::addColumn<QString>("opens");
    QTest::newRow("avatar with its post") << false << true << true << false << u"card"_s;
    QTest::newRow("avatar without a post") << false << true << false << false << QString();
    QTest::newRow("cover with its post") << true << true << true << false << u"card"_s;
    QTest::newRow("cover without a post") << true << true << false << false << u"made"_s;
    QTest::newRow("no cover at all") << true << false << false << false << QString();
    // The owner has both the picture and its post here, so the lock is the one thing that keeps
    // the post from opening.
    QTest::newRow("avatar of a locked profile") << false << true << true << true << QString();
}

void ProfileScreenTest::pictureTapsOpenTheirPosts() {
    QFETCH(bool, cover);
    QFETCH(bool, withPicture);
    QFETCH(bool, withPost);
    QFETCH(bool, locked);
    QFETCH(QString, opens);
    const auto owner = makeUser(u"picture-owner"_s), reader = makeUser(u"picture-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    // The column and the storage folder are chosen by the same flag, so the address in the profile
    // and the one in the posts are the same string.
    const QString column = cover ? u"cover_url"_s : u"avatar_url"_s;
    const QString picture =
        storage() + (cover ? u"covers/"_s : u"avatars/"_s) + owner.id + u"/p.jpg"_s;
    QString postId;
    if (withPost) {
        SignedInClient author(harness, owner);
        QVERIFY2(author.ok(), qPrintable(author.error()));
        // An older post with the same picture: the newest one opens.
        QVERIFY(!addPost(author, {{u"content"_s, u"قديم"_s},
                                  {u"type"_s, u"image"_s},
                                  {u"media_url"_s, picture},
                                  {u"created_at"_s, u"2020-01-01T00:00:00Z"_s}})
                     .isEmpty());
        // This post has no created_at of its own, so it counts as newer than the one dated 2020,
        // and its id is the one expected on the opened page.
        postId = addPost(
            author,
            {{u"content"_s, u"صورة جديدة"_s}, {u"type"_s, u"image"_s}, {u"media_url"_s, picture}});
        QVERIFY(!postId.isEmpty());
    }
    // The lock is written for unlocked rows too. The picture column is left out when the row has
    // no picture, and the profile then keeps what it was created with.
    QJsonObject columns{{u"profile_locked"_s, locked}};
    if (withPicture)
        columns.insert(column, picture);
    patchProfile(owner.id, columns);

    signInAs(reader);
    if (locked) {
        // The card itself is the locked card: the read alone answers nothing.
        HALVIO_AWAIT_OK(post, test::processRoot().profiles().fetchAvatarPost(owner.id));
        // The read has to succeed and carry no post: a locked profile is an empty answer here, not
        // an error.
        QVERIFY(!post.value->has_value());
        return;
    }
    // The card alone, on a navigator: the screen around it rebuilds its card whenever a post
    // card reports a change (a view), which would swap the card under the taps.
    Shown s;
    s.window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(s.window.get());
    auto* card = new ProfileCard(test::processCardOptions());
    // The card gets its state by hand, as no page loads it. The name and picture repeat what the
    // database row holds, so the card and the reads behind its taps agree.
    ProfileViewState state;
    state.userId = owner.id;
    state.userName = u"مستخدم picture-owner"_s;
    state.profile = QJsonObject{{u"name"_s, u"مستخدم picture-owner"_s}};
    if (withPicture)
        state.profile->insert(column, picture);
    card->setState(state);
    s.navigator = new Navigator(card);
    layout->addWidget(s.navigator);
    s.window->resize(500, 800);
    s.window->show();
    if (opens.isEmpty()) {
        // Run the tap's flow to its end: nothing is pushed.
        HALVIO_AWAIT_OK(done, cover ? card->_openCoverPost() : card->_openAvatarPost());
        // A depth of 1 is the card alone. The tap's handler is awaited directly because after a
        // mere click "nothing opened" could not be told from "nothing opened yet".
        QCOMPARE(s.navigator->depth(), 1);
        return;
    }
    // The read behind the tap, then the tap itself on the card's own circle or band (the
    // avatar view inside the circle has the same name).
    HALVIO_AWAIT_OK(behind, cover ? test::processRoot().profiles().fetchCoverPost(owner.id)
                                  : test::processRoot().profiles().fetchAvatarPost(owner.id));
    // Separates the two kinds of page: "card" needs a post from the backend, while "made" must
    // open although the read finds none.
    QCOMPARE(behind.value->has_value(), opens == u"card"_s);
    QWidget* header = findByName(card, u"profileHeader"_s);
    QVERIFY(header);
    test::click(header->findChild<QWidget*>(cover ? u"profileCover"_s : u"profileAvatar"_s,
                                            Qt::FindDirectChildrenOnly));
    AvatarPostPage* page = nullptr;
    QVERIFY(waitFor([&] { return (page = s.window->findChild<AvatarPostPage*>()); }));
    if (opens == u"card"_s) {
        // With a stored post the page shows a regular post card, and the id proves that the newer
        // of the two posts was chosen.
        auto* shown = findByName<PostCard>(page, u"avatarPostCard"_s);
        QVERIFY(shown);
        QCOMPARE(shown->post().id, postId);
    } else {
        QVERIFY(!findByName(page, u"avatarPostCard"_s));
        // Without a stored post the page shows a read-only line in place of the card. Its text is
        // made with the name given in the state above.
        QCOMPARE(findByName<QLabel>(page, u"avatarPostReadOnly"_s)->text(),
                 u"قام مستخدم picture-owner بتحديث صورة غلافه"_s);
        QVERIFY(findByName(page, u"avatarPostPicture"_s));
    }
}

void ProfileScreenTest::authorTapOpensTheirProfile() {
    const auto owner = makeUser(u"author-tap"_s), reader = makeUser(u"author-tap-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    SignedInClient author(harness, owner);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    QVERIFY(!addPost(author, {{u"content"_s, u"منشور"_s}, {u"type"_s, u"text"_s}}).isEmpty());
    signInAs(reader);
    Shown s = show(owner.id, 500);
    // Tap each new card once until a profile opens (the first may not take taps yet).
    QPointer<QWidget> tapped;
    QVERIFY(waitFor(
        [&] {
            // Looked up again on each turn, because the screen can replace its cards while this
            // waits and an older pointer would no longer be the card on screen.
            QWidget* card = findByName(s.page, u"profilePostCard"_s);
            QWidget* name = card ? findByName(card, u"postMainNameTap"_s) : nullptr;
            // A widget that was already tapped is skipped, so one card cannot push two pages. When
            // that widget is destroyed its QPointer turns null, and the card that takes its place
            // gets a tap of its own.
            if (name && name != tapped && name->isVisible()) {
                tapped = name;
                test::click(name);
            }
            return s.navigator->depth() >= 2;
        },
        30000));
    auto* opened = qobject_cast<ProfilePage*>(s.navigator->currentPage());
    QVERIFY(opened);
    // The author is the owner of the profile being shown, so the tap opens a second page for the
    // same user: a depth of 2 with the same id.
    QCOMPARE(opened->userId(), owner.id);
}

void ProfileScreenTest::headerScrollsAwayWithTheList() {
    const auto me = makeUser(u"header-scroll"_s);
    QVERIFY(me.valid());
    SignedInClient author(harness, me);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    // Eight posts make the list taller than the 800-pixel window, which the later steps need in
    // order to scroll the list itself.
    for (int i = 0; i < 8; ++i)
        QVERIFY(!addPost(author, {{u"content"_s, QString(u"منشور رقم "_s + QString::number(i))},
                                  {u"type"_s, u"text"_s}})
                     .isEmpty());
    signInAs(me);
    Shown s = show(me.id, 500, 800);
    ProfileTabs* tabs = s.page->tabs();
    QVERIFY(tabs);
    auto* list = findByName<LazyList>(tabs->tabContent(ProfileTabs::Posts), u"profilePostList"_s);
    QVERIFY(list);
    const int extent = tabs->headerExtent();
    // More than 100 leaves room for the first wheel step of 60 to be taken up by the header in
    // full.
    QVERIFY(extent > 100);
    // Sends a wheel event to the middle of the widget. A negative dy scrolls down, and the same
    // value goes in as pixel and angle delta, so the offsets below can be compared in pixels.
    const auto wheel = [&](QWidget* target, int dy) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent event(at, target->mapToGlobal(at), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        QApplication::processEvents();
    };
    // Down over the list: the header goes first, the list stays at its top.
    wheel(list->viewport(), -60);
    QCOMPARE(tabs->headerOffset(), 60);
    QCOMPARE(list->scrollOffset(), 0);
    // The header stops at its extent: with an extent of 400 the offset would go 60, 120 and so on
    // to 360, then 400. The limit of 40 turns ends the loop if the offset stops moving, and the
    // check after it then fails.
    for (int i = 0; i < 40 && tabs->headerOffset() < extent; ++i)
        wheel(list->viewport(), -60);
    QCOMPARE(tabs->headerOffset(), extent);
    // Compared in window coordinates: the bottom edge of the header must lie at or above the top
    // of the tab strip, so that nothing of the card is left between them.
    QVERIFY(tabs->header()->mapTo(s.window.get(), QPoint(0, tabs->header()->height())).y() <=
            tabs->tabStrip()->mapTo(s.window.get(), QPoint()).y());
    // Then the list itself.
    wheel(list->viewport(), -120);
    QVERIFY(list->scrollOffset() > 0);
    // Up: the list back to its top before the header comes back.
    const int headerBefore = tabs->headerOffset();
    for (int i = 0; i < 40 && list->scrollOffset() > 0; ++i)
        wheel(list->viewport(), 120);
    QCOMPARE(list->scrollOffset(), 0);
    // Scrolling up must be used by the list alone until it is at its top; the header's offset is
    // the same as before those steps.
    QCOMPARE(tabs->headerOffset(), headerBefore);
    for (int i = 0; i < 40 && tabs->headerOffset() > 0; ++i)
        wheel(list->viewport(), 120);
    QCOMPARE(tabs->headerOffset(), 0);
    // The wheel over the card moves it too.
    wheel(tabs->header(), -30);
    QCOMPARE(tabs->headerOffset(), 30);
}

// Checks what survives a change to a post: a reaction keeps the widgets on screen, a new order
// replaces the list only when it is shown again, and removing an author's posts keeps the header
// and tabs.
void ProfileScreenTest::cardChangeKeepsTheScreen() {
    const auto owner = makeUser(u"card-change"_s), reader = makeUser(u"card-change-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    SignedInClient author(harness, owner);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    for (int i = 0; i < 12; ++i)
        QVERIFY(!addPost(author, {{u"content"_s, QString(u"منشور للتمرير "_s + QString::number(i))},
                                  {u"type"_s, u"text"_s}})
                     .isEmpty());
    signInAs(reader);
    Shown s = show(owner.id, 500, 700);
    // QPointer turns null when its widget is destroyed, so these variables show later whether the
    // screen kept its widgets or built new ones.
    QPointer<ProfileTabs> tabs = s.page->tabs();
    QVERIFY(tabs);
    QPointer<LazyList> list =
        findByName<LazyList>(tabs->tabContent(ProfileTabs::Posts), u"profilePostList"_s);
    QVERIFY(list);
    QPointer<QWidget> header = tabs->header();
    tabs->setHeaderOffset(tabs->headerExtent());
    list->setScrollOffset(900);
    QApplication::processEvents();
    // Read back rather than assumed, because a requested offset of 900 can be limited by the
    // length of the list.
    const int offset = list->scrollOffset();
    const int headerOffset = tabs->headerOffset();
    QVERIFY(offset > 0 && headerOffset > 0);

    // The first card wholly in view, and every row built now.
    PostCard* card = nullptr;
    // Rows that are not post cards, such as the details card at the head, fail the cast and are
    // passed over. An offset at or past the scroll position means the card's top edge is not cut
    // off.
    for (int row = list->firstVisibleRow(); row <= list->lastVisibleRow() && !card; ++row)
        if (auto* c = qobject_cast<PostCard*>(list->rowWidget(row));
            c && list->rowOffset(row) >= offset)
            card = c;
    QVERIFY(card);
    QPointer<PostCard> reacted = card;
    // The id and the count are copied now, as they are the values to compare with after the card
    // has changed.
    const QString postId = card->post().id;
    const qint64 likesBefore = card->post().likesCount;
    QList<QPointer<QWidget>> rows;
    for (int row = list->firstVisibleRow(); row <= list->lastVisibleRow(); ++row)
        rows.append(list->rowWidget(row));
    // The spy is made before the first click, so that a reaction that settles early is still
    // recorded.
    QSignalSpy settled(card, &PostCard::reactionSettled);
    QWidget* react = findByName(card, u"reactButton"_s);
    QVERIFY(react);
    // The button takes taps once the card knows the reader may react.
    QVERIFY(waitFor(
        [&] {
            // Clicks only while the card shows no reaction. Once a click has been taken the clicks
            // stop, so the reaction just given is not touched again.
            if (reacted && reacted->post().currentUserReaction == ReactionType::None)
                test::click(react);
            return reacted && reacted->post().currentUserReaction != ReactionType::None;
        },
        30000));
    QVERIFY(waitFor([&] { return !settled.isEmpty(); }, 30000));
    QCOMPARE(settled.first().first().toBool(), true);
    // Widgets released with deleteLater() die only when that event is delivered. Delivering it
    // here makes the QPointer checks below meaningful: a replaced widget would otherwise still
    // look alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    QVERIFY(tabs && tabs == s.page->tabs());
    QVERIFY(list && header && reacted);
    QCOMPARE(tabs->header(), header.data());
    for (const QPointer<QWidget>& row : rows)
        QVERIFY(row);
    // Rows above may be measured meanwhile (the list keeps what is on screen in place), so the
    // offset is not compared to the pixel: the list stays scrolled and the card stays in view.
    QVERIFY(list->scrollOffset() > offset / 2);
    QVERIFY(reacted->isVisible());
    QVERIFY(list->viewport()->rect().intersects(
        QRect(reacted->mapTo(list->viewport(), QPoint()), reacted->size())));
    QCOMPARE(tabs->headerOffset(), headerOffset);
    QCOMPARE(tabs->currentTab(), int(ProfileTabs::Posts));

    // The page's model has the change, and a row built again shows it.
    const auto stored = std::find_if(s.page->posts().cbegin(), s.page->posts().cend(),
                                     [&](const Post& p) { return p.id == postId; });
    QVERIFY(stored != s.page->posts().cend());
    QVERIFY(stored->currentUserReaction == ReactionType::Like);
    QCOMPARE(stored->likesCount, likesBefore + 1);
    int row = -1;
    // Finds the row by its widget, since the list's rows are counted with other items among them
    // and do not match the positions in posts().
    for (int r : list->builtRows())
        if (list->rowWidget(r) == reacted.data())
            row = r;
    QVERIFY(row >= 0);
    // Forces this one row to be built again. The new card can have the reaction only from the
    // page's model, since the old widget is thrown away.
    list->rowsChanged(row);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QPointer<PostCard> rebuilt = qobject_cast<PostCard*>(list->rowWidget(row));
    QVERIFY(rebuilt && rebuilt.data() != reacted.data());
    QCOMPARE(rebuilt->post().id, postId);
    QVERIFY(rebuilt->post().currentUserReaction == ReactionType::Like);

    // A new order (a pin) waits for the shown list's next showing, then leads it.
    Post pinned = s.page->posts().constLast();
    pinned.isPinned = true;
    s.page->_applyPostUpdate(pinned);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The model is reordered at once, but the list on screen and its cards stay, so nothing jumps
    // under the reader.
    QVERIFY(list && rebuilt && header);
    QCOMPARE(s.page->posts().constFirst().id, pinned.id);
    // Leaving the tab and coming back is the next showing, at which the list may be built in the
    // new order.
    tabs->setCurrentTab(ProfileTabs::Photos);
    tabs->setCurrentTab(ProfileTabs::Posts);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* reordered =
        findByName<LazyList>(tabs->tabContent(ProfileTabs::Posts), u"profilePostList"_s);
    QVERIFY(reordered && reordered != list.data());
    // Row 0 of the posts tab is the details card, so the first post, and with it the pinned one,
    // is row 1.
    QVERIFY(waitFor([&] { return qobject_cast<PostCard*>(reordered->rowWidget(1)); }));
    QCOMPARE(qobject_cast<PostCard*>(reordered->rowWidget(1))->post().id, pinned.id);

    // The author blocked from a card: the posts leave, the header and tabs stay.
    s.page->_removePostsOfUser(owner.id);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Removing the posts may empty the tab, but the tabs object and the header must be the same
    // widgets as at the start of the test.
    QVERIFY(tabs && header && tabs == s.page->tabs());
    QVERIFY(s.page->posts().isEmpty());
    QVERIFY(waitFor([&] {
        return findByText(tabs->tabContent(ProfileTabs::Posts), u"لا يوجد محتوى"_s) != nullptr;
    }));
}

void ProfileScreenTest::emailChangeFromTheNamePage() {
    // The name page opens the settings' e-mail change (its steps are the settings suite's) and
    // reads its fields again once that page closes.
    const auto me = makeUser(u"email-change"_s);
    QVERIFY(me.valid());
    signInAs(me);
    auto window = std::make_unique<QWidget>();
    test::processRoot().attachTo(window.get());
    auto* layout = new QVBoxLayout(window.get());
    auto* info = new ProfileInfoPage(test::processRoot().profileManage());
    auto* navigator = new Navigator(info);
    layout->addWidget(navigator);
    window->resize(500, 800);
    window->show();
    QWidget* edit = nullptr;
    QVERIFY(waitFor(
        [&] { return (edit = findByName(info, u"infoEditEmail"_s)) && edit->isVisible(); }));
    test::click(edit);
    settings::ChangeEmailPage* page = nullptr;
    QVERIFY(waitFor([&] {
        return (page = qobject_cast<settings::ChangeEmailPage*>(navigator->currentPage()));
    }));
    // Leaves the page with the Escape key and without finishing a change, so the address shown
    // afterwards must still be the one the user was created with.
    QTest::keyClick(page, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return navigator->currentPage() == info; }));
    QVERIFY(waitFor([&] { return findByName<QLabel>(info, u"infoEmail"_s)->text() == me.email; }));
}

void ProfileScreenTest::screenAsSeen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // Three kinds, two widths and two themes give 12 rows; the two added below bring in the width
    // with side panels.
    for (const QString& kind : {u"own"_s, u"other"_s, u"locked"_s})
        for (const int width : {500, 1280})
            for (const bool dark : {false, true})
                QTest::newRow(qPrintable(kind + u" "_s + QString::number(width) +
                                         (dark ? u" dark"_s : u" light"_s)))
                    << kind << width << dark;
    QTest::newRow("own side panels 1400") << u"own"_s << 1400 << false;
    QTest::newRow("other side panels 1400 dark") << u"other"_s << 1400 << true;
}

void ProfileScreenTest::tabStripShowsWholeTabs_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1400") << 1400;
    QTest::newRow("800") << 800;
    QTest::newRow("500") << 500;
}

// The nine tabs at full size in a strip that scrolls sideways: no scroll arrows over them, no
// scroll bar, and the chosen tab brought whole into view.
void ProfileScreenTest::tabStripShowsWholeTabs() {
    QFETCH(int, width);
    const auto owner = makeUser(u"strip-owner"_s);
    QVERIFY(owner.valid());
    signInAs(owner);
    Shown s = show(owner.id, width);
    ProfileTabs* tabs = s.page->tabs();
    QScrollArea* strip = tabs->tabStrip();
    QTabBar* bar = tabs->tabBar();
    QVERIFY(waitFor([strip] { return strip->isVisible(); }));
    QCOMPARE(bar->count(), int(ProfileTabs::TabCount));
    // Equal heights leave no room for a horizontal scroll bar, which would otherwise squeeze or
    // cover the tabs.
    QCOMPARE(strip->height(), bar->sizeHint().height());
    QCOMPARE(bar->height(), bar->sizeHint().height());
    // The bar keeps the width its tabs ask for even when the strip is narrower, as it is at 500;
    // the strip scrolls instead of shortening the tabs.
    QVERIFY(bar->width() >= bar->sizeHint().width());
    QVERIFY(!strip->horizontalScrollBar()->isVisible());
    // A QTabBar that is too narrow shows scroll arrows of its own, which are QToolButton children.
    // They may exist, but they must stay hidden.
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
        QVERIFY(!arrow->isVisible());
    // The tab's rectangle is in the bar's coordinates and is moved into the viewport's before the
    // test, so a tab that is cut off at either edge fails.
    const auto wholeInView = [&](int tab) {
        const QRect rect = bar->tabRect(tab);
        const QRect shown(bar->mapTo(strip->viewport(), rect.topLeft()), rect.size());
        return strip->viewport()->rect().contains(shown);
    };
    // The last tab comes first and tab 0 second, so the strip has to travel to one end and then
    // all the way back.
    for (const int tab : {int(ProfileTabs::TabCount) - 1, 0}) {
        bar->setCurrentIndex(tab);
        const bool whole = waitFor([&] { return wholeInView(tab); });
        const QRect rect = bar->tabRect(tab);
        QVERIFY2(whole, qPrintable(u"tab %1 at %2,%3 %4x%5 in %6x%7"_s.arg(tab)
                                       .arg(bar->mapTo(strip->viewport(), rect.topLeft()).x())
                                       .arg(bar->mapTo(strip->viewport(), rect.topLeft()).y())
                                       .arg(rect.width())
                                       .arg(rect.height())
                                       .arg(strip->viewport()->width())
                                       .arg(strip->viewport()->height())));
        // One picture for each width, taken while the last tab is in view.
        if (tab != 0)
            test::saveScreenshot(s.window.get(), u"profile_tab_strip_%1"_s.arg(width));
    }
}

void ProfileScreenTest::screenAsSeen() {
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(bool, dark);
    const auto owner = makeUser(u"seen-owner"_s), reader = makeUser(u"seen-reader"_s);
    QVERIFY(owner.valid() && reader.valid());
    patchProfile(owner.id, {{u"bio"_s, u"أكتب عن السفر والتصوير: example.com/trips"_s},
                            {u"username"_s, QString(u"seen_"_s + owner.id.left(8))},
                            {u"city"_s, u"عمّان"_s},
                            {u"profile_locked"_s, kind == u"locked"_s}});
    SignedInClient author(harness, owner);
    QVERIFY2(author.ok(), qPrintable(author.error()));
    QVERIFY(
        !addPost(author, {{u"content"_s, u"أول منشور على الملف الشخصي"_s}, {u"type"_s, u"text"_s}})
             .isEmpty());
    signInAs(kind == u"own"_s ? owner : reader);
    // The theme is applied before the page is built, so its widgets are created with the colours
    // they will be shown in.
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                : AppTheme::getLightTheme(u"default"_s));
    Shown s = show(owner.id, width);
    QCOMPARE(s.page->isOwnProfile(), kind == u"own"_s);
    QCOMPARE(s.page->showsLockedView(), kind == u"locked"_s);
    if (kind == u"locked"_s) {
        QVERIFY(s.page->posts().isEmpty());
        QVERIFY(waitFor([&] { return findByName(s.page, u"lockedProfileView"_s); }));
    } else {
        QVERIFY(waitFor([&] { return findByName(s.page, u"profilePostCard"_s); }));
    }
    QVERIFY(cardOf(s.page));
    // The tab bar sits right under the card once the card has settled.
    ProfileTabs* tabs = s.page->tabs();
    QVERIFY(waitFor([tabs] { return tabs->tabStrip()->y() == tabs->headerExtent(); }));
    // Checks both directions: the panel must be there from a width of 1400 and must be absent
    // below it, at 500 and 1280.
    QCOMPARE(findByName(s.page, u"profileInfoPanel"_s) != nullptr, width >= 1400);
    test::saveScreenshot(s.window.get(), u"profile_screen_"_s + kind + u"_"_s +
                                             QString::number(width) +
                                             (dark ? u"_dark"_s : u"_light"_s));
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

void ProfileScreenTest::darkTextsStandOut_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<int>("width");
    for (const int width : {500, 1280}) {
        QTest::newRow(qPrintable(u"profile "_s + QString::number(width))) << u"profile"_s << width;
        QTest::newRow(qPrintable(u"edit sheet "_s + QString::number(width)))
            << u"edit sheet"_s << width;
    }
}

// Every text of the profile, its post cards (a reshare among them) and the edit sheet reads at
// least 4.5:1 against what is drawn behind it in the dark theme.
void ProfileScreenTest::darkTextsStandOut() {
    QFETCH(QString, screen);
    QFETCH(int, width);
    const auto owner = makeUser(u"contrast-owner"_s), fan = makeUser(u"contrast-fan"_s);
    QVERIFY(owner.valid() && fan.valid());
    patchProfile(owner.id, {{u"bio"_s, u"أكتب عن السفر والتصوير: example.com/trips"_s},
                            {u"city"_s, u"عمّان"_s}});
    // Adds an accepted follower, so the measured profile is not that of a user without followers.
    harness.adminRest("POST", u"/rest/v1/follows"_s,
                      QJsonObject{{u"follower_id"_s, fan.id},
                                  {u"following_id"_s, owner.id},
                                  {u"status"_s, u"accepted"_s}});
    {
        SignedInClient author(harness, owner);
        QVERIFY2(author.ok(), qPrintable(author.error()));
        const QString first = addPost(
            author, {{u"content"_s, u"منشور للقراءة في الوضع الداكن"_s}, {u"type"_s, u"text"_s}});
        QVERIFY(!first.isEmpty());
        QVERIFY(!addPost(author, {{u"content"_s, u"إعادة نشر"_s},
                                  {u"type"_s, u"shared"_s},
                                  {u"shared_post_id"_s, first}})
                     .isEmpty());
    }
    signInAs(owner);
    AppTheme::apply(*qApp, AppTheme::getDarkTheme(u"default"_s));
    // A failing QVERIFY returns from the function at once. The guard brings the light theme back
    // in that case too, so the next row does not start in the dark one.
    const auto restore =
        qScopeGuard([] { AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s)); });
    Shown s = show(owner.id, width);
    // Both the reshare line and the bio have to be on the page before measuring, or their texts
    // would be left out without notice.
    QVERIFY(waitFor([&] { return findByName(s.page, u"sharedByLine"_s); }));
    QVERIFY(waitFor([&] { return findByName(s.page, u"profileBioText"_s); }));
    QWidget* measured = s.window.get();
    if (screen == u"edit sheet"_s) {
        QWidget* edit = nullptr;
        QVERIFY(waitFor([&] { return (edit = findByName(s.page, u"detailsEdit"_s)); }));
        test::click(edit);
        ProfileEditSheet* sheet = nullptr;
        QVERIFY(waitFor([&] { return (sheet = s.window->findChild<ProfileEditSheet*>()); }));
        // Measured once the sheet has its fields and has slid into its place.
        QVERIFY(waitFor([&] { return sheet->isVisible() && sheet->height() > 100; }));
        using namespace std::chrono_literals;
        QVERIFY(test::settles([&] { return sheet->mapTo(s.window.get(), QPoint()).y(); }, 300ms,
                              5000ms));
        // With the sheet open only its own texts are measured; the profile behind it has rows of
        // its own in the data.
        measured = sheet;
    }
    // Saved before the measuring, so the path in the failure message leads to a picture of the
    // same screen.
    const QString shot = test::saveScreenshot(
        s.window.get(), u"contrast_dark_"_s + QString(screen).replace(u' ', u'_') + u"_"_s +
                            QString::number(width));
    const QList<TextContrast> texts = drawnTexts(measured);
    // A screen that drew nothing would have no faint text and would pass, so more than five
    // measured texts are required first.
    QVERIFY2(texts.size() > 5, qPrintable(QString::number(texts.size())));
    QStringList faint;
    for (const TextContrast& t : texts) {
        qInfo("%s %.2f:1", qPrintable(t.what), t.ratio);
        // Faint texts are collected rather than failing at the first one, so one run names them
        // all. A ratio of 4.49 is listed, while 4.5 passes.
        if (t.ratio < 4.5)
            faint << u"%1: %2 on %3, %4:1"_s.arg(t.what, t.ink.name(), t.ground.name())
                         .arg(t.ratio, 0, 'f', 2);
    }
    QVERIFY2(faint.isEmpty(), qPrintable(shot + u"\n"_s + faint.join(u'\n')));
}

} // namespace halvio

// Creates the QApplication that qApp refers to in the tests and runs the class. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(halvio::ProfileScreenTest)
#include "profile_screen_test.moc"
