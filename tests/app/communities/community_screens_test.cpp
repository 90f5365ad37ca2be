// The hub, the creation wizard and the invitation page on screen against the local backend,
// with screenshots light and dark at 500, 900 and 1400 px.
#include "app/communities/communities_api.h"
#include "app/communities/community_card.h"
#include "app/communities/community_invite_response_page.h"
#include "app/communities/community_page.h"
#include "app/communities/create_community_wizard.h"
#include "app/core/app_theme.h"
#include "platform/ui/lazy_list.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "tests/app/communities/community_member.h"
#include "tests/support/await_outcome.h"
#include "tests/support/test_registry.h"
#include "tests/support/test_support.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QUuid>
#include <QtTest/QTest>

using namespace Qt::StringLiterals;
using halvio::CommunitiesApi;
using halvio::CommunityCard;
using halvio::CommunityPage;
using halvio::test::CommunityMember;
using halvio::test::waitFor;

namespace {

// One user's window holding the hub on a navigator.
struct HubWindow {
    // Owns the widget tree. The raw pointers below point into it and are valid only as long as the
    // window lives.
    std::unique_ptr<QWidget> window;
    halvio::Navigator* navigator = nullptr;
    CommunityPage* hub = nullptr;
    // Ids passed to openCommunity, in order of opening; the tests read these instead of opening a
    // real community page.
    QStringList opened;

    // The hub keeps raw pointers to the member's APIs and notifiers, so the member has to outlive
    // this window. The tests declare the member first, which makes the window go first at the end
    // of the scope.
    HubWindow(CommunityMember& member, int width = 900) {
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(width, 1000);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        CommunityPage::Options o;
        o.api = member.api.get();
        o.reads = member.reads.get();
        // The hub listens to the same notifiers the member's APIs were given, which is how a
        // change made through an API reaches the hub.
        o.communitiesRefresh = &member.communitiesRefresh;
        o.blockedCommunities = &member.blocked;
        // The callback captures this, so a HubWindow must stay where it was built.
        o.openCommunity = [this](QWidget*, const halvio::Community& c) { opened << c.id; };
        hub = new CommunityPage(std::move(o));
        navigator = new halvio::Navigator(hub, window.get());
        layout->addWidget(navigator);
        // Child widgets report isVisible() only under a shown window, and several tests rely on
        // that.
        window->show();
    }
    // False means the hub was still loading when the wait ended.
    bool loaded() {
        return waitFor([&] { return !hub->isLoading(); });
    }
    // Waits until the hub has a card for the id, and gives null when none came. The assignment
    // inside the condition is intended: the pointer is both the result and the signal to stop.
    CommunityCard* card(const QString& id) {
        CommunityCard* found = nullptr;
        waitFor([&] { return (found = hub->cardOf(id)); });
        return found;
    }
    // Looks the button up afresh on each call, so a test never holds on to one from a card that
    // has since been replaced.
    QPushButton* joinOf(const QString& id) {
        CommunityCard* c = card(id);
        return c ? halvio::test::findByName<QPushButton>(c, u"communityCardJoin"_s) : nullptr;
    }
    QString snack() const {
        halvio::SnackBar* bar = halvio::currentSnackBar(window.get());
        return bar ? bar->text() : QString();
    }
};

// Creates a community as owner and gives its id, or an empty string when the call failed. The
// flags follow from joinType: open is public, approval is private with approval required, and
// invite_only is private without it.
QString communityOf(CommunityMember& owner, const QString& name, const QString& joinType,
                    const QString& category = {}) {
    CommunitiesApi::NewCommunity made;
    made.name = name;
    made.category = category;
    made.description = u"مكان للحديث عن "_s + name;
    made.joinType = joinType;
    made.isPrivate = joinType != u"open";
    made.requireApproval = joinType == u"approval";
    const auto o = halvio::test::await(owner.api->createCommunity(made));
    return o.ok() ? *o.value : QString();
}

// Writes the post through the admin access, so a test can fill a community without going through
// the app's own posting code.
void post(const halvio::test::BackendHarness& harness, const QString& author, const QString& cid,
          const QString& text) {
    harness.adminRest(
        "POST", u"/rest/v1/posts"_s,
        QJsonObject{{u"user_id"_s, author}, {u"content"_s, text}, {u"community_id"_s, cid}});
}

} // namespace

