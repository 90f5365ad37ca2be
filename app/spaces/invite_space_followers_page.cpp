/*
 * Loads the owner's followers and followed people, merges them into one list and sends invitations
 * to follow the space. _loadUsers fills m_followers, the source for the run over all followers,
 * and m_candidates, the source for the rows. Both ways of inviting record a success in m_invited,
 * so a person invited by one is skipped by the other. showRows rebuilds the list and the top
 * button from this state, so it has to be called after a change to it.
 */
#include "app/spaces/invite_space_followers_page.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "app/core/screen_opener.h"
#include "app/social_graph/person_row.h"
#include "app/social_graph/social_graph_api.h"
#include "app/spaces/space_members_api.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

InviteSpaceFollowersPage::Candidate candidateOf(const PickerUser& u, const QString& relation) {
    return {u.id, u.name, u.username, u.avatarUrl, relation};
}

} // namespace

// The first showRows runs with m_loading still at its initial true, so the spinner is in place
// before the load begins.
InviteSpaceFollowersPage::InviteSpaceFollowersPage(QString spaceId, QString spaceName,
                                                   SpaceServices& services, QWidget* parent)
    : QWidget(parent)
    , m_spaceId(std::move(spaceId))
    , m_spaceName(std::move(spaceName))
    , m_services(services)
    , m_api(services.members->ownedBy(this)) {
    setObjectName(u"inviteSpaceFollowersPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"دعوة أصدقاء لمتابعة "_s + m_spaceName));
    auto* top = new QVBoxLayout;
    top->setContentsMargins(12, 4, 12, 4);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"inviteSearch"_s);
    m_search->setPlaceholderText(u"البحث عن متابع..."_s);
    connect(m_search, &QLineEdit::textChanged, this, [this] { showRows(); });
    top->addWidget(m_search);
    m_all = SpaceUi::button(u"دعوة كل المتابعين"_s, u"group_add"_s, u"inviteAll"_s, true, this);
    connect(m_all, &QPushButton::clicked, this,
            [this] { spawn(_inviteAllFollowers(), u"invite all"_s); });
    top->addWidget(m_all);
    root->addLayout(top);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    showRows();
    spawn(_loadUsers(), u"invite candidates"_s);
}

// Defined here because SpaceMembersApi is incomplete in the header and unique_ptr needs the full
// type to delete it.
InviteSpaceFollowersPage::~InviteSpaceFollowersPage() = default;

// Works with a map from id to position in the result; positions stay valid because entries are
// only appended. Followers A and B with followed B and C give A follower, B mutual, C following.
// The relationship passed in is overwritten, and a follower listed twice keeps the first entry.
QList<InviteSpaceFollowersPage::Candidate>
InviteSpaceFollowersPage::merge(const QList<Candidate>& followers,
                                const QList<Candidate>& following) {
    QList<Candidate> out;
    QHash<QString, qsizetype> at;
    for (const Candidate& c : followers) {
        if (at.contains(c.id))
            continue;
        at.insert(c.id, out.size());
        out.append(c);
        out.last().relationship = u"follower"_s;
    }
    for (const Candidate& c : following) {
        if (const auto it = at.constFind(c.id); it != at.constEnd()) {
            out[*it].relationship = u"mutual"_s;
            continue;
        }
        at.insert(c.id, out.size());
        out.append(c);
        out.last().relationship = u"following"_s;
    }
    return out;
}

// Matches a part of the name or the user name, ignoring case, and keeps the order. A blank search
// returns the full list.
QList<InviteSpaceFollowersPage::Candidate>
InviteSpaceFollowersPage::filtered(const QList<Candidate>& all, const QString& search) {
    if (search.trimmed().isEmpty())
        return all;
    const QString needle = search.toLower();
    QList<Candidate> out;
    for (const Candidate& c : all)
        if (c.name.toLower().contains(needle) || c.username.toLower().contains(needle))
            out.append(c);
    return out;
}

