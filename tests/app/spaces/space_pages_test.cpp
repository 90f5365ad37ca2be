// The space screens in a real window on a signed-in client of their own: the page of an owned,
// a followed and a refused space with its five tabs and side panels from 1320 pixels, the
// follow toggle, the wizard's first-step check, and a screenshot of every screen at 500, 900
// and 1400 pixels, light and dark.
#include "app/core/app_theme.h"
#include "app/home/app_services.h"
#include "app/notifications/app_notification.h"
#include "app/sound/sound_service.h"
#include "app/spaces/create_space_wizard.h"
#include "app/spaces/edit_space_page.h"
#include "app/spaces/edit_space_username_page.h"
#include "app/spaces/invite_space_followers_page.h"
#include "app/spaces/manage_websites_page.h"
#include "app/spaces/my_spaces_page.h"
#include "app/spaces/share_space_sheet.h"
#include "app/spaces/space_card.h"
#include "app/spaces/space_details_page.h"
#include "app/spaces/space_enums.h"
#include "app/spaces/space_follow_invite_response_page.h"
#include "app/spaces/space_followers_page.h"
#include "app/spaces/space_roles_manager_page.h"
#include "app/spaces/space_route_page.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_settings_page.h"
#include "app/spaces/space_statistics_page.h"
#include "app/spaces/space_tabs_widget.h"
#include "app/spaces/spaces_api.h"
#include "app/spaces/suggested_spaces_card.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/role_card.h"
#include "platform/ui/snack_bar.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"
#include "tests/support/unreachable_network.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using halvio::test::await;
using halvio::test::SignedInClient;

namespace {

// One signed-in user with a composition root and a window with a navigator.
struct Viewer {
    // The user's client is what the root is built on, and the window's pages use the root's
    // services, so the three are made in this order and taken down in the reverse one.
    std::unique_ptr<SignedInClient> user;
    std::shared_ptr<AppServices> root;
    std::unique_ptr<QWidget> window;
    // Not owned here: the navigator is a child of the window and goes with it.
    Navigator* nav = nullptr;
    Viewer(const test::BackendHarness& harness, const QString& tag) {
        user = std::make_unique<SignedInClient>(harness, harness.createUser(tag));
        root = AppServices::forClient(user->client());
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        // 500 pixels is the narrowest width of the screenshots and far below the 1320 at which
        // side panels appear.
        window->resize(500, 900);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(new QWidget, window.get());
        layout->addWidget(nav);
        window->show();
    }
    // The window goes first, because its pages hold references to the root's services, then the
    // root, which uses the client. Only then is the user settled, with its client still alive; the
    // user itself is destroyed after this body.
    ~Viewer() {
        window.reset();
        root.reset();
        if (user)
            user->settle();
    }
    SpaceServices& spaces() { return root->spaces(); }
    SpacesApi& api() { return root->spacesApi(); }
    // Returns the page under its own type, so a test can create, show and keep it in one line. One
    // round of events lets the page take its first layout before the test looks at it.
    template <typename Page> Page* push(Page* page) {
        nav->push(page);
        QCoreApplication::processEvents();
        return page;
    }
};

// Keeps the event loop turning, so answers from the backend can arrive while it waits. It returns
// as soon as the condition holds, or false after the time limit, and so belongs inside a QVERIFY
// in the slot.
bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    return QTest::qWaitFor(done, ms);
}

} // namespace