// The harness is a member, so one backend connection setup serves all the tests. The tests leave
// their communities behind, which is why those that count or filter use a random tag or look only
// at their own ids.
class CommunityScreensTest : public QObject {
    Q_OBJECT
    halvio::test::BackendHarness harness;

private Q_SLOTS:
    // When initTestCase fails, Qt Test skips the other tests, so an unusable backend gives one
    // failure and not a row of timeouts.
    void initTestCase() { QVERIFY(harness.valid()); }

    // B joins an approval community and sees "قيد المراجعة"; an open one turns into "غادر";
    // a second press while the first runs does nothing.
    void joiningFromTheCards() {
        CommunityMember a(harness, u"hub-owner"_s), b(harness, u"hub-joiner"_s);
        QVERIFY(a.ok() && b.ok());
        // Both communities exist before the window opens, so the hub's first load already brings
        // them.
        const QString approval = communityOf(a, u"نادي المراجعة"_s, u"approval"_s);
        const QString open = communityOf(a, u"نادي مفتوح"_s, u"open"_s);
        HubWindow w(b);
        QVERIFY(w.loaded());
        QPushButton* join = w.joinOf(approval);
        QVERIFY(join);
        QCOMPARE(join->text(), u"انضمام"_s);
        halvio::test::click(join);
        // Follows the first click without waiting for its answer. The membership row counted below
        // must still be single.
        halvio::test::click(join);
        QVERIFY(waitFor([&] { return w.hub->pending().contains(approval); }));
        // Fetched again because the card may have been rebuilt when the state changed, leaving the
        // old pointer dangling.
        join = w.joinOf(approval);
        QCOMPARE(join->text(), u"قيد المراجعة"_s);
        QVERIFY(!join->isEnabled());
        // Read with the admin access, so the check is on what was stored and not on what the hub
        // believes.
        const QJsonArray rows =
            harness
                .adminRest("GET", u"/rest/v1/community_members?community_id=eq."_s + approval +
                                      u"&user_id=eq."_s + b.id())
                .toArray();
        QCOMPARE(rows.size(), 1);
        halvio::test::click(w.joinOf(open));
        // An open community goes straight to memberships, whereas the approval one above only
        // reached pending.
        QVERIFY(waitFor([&] { return w.hub->memberships().contains(open); }));
        QCOMPARE(w.joinOf(open)->text(), u"غادر"_s);
        // A card opens its community.
        halvio::test::click(w.card(open));
        QCOMPARE(w.opened, QStringList{open});
        // Communities the user belongs to are not suggested.
        w.hub->setCurrentTab(1);
        // Tab 1 holds the suggestions, so these are the items after memberships have been taken
        // out.
        const QList<halvio::Community> suggested = w.hub->visibleItems();
        QVERIFY(std::none_of(suggested.begin(), suggested.end(),
                             [&](const halvio::Community& c) { return c.id == open; }));
    }

    // A block takes the community out of the hub at once.
    void aBlockedCommunityLeavesTheHubAtOnce() {
        CommunityMember a(harness, u"hub-owner"_s), b(harness, u"hub-blocker"_s);
        QVERIFY(a.ok() && b.ok());
        const QString cid = communityOf(a, u"نادي سيحظر"_s, u"open"_s);
        HubWindow w(b);
        QVERIFY(w.loaded());
        QVERIFY(w.card(cid));
        // Started and not awaited, so that the next check runs while the request is still open.
        // Awaiting it would hide whether the card left at once or only after the answer.
        auto pending = halvio::test::start(b.api->blockCommunity(cid));
        // Before the write is answered, the card is gone.
        QVERIFY(!w.hub->cardOf(cid));
        // The request has to finish before the test ends, since it uses b's client.
        QVERIFY(pending->wait(std::chrono::seconds(30)));
        QVERIFY(pending->ok());
        // Checked once more after the answer, in the hub's full list this time: the finished write
        // must not bring the community back.
        QVERIFY(std::none_of(w.hub->communities().begin(), w.hub->communities().end(),
                             [&](const halvio::Community& c) { return c.id == cid; }));
    }