// Any value other than the two tested counts as mutual.
QString InviteSpaceFollowersPage::relationshipText(const QString& relationship) {
    if (relationship == u"follower")
        return u"يتابعك"_s;
    if (relationship == u"following")
        return u"تتابعه"_s;
    return u"متابعة متبادلة"_s;
}

// The lists are fetched one after the other and stored only when both have arrived, so a failure
// of the second leaves the members as they were. After a failure the code still runs on to the
// end, where the spinner is replaced by the rows or the empty text.
QCoro::Task<> InviteSpaceFollowersPage::_loadUsers() {
    QPointer self{this};
    m_loading = true;
    SocialGraphApi& social = *m_services.social;
    try {
        const QList<PickerUser> followers = co_await social.fetchFollowersUsers();
        if (!self)
            co_return;
        const QList<PickerUser> following = co_await social.fetchFollowingUsers();
        if (!self)
            co_return;
        QList<Candidate> a, b;
        for (const PickerUser& u : followers)
            a.append(candidateOf(u, u"follower"_s));
        for (const PickerUser& u : following)
            b.append(candidateOf(u, u"following"_s));
        // Kept apart from the merged list because the run over all followers must not reach people
        // the owner merely follows. Mutual ones are in here too.
        m_followers = a;
        m_candidates = merge(a, b);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        SpaceUi::failure(this, u"خطأ في تحميل المتابعين: "_s + QString::fromUtf8(e.what()));
    }
    m_loading = false;
    showRows();
}

// Clears and rebuilds the whole list, on each search edit, invitation and step of a run. The top
// button doubles as the progress display: with 2 of 5 handled it shows 2/5 and stays disabled.
void InviteSpaceFollowersPage::showRows() {
    m_all->setEnabled(!m_inviteAll && !m_followers.isEmpty());
    m_all->setVisible(!m_loading);
    if (m_inviteAll)
        m_all->setText(u"جارٍ الإرسال (%1/%2)"_s.arg(m_processed).arg(m_total));
    else
        m_all->setText(u"دعوة كل المتابعين"_s);
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // Deletion is deferred because a rebuild can be set off by a button inside one of these
        // rows. The stretch at the end has no widget, so only its layout item is deleted.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_list->addWidget(new LoadingSpinner(28), 0, Qt::AlignCenter);
        return;
    }
    // The search narrows the rows only; the run over all followers ignores it.
    const QList<Candidate> rows = filtered(m_candidates, m_search->text());
    if (rows.isEmpty())
        m_list->addWidget(SpaceUi::label(
            m_search->text().trimmed().isEmpty() ? u"لا توجد متابعون للدعوة"_s : u"لا توجد نتائج"_s,
            this, false, true));
    for (const Candidate& c : rows) {
        auto* row = new PersonRow(
            c.id, c.name.isEmpty() ? (c.username.isEmpty() ? u"مستخدم"_s : c.username) : c.name,
            c.avatarUrl, false);
        row->setObjectName(u"inviteCandidate"_s);
        if (!c.username.isEmpty())
            row->addLine(TextDirection::isolate(u"@"_s + c.username));
        const QColor chip = c.relationship == u"follower"    ? QColor(0x1E, 0x88, 0xE5)
                            : c.relationship == u"following" ? QColor(0x43, 0xA0, 0x47)
                                                             : QColor(0x8E, 0x24, 0xAA);
        row->addNameChip(relationshipText(c.relationship), chip, u"inviteRelationship"_s);
        // m_invited starts empty with each page, so this mark covers invitations sent from this
        // page alone.
        if (m_invited.contains(c.id)) {
            auto* sent = SpaceUi::label(u"✓ تم الإرسال"_s, row);
            sent->setObjectName(u"inviteSent"_s);
            sent->setStyleSheet(
                u"QLabel{color:%1;}"_s.arg(AppTheme::css(AppTheme::getSuccessColor(this))));
            row->addTrailing(sent);
        } else {
            auto* invite = SpaceUi::button(u"دعوة"_s, u"person_add"_s, u"inviteOne"_s, false, row);
            // Single invitations are blocked during a run, which has already fixed its list of
            // people, and for a candidate without an id, who cannot be addressed.
            invite->setEnabled(!m_inviteAll && !c.id.isEmpty());
            // The candidate is copied into the handler because rows is a local list that ends with
            // this call.
            connect(invite, &QPushButton::clicked, this,
                    [this, c] { spawn(_inviteUser(c), u"invite"_s); });
            row->addTrailing(invite);
        }
        connect(row, &PersonRow::activated, this, [this, c](const QString& id) {
            ScreenOpener::of(this).openProfile(this, id, c.name);
        });
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}

