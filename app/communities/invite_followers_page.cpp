/*
 * Builds a page that lists the people around the user and sends them invitations to one community.
 * The constructor lays out the widgets and starts _loadUsers, which fetches two lists, merges them
 * with combine and has showRows draw the result. showRows rebuilds the list from member state
 * (loading flag, search text, invited ids, run counters), so handlers change that state first and
 * call it afterwards. _inviteUser and inviteAllOnce both record successes in m_invited, which
 * turns a row's button into a sent mark. The coroutines hold a QPointer to the page and test it
 * after a wait before touching members again.
 */
#include "app/communities/invite_followers_page.h"

#include "app/communities/community_invites_api.h"
#include "app/communities/community_services.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/core/screen_opener.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/social_graph_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The services are kept by reference, not copied, so the object passed in must outlive the page's
// use of it.
InviteFollowersPage::InviteFollowersPage(QString communityId, QString communityName,
                                         CommunityServices& services, QWidget* parent)
    : QWidget(parent)
    , m_communityId(std::move(communityId))
    , m_communityName(std::move(communityName))
    , m_services(services) {
    setObjectName(u"inviteFollowersPage"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);
    auto* title = CommunityUi::heading(u"دعوة أصدقاء إلى "_s + m_communityName, this);
    title->setObjectName(u"inviteFollowersTitle"_s);
    column->addWidget(title);
    column->addSpacing(16);
    m_field = new QLineEdit(this);
    m_field->setObjectName(u"inviteFollowersSearch"_s);
    m_field->setPlaceholderText(u"البحث عن متابع..."_s);
    m_field->setMinimumHeight(40);
    m_field->addAction(Icons::icon(u"search"_s, AppTheme::getIconColor(this), 20),
                       QLineEdit::LeadingPosition);
    // The style sheet has the surface colour written into it as text, so it must be built again
    // whenever the theme changes.
    AppTheme::onThemeChange(m_field, [this] {
        m_field->setStyleSheet(
            u"QLineEdit { background: %1; border: none; border-radius: 20px;"
            " padding: 0 10px; }"_s.arg(AppTheme::css(AppTheme::getSurfaceColor(m_field))));
    });
    // Searching sends no request: it filters the people already loaded. Text typed during loading
    // is kept in m_search and applied once the rows appear.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        showRows();
    });
    column->addWidget(m_field);
    column->addSpacing(12);
    m_inviteAllButton = new QPushButton(this);
    m_inviteAllButton->setObjectName(u"inviteAllFollowers"_s);
    m_inviteAllButton->setFixedHeight(42);
    m_inviteAllButton->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: 12px; }"
        " QPushButton:disabled { background: %3; }"_s.arg(AppTheme::css(QColor(0x1E, 0x88, 0xE5)),
                                                          AppTheme::css(QColor(Qt::white)),
                                                          AppTheme::css(QColor(0x90, 0xCA, 0xF9))));
    m_inviteAllButton->setIcon(Icons::icon(u"person_add"_s, Qt::white, 20));
    connect(m_inviteAllButton, &QPushButton::clicked, this,
            [this] { spawn(_inviteAllFollowers(), u"invite all followers"_s); });
    column->addWidget(m_inviteAllButton);
    column->addSpacing(16);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    m_rows = new QVBoxLayout(content);
    m_rows->setContentsMargins(0, 0, 0, 16);
    m_rows->setSpacing(4);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // showRows dereferences m_rows and m_inviteAllButton, so it can run only after both exist.
    // m_loading starts out true, so this first call shows the spinner.
    showRows();
    spawn(_loadUsers(), u"invite followers"_s);
}

// Two id sets make each membership test a lookup instead of a scan. With followers A, B and
// following B, C the result is A "follower", B "mutual", C "following": B is skipped in the second
// loop because its id is already in followerIds.
QList<InviteFollowersPage::Person>
InviteFollowersPage::combine(const QList<PickerUser>& followers,
                             const QList<PickerUser>& following) {
    QSet<QString> followed;
    for (const PickerUser& u : following)
        followed.insert(u.id);
    QList<Person> out;
    QSet<QString> followerIds;
    for (const PickerUser& u : followers) {
        followerIds.insert(u.id);
        out.append({u, followed.contains(u.id) ? u"mutual"_s : u"follower"_s});
    }
    for (const PickerUser& u : following)
        if (!followerIds.contains(u.id))
            out.append({u, u"following"_s});
    return out;
}