    // The preview opens with at most three posts, fetched once; the heart toggles.
    void previewsAndFavourites() {
        CommunityMember a(harness, u"hub-previewer"_s);
        QVERIFY(a.ok());
        const QString cid = communityOf(a, u"نادي المعاينة"_s, u"open"_s, u"قراءة"_s);
        // Four posts are one more than the preview shows, so the limit of three becomes visible.
        for (int i = 0; i < 4; ++i)
            post(harness, a.id(), cid, u"منشور رقم %1"_s.arg(i));
        HubWindow w(a);
        QVERIFY(w.loaded());
        CommunityCard* card = w.card(cid);
        QVERIFY(card);
        // Activity numbers can arrive after the card itself, so the test waits for them. All four
        // posts are new and count in the 24-hour window.
        QVERIFY(waitFor([&] { return card->state().activity.posts24h == 4; }));
        halvio::test::click(halvio::test::findByName(card, u"communityCardPreview"_s));
        // Opening and loading are separate states: the preview may be open while its posts are
        // still on their way.
        QVERIFY(
            waitFor([&] { return card->state().previewOpen && !card->state().previewLoading; }));
        QCOMPARE(card->state().previews.size(), 3);
        // Counts the line widgets as well, since the state could hold three posts without the card
        // drawing them.
        QCOMPARE(card->findChildren<QWidget*>(u"communityCardPreviewLine"_s).size(), 3);
        halvio::test::click(halvio::test::findByName(card, u"communityCardFavorite"_s));
        // No wait here: the hub and the card must both show the favourite as soon as the click
        // returns.
        QVERIFY(w.hub->favorites().contains(cid));
        QVERIFY(card->state().favorite);
        // The search narrows after its pause; nothing found shows the empty state.
        w.hub->_onSearchChanged(u"  لا-يوجد-%1  "_s.arg(QUuid::createUuid().toString()));
        // The random UUID in the query makes sure that no stored community matches, whatever other
        // tests left in the backend.
        QVERIFY(waitFor([&] { return w.hub->visibleItems().isEmpty(); }));
        QVERIFY(halvio::test::findByName(w.hub, u"communityHubEmpty"_s)->isVisible());
    }

