/*
 * Shows a group's members with a menu of actions for each, and a field for inviting others. The
 * user's rights are worked out from m_group, _members and _myId through group_rules, and decide
 * which controls are enabled and what a menu offers. After a successful action or invitation
 * _loadMembers() is awaited, which replaces _members and has showMembers() redraw controls and
 * rows. The invite side has its own path: edits pass a debounce timer to a candidate search, a tap
 * on a candidate stores its id, and _invite() uses that id or else the typed text.
 */
#include "app/groups/group_members_page.h"

#include "app/core/error_utils.h"
#include "app/groups/group_rules.h"
#include "app/groups/group_service.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
// Pairs each action name with its menu label, in menu order. The names must match those made by
// actionsFor() and tested in _memberAction(): one missing here is left out of the menu, and one
// unknown there leads to a reload with nothing changed.
const QList<QPair<QString, QString>>& actionLabels() {
    static const QList<QPair<QString, QString>> labels{
        {u"remove"_s, u"حذف من المجموعة"_s}, {u"promote"_s, u"ترقية إلى مشرف"_s},
        {u"demote"_s, u"تنزيل إلى عضو"_s},   {u"mute_1h"_s, u"كتم لمدة ساعة"_s},
        {u"mute_1d"_s, u"كتم لمدة يوم"_s},   {u"mute_1w"_s, u"كتم لمدة أسبوع"_s},
        {u"unmute"_s, u"إلغاء الكتم"_s}};
    return labels;
}

QLabel* initialCircle(const QString& shown, QWidget* parent) {
    auto* l = new QLabel(shown.isEmpty() ? u"?"_s : shown.left(1), parent);
    l->setFixedSize(40, 40);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
} // namespace

// showMembers() runs before the load, so that the invite controls already match the rights known
// at that point.
GroupMembersPage::GroupMembersPage(ChatGroup group, Options options, QWidget* parent)
    : QWidget(parent)
    , m_group(std::move(group))
    , m_options(std::move(options)) {
    setObjectName(u"groupMembersPage"_s);
    _myId = m_options.service->currentUserId();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(u"أعضاء المجموعة"_s, this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    m_hint = new QLabel(u"يمكنك إدارة الأعضاء والكتم المؤقت من القائمة بجانب كل عضو."_s, this);
    m_hint->setObjectName(u"membersHint"_s);
    m_hint->setWordWrap(true);
    ThemeData::setRole(m_hint, ThemeData::Role::secondaryText);
    column->addWidget(m_hint);
    m_inviteNote = new QLabel(u"الدعوة متاحة للمشرفين فقط حسب إعدادات المجموعة."_s, this);
    m_inviteNote->setObjectName(u"inviteNote"_s);
    m_inviteNote->setWordWrap(true);
    ThemeData::setRole(m_inviteNote, ThemeData::Role::errorText);
    column->addWidget(m_inviteNote);
    auto* inviteRow = new QHBoxLayout;
    _inviteController = new QLineEdit(this);
    _inviteController->setObjectName(u"inviteField"_s);
    _inviteController->setPlaceholderText(u"ادعُ بواسطة البريد الإلكتروني أو اسم المستخدم"_s);
    inviteRow->addWidget(_inviteController, 1);
    m_inviteButton = new QPushButton(u"دعوة"_s, this);
    m_inviteButton->setObjectName(u"inviteButton"_s);
    inviteRow->addWidget(m_inviteButton);
    column->addLayout(inviteRow);
    m_searching = new QProgressBar(this);
    // A minimum and maximum of 0 put QProgressBar in its busy state, which shows activity without
    // a percentage.
    m_searching->setRange(0, 0);
    m_searching->setMaximumHeight(2);
    m_searching->setTextVisible(false);
    m_searching->hide();
    column->addWidget(m_searching);
    m_candidateBox = new QScrollArea(this);
    m_candidateBox->setObjectName(u"inviteCandidates"_s);
    m_candidateBox->setMaximumHeight(220);
    auto* candidateInner = new QWidget(m_candidateBox);
    m_candidateRows = new QVBoxLayout(candidateInner);
    static_cast<QScrollArea*>(m_candidateBox)->setWidget(candidateInner);
    static_cast<QScrollArea*>(m_candidateBox)->setWidgetResizable(true);
    m_candidateBox->hide();
    column->addWidget(m_candidateBox);
    m_loadingLabel = new QLabel(u"جاري التحميل…"_s, this);
    m_loadingLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_loadingLabel);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"membersList"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    // The one lasting item of this layout: showMembers() removes the rows before it and inserts
    // new ones above it.
    m_rows->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    m_listArea = scroll;

    _searchDebounce = new QTimer(this);
    _searchDebounce->setSingleShot(true);
    _searchDebounce->setInterval(300);
    connect(_searchDebounce, &QTimer::timeout, this, [this] {
        spawn(_searchInviteCandidates(_inviteController->text().trimmed()), u"candidates"_s);
    });
    // textEdited is emitted for user input and not for setText() or clear(). With textChanged,
    // pickCandidate() would lose the id it has just stored and start a new search.
    connect(_inviteController, &QLineEdit::textEdited, this,
            [this](const QString& text) { _onInviteInputChanged(text); });
    connect(m_inviteButton, &QPushButton::clicked, this, [this] { spawn(_invite(), u"invite"_s); });
    showMembers();
    spawn(_loadMembers(), u"group members"_s);
}