// The text is not trimmed, so a search of one blank matches only names that contain a blank. An
// empty text returns the whole list.
QList<InviteFollowersPage::Person> InviteFollowersPage::filtered(const QList<Person>& people,
                                                                 const QString& text) {
    if (text.isEmpty())
        return people;
    const QString needle = text.toLower();
    QList<Person> out;
    for (const Person& p : people)
        if (p.user.name.toLower().contains(needle) || p.user.username.toLower().contains(needle))
            out.append(p);
    return out;
}

// An unknown relationship gives an empty string; combine produces only the three keys listed here.
QString InviteFollowersPage::relationshipText(const QString& relationship) {
    static const QHash<QString, QString> texts{{u"follower"_s, u"يتابعك"_s},
                                               {u"following"_s, u"تتابعه"_s},
                                               {u"mutual"_s, u"متابعة متبادلة"_s}};
    return texts.value(relationship);
}

// Fetches followers, then followed people, one request after the other. A failure shows a message
// and still clears m_loading, so the spinner gives way to the rows or the empty state.
QCoro::Task<> InviteFollowersPage::_loadUsers() {
    QPointer self{this};
    m_loading = true;
    showRows();
    try {
        const QList<PickerUser> followers = co_await m_services.fetchFollowersUsers();
        if (!self)
            co_return;
        const QList<PickerUser> following = co_await m_services.fetchFollowingUsers();
        if (!self)
            co_return;
        // The members are assigned only after both fetches have succeeded; if the second one
        // throws, the earlier lists stay as they were.
        m_followers = followers;
        m_following = following;
        m_people = combine(followers, following);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        CommunityUi::red(this, u"خطأ في تحميل المتابعين: "_s + ErrorUtils::errorText(e));
    }
    m_loading = false;
    showRows();
}

// The user is taken by value because the coroutine goes on after its caller has returned, and a
// reference could dangle by then. An empty id, a person already invited or a running mass
// invitation ends it without a message.
QCoro::Task<> InviteFollowersPage::_inviteUser(PickerUser user) {
    QPointer self{this};
    if (user.id.isEmpty() || m_invited.contains(user.id) || isInvitingAll())
        co_return;
    try {
        const QString community = m_communityId;
        const std::optional<QString> byId = user.id;
        co_await m_services.invites->inviteUserToCommunity(community, std::nullopt, byId);
        if (!self)
            co_return;
        // Only a successful call marks the person. After a failure the button stays, so the
        // invitation can be tried again.
        m_invited.insert(user.id);
        showRows();
        CommunityUi::green(this, u"تم إرسال دعوة إلى "_s +
                                     (user.name.isEmpty() ? u"مستخدم"_s : user.name));
    } catch (const std::exception& e) {
        if (self)
            CommunityUi::red(this, u"فشل إرسال الدعوة: "_s + ErrorUtils::errorText(e));
    }
}

QCoro::Task<> InviteFollowersPage::_inviteAllFollowers() {
    QPointer self{this};
    const auto start = [this] { return inviteAllOnce(); };
    QCoro::Task<> run = m_inviteAll.run(start);
    co_await std::move(run);
    // The redraws inside inviteAllOnce happen while the run still counts as running, so they leave
    // the buttons disabled. This one, after the run has ended, enables them again and restores the
    // button's normal text.
    if (self)
        showRows();
}

QCoro::Task<> InviteFollowersPage::inviteAllOnce() {
    QPointer self{this};
    if (m_followers.isEmpty())
        co_return;
    QList<PickerUser> todo;
    for (const PickerUser& u : std::as_const(m_followers))
        if (!u.id.isEmpty() && !m_invited.contains(u.id))
            todo.append(u);
    if (todo.isEmpty()) {
        CommunityUi::orange(this, u"لا يوجد متابعون جدد لإرسال الدعوات"_s);
        co_return;
    }
    // The counters are reset before the redraw because the button's text reads them: a run over 4
    // people starts at 0/4.
    m_toInvite = int(todo.size());
    m_attempted = 0;
    m_sent = 0;
    int skipped = 0;
    showRows();
    CommunityInvitesApi* api = m_services.invites;
    const QString community = m_communityId;
    // One after another. A closed page ends the run: the area's API may go with it.
    for (const PickerUser& u : todo) {
        if (m_invited.contains(u.id)) {
            ++skipped;
            continue;
        }
        try {
            const std::optional<QString> byId = u.id;
            co_await api->inviteUserToCommunity(community, std::nullopt, byId);
            if (!self)
                co_return;
            m_invited.insert(u.id);
            ++m_sent;
        } catch (const std::exception&) {
            // A failed call does not stop the run. It counts as skipped, and the id stays out of
            // m_invited, so a later run includes that follower again.
            if (!self)
                co_return;
            ++skipped;
        }
        ++m_attempted;
        showRows();
    }
    if (!self)
        co_return;
    QString text = u"تم إرسال "_s + QString::number(m_sent) + u" دعوة"_s;
    if (skipped > 0)
        text += u" (تخطي "_s + QString::number(skipped) + u")"_s;
    CommunityUi::green(this, text);
}

