/*
 * Runs the group pages against a live backend fixture and checks what owners, plain members and
 * outsiders can see and do. Each test signs in fresh accounts as Member objects, sets up a group
 * through their services, then shows a page in a member's window and drives it by its methods or
 * by real clicks. Replies arrive through the event loop, so a result is either awaited or polled
 * with waitFor() before it is checked. Two tests also watch widget lifetimes with QPointer while
 * lists are rebuilt. The theme belongs to the whole application and is shared by all tests, so the
 * screenshot helper puts it back when it ends.
 */
#include "app/core/app_theme.h"
#include "app/groups/group_create_page.h"
#include "app/groups/group_discover_page.h"
#include "app/groups/group_join_requests_page.h"
#include "app/groups/group_members_page.h"
#include "app/groups/group_service.h"
#include "app/groups/group_settings_page.h"
#include "app/media/media_api.h"
#include "platform/store/secure_store.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/page_result.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "tests/support/await_outcome.h"
#include "tests/support/backend_harness.h"
#include "tests/support/signed_in_client.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace halvio;
using test::await;
using test::waitFor;

namespace {

// One signed-in account with its own services and window. The fields are declared in the order
// they depend on each other: media uses the client of user, and groups uses both. Destruction runs
// in reverse, so no service outlives the client it was built on.
struct Member {
    std::unique_ptr<test::SignedInClient> user;
    std::unique_ptr<MediaApi> media;
    std::unique_ptr<GroupService> groups;
    std::unique_ptr<QWidget> window;
    Member(const test::BackendHarness& h, const QString& tag, const QJsonObject& metadata = {}) {
        user = std::make_unique<test::SignedInClient>(h, h.createUser(tag, metadata));
        media = std::make_unique<MediaApi>(user->client());
        groups = std::make_unique<GroupService>(user->client(), media.get());
    }
    // The window goes first because its page holds a raw pointer to groups. The client is settled
    // next, while the services still exist; the fields are destroyed only after this body ends.
    ~Member() {
        window.reset();
        if (user)
            user->settle();
    }
    const QString& id() const { return user->userId(); }
    // Puts the page into a new window and returns the same pointer for convenience. The window
    // owns the page from here on, so a second call for the same member deletes the earlier page
    // and leaves its pointer dangling.
    template <typename Page> Page* show(Page* page, int width = 500) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 820);
        auto* l = new QVBoxLayout(window.get());
        l->setContentsMargins(0, 0, 0, 0);
        page->setParent(window.get());
        l->addWidget(page);
        window->show();
        return page;
    }
};

// The window at 500, 900 and 1400 pixels, light and dark.
void shoot(QWidget* w, const QString& name) {
    // A snack bar left by an earlier step would otherwise cover part of the pictures.
    clearSnackBars(w);
    for (int width : {500, 900, 1400})
        for (bool dark : {false, true}) {
            w->resize(width, w->height());
            AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(u"default"_s)
                                        : AppTheme::getLightTheme(u"default"_s));
            // The resize and the theme change post layout and style events. They have to be
            // handled before the picture is taken, or it would show the previous size or colours.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            // Names come out as group_members_900 and group_members_900_dark, six pictures for
            // each call.
            test::saveScreenshot(
                w, u"%1_%2%3"_s.arg(name).arg(width).arg(dark ? u"_dark"_s : QString()));
        }
    // The loop ends on dark, and the theme is set on qApp, so later tests would inherit it. The
    // width is not put back: the window stays at 1400.
    AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
}

} // namespace

class GroupPagesTest : public QObject {
    Q_OBJECT

    test::BackendHarness harness;