// The slots share one backend but make their own users. Spaces made by one slot may still turn up
// among the suggestions of another, so a check on such a list needs a lower bound, not an exact
// count.
class SpacePagesTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;

    // Takes six pictures: three widths, each light and dark. For the name page_own at 900 pixels
    // in the dark theme the file name is space_page_own_900_dark.
    static void shoot(QWidget* window, const QString& name) {
        for (int width : {500, 900, 1400}) {
            window->resize(width, 900);
            for (bool dark : {false, true}) {
                AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                            : AppTheme::getLightTheme(u"default"_s));
                // Gives the new size and theme time to be laid out and painted before the picture
                // is taken.
                QTest::qWait(60);
                test::saveScreenshot(window, u"space_%1_%2%3"_s.arg(name).arg(width).arg(
                                                 dark ? u"_dark"_s : QString()));
            }
        }
        // The theme is set on the whole application, so without this the dark one would carry over
        // into whatever runs next. The window also returns to its starting size.
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        window->resize(500, 900);
    }
    // Returns an empty space when the creation fails. A QVERIFY would only leave this helper and
    // not the test, so callers have to check that the id is not empty.
    Space makeSpace(Viewer& owner, const QString& name, SpacePrivacy privacy) {
        auto o = await(owner.api().createSpace(name, u"مساحة لمحبي الكتب والقراءة والنقاش"_s,
                                               SpaceCategory::education, privacy, {}));
        return o.ok() ? *o.value : Space();
    }