// Ownership comes from the group and not from the member list, so it is known before the members
// are loaded. Without a user id the answer is false.
bool GroupMembersPage::isOwner() const {
    return _myId && *_myId == m_group.ownerId;
}

// No user id, no matching row and an empty role all give "member", so until a load has succeeded
// even an admin counts as a plain member here.
QString GroupMembersPage::myRole() const {
    for (const GroupMember& m : _members)
        if (_myId && m.userId == *_myId)
            return m.role.isEmpty() ? u"member"_s : m.role;
    return u"member"_s;
}

// Tells a user missing from _members apart from a plain member, which myRole() does not;
// canInvite() passes on both.
bool GroupMembersPage::isMember() const {
    for (const GroupMember& m : _members)
        if (_myId && m.userId == *_myId)
            return true;
    return false;
}

bool GroupMembersPage::canInvite() const {
    return group_rules::canInviteMembers(isOwner(), isMember(), myRole(), m_group.invitePermission);
}

// Empty for the user's own row and where canManageMember() refuses. Where it agrees, an owner
// facing a muted admin gets remove, demote, mute_1h, mute_1d, mute_1w and unmute; an admin facing
// an unmuted member gets remove and the three mutes.
QStringList GroupMembersPage::actionsFor(const GroupMember& member) const {
    QStringList out;
    if ((_myId && member.userId == *_myId) ||
        !group_rules::canManageMember(isOwner(), myRole(), member.role))
        return out;
    out.append(u"remove"_s);
    // Role changes are offered to the owner alone. Any role other than "admin" gets the promotion.
    if (isOwner())
        out.append(member.role == u"admin"_s ? u"demote"_s : u"promote"_s);
    out << u"mute_1h"_s << u"mute_1d"_s << u"mute_1w"_s;
    if (member.mutedUntil)
        out.append(u"unmute"_s);
    return out;
}