    // A card a category filter hid comes back as the same card when the filter goes, showing
    // what changed while it was hidden; a community renamed meanwhile gets a new card.
    void aFilteredOutCardComesBackAsItIsNow() {
        CommunityMember a(harness, u"hub-filterer"_s);
        QVERIFY(a.ok());
        // Eight random characters make the names and categories unique to this run, so a category
        // filter can expect an exact number of items.
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
        const QString sport =
            communityOf(a, u"نادي الرياضة "_s + tag, u"open"_s, u"رياضة-"_s + tag);
        const QString books = communityOf(a, u"نادي الكتب "_s + tag, u"open"_s, u"كتب-"_s + tag);
        QVERIFY(!sport.isEmpty() && !books.isEmpty());
        HubWindow w(a);
        QVERIFY(w.loaded());
        // A QPointer turns null if the card is destroyed, so the later comparison really tells a
        // kept card from a deleted one.
        QPointer<CommunityCard> shown = w.card(sport);
        QVERIFY(shown);
        QVERIFY(!shown->state().favorite);
        w.hub->setCategory(u"كتب-"_s + tag);
        QCOMPARE(w.hub->visibleItems().size(), 1);
        // The hub no longer gives out the hidden card, but the widget itself is kept, as the
        // comparison below shows.
        QVERIFY(!w.hub->cardOf(sport));
        QVERIFY(w.card(books));
        // Toggled through the hub because there is no visible card to click. The change therefore
        // happens entirely while the card is hidden.
        QVERIFY(halvio::test::await(w.hub->_toggleFavorite(sport)).ok());
        w.hub->setCategory(u"الكل"_s);
        // The same address means the card was reused and not rebuilt.
        QCOMPARE(w.card(sport), shown.data());
        QVERIFY(shown->isVisible());
        QVERIFY(shown->state().favorite);
        QVERIFY(halvio::test::findByName<QToolButton>(shown, u"communityCardFavorite"_s));

        // Renamed while hidden: the list shows the new name on a card built for it.
        w.hub->setCategory(u"كتب-"_s + tag);
        // The rename bypasses the app, so the hub knows nothing of it until the reload below.
        harness.adminRest("PATCH", u"/rest/v1/communities?id=eq."_s + sport,
                          QJsonObject{{u"name"_s, QString(u"نادي الجري "_s + tag)}});
        // Reloaded while the filter still hides the card. Removing the filter first would test a
        // rename of a visible card instead.
        QVERIFY(halvio::test::await(w.hub->_load()).ok());
        w.hub->setCategory(u"الكل"_s);
        CommunityCard* renamed = w.card(sport);
        QVERIFY(renamed);
        // Holds whether the old card still exists or was deleted, in which case shown is null;
        // renamed was found to be set just above.
        QVERIFY(renamed != shown.data());
        QCOMPARE(halvio::test::findByName<QLabel>(renamed, u"communityCardName"_s)->text(),
                 u"نادي الجري "_s + tag);
    }

    // As it opens and scrolled to its end, the list shows its cards clear of the create button.
    void theCardsStayClearOfTheCreateButton() {
        CommunityMember a(harness, u"hub-last-card"_s);
        QVERIFY(a.ok());
        const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
        QStringList ids;
        for (int i = 0; i < 4; ++i)
            ids << communityOf(a, u"نادي %1 "_s.arg(i) + tag, u"open"_s, u"قائمة-"_s + tag);
        // communityOf gives an empty string on failure, so this one check covers all four
        // creations.
        QVERIFY(!ids.contains(QString()));
        HubWindow w(a, 500);
        // The helper opens windows 1000 px high. A lower one brings the list's end and the create
        // button closer to the cards.
        w.window->resize(500, 700);
        QVERIFY(w.loaded());
        w.hub->setCategory(u"قائمة-"_s + tag);
        QCOMPARE(w.hub->visibleItems().size(), 4);
        auto* list = halvio::test::findByName<halvio::LazyList>(w.hub, u"communityHubScroll"_s);
        auto* create = halvio::test::findByName<QToolButton>(w.hub, u"communityHubCreate"_s);
        QVERIFY(list && create);
        // Cards are built as the list needs them, so the test waits for the first one before
        // measuring.
        QVERIFY(waitFor([&] { return w.hub->cardOf(w.hub->visibleItems().first().id); }));
        for (const Community& c : w.hub->visibleItems()) {
            CommunityCard* card = w.hub->cardOf(c.id);
            // Rows that are not built or not visible have no place on screen to compare.
            if (!card || !card->isVisible())
                continue;
            // Card and viewport are both mapped to the hub's coordinates, because rectangles
            // relative to different parents cannot be compared.
            const QRect shown(card->mapTo(w.hub, QPoint(0, 0)), card->size());
            const QRect view(list->viewport()->mapTo(w.hub, QPoint(0, 0)),
                             list->viewport()->size());
            // Only the part inside the viewport counts. With a viewport ending at 620, a card from
            // 500 to 800 is cut to 500 to 620 and does not touch a button that starts at 640. A
            // card wholly outside gives an empty rectangle, which intersects nothing.
            QVERIFY2(!(shown & view).intersects(create->geometry()), qPrintable(c.name));
        }
        const QString lastId = w.hub->visibleItems().last().id;
        // The list measures its rows as it builds them: scrolled to the end until it stays there.
        QVERIFY(waitFor([&] {
            // Asked for again on each poll, since the content's extent can change as more rows are
            // measured.
            list->setScrollOffset(list->contentExtent());
            CommunityCard* last = w.hub->cardOf(lastId);
            // The end is reached when the last row is shown and the offset plus the viewport
            // height covers the content. With content of 1200 and a viewport of 600, the offset
            // has to be at least 600.
            return last && last->isVisible() && list->lastVisibleRow() == list->rowCount() - 1 &&
                   list->scrollOffset() + list->viewport()->height() >= list->contentExtent();
        }));
        CommunityCard* last = w.hub->cardOf(lastId);
        // The whole card is compared here, without cutting it to the viewport: at the end of the
        // list nothing of it may lie under the button.
        const QRect card(last->mapTo(w.hub, QPoint(0, 0)), last->size());
        QVERIFY2(!card.intersects(create->geometry()),
                 qPrintable(u"card bottom %1, button top %2"_s.arg(card.bottom())
                                .arg(create->geometry().top())));
    }