// Redraws the button and the rows from scratch, and must be called after any change to the state
// they show. The mass button depends on m_followers, not m_people: with only followed people
// loaded, it is visible but disabled.
void InviteFollowersPage::showRows() {
    m_inviteAllButton->setVisible(!m_loading);
    m_inviteAllButton->setEnabled(!isInvitingAll() && !m_followers.isEmpty());
    m_inviteAllButton->setText(isInvitingAll() ? u"جارٍ الإرسال ("_s + QString::number(m_attempted) +
                                                     u"/"_s + QString::number(m_toInvite) + u")"_s
                                               : u"دعوة كل المتابعين"_s);
    // takeAt hands the item to the caller, so it is deleted here, but that does not delete its
    // widget. deleteLater waits for the event loop, so a row whose click handler is still on the
    // stack outlives the rebuild. The closing stretch has no widget, hence the test.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_rows->addWidget(new LoadingSpinner(28), 0, Qt::AlignCenter);
        return;
    }
    const QList<Person> shown = filtered(m_people, m_search);
    // The message separates having nobody to invite from a search without matches. The loop below
    // then adds nothing.
    if (shown.isEmpty()) {
        m_rows->addWidget(CommunityUi::emptyState(u"people"_s,
                                                  m_search.isEmpty() ? u"لا توجد متابعون للدعوة"_s
                                                                     : u"لا توجد نتائج للبحث"_s,
                                                  nullptr, u"inviteFollowersEmpty"_s));
    }
    static const QHash<QString, QColor> colours{{u"follower"_s, QColor(0x1E, 0x88, 0xE5)},
                                                {u"following"_s, QColor(0x43, 0xA0, 0x47)},
                                                {u"mutual"_s, QColor(0x8E, 0x24, 0xAA)}};
    for (const Person& p : shown) {
        auto* row = new PersonRow(p.user.id, p.user.name.isEmpty() ? u"مستخدم"_s : p.user.name,
                                  p.user.avatarUrl, false, nullptr, 56);
        row->setObjectName(u"inviteFollowerRow"_s);
        if (!p.user.username.isEmpty())
            row->addLine(TextDirection::isolate(u"@"_s + p.user.username));
        row->addNameChip(relationshipText(p.relationship),
                         colours.value(p.relationship, QColor(0x9E, 0x9E, 0x9E)),
                         u"inviteFollowerRelation"_s);
        // m_invited starts empty with each page and holds only what this page has sent, so the
        // mark does not reflect earlier invitations.
        if (m_invited.contains(p.user.id)) {
            auto* sent = new QLabel(u"✓ تم الإرسال"_s, row);
            sent->setObjectName(u"inviteFollowerSent"_s);
            sent->setStyleSheet(CommunityUi::chipSheet(QColor(0x43, 0xA0, 0x47), QColor(Qt::white),
                                                       12, u"4px 10px"_s));
            row->addTrailing(sent);
        } else {
            auto* invite =
                new QPushButton(Icons::icon(u"person_add"_s, Qt::white, 18), u"دعوة"_s, row);
            invite->setObjectName(u"inviteFollowerButton"_s);
            invite->setStyleSheet(
                u"QPushButton { background: %1; color: %2; border: none; border-radius: 10px;"
                " padding: 4px 12px; } QPushButton:disabled { background: %3; }"_s.arg(
                    AppTheme::css(QColor(0x1E, 0x88, 0xE5)), AppTheme::css(QColor(Qt::white)),
                    AppTheme::css(QColor(0x90, 0xCA, 0xF9))));
            invite->setEnabled(!isInvitingAll());
            // Captured by copy, since the list of shown people is local and is gone by the time
            // the button is clicked.
            const PickerUser user = p.user;
            connect(invite, &QPushButton::clicked, this,
                    [this, user] { spawn(_inviteUser(user), u"invite follower"_s); });
            row->addTrailing(invite);
        }
        const PickerUser user = p.user;
        connect(row, &PersonRow::activated, this, [this, user](const QString& id) {
            ScreenOpener::of(this).openProfile(this, id, user.username);
        });
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so a short list stays at the top.
    m_rows->addStretch(1);
}

} // namespace halvio