// Takes the candidate by value so that the coroutine holds its own copy: the row and the handler
// it came from may be deleted while the request is under way.
QCoro::Task<> InviteSpaceFollowersPage::_inviteUser(Candidate candidate) {
    QPointer self{this};
    if (candidate.id.isEmpty() || m_invited.contains(candidate.id))
        co_return;
    const QString space = m_spaceId;
    try {
        co_await m_api->inviteUserToFollowSpace(space, candidate.id);
        if (!self)
            co_return;
        // Recorded only after the request succeeded, so a failed invitation keeps its button and
        // can be tried again.
        m_invited.insert(candidate.id);
        SpaceUi::success(this, u"تم إرسال دعوة إلى "_s +
                                   (candidate.name.isEmpty() ? u"مستخدم"_s : candidate.name));
        showRows();
    } catch (const std::exception& e) {
        if (self)
            SpaceUi::failure(this, u"فشل إرسال الدعوة: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> InviteSpaceFollowersPage::_inviteAllFollowers() {
    return m_allFlight.run([this] { return inviteAllOnce(); });
}

// Sends one request at a time and carries on after a failure. With five followers, one of them
// already invited, four are tried; if one fails, the closing message reports three sent and one
// skipped.
QCoro::Task<> InviteSpaceFollowersPage::inviteAllOnce() {
    QPointer self{this};
    if (m_followers.isEmpty())
        co_return;
    // The list is fixed before the first wait and lives in the coroutine, so changes to
    // m_followers or m_invited during the run do not disturb the loop.
    QList<Candidate> todo;
    for (const Candidate& c : m_followers)
        if (!c.id.isEmpty() && !m_invited.contains(c.id))
            todo.append(c);
    if (todo.isEmpty()) {
        SpaceUi::neutral(this, u"لا يوجد متابعون جدد لإرسال الدعوات"_s, QColor(0x1E, 0x88, 0xE5));
        co_return;
    }
    // Set before the rows are rebuilt, so that the buttons are disabled and the counter shows from
    // the first request on.
    m_inviteAll = true;
    m_total = int(todo.size());
    m_processed = 0;
    int sent = 0;
    int skipped = 0;
    showRows();
    const QString space = m_spaceId;
    for (const Candidate& c : todo) {
        try {
            co_await m_api->inviteUserToFollowSpace(space, c.id);
            if (!self)
                co_return;
            m_invited.insert(c.id);
            ++sent;
        } catch (const std::exception&) {
            if (!self)
                co_return;
            // A failed person is not added to m_invited and will be picked up by the next run.
            ++skipped;
        }
        // Counts successes and failures alike, so the progress reaches the total even when some
        // are skipped.
        ++m_processed;
        showRows();
    }
    m_inviteAll = false;
    showRows();
    QString text = u"تم إرسال "_s + QString::number(sent) + u" دعوة"_s;
    if (skipped > 0)
        text += u" (تخطي "_s + QString::number(skipped) + u")"_s;
    SpaceUi::success(this, text);
}

} // namespace halvio