// Handles its own std::exception: _members keeps the earlier list, and the awaiting
// _memberAction() or _invite() continues after a failed load.
QCoro::Task<> GroupMembersPage::_loadMembers() {
    QPointer self{this};
    _loading = true;
    showMembers();
    try {
        const QList<GroupMember> members = co_await m_options.service->fetchMembers(m_group.id);
        if (!self)
            co_return;
        _members = members;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ في تحميل الأعضاء: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    _loading = false;
    showMembers();
}

// Brings the controls and rows in line with the current state. Code that changes _members,
// _loading or _inviting has to call it, as nothing else redraws them.
void GroupMembersPage::showMembers() {
    const bool mayModerate = isOwner() || myRole() == u"admin"_s;
    m_hint->setVisible(mayModerate);
    const bool invite = canInvite();
    m_inviteNote->setVisible(!invite);
    _inviteController->setEnabled(invite);
    // _invite() awaits a reload that redraws while _inviting is still true; without that term the
    // button would be enabled again in the middle of an invitation.
    m_inviteButton->setEnabled(invite && !_inviting);
    m_loadingLabel->setVisible(_loading);
    m_listArea->setVisible(!_loading);
    // Removes rows from the front until the stretch is left: with three rows count() goes 4, 3, 2,
    // 1. takeAt() hands over the item, and deleting a layout item does not delete its widget, so
    // each is deleted.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const GroupMember& m : std::as_const(_members))
        m_rows->insertWidget(at++, memberRow(m));
}

QWidget* GroupMembersPage::memberRow(const GroupMember& member) {
    auto* row = new QWidget(m_rows->parentWidget());
    row->setObjectName(u"member_"_s + member.userId);
    auto* l = new QHBoxLayout(row);
    const QString shown = member.shownName();
    l->addWidget(initialCircle(shown, row));
    auto* names = new QVBoxLayout;
    auto* name = new QLabel(shown, row);
    name->setObjectName(u"memberName"_s);
    names->addWidget(name);
    QString sub = group_rules::roleLabel(member.role);
    if (member.mutedUntil)
        sub += u" • مكتوم حتى "_s + group_rules::muteEndText(*member.mutedUntil);
    auto* role = new QLabel(sub, row);
    role->setObjectName(u"memberRole"_s);
    ThemeData::setRole(role, ThemeData::Role::secondaryText);
    names->addWidget(role);
    l->addLayout(names, 1);
    // The user's own row gets no menu button, in line with actionsFor(), which is empty for it.
    if (!(_myId && member.userId == *_myId)) {
        auto* more = new QToolButton(row);
        more->setObjectName(u"memberMenu"_s);
        more->setAutoRaise(true);
        more->setIcon(Icons::icon(u"more_vert"_s, ThemeData::of(row).colors.icon));
        // The member is a copy from when the row was built, but the actions are worked out on the
        // tap, so they follow the user's rights at that moment. With no actions the tap opens
        // nothing.
        connect(more, &QToolButton::clicked, this, [this, member, more] {
            const QStringList actions = actionsFor(member);
            if (actions.isEmpty())
                return;
            // The page's, not the row's: an action's reload may rebuild the rows while it is open.
            QMenu* menu = PopupMenu::make(this);
            menu->setObjectName(u"memberMenuPopup"_s);
            // Walks the labels and not the actions, so actionLabels() fixes the order. The name
            // travels as the item's data, which keeps _memberAction() independent of the label
            // text.
            for (const auto& [value, label] : actionLabels()) {
                if (!actions.contains(value))
                    continue;
                if (value == u"mute_1h"_s)
                    menu->addSeparator();
                menu->addAction(label)->setData(value);
            }
            connect(menu, &QMenu::triggered, this, [this, member](QAction* chosen) {
                spawn(_memberAction(member, chosen->data().toString()), u"member action"_s);
            });
            PopupMenu::showBelow(menu, more);
        });
        l->addWidget(more);
    }
    return row;
}

// Runs one action and reloads after it. If the call throws, the reload is skipped and the rows
// stay as they were. The parameters are copies because the menu and the row may be gone before the
// call returns.
QCoro::Task<> GroupMembersPage::_memberAction(GroupMember member, QString action) {
    QPointer self{this};
    const QString g = m_group.id;
    const QString u = member.userId;
    try {
        if (action == u"remove"_s)
            co_await m_options.service->removeMember(g, u);
        else if (action == u"promote"_s)
            co_await m_options.service->promoteToAdmin(g, u);
        else if (action == u"demote"_s)
            co_await m_options.service->demoteToMember(g, u);
        else if (action.startsWith(u"mute_"_s)) {
            // Drops the five characters of "mute_", so "mute_1h" gives "1h". "unmute" does not
            // start with that prefix and reaches the branch below.
            const QString duration = action.mid(5);
            co_await m_options.service->muteMember(g, u, duration);
        } else if (action == u"unmute"_s)
            co_await m_options.service->unmuteMember(g, u);
        if (self)
            co_await _loadMembers();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ: "_s + ErrorUtils::errorText(e));
    }
}

// An edit voids the picked candidate, as the text may no longer name it. stop() comes before the
// test so that emptying the field also cancels a search still waiting; text of spaces alone counts
// as empty.
void GroupMembersPage::_onInviteInputChanged(const QString& text) {
    _selectedCandidateId.reset();
    _searchDebounce->stop();
    if (!text.trimmed().isEmpty()) {
        _searchDebounce->start();
    } else {
        _candidates.clear();
        m_searching->hide();
        showCandidates();
    }
}

// A failed search is silent, unlike a failed load or action: the candidates are emptied, which
// closes the box.
QCoro::Task<> GroupMembersPage::_searchInviteCandidates(QString text) {
    QPointer self{this};
    m_searching->show();
    QStringList excluded;
    for (const GroupMember& m : std::as_const(_members))
        if (!m.userId.isEmpty())
            excluded.append(m.userId);
    // Added apart from the members, since _members may not hold the user yet; when it does, the id
    // is in the list twice.
    if (_myId)
        excluded.append(*_myId);
    try {
        const QList<GroupProfile> found =
            co_await m_options.service->searchInviteCandidates(text, excluded);
        if (!self)
            co_return;
        _candidates = found;
    } catch (const std::exception&) {
        if (!self)
            co_return;
        _candidates.clear();
    }
    m_searching->hide();
    showCandidates();
}

// The box is visible just while there are candidates, so other methods close it by clearing
// _candidates and calling this.
void GroupMembersPage::showCandidates() {
    // Also shown from a tap on one of the candidates.
    LayoutClearing::clearLater(m_candidateRows);
    m_candidateBox->setVisible(!_candidates.isEmpty());
    for (const GroupProfile& c : std::as_const(_candidates)) {
        // The label is the name, two spaces, then "@" with the user name, or the bare id when
        // there is no user name.
        auto* b = new QPushButton(
            c.shownName(u"مستخدم"_s) + u"  "_s +
                TextDirection::isolate(c.username.isEmpty() ? c.id : u"@"_s + c.username),
            m_candidateRows->parentWidget());
        b->setObjectName(u"candidate_"_s + c.id);
        b->setFlat(true);
        ThemeData::setRole(b, ThemeData::Role::textButton);
        connect(b, &QPushButton::clicked, this, [this, c] { pickCandidate(c); });
        m_candidateRows->addWidget(b);
    }
}

// The candidate refers to the copy held by the button's lambda and not into _candidates, so it
// stays valid when that list is cleared below.
void GroupMembersPage::pickCandidate(const GroupProfile& candidate) {
    _selectedCandidateId = candidate.id;
    // Not a user edit: no search follows.
    _inviteController->setText(candidate.username.isEmpty() ? candidate.id : candidate.username);
    _candidates.clear();
    showCandidates();
}

// Invites the picked candidate or, without one, whoever the text names. If the call throws, the
// text and the picked id stay, so the same invitation can be sent again.
QCoro::Task<> GroupMembersPage::_invite() {
    const QString text = _inviteController->text().trimmed();
    // While one runs the button is disabled.
    if (text.isEmpty())
        co_return;
    QPointer self{this};
    _inviting = true;
    // Disabled directly, because no redraw happens before the service call.
    m_inviteButton->setEnabled(false);
    try {
        const QString g = m_group.id;
        const std::optional<QString> inviter = _myId;
        // The id wins over the text. A user edit resets it, so a stored id belongs to the text in
        // the field.
        if (_selectedCandidateId && !_selectedCandidateId->isEmpty()) {
            const QString picked = *_selectedCandidateId;
            co_await m_options.service->inviteMember(g, picked, inviter);
        } else {
            co_await m_options.service->inviteMemberByIdentifier(g, text, inviter);
        }
        if (!self)
            co_return;
        // clear() does not emit textEdited, so _onInviteInputChanged() does not run, and the id
        // and the candidates have to be reset here.
        _inviteController->clear();
        _selectedCandidateId.reset();
        _candidates.clear();
        showCandidates();
        co_await _loadMembers();
        if (self)
            showSnackBar(this, u"تمت دعوة العضو"_s);
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"خطأ في الدعوة: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    // Must come before showMembers(), which enables the button from _inviting and canInvite().
    // Both outcomes pass here, so a failed invitation does not leave the button disabled.
    _inviting = false;
    showMembers();
}

} // namespace halvio