    // A failed creation is not reported here; it yields a default ChatGroup, which a caller can
    // tell by its empty id.
    ChatGroup made(Member& owner, const QString& name) {
        return await(owner.groups->createGroup(name, QString(), QString(), owner.id()))
            .valueOr(ChatGroup());
    }

private Q_SLOTS:
    // Qt Test runs this before the other slots and skips them if it fails. Test mode moves the
    // standard paths away from the user's own files, and the in-memory store keeps the sessions
    // out of the real secure storage.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        SecureStore::useInMemoryBackend();
        AppTheme::apply(*qApp, AppTheme::getLightTheme(u"default"_s));
        QVERIFY2(harness.valid(), "the backend fixture did not start");
    }

    // The owner manages and invites; a plain member of an admins-only group sees why not.
    void membersAndInvitations() {
        Member a(harness, u"grp-mem-a"_s), b(harness, u"grp-mem-b"_s), c(harness, u"grp-mem-c"_s);
        const ChatGroup g = made(a, u"أعضاء"_s);
        QVERIFY(await(a.groups->inviteMember(g.id, b.id(), a.id())).ok());
        auto* owner = a.show(new GroupMembersPage(g, {a.groups.get()}));
        // The page loads its list by itself after it is made, so the test polls for the owner and
        // the invited member instead of reading the list at once.
        QVERIFY(waitFor([&] { return owner->members().size() == 2; }, 20000));
        // Kept as a copy, because the action below makes the page load its list again.
        GroupMember memberB;
        for (const GroupMember& m : owner->members())
            if (m.userId == b.id())
                memberB = m;
        // An unmuted member is offered three mute lengths and no "unmute"; that entry is checked
        // for once the mute has arrived.
        QCOMPARE(owner->actionsFor(memberB), (QStringList{u"remove"_s, u"promote"_s, u"mute_1h"_s,
                                                          u"mute_1d"_s, u"mute_1w"_s}));
        QVERIFY(await(owner->_memberAction(memberB, u"mute_1d"_s)).ok());
        QVERIFY(waitFor(
            [&] {
                // The list is read anew on each poll. memberB was copied before the mute and would
                // never show it.
                for (const GroupMember& m : owner->members())
                    if (m.userId == b.id())
                        return m.mutedUntil.has_value();
                return false;
            },
            20000));
        for (const GroupMember& m : owner->members())
            if (m.userId == b.id())
                QVERIFY(owner->actionsFor(m).contains(u"unmute"_s));
        // By a typed user name that names nobody, then by a picked candidate.
        auto* field = owner->findChild<QLineEdit*>(u"inviteField"_s);
        field->setText(u"لا-أحد-بهذا-الاسم"_s);
        // The invitation fails, yet the task ends ok: the page catches the failure and tells the
        // user in a snack bar. That text is therefore the real check, and ok() alone would prove
        // little.
        QVERIFY(await(owner->_invite()).ok());
        QVERIFY(waitFor([&] {
            SnackBar* bar = currentSnackBar(owner);
            return bar && bar->text() == u"خطأ في الدعوة: لم يتم العثور على المستخدم"_s;
        }));
        GroupProfile cp;
        cp.id = c.id();
        cp.name = u"سامي"_s;
        // A picked candidate carries the id, so the invitation no longer depends on looking up the
        // typed name.
        owner->pickCandidate(cp);
        QVERIFY(await(owner->_invite()).ok());
        QVERIFY(waitFor([&] { return owner->members().size() == 3; }, 20000));
        // The new row is waited for as well as the data, so that the pictures below include it.
        QVERIFY(waitFor([&] {
            auto* row = owner->findChild<QWidget*>(u"member_"_s + c.id());
            return row && row->isVisible();
        }));
        shoot(a.window.get(), u"group_members"_s);

        // Same group, but through b's own service, so the page sees it with the rights of a plain
        // member.
        auto* plain = b.show(new GroupMembersPage(g, {b.groups.get()}));
        QVERIFY(waitFor([&] { return plain->members().size() == 3; }, 20000));
        QVERIFY(!plain->canInvite());
        QVERIFY(plain->findChild<QLabel*>(u"inviteNote"_s)->isVisible());
        QVERIFY(!plain->findChild<QLineEdit*>(u"inviteField"_s)->isEnabled());
        // The loop includes the owner and b's own row: a plain member gets no action on anyone.
        for (const GroupMember& m : plain->members())
            QVERIFY(plain->actionsFor(m).isEmpty());
    }

    // The owner edits and makes links; everyone else reads only.
    void settings() {
        Member a(harness, u"grp-set-a"_s), b(harness, u"grp-set-b"_s);
        const ChatGroup g = made(a, u"إعدادات"_s);
        QVERIFY(await(a.groups->inviteMember(g.id, b.id(), a.id())).ok());
        QString copied;
        GroupSettingsPage::Options o;
        o.service = a.groups.get();
        // The page hands the link to this callback, which lets the test compare it with the value
        // the method returns.
        o.copyText = [&](const QString& t) { copied = t; };
        auto* page = a.show(new GroupSettingsPage(g, o));
        // A group without questions still starts with one empty row to type in.
        QCOMPARE(page->questionRows(), 1);
        auto* external = page->findChild<QCheckBox*>(u"settingsExternalLinks"_s);
        auto* externalLink = page->findChild<QPushButton*>(u"settingsExternalLink"_s);
        QVERIFY(externalLink->isEnabled());
        // The link button follows the check box at once, without the settings being saved.
        external->setChecked(false);
        QVERIFY(!externalLink->isEnabled());
        // Collecting trims the text and drops blank rows. The empty first row and the row of
        // spaces both disappear, which leaves one question.
        page->addQuestion(u"  لماذا؟  "_s);
        page->addQuestion(u"   "_s);
        QCOMPARE(page->_collectQuestions(), QStringList{u"لماذا؟"_s});
        // Blank rows are dropped when collected but still count towards the limit. The loop adds
        // only the rows missing up to five, and at five the add button must be disabled.
        for (int i = page->questionRows(); i < 5; ++i)
            page->addQuestion();
        QVERIFY(!page->findChild<QPushButton*>(u"settingsAddQuestion"_s)->isEnabled());
        // A failure turns into an empty string here, which the prefix check then reports.
        const QString link = await(page->_createInviteLink(false)).valueOr(QString());
        QVERIFY(link.startsWith(u"halvio://group-invite/"_s));
        QCOMPARE(copied, link);
        shoot(a.window.get(), u"group_settings_owner"_s);

        GroupSettingsPage::Options ob;
        ob.service = b.groups.get();
        auto* readOnly = b.show(new GroupSettingsPage(g, ob));
        QVERIFY(!readOnly->findChild<QPushButton*>(u"settingsSave"_s)->isEnabled());
        QVERIFY(readOnly->findChild<QLabel*>(u"settingsReadOnlyNote"_s));
        // The link button is not created at all for a plain member, while the save button and the
        // name field exist but are disabled. That is why this check expects no widget instead of a
        // disabled one.
        QVERIFY(!readOnly->findChild<QPushButton*>(u"settingsInternalLink"_s));
        QVERIFY(!readOnly->findChild<QLineEdit*>(u"settingsName"_s)->isEnabled());
        shoot(b.window.get(), u"group_settings_read_only"_s);
    }

    // A request with answers is approved from its card, and discovery shows the state.
    void requestsAndDiscovery() {
        Member a(harness, u"grp-rq-a"_s), o(harness, u"grp-rq-o"_s);
        // The start of the owner's id goes into the name so that the search below finds this group
        // alone, whatever other groups the backend holds.
        const ChatGroup g = made(a, u"طلبات "_s + a.id().left(8));
        // The request is sent before the page opens, so discovery has to learn the pending state
        // from the backend and not from a tap on the page.
        QVERIFY(await(o.groups->submitJoinRequest(g.id, {{u"لماذا؟"_s, u"للتعلم"_s}})).ok());
        GroupDiscoverPage::Options d;
        d.service = o.groups.get();
        auto* discover = o.show(new GroupDiscoverPage(d));
        discover->findChild<QLineEdit*>(u"discoverSearch"_s)->setText(a.id().left(8));
        QVERIFY(waitFor(
            [&] { return discover->results().size() == 1 && discover->results().first().pending; },
            20000));
        QPushButton* action = nullptr;
        QVERIFY(waitFor([&] {
            // Looked up again on each poll, since showing new results replaces the row buttons.
            // The last one found is the one checked below.
            action = discover->findChild<QPushButton*>(u"discoverAction"_s);
            return action && action->text() == u"قيد المراجعة"_s;
        }));
        QVERIFY(!action->isEnabled());
        shoot(o.window.get(), u"group_discover"_s);

        auto* requests = a.show(new GroupJoinRequestsPage(g.id, {a.groups.get()}));
        QVERIFY(waitFor([&] { return requests->requests().size() == 1; }, 20000));
        shoot(a.window.get(), u"group_join_requests"_s);
        // The list is checked right after the await with no polling, so the approved request must
        // have left it by the time the task ends.
        QVERIFY(await(requests->_respond(requests->requests().first().id, true)).ok());
        QVERIFY(requests->requests().isEmpty());
        QCOMPARE(requests->findChild<QLabel*>(u"requestsMessage"_s)->text(),
                 u"لا توجد طلبات انضمام حالياً"_s);
        // Counted through the requester's own service: o is a new account, so the one group can
        // only come from the approval.
        QCOMPARE(await(o.groups->fetchGroupsForUser(o.id())).valueOr({}).size(), 1);
    }

    // A tap on a row's own button shows the list again. The tapped button survives its click
    // (Qt still touches it after the click returns) and leaves the page at once.
    void tappedRowOutlivesItsClick_data() {
        QTest::addColumn<QString>("row");
        QTest::addRow("discovered group join") << u"join"_s;
        QTest::addRow("join request approve") << u"approve"_s;
        QTest::addRow("invite candidate") << u"candidate"_s;
    }
    void tappedRowOutlivesItsClick() {
        QFETCH(QString, row);
        // Ten hex digits of a new UUID make the name unique, so the candidate search does not mix
        // o up with accounts from other tests.
        const QString name = u"نقرة "_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        Member a(harness, u"grp-tap-a"_s), o(harness, u"grp-tap-o"_s, {{u"name"_s, name}});
        const ChatGroup g = made(a, u"نقرات "_s + a.id().left(8));
        QVERIFY(!g.id.isEmpty());
        // Turns null when the button is destroyed, so the checks after the click can tell a hidden
        // button from a deleted one.
        QPointer<QPushButton> tapped;
        QWidget* window = nullptr;
        GroupDiscoverPage* discover = nullptr;
        GroupJoinRequestsPage* requests = nullptr;
        GroupMembersPage* members = nullptr;
        if (row == u"join"_s) {
            GroupService::GroupUpdate open;
            // A public group can be joined directly. The check at the end expects joined, not the
            // pending state that a request would give.
            open.privacy = u"public"_s;
            QVERIFY(await(a.groups->updateGroup(g.id, open)).ok());
            GroupDiscoverPage::Options d;
            d.service = o.groups.get();
            discover = o.show(new GroupDiscoverPage(d));
            window = o.window.get();
            discover->findChild<QLineEdit*>(u"discoverSearch"_s)->setText(a.id().left(8));
            QVERIFY(waitFor(
                [&] {
                    tapped = discover->findChild<QPushButton*>(u"discoverAction"_s);
                    // The pointer is set again on each poll and accepted only when the single
                    // result has an enabled button, so the click does not land on a row that is
                    // about to be replaced.
                    return discover->results().size() == 1 && tapped && tapped->isEnabled();
                },
                20000));
        } else if (row == u"approve"_s) {
            QVERIFY(await(o.groups->submitJoinRequest(g.id, {{u"لماذا؟"_s, u"للنقر"_s}})).ok());
            requests = a.show(new GroupJoinRequestsPage(g.id, {a.groups.get()}));
            window = a.window.get();
            QVERIFY(waitFor(
                [&] {
                    tapped = requests->findChild<QPushButton*>(u"requestApprove"_s);
                    return tapped && tapped->isEnabled();
                },
                20000));
        } else {
            members = a.show(new GroupMembersPage(g, {a.groups.get()}));
            window = a.window.get();
            // The first load has to finish before the search, or its arrival could rebuild the
            // page around the candidate button.
            QVERIFY(waitFor([&] { return members->members().size() == 1; }, 20000));
            QVERIFY(await(members->_searchInviteCandidates(name)).ok());
            tapped = members->findChild<QPushButton*>(u"candidate_"_s + o.id());
        }
        QVERIFY(tapped);
        // The three states after the click are checked in order. The button is still alive when
        // the click returns, but already hidden and outside the window. It is destroyed only once
        // the event loop runs again, which is why the last check has to poll. Deleting it in the
        // click handler would fail the first check; leaving it in the layout would fail the next
        // two.
        test::click(tapped);
        QVERIFY(tapped);
        QVERIFY(!tapped->isVisible());
        QVERIFY(!window->isAncestorOf(tapped));
        QVERIFY(waitFor([&] { return !tapped; }));
        // What the tap started still ends as before.
        if (discover)
            QVERIFY(waitFor(
                [&] {
                    return discover->results().size() == 1 && discover->results().first().joined;
                },
                20000));
        if (requests)
            QVERIFY(waitFor([&] { return requests->requests().isEmpty(); }, 20000));
        if (members) {
            // Picking a candidate clears the suggestions and leaves text in the invite field; no
            // invitation is sent yet.
            QVERIFY(!members->findChild<QPushButton*>(u"candidate_"_s + o.id()));
            QVERIFY(!members->findChild<QLineEdit*>(u"inviteField"_s)->text().isEmpty());
        }
    }

    // A member's menu stays usable while another member's action reloads the list, which
    // rebuilds every row and the button the menu was opened from.
    void memberMenuOutlivesAReload() {
        // Two members besides the owner are needed: b receives the action that reloads the list,
        // while the menu belongs to c.
        Member a(harness, u"grp-menu-a"_s), b(harness, u"grp-menu-b"_s),
            c(harness, u"grp-menu-c"_s);
        const ChatGroup g = made(a, u"قائمة "_s + a.id().left(8));
        QVERIFY(await(a.groups->inviteMember(g.id, b.id(), a.id())).ok());
        QVERIFY(await(a.groups->inviteMember(g.id, c.id(), a.id())).ok());
        auto* page = a.show(new GroupMembersPage(g, {a.groups.get()}));
        QVERIFY(waitFor([&] { return page->members().size() == 3; }, 20000));
        // Returns a copy from the current list. An unknown id gives a default GroupMember, so
        // muted() is simply false while a member is absent.
        auto memberOf = [&](const QString& id) {
            for (const GroupMember& m : page->members())
                if (m.userId == id)
                    return m;
            return GroupMember();
        };
        auto muted = [&](const QString& id) { return memberOf(id).mutedUntil.has_value(); };
        // Turns null once the rows are rebuilt, which proves below that the reload really replaced
        // the button that opened the menu.
        QPointer<QToolButton> more = page->findChild<QWidget*>(u"member_"_s + c.id())
                                         ->findChild<QToolButton*>(u"memberMenu"_s);
        QVERIFY(more);
        // b's action goes out as c's menu opens; a menu waiting inside the click would be
        // deleted under it when the reply rebuilds the rows. Closed after a while so that such
        // a menu cannot hold the test.
        const GroupMember memberB = memberOf(b.id());
        // A zero timer fires the next time events are processed. If the click ran an event loop of
        // its own for the menu, the action would start inside it, which is the case to be caught.
        // memberB is captured by value because the list is replaced meanwhile, and page as the
        // context cancels the timer if the page is gone.
        QTimer::singleShot(0, page, [page, memberB] {
            spawn(page->_memberAction(memberB, u"mute_1h"_s), u"test action"_s);
        });
        // Shorter than the 20000 allowed for the mute, so a menu that blocks the click is closed
        // first and the test fails on its checks instead of hanging.
        QTimer::singleShot(15000, page, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        test::click(more);
        // Found right after the click returned, so the click must open the menu without waiting
        // for a choice.
        QPointer<QMenu> menu = page->findChild<QMenu*>(u"memberMenuPopup"_s);
        QVERIFY(menu);
        QVERIFY(waitFor([&] { return muted(b.id()); }, 20000));
        // Both halves matter: the button has to be gone and the menu still there. A menu owned by
        // the button would have been destroyed with it.
        QVERIFY(waitFor([&] { return !more; }));
        QVERIFY(menu);
        QAction* mute = nullptr;
        for (QAction* action : menu->actions())
            if (action->data().toString() == u"mute_1d"_s)
                mute = action;
        QVERIFY(mute);
        // The menu has to act on c although the row it was opened from no longer exists; the wait
        // below confirms it through the reloaded list.
        mute->trigger();
        QVERIFY(waitFor([&] { return muted(c.id()); }, 20000));
        menu->close();
        // A closed menu must also be destroyed, or each opening would leave another one under the
        // page.
        QVERIFY(waitFor([&] { return !menu; }));
    }

    // The form refuses an empty or overlong name in place; a named group with a picture is
    // made and handed back as the page's result.
    void creation() {
        Member a(harness, u"grp-new-a"_s);
        // Built by hand instead of with show(), because the page has to be pushed on a Navigator
        // to give back a result.
        a.window = std::make_unique<QWidget>();
        a.window->setLayoutDirection(Qt::RightToLeft);
        a.window->resize(500, 820);
        auto* layout = new QVBoxLayout(a.window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* nav = new Navigator(new QWidget, a.window.get());
        layout->addWidget(nav);
        a.window->show();
        auto* page = new GroupCreatePage({a.groups.get(), nullptr});
        // Kept from the push onwards; it is done only once the page closes with the created group.
        const PageResult result = nav->push(page);
        auto* error = page->findChild<QLabel*>(u"groupCreateNameError"_s);
        auto* name = page->findChild<QLineEdit*>(u"groupCreateName"_s);
        name->setText(u"   "_s);
        // A refused name still ends the task ok and keeps the page open, so the error label is
        // what shows the refusal. A name of spaces counts as empty.
        QVERIFY(await(page->_onCreate()).ok());
        QCOMPARE(error->text(), u"الرجاء إدخال اسم"_s);
        name->setText(QString(10000, u'س'));
        QVERIFY(await(page->_onCreate()).ok());
        QVERIFY2(error->isVisible() && error->text().startsWith(u"اسم المجموعة أطول"_s),
                 qPrintable(error->text()));
        name->setText(u"نادي القراءة"_s);
        page->findChild<QPlainTextEdit*>(u"groupCreateDescription"_s)
            ->setPlainText(u"كتاب كل شهر"_s);
        // A real JPEG is encoded in memory, so the upload gets valid image data without a file on
        // disk. The buffer must be open for writing before save() is called.
        QImage picture(64, 64, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPEG");
        page->setPicture(jpeg);
        // Still visible from the overlong name; hidden so that the pictures show the filled form
        // without an error.
        error->hide();
        shoot(a.window.get(), u"group_create"_s);
        QVERIFY(await(page->_onCreate()).ok());
        QVERIFY(result.isDone());
        // The result is a QVariant. If it held another type, value() would give a default
        // ChatGroup and the name check would fail.
        const ChatGroup group = result.value().value<ChatGroup>();
        QCOMPARE(group.name, u"نادي القراءة"_s);
        QCOMPARE(group.ownerId, a.id());
        // The address in the returned group shows that the picture was uploaded and attached, not
        // only accepted by the form.
        QVERIFY2(group.avatarUrl.contains(u"avatars/groups/new_"_s), qPrintable(group.avatarUrl));
    }
};

HALVIO_REGISTER_TEST(GroupPagesTest)

#include "group_pages_test.moc"