    // The wizard validates its first step, keeps its values across steps and creates once.
    void theWizardCreatesACommunity() {
        CommunityMember a(harness, u"hub-creator"_s);
        QVERIFY(a.ok());
        HubWindow w(a);
        QVERIFY(w.loaded());
        halvio::test::click(halvio::test::findByName(w.hub, u"communityHubCreate"_s));
        halvio::CreateCommunityWizard* wizard = nullptr;
        QVERIFY(waitFor(
            [&] { return (wizard = w.window->findChild<halvio::CreateCommunityWizard*>()); }));
        auto* next = halvio::test::findByName<QPushButton>(wizard, u"wizardNext"_s);
        // The first step has nothing to go back to, so the button is hidden.
        QVERIFY(!halvio::test::findByName(wizard, u"wizardBack"_s)->isVisible());
        // A name made only of blanks must count as missing: the wizard stays on step 0 and shows
        // the error.
        halvio::test::type(halvio::test::findByName(wizard, u"wizardName"_s), u"   "_s);
        halvio::test::click(next);
        QCOMPARE(wizard->currentStep(), 0);
        QVERIFY(halvio::test::findByName(wizard, u"wizardNameError"_s)->isVisible());
        // The milliseconds in the name set it apart from communities made by earlier runs.
        const QString name =
            u"نادي الويزارد "_s + QString::number(QDateTime::currentMSecsSinceEpoch());
        auto* field = halvio::test::findByName<QLineEdit>(wizard, u"wizardName"_s);
        // setText replaces the blanks typed before, so they do not end up in the name.
        field->setText(name);
        halvio::test::click(next);
        QCOMPARE(wizard->currentStep(), 1);
        // Chosen on the second step and sent only after the third, so the stored row proves that
        // the value survived the change of step.
        halvio::test::findByName<QRadioButton>(wizard, u"wizardPrivate"_s)->click();
        halvio::test::click(next);
        QCOMPARE(wizard->currentStep(), 2);
        // On the last step the same button creates the community, and its text says so.
        QCOMPARE(next->text(), u"إنشاء المجتمع"_s);
        halvio::test::click(next);
        // The wizard closing is the sign that creation went through, so the backend is read only
        // after it.
        QVERIFY(waitFor([&] { return !w.window->findChild<halvio::CreateCommunityWizard*>(); }));
        const QJsonArray rows =
            harness.adminRest("GET", u"/rest/v1/communities?owner_id=eq."_s + a.id()).toArray();
        // The owner is new in this test, so one row means one creation.
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"name"_s).toString(), name.trimmed());
        QCOMPARE(row.value(u"join_type"_s).toString(), u"approval"_s);
        QVERIFY(row.value(u"is_private"_s).toBool());
        // The hub reloads and lists it as the user's own.
        QVERIFY(
            waitFor([&] { return w.hub->memberships().contains(row.value(u"id"_s).toString()); }));
    }

    // The invited user answers on the page opened from the notification; the owner hears.
    void theInviteeAnswersOnTheResponsePage() {
        CommunityMember a(harness, u"hub-inviter"_s), c(harness, u"hub-invitee"_s);
        QVERIFY(a.ok() && c.ok());
        const QString cid = communityOf(a, u"نادي الدعوات"_s, u"invite_only"_s);
        // The role given here, editor, has to come back as the member's role after the invitation
        // is accepted.
        HALVIO_AWAIT_OK(sent,
                        a.invites->inviteUserToCommunity(cid, std::nullopt, c.id(), u"editor"_s));
        // Read as the invited user, which shows that the notification reached that account.
        const QJsonObject row = c.waitForNotification(u"community_invite"_s);
        QVERIFY(!row.isEmpty());
        halvio::AppNotification n;
        n.id = row.value(u"id"_s).toString();
        n.type = row.value(u"type"_s).toString();
        // The name is set by hand and not taken from the row, so the sentence checked below is
        // known in advance.
        n.senderName = u"سارة"_s;
        // Carries the invitation's id to the page, which falls back to refId when the data has
        // none.
        n.refId = row.value(u"ref_id"_s).toString();
        n.data = row.value(u"data"_s).toObject();
        QWidget window;
        window.resize(500, 700);
        auto* layout = new QVBoxLayout(&window);
        // This navigator starts without a first page, as only the invitation page matters here.
        auto* navigator = new halvio::Navigator(nullptr, &window);
        layout->addWidget(navigator);
        window.show();
        QString openedCommunity;
        halvio::CommunityInviteResponsePage::Options o;
        o.api = c.api.get();
        o.invites = c.invites.get();
        o.notifications = c.notifications.get();
        // Records the id instead of opening a community, so the test can see that accepting leads
        // there.
        o.openCommunity = [&](QWidget*, const QString& id) { openedCommunity = id; };
        auto* page = new halvio::CommunityInviteResponsePage(n, o);
        navigator->push(page);
        QCOMPARE(halvio::test::findByName<QLabel>(page, u"inviteSentence"_s)->text(),
                 u"سارة قام بدعوتك للانضمام إلى مجتمع \"نادي الدعوات\"."_s);
        halvio::test::click(halvio::test::findByName(page, u"inviteAccept"_s));
        // Waiting for the community to open makes sure the acceptance has gone through before the
        // role is asked for.
        QVERIFY(waitFor([&] { return openedCommunity == cid; }));
        HALVIO_AWAIT_OK(role, c.api->getCommunityMemberRole(cid));
        QCOMPARE(role.value->value_or(QString()), u"editor"_s);
        // Read as the owner, who must be told that the invited user joined.
        QVERIFY(!a.waitForNotification(u"community_join"_s).isEmpty());
        // Without an invitation id nothing is sent.
        halvio::AppNotification broken;
        // This notification has neither a refId nor data, so no invitation id can be found, and
        // pressing a button must only show the message about incomplete data.
        auto* incomplete = new halvio::CommunityInviteResponsePage(broken, o);
        navigator->push(incomplete);
        halvio::test::click(halvio::test::findByName(incomplete, u"inviteDecline"_s));
        QVERIFY(waitFor([&] {
            halvio::SnackBar* bar = halvio::currentSnackBar(&window);
            return bar && bar->text() == u"تعذر التعامل مع الدعوة: بيانات غير مكتملة"_s;
        }));
    }

    // Three widths by two themes give six rows, named like "500 dark".
    void screenshots_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        for (int width : {500, 900, 1400})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(u"%1 %2"_s.arg(width).arg(dark ? u"dark"_s : u"light"_s)))
                    << width << dark;
    }
    void screenshots() {
        QFETCH(int, width);
        QFETCH(bool, dark);
        // The theme belongs to the application and not to the window, so it is set before any
        // widget is built and put back to light at the end for the tests that follow.
        halvio::AppTheme::apply(*qApp, dark ? halvio::AppTheme::getDarkTheme(u"default"_s)
                                            : halvio::AppTheme::getLightTheme(u"default"_s));
        // Ends each file name with width and theme, for example "_500_dark", so the six rows do
        // not overwrite each other's pictures.
        const QString suffix = u"_"_s + QString::number(width) + (dark ? u"_dark"_s : u"_light"_s);
        CommunityMember a(harness, u"hub-shots"_s);
        QVERIFY(a.ok());
        const QString busy = communityOf(a, u"محبو القراءة"_s, u"open"_s, u"ثقافة"_s);
        communityOf(a, u"نادي المصورين"_s, u"approval"_s, u"تصوير"_s);
        for (int i = 0; i < 3; ++i)
            post(harness, a.id(), busy, u"اقتراح كتاب جديد لهذا الأسبوع رقم %1"_s.arg(i + 1));
        HubWindow w(a, width);
        // Taken before anything waits for the load, to catch the hub while it is still loading.
        halvio::test::saveScreenshot(w.window.get(), u"community_hub_loading"_s + suffix);
        QVERIFY(w.loaded());
        CommunityCard* card = w.card(busy);
        QVERIFY(card);
        // The picture should show the final activity number, so the test waits until all three
        // posts are counted.
        QVERIFY(waitFor([&] { return card->state().activity.posts24h == 3; }));
        halvio::test::click(halvio::test::findByName(card, u"communityCardPreview"_s));
        QVERIFY(waitFor([&] { return !card->state().previews.isEmpty(); }));
        // Gives the opened preview time to be laid out and painted before the picture.
        QTest::qWait(200);
        halvio::test::saveScreenshot(w.window.get(), u"community_hub_list"_s + suffix);
        w.hub->setCurrentTab(1);
        QTest::qWait(100);
        halvio::test::saveScreenshot(w.window.get(), u"community_hub_suggested"_s + suffix);
        // Back to the first tab, so the empty state is shown there and not among the suggestions.
        w.hub->setCurrentTab(0);
        w.hub->_onSearchChanged(QUuid::createUuid().toString());
        QVERIFY(waitFor([&] { return w.hub->visibleItems().isEmpty(); }));
        halvio::test::saveScreenshot(w.window.get(), u"community_hub_empty"_s + suffix);
        halvio::test::click(halvio::test::findByName(w.hub, u"communityHubCreate"_s));
        halvio::CreateCommunityWizard* wizard = nullptr;
        QVERIFY(waitFor(
            [&] { return (wizard = w.window->findChild<halvio::CreateCommunityWizard*>()); }));
        // Without a name the first step would refuse to go on, and the later pictures would repeat
        // it.
        halvio::test::findByName<QLineEdit>(wizard, u"wizardName"_s)->setText(u"نادي جديد"_s);
        for (int step = 0; step < 3; ++step) {
            QTest::qWait(100);
            halvio::test::saveScreenshot(w.window.get(),
                                         u"community_wizard_step%1"_s.arg(step + 1) + suffix);
            // Three steps need only two moves forward. A third would create the community and
            // close the wizard.
            if (step < 2)
                wizard->_next();
        }
        halvio::AppNotification n;
        n.id = u"n1"_s;
        n.senderName = u"سارة"_s;
        // A random id that belongs to no invitation is enough, because the page is only drawn and
        // neither answer is pressed. For the same reason the options below leave out the
        // notifications API and openCommunity.
        n.refId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        n.data = QJsonObject{{u"community_name"_s, u"محبو القراءة"_s}};
        halvio::CommunityInviteResponsePage::Options o;
        o.api = a.api.get();
        o.invites = a.invites.get();
        // Pushed on top of the wizard, which is still open on the same navigator.
        w.navigator->push(new halvio::CommunityInviteResponsePage(n, o));
        QTest::qWait(100);
        halvio::test::saveScreenshot(w.window.get(), u"community_invite_response"_s + suffix);
        halvio::AppTheme::apply(*qApp, halvio::AppTheme::getLightTheme(u"default"_s));
    }
};

HALVIO_REGISTER_TEST(CommunityScreensTest)

#include "community_screens_test.moc"