private Q_SLOTS:
    void initTestCase() {
        // The test paths and the in-memory store are chosen before the first client is made, so
        // the tests leave the user's own files and stored secrets alone.
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        // A failure here makes Qt Test skip the slots, which could do nothing without the backend.
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    void theSpacePageOfOwnerFollowerAndStranger() {
        Viewer a(harness, u"space-page-owner"_s), b(harness, u"space-page-follower"_s),
            d(harness, u"space-page-stranger"_s);
        Space space = makeSpace(a, u"نادي القراءة"_s, SpacePrivacy::public_);
        QVERIFY(!space.id.isEmpty());
        QVERIFY(await(a.api().updateSpaceWebsites(
                          space.id, {Website{QString(), u"المدونة"_s, u"https://example.com"_s}}))
                    .ok());
        // The posts go straight into the table as the owner, not through the app's composer, so
        // the page can learn of them only by loading.
        for (int i = 0; i < 3; ++i) {
            const QJsonObject post{{u"user_id"_s, a.user->userId()},
                                   {u"content"_s, u"منشور رقم %1 https://example.com"_s.arg(i)},
                                   {u"space_id"_s, space.id}};
            QVERIFY(await(a.user->client().from(u"posts"_s).insert(post).execute()).ok());
        }

        // The owner's page: details and posts arrive, five tabs, panels only from 1320.
        auto* own = a.push(new SpaceDetailsPage(space, a.spaces()));
        // The space handed to the page was made before the posts were, so a postsCount of 3 proves
        // that the page fetched the details again.
        QVERIFY(waitFor([&] { return own->posts().size() == 3 && own->space().postsCount == 3; }));
        QVERIFY(own->space().isOwner);
        // 1319 and 1320 are the two sides of the limit: one pixel less and the panels must be
        // gone.
        a.window->resize(1319, 900);
        QTest::qWait(50);
        QVERIFY(!own->showsSidePanels());
        a.window->resize(1320, 900);
        QTest::qWait(50);
        QVERIFY(own->showsSidePanels());
        QVERIFY(own->findChild<QWidget*>(u"spaceInfoPanel"_s)->isVisible());
        auto* tabs = own->findChild<QTabBar*>(u"spaceTabBar"_s);
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 5);
        shoot(a.window.get(), u"page_own"_s);
        // Starts at 1 because the first tab is in the pictures just taken. Those left the window
        // 500 pixels wide and light, so these are narrow pictures.
        for (int tab = 1; tab < 5; ++tab) {
            own->tabs()->setTab(tab);
            QTest::qWait(50);
            test::saveScreenshot(a.window.get(), u"space_page_tab%1"_s.arg(tab));
        }
        QVERIFY(own->findChild<QWidget*>(u"spaceAbout"_s));
        // The root hands the page its composer: the owner gets the "new post" button.
        QVERIFY(own->findChild<QPushButton*>(u"spaceNewPostButton"_s)->isVisible());

        // A follower through the page: the count moves only after the answer.
        auto* theirs = b.push(new SpaceDetailsPage(space, b.spaces()));
        // The page starts from the owner's copy of the space, so the test waits until the page
        // holds posts and no longer takes its viewer for the owner.
        QVERIFY(waitFor([&] { return !theirs->posts().isEmpty() && !theirs->space().isOwner; }));
        QCOMPARE(theirs->space().followersCount, 0);
        QTest::qWait(100);
        auto* follow = theirs->findChild<QPushButton*>(u"spaceFollowButton"_s);
        QVERIFY(follow);
        follow->click();
        // Waits for the end of loading as well as for the follow state, since the count is
        // compared right after and must have gone from 0 to 1 by then.
        QVERIFY(waitFor([&] { return theirs->isFollowing() && !theirs->isLoading(); }));
        QCOMPARE(theirs->space().followersCount, 1);
        shoot(b.window.get(), u"page_followed"_s);

        // Followers only and a stranger: the route shows the page, the posts stay hidden.
        QVERIFY(await(a.api().updateSpacePrivacy(space.id, u"followers"_s)).valueOr(false));
        // The stranger comes in by id alone, so the route page has to look the space up before it
        // can show anything.
        auto* strange = d.push(new SpaceRoutePage(space.id, d.spaces()));
        SpaceDetailsPage* refused = nullptr;
        // The assignment inside the condition is intended: the details page does not exist until
        // the lookup has answered, and the pointer is set once the wait succeeds.
        QVERIFY(waitFor([&] { return (refused = strange->findChild<SpaceDetailsPage*>()); }));
        // An empty list proves nothing at first, because it is empty before any answer. The pause
        // gives posts that should stay hidden a chance to show up.
        QTest::qWait(300);
        QVERIFY(waitFor([&] { return refused->space().privacy == SpacePrivacy::followers; }));
        QVERIFY(refused->posts().isEmpty());
        shoot(d.window.get(), u"page_refused"_s);
        // A malformed or unknown id says so.
        auto* malformed = d.push(new SpaceRoutePage(u"'; drop table spaces;--"_s, d.spaces()));
        // Checked without waiting: the message is there as soon as the page is. The id below is
        // well formed, so there the answer of the backend has to be awaited.
        QVERIFY(test::findByText(malformed, u"المساحة غير موجودة"_s));
        auto* unknown =
            d.push(new SpaceRoutePage(u"00000000-0000-4000-8000-00000000abcd"_s, d.spaces()));
        QVERIFY(
            waitFor([&] { return test::findByText(unknown, u"المساحة غير موجودة"_s) != nullptr; }));
    }

    void theHubRefreshesAndShowsNewAndPopularSpaces() {
        Viewer a(harness, u"space-hub-viewer"_s), b(harness, u"space-hub-maker"_s);
        // Six spaces are one more than the strip of new spaces shows, so its limit of five is
        // really put to the test.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!makeSpace(b, u"مساحة مقترحة %1"_s.arg(i), SpacePrivacy::public_).id.isEmpty());
        auto* hub = a.push(new MySpacesPage(a.spaces()));
        QVERIFY(waitFor([&] { return !hub->isLoading(); }));
        // A lower bound, since the backend may hold public spaces of other slots too.
        QVERIFY(hub->suggestedSpaces().size() >= 6);
        // The own list refreshes only with cards: its empty state does not.
        QCOMPARE(hub->isRefreshable(0), !hub->mySpaces().isEmpty());
        QVERIFY(hub->isRefreshable(1));

        // The refresh button and F5 both reload the three lists.
        hub->findChild<QToolButton*>(u"spacesRefresh"_s)->click();
        // Checked before the event loop turns again, so the reload must begin within the click
        // itself. Without this check the wait below could pass on the old, idle state.
        QVERIFY(hub->isLoading());
        QVERIFY(waitFor([&] { return !hub->isLoading(); }));
        // Keyboard focus needs an active window. The key is sent to the search field, which shows
        // that F5 also works while the user is typing there.
        a.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(a.window.get()));
        hub->findChild<QLineEdit*>(u"spacesSearch"_s)->setFocus();
        QTest::keyClick(hub->findChild<QLineEdit*>(u"spacesSearch"_s), Qt::Key_F5);
        QVERIFY(hub->isLoading());
        QVERIFY(waitFor([&] { return !hub->isLoading(); }));

        hub->findChild<QTabBar*>(u"spacesTabs"_s)->setCurrentIndex(3);
        QTest::qWait(100);
        auto* strip = hub->findChild<QWidget*>(u"spacesNewStrip"_s);
        QVERIFY(strip && strip->isVisible());
        const auto inStrip = strip->findChildren<SpaceCard*>();
        QCOMPARE(inStrip.size(), 5);
        for (SpaceCard* c : inStrip)
            QCOMPARE(c->width(), 300);
        // The strip keeps the order of the suggested list.
        QCOMPARE(inStrip.first()->space().id, hub->suggestedSpaces().first().id);
        // Suggestion cards hold space cards of their own at some depth, so the whole chain of
        // parents is searched for one.
        const auto inSuggestions = [](QWidget* card) {
            for (QWidget* w = card->parentWidget(); w; w = w->parentWidget())
                if (qobject_cast<SuggestedSpacesCard*>(w))
                    return true;
            return false;
        };
        // What remains after leaving out hidden cards, the strip and the suggestions is the
        // popular section, which must show three.
        int popular = 0;
        for (SpaceCard* c : hub->findChildren<SpaceCard*>())
            popular += c->isVisible() && !inStrip.contains(c) && !inSuggestions(c);
        QCOMPARE(popular, 3);
        QVERIFY(test::findByText(hub, u"المساحات الشائعة"_s));
        shoot(a.window.get(), u"hub_explore"_s);

        // A category chip filters, tapping it again or "all" takes every category.
        hub->findChild<QLineEdit*>(u"spacesSearch"_s)->setText(u"مساحة"_s);
        // Text in the search field is enough to enter the search; no key press or button is
        // needed.
        QVERIFY(hub->isSearching());
        QPushButton* education = nullptr;
        QPushButton* all = nullptr;
        // The chips share one object name, so they are told apart by their labels.
        for (QPushButton* chip : hub->findChildren<QPushButton*>(u"spacesCategoryChip"_s)) {
            if (chip->text() == SpaceEnums::label(SpaceCategory::education))
                education = chip;
            if (chip->text() == u"الكل"_s)
                all = chip;
        }
        QVERIFY(education && all);
        // The count of 15 includes the chip for "all".
        QCOMPARE(hub->findChildren<QPushButton*>(u"spacesCategoryChip"_s).size(), 15);
        QVERIFY(all->isChecked());
        education->click();
        QCOMPARE(hub->selectedCategory(), std::optional(SpaceCategory::education));
        QVERIFY(education->isChecked() && !all->isChecked());
        shoot(a.window.get(), u"hub_search"_s);
        education->click();
        QVERIFY(!hub->selectedCategory());
        // Picks the category again, so that the "all" chip has something to clear.
        education->click();
        all->click();
        QVERIFY(!hub->selectedCategory() && all->isChecked());
    }

    void theRolesPageShowsItsRolesToOwnerAndStranger() {
        Viewer a(harness, u"space-roles-owner"_s), c(harness, u"space-roles-stranger"_s);
        Space space = makeSpace(a, u"مساحة الأدوار"_s, SpacePrivacy::public_);
        QVERIFY(!space.id.isEmpty());
        auto* own = a.push(new SpaceRolesManagerPage(space, a.spaces()));
        QVERIFY(waitFor([&] { return own->canManage(); }));
        // The members come after the owner's role, and the cards drawn before them go.
        QVERIFY(waitFor([&] {
            // The widgets are looked up anew on each try, because cards are replaced when the
            // members arrive and pointers from an earlier try could dangle. The size is tested
            // before stats[0] is read.
            const auto stats = own->findChildren<QLabel*>(u"spaceRolesStatValue"_s);
            const auto cards = own->findChildren<RoleCard*>();
            return stats.size() == 3 && stats[0]->text() == u"1"_s &&
                   std::all_of(cards.begin(), cards.end(),
                               [](RoleCard* card) { return card->isTappable(); }) &&
                   test::findByText(own, u"يشاهد الأرقام والتقارير دون تعديل المحتوى."_s);
        }));
        QVERIFY(own->findChild<QWidget*>(u"spaceRolesHero"_s));
        const auto stats = own->findChildren<QLabel*>(u"spaceRolesStatValue"_s);
        QCOMPARE(stats.size(), 3);
        QCOMPARE(stats[0]->text(), u"1"_s); // the owner is a member
        auto* send = own->findChild<QPushButton*>(u"rolesInviteSend"_s);
        // Before any tap the manager's role is the one preset for an invitation.
        QCOMPARE(send->text(), u"إرسال الدعوة كـ المدير"_s);
        RoleCard* editor = nullptr;
        // The property carries the role's key, which stays the same while the visible wording
        // differs from place to place.
        for (RoleCard* card : own->findChildren<RoleCard*>())
            if (card->property("role") == u"editor"_s)
                editor = card;
        QVERIFY(editor && editor->isTappable());
        // One tap has to reach four places: the selected role, the text of the send button, the
        // showcase and the role box of the invitation form.
        QTest::mouseClick(editor, Qt::LeftButton);
        QCOMPARE(own->selectedRole(), u"editor"_s);
        // The showcase and the button name the role each in its own words.
        QCOMPARE(send->text(), u"إرسال الدعوة كـ محرر محتوى"_s);
        QVERIFY(test::findByText(own, u"محرر المحتوى"_s));
        QCOMPARE(own->findChild<QComboBox*>(u"rolesInviteRole"_s)->currentData().toString(),
                 u"editor"_s);
        shoot(a.window.get(), u"roles_editor"_s);

        auto* theirs = c.push(new SpaceRolesManagerPage(space, c.spaces()));
        QVERIFY(waitFor([&] { return !theirs->findChildren<RoleCard*>().isEmpty(); }));
        // canManage() may be false simply because nothing has loaded yet, so the stranger's answer
        // gets time to arrive before the page is judged.
        QTest::qWait(300);
        QVERIFY(!theirs->canManage());
        for (RoleCard* card : theirs->findChildren<RoleCard*>())
            QVERIFY(!card->isTappable());
        // The field exists for a stranger as well, but is not visible.
        QVERIFY(!theirs->findChild<QLineEdit*>(u"rolesInvitee"_s)->isVisible());
    }

    void aTakenNameOffersFreeOnesToPick() {
        Viewer a(harness, u"space-username-owner"_s);
        // Two spaces hold the wanted name and its first numbered form, and the third asks for the
        // same name.
        const Space held = makeSpace(a, u"مساحة محجوزة"_s, SpacePrivacy::public_);
        const Space next = makeSpace(a, u"مساحة تالية"_s, SpacePrivacy::public_);
        const Space mine = makeSpace(a, u"مساحة جديدة"_s, SpacePrivacy::public_);
        QVERIFY(!held.id.isEmpty() && !next.id.isEmpty() && !mine.id.isEmpty());
        // Built from the user's id so that names from other users do not get in the way. It has at
        // most 10 characters, which leaves room for the added digits.
        const QString base = u"sh"_s + a.user->userId().left(8).remove(u'-');
        QVERIFY(await(a.api().updateSpaceUsername(held.id, base)).ok());
        QVERIFY(await(a.api().updateSpaceUsername(next.id, base + u"1"_s)).ok());

        auto* page = a.push(new EditSpaceUsernamePage(mine, a.spaces()));
        auto* field = page->findChild<QLineEdit*>(u"spaceUsernameField"_s);
        auto* save = page->findChild<QPushButton*>(u"spaceUsernameSave"_s);
        // Typed in upper case, the name is taken by the rule the save uses.
        QTest::keyClicks(field, base.toUpper() + u". "_s);
        QCOMPARE(field->text(), base.toUpper()); // the dot and the blank never get in
        // The check starts with the typing, and saving stays disabled until its answer is in.
        QVERIFY(page->isChecking());
        QVERIFY(!save->isEnabled());
        QVERIFY(waitFor([&] { return !page->isChecking(); }));
        QVERIFY(!page->isAvailable());
        QVERIFY(test::findByText(page, u"اسم المستخدم غير متاح"_s));
        // The name plus 1 is held by the second space, so the offer starts at 2. The offers are in
        // lower case although the name was typed in upper case.
        QCOMPARE(page->suggestions(), (QStringList{base + u"2"_s, base + u"3"_s, base + u"4"_s}));
        shoot(a.window.get(), u"username_taken"_s);

        const auto chips = page->findChildren<QPushButton*>(u"spaceUsernameSuggestion"_s);
        QCOMPARE(chips.size(), 3);
        // Pressing a chip fills the field and starts a new check, so availability has to be
        // awaited again.
        chips.first()->click();
        QCOMPARE(field->text(), base + u"2"_s);
        QVERIFY(waitFor([&] { return !page->isChecking() && page->isAvailable(); }));
        QVERIFY(page->suggestions().isEmpty());
        QVERIFY(save->isEnabled());
        // A successful save closes the page and may delete it. The guarded pointer turns null in
        // that case, where a plain one would dangle.
        QPointer<EditSpaceUsernamePage> open{page};
        save->click();
        QVERIFY(waitFor([&] { return !open || !open->isVisible(); }));
        // Asks the backend and not the page, so the name is known to be stored.
        auto stored = await(a.api().getSpaceDetails(mine.id));
        // Two questions: whether the call succeeded, and whether it found a space. Only after both
        // is the double dereference below valid.
        QVERIFY(stored.ok() && *stored.value);
        QCOMPARE((**stored.value).username.value_or(QString()), base + u"2"_s);
    }

    void everyScreenInBothThemes() {
        Viewer a(harness, u"space-screens-owner"_s);
        Space space = makeSpace(a, u"مساحة التصميم"_s, SpacePrivacy::public_);
        QVERIFY(!space.id.isEmpty());
        // The pages below get the space as the backend now describes it, not the answer to its
        // creation.
        auto details = await(a.api().getSpaceDetails(space.id));
        QVERIFY(details.ok() && *details.value);
        space = **details.value;

        auto* hub = a.push(new MySpacesPage(a.spaces()));
        QVERIFY(waitFor([&] { return !hub->isLoading() && hub->mySpaces().size() == 1; }));
        shoot(a.window.get(), u"hub"_s);
        a.nav->pop();

        auto* wizard = a.push(new CreateSpaceWizard(a.spaces()));
        wizard->next();
        QCOMPARE(wizard->step(), 0); // an empty name stays on the first step
        shoot(a.window.get(), u"wizard"_s);
        a.nav->pop();

        // Shows one page after another on the same navigator. Apart from the pictures nothing is
        // checked here; the 400 ms let the page load, and the pop makes way for the next one.
        const auto each = [&](QWidget* page, const QString& name) {
            a.push(page);
            QTest::qWait(400);
            shoot(a.window.get(), name);
            a.nav->pop();
            QTest::qWait(50);
        };
        each(new SpaceStatisticsPage(space, a.spaces()), u"statistics"_s);
        each(new EditSpacePage(space, a.spaces()), u"edit"_s);
        each(new EditSpaceUsernamePage(space, a.spaces()), u"username"_s);
        each(new ManageWebsitesPage(space, a.spaces()), u"websites"_s);
        each(new SpaceSettingsPage(space, a.spaces()), u"settings"_s);
        each(new SpaceRolesManagerPage(space, a.spaces()), u"roles"_s);
        each(new InviteSpaceFollowersPage(space.id, space.name, a.spaces()), u"invite"_s);
        each(new SpaceFollowersPage(space, a.spaces()), u"followers"_s);
        // Put together by hand with the fields set here; its invite id belongs to no invitation,
        // and the page is only drawn, never answered.
        AppNotification invite;
        invite.type = u"space_follow_invite"_s;
        invite.senderName = u"ليلى"_s;
        invite.data = QJsonObject{{u"space_name"_s, space.name}, {u"invite_id"_s, u"x"_s}};
        each(new SpaceFollowInviteResponsePage(invite, a.spaces()), u"invite_answer"_s);
        each(new ShareSpaceSheet(space, a.spaces()), u"share"_s);
    }

    // The creation wizard sounds its outcome; with the network down it says so in the shared
    // words, not the transport's.
    void creationWizardSoundsItsOutcome_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("created") << true;
        QTest::newRow("network down") << false;
    }
    void creationWizardSoundsItsOutcome() {
        QFETCH(bool, online);
        // Declared before the client, which keeps a pointer to it through the options, and
        // therefore destroyed after it.
        test::UnreachableNetwork network;
        auto options = harness.clientOptions();
        options.networkAccessManager = &network;
        auto client = harness.makeClient(options);
        QCOMPARE(test::signInClient(*client, harness.createUser(u"space-wizard"_s)), QString());
        {
            // The inner block takes down the window and then the root before the client is settled
            // at the end, the same order a Viewer follows.
            const std::shared_ptr<AppServices> root = AppServices::forClient(*client);
            QWidget window;
            auto* layout = new QVBoxLayout(&window);
            auto* nav = new Navigator(new QWidget, &window);
            layout->addWidget(nav);
            window.resize(500, 900);
            window.show();
            auto* wizard = new CreateSpaceWizard(root->spaces());
            nav->push(wizard);
            test::findByName<QLineEdit>(wizard, u"wizardName"_s)->setText(u"مساحة الأصوات"_s);
            test::findByName<QPlainTextEdit>(wizard, u"wizardDescription"_s)
                ->setPlainText(u"مكان للتجربة"_s);
            wizard->next();
            // Two valid steps lead to step 2, the last one; the third call of next() further down
            // is what creates the space.
            wizard->next();
            QCOMPARE(wizard->step(), 2);
            // Cut off only now, because signing in needs the network. Just the requests whose
            // address matches this path are refused.
            if (!online)
                network.setMode(test::UnreachableNetwork::Mode::Refused, u"/rest/v1/"_s);
            // The sound service is one object for the whole process, so the spy is set up right
            // before the creation and sees no earlier sounds.
            QSignalSpy sounds(&SoundService::instance(), &SoundService::requested);
            wizard->next();
            const QString expected = online ? u"sounds/success.mp3"_s : u"sounds/error.wav"_s;
            QVERIFY(waitFor([&] {
                // Looks for the expected sound anywhere in the list, since others may be asked for
                // as well.
                return std::any_of(sounds.cbegin(), sounds.cend(), [&](const QList<QVariant>& a) {
                    return a.first().toString() == expected;
                });
            }));
            if (!online) {
                QVERIFY(waitFor([&] {
                    return lastSnackBarText(&window) ==
                           u"التطبيق غير متصل بالإنترنت. تحقق من اتصالك وحاول مرة أخرى."_s;
                }));
                // A failed creation leaves the wizard on its last step, with what was entered, so
                // the user can try again.
                QCOMPARE(wizard->step(), 2);
            }
            // Requests are answered again before the root and the client wind down.
            network.setMode(test::UnreachableNetwork::Mode::Answering);
        }
        QVERIFY(test::settleClient(*client));
    }
};

HALVIO_REGISTER_TEST(SpacePagesTest)

#include "space_pages_test.moc"
