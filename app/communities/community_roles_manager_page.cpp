/*
 * Shows a community's roles, members and pending invitations, and lets those with the rights
 * change them. Control runs in a circle: a load or an action changes the page's fields, rebuild()
 * queues one pass, and that pass builds the cards again from the fields. No card is updated in
 * place, so a change of state needs a rebuild() to be seen. Actions call the API and then reload
 * the list they touched instead of editing it. The coroutines keep a QPointer to the page and test
 * it after a wait, since the page may be closed meanwhile.
 */
#include "app/communities/community_roles_manager_page.h"

#include "app/communities/communities_api.h"
#include "app/communities/community_invites_api.h"
#include "app/communities/community_ui.h"
#include "app/communities/model/community_roles.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "app/profiles/identity/username_with_actions.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/role_card.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// An absent key, a null and a value of another type all read as an empty string, so callers test
// isEmpty() alone.
QString rowText(const QJsonObject& row, const QString& key) {
    const QJsonValue v = row.value(key);
    return v.isString() ? v.toString() : QString();
}

// Takes the first key, in the order given, whose text is not empty. With keys name and username, a
// row with an empty name and the username "u1" gives "u1"; a row with neither gives the fallback.
QString rowFirst(const QJsonObject& row, std::initializer_list<const char*> keys,
                 const QString& fallback) {
    for (const char* key : keys) {
        const QString v = rowText(row, QLatin1String(key));
        if (!v.isEmpty())
            return v;
    }
    return fallback;
}

} // namespace

// The roles that can be selected for an invitation. The order matters: it is the order of the
// showcase, the combo box and the member menu, and the combo box finds its current index by it, so
// moderator is index 3. "admin" and "member" are not in it, and selectRole refuses them. A role
// added here also needs its entry in the description, icon and colour tables below.
const QStringList& CommunityRolesManagerPage::staffRoles() {
    static const QStringList roles{u"manager"_s, u"editor"_s, u"author"_s, u"moderator"_s,
                                   u"analyst"_s};
    return roles;
}

QString CommunityRolesManagerPage::roleDescription(const QString& role) {
    static const QHash<QString, QString> texts{
        {u"manager"_s, u"ينسق الفريق ويضبط الإعدادات اليومية للمجتمع."_s},
        {u"editor"_s, u"يعيد صياغة المحتوى ويعدل منشورات الأعضاء."_s},
        {u"author"_s, u"ينشئ منشورات أصلية ويقترح أفكار الحملة."_s},
        {u"moderator"_s, u"يحمي المجتمع بمراجعة التبليغات والتعليقات."_s},
        {u"analyst"_s, u"يتابع الأرقام والأداء دون تعديل المحتوى."_s}};
    // A role without an entry gets an empty description.
    return texts.value(role);
}

QString CommunityRolesManagerPage::_roleIcon(const QString& role) {
    static const QHash<QString, QString> icons{{u"manager"_s, u"workspace_premium"_s},
                                               {u"editor"_s, u"edit_attributes"_s},
                                               {u"author"_s, u"draw"_s},
                                               {u"moderator"_s, u"shield"_s},
                                               {u"analyst"_s, u"analytics"_s}};
    return icons.value(role, u"person"_s);
}

QColor CommunityRolesManagerPage::_roleColor(const QString& role) {
    static const QHash<QString, QColor> colours{{u"manager"_s, QColor(0x1D, 0x4E, 0xD8)},
                                                {u"editor"_s, QColor(0xD9, 0x46, 0xEF)},
                                                {u"author"_s, QColor(0xFB, 0x92, 0x3C)},
                                                {u"moderator"_s, QColor(0x05, 0x96, 0x69)},
                                                {u"analyst"_s, QColor(0x7C, 0x3A, 0xED)}};
    // Roles outside the table, such as member, get this red, as they get the person icon above.
    return colours.value(role, QColor(0xB7, 0x1C, 0x1C));
}

// Lists the roles a member can be given. The current staff role is left out and "member" is
// appended last: for editor that gives manager, author, moderator, analyst, member. An empty role
// is taken as member, which leaves all five staff roles in, followed by member.
QStringList CommunityRolesManagerPage::menuRoles(const QString& role) {
    const QString current = role.isEmpty() ? u"member"_s : role;
    QStringList out;
    for (const QString& r : staffRoles())
        if (r != current)
            out.append(r);
    out.append(u"member"_s);
    return out;
}

CommunityRolesManagerPage::CommunityRolesManagerPage(const Community& community,
                                                     CommunitiesApi* api,
                                                     CommunityInvitesApi* invitations,
                                                     QWidget* parent)
    : QWidget(parent)
    , m_community(community)
    , m_api(api)
    , m_invitations(invitations) {
    setObjectName(u"communityRolesManagerPage"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* title = CommunityUi::heading(u"إدارة أدوار المجتمع"_s, this);
    title->setContentsMargins(16, 12, 16, 4);
    outer->addWidget(title);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"communityRolesScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    outer->addWidget(m_scroll, 1);
    new PullToRefresh(
        m_scroll, [this] { return m_scroll->verticalScrollBar()->value() <= 0; },
        [this] { spawn(_refreshAll(), u"roles refresh"_s); });
    // The build is only queued here and runs from the event loop. _boot has started by then and
    // set the loading flags, so the first cards show spinners rather than the texts for empty
    // lists.
    rebuild();
    spawn(_boot(), u"roles start"_s);
}

// With nobody signed in there is no id to compare, and the answer is false.
bool CommunityRolesManagerPage::_isOwner() const {
    const auto me = m_api->currentUserId();
    return me && *me == m_community.ownerId;
}

// m_myRole is unset until _loadMyRole has finished, so until then this holds for the owner alone.
// The rebuild() at the end of that load is what brings up the invitation cards for an admin or a
// manager.
bool CommunityRolesManagerPage::_canManage() const {
    return _isOwner() || m_myRole == u"admin" || m_myRole == u"manager";
}

// Those who manage may invite whatever the community's setting; allowInvites matters just for a
// plain member.
bool CommunityRolesManagerPage::_canInvite() const {
    return _canManage() || (m_community.allowInvites && m_myRole == u"member");
}

// Counts from the loaded rows, so it is 0 until the members arrive. The owner is included only if
// the owner's row carries one of these two roles.
int CommunityRolesManagerPage::managementCount() const {
    return int(std::count_if(m_members.begin(), m_members.end(), [](const QJsonObject& m) {
        const QString role = m.value(u"role"_s).toString();
        return role == u"manager" || role == u"admin";
    }));
}

// Both the showcase cards and the combo box end here. The rebuild redraws them from
// _selectedRoleKey, along with the text of the send button, so the three agree. A refused role
// changes nothing and queues no rebuild.
void CommunityRolesManagerPage::selectRole(const QString& role) {
    if (!_canManage() || !staffRoles().contains(role))
        return;
    _selectedRoleKey = role;
    rebuild();
}

// ---- Loading ----

QCoro::Task<> CommunityRolesManagerPage::_boot() {
    QPointer self{this};
    // A QCoro task starts running when it is called, so all three loads are under way before the
    // first wait below and the total time is that of the slowest, not the sum.
    QCoro::Task<> members = _loadMembers();
    QCoro::Task<> invites = _loadInvites();
    QCoro::Task<> role = _loadMyRole();
    try {
        co_await std::move(members);
    } catch (const std::exception& e) {
        // Logged and passed over, so a failed member list does not keep the invitations or the
        // role from being awaited.
        qDebug() << "roles members:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    try {
        co_await std::move(invites);
    } catch (const std::exception& e) {
        qDebug() << "roles invites:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    // Not caught here: a failure to read the role leaves _boot and goes to spawn.
    co_await std::move(role);
}

QCoro::Task<> CommunityRolesManagerPage::_loadMembers() {
    QPointer self{this};
    m_loadingMembers = true;
    rebuild();
    // The failure is kept and thrown again at the end, so success and failure share the steps that
    // clear the loading flag and rebuild. Without that, a failed read would leave the spinner
    // turning. The previous m_members stay as they were.
    std::exception_ptr failure;
    try {
        // A local in the coroutine's frame stays valid during the wait even if the page, and
        // m_community with it, is destroyed.
        const QString id = m_community.id;
        const QList<QJsonObject> rows = co_await m_api->fetchCommunityMembers(id);
        // Tested before the assignment below: after the page is gone, m_members is no longer there
        // to write to.
        if (!self)
            co_return;
        m_members = rows;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_loadingMembers = false;
    rebuild();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> CommunityRolesManagerPage::_loadInvites() {
    QPointer self{this};
    m_loadingInvites = true;
    rebuild();
    std::exception_ptr failure;
    try {
        const QString id = m_community.id;
        const QList<QJsonObject> rows = co_await m_invitations->fetchCommunityInvites(id);
        if (!self)
            co_return;
        // Only pending invitations are kept, so the number in the hero card and the rows of the
        // pending card come from the same list. One that has been answered disappears at the next
        // load.
        QList<QJsonObject> pending;
        for (const QJsonObject& r : rows)
            if (r.value(u"status"_s).toString() == u"pending")
                pending.append(r);
        m_invites = pending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_loadingInvites = false;
    rebuild();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> CommunityRolesManagerPage::_loadMyRole() {
    QPointer self{this};
    const QString id = m_community.id;
    const std::optional<QString> role = co_await m_api->getCommunityMemberRole(id);
    if (!self)
        co_return;
    // This field decides what _canManage and _canInvite answer, so the cards have to be built
    // again after it changes.
    m_myRole = role;
    rebuild();
}

// ---- Actions ----

void CommunityRolesManagerPage::_showNoPermission() {
    showSnackBar(this, u"ليس لديك صلاحية لهذا الإجراء"_s);
}

// The arguments are taken by value and live in the coroutine's frame. The menu action whose lambda
// held them may be deleted by a rebuild while the request is still waiting.
QCoro::Task<> CommunityRolesManagerPage::_changeRole(QString userId, QString role) {
    QPointer self{this};
    // Asked again at the moment of the tap, because the menu was built from the role known at the
    // last rebuild.
    if (!_canManage()) {
        _showNoPermission();
        co_return;
    }
    try {
        const QString id = m_community.id;
        co_await m_api->updateCommunityMemberRole(id, userId, role);
        if (!self)
            co_return;
        showSnackBar(this, u"تم تحديث الدور بنجاح"_s);
        // The list is read again instead of changing one row, so the page shows what the backend
        // stored, including the management count.
        co_await _loadMembers();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل تعديل الدور: "_s + ErrorUtils::errorText(e));
    }
}

QCoro::Task<> CommunityRolesManagerPage::_removeMember(QString userId) {
    QPointer self{this};
    if (!_canManage()) {
        _showNoPermission();
        co_return;
    }
    ConfirmOptions ask;
    ask.title = u"إزالة العضو"_s;
    ask.message = u"هل تريد إزالة هذا العضو من المجتمع؟"_s;
    ask.confirmText = u"إزالة"_s;
    ask.objectName = u"rolesRemoveConfirm"_s;
    ask.confirmObjectName = u"rolesRemoveYes"_s;
    const bool yes = co_await confirm(this, ask);
    // The page may close while the question is open, so self is tested before anything else. A
    // refusal ends here without a message.
    if (!self || !yes)
        co_return;
    try {
        const QString id = m_community.id;
        co_await m_api->removeCommunityMember(id, userId);
        if (!self)
            co_return;
        showSnackBar(this, u"تمت إزالة العضو"_s);
        co_await _loadMembers();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل إزالة العضو: "_s + ErrorUtils::errorText(e));
    }
}

QCoro::Task<> CommunityRolesManagerPage::_cancelInvite(QString inviteId) {
    QPointer self{this};
    if (!_canManage()) {
        _showNoPermission();
        co_return;
    }
    try {
        co_await m_invitations->cancelCommunityInvite(inviteId);
        if (!self)
            co_return;
        showSnackBar(this, u"تم إلغاء الدعوة"_s);
        // Only the invitations are reloaded; the members are not changed by this.
        co_await _loadInvites();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل إلغاء الدعوة: "_s + ErrorUtils::errorText(e));
    }
}

// No coroutine itself: it checks and then returns a task. On the two early exits it needs a task
// that has already finished, which the empty lambda coroutine supplies; having no captures, the
// lambda leaves nothing dangling when the temporary goes.
QCoro::Task<> CommunityRolesManagerPage::_sendInvite() {
    if (!_canInvite()) {
        _showNoPermission();
        return []() -> QCoro::Task<> { co_return; }();
    }
    // Trimmed first, so a field with just spaces counts as empty and sends nothing.
    const QString identifier = m_identifierText.trimmed();
    if (identifier.isEmpty()) {
        showSnackBar(this, u"يرجى إدخال اسم المستخدم أو البريد"_s);
        return []() -> QCoro::Task<> { co_return; }();
    }
    return m_send.run([this, identifier] { return sendInviteOnce(identifier); });
}

QCoro::Task<> CommunityRolesManagerPage::sendInviteOnce(QString identifier) {
    QPointer self{this};
    // Fixed before the wait, so selecting another role during the request does not alter this
    // invitation. A sender who cannot manage invites as member whatever is selected.
    const QString role = _canManage() ? _selectedRoleKey : u"member"_s;
    // Queued, so the new card is built when the send is already under way and the button can show
    // that.
    rebuild();
    try {
        const QString id = m_community.id;
        const std::optional<QString> by = identifier;
        co_await m_invitations->inviteUserToCommunity(id, by, std::nullopt, role);
        if (!self)
            co_return;
        // The next rebuild fills the new field from this text, so clearing it empties the field.
        // After a failed request it is kept, and the user can try again without typing it anew.
        m_identifierText.clear();
        showSnackBar(this, u"تم إرسال الدعوة بنجاح"_s);
        co_await _loadInvites();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"فشل إرسال الدعوة: "_s + ErrorUtils::errorText(e));
    }
    // Needed after success and failure alike to bring the send button back. As the build is
    // queued, it reads m_send once this coroutine has gone on to its end.
    if (self)
        rebuild();
}

// ---- Screen ----

void CommunityRolesManagerPage::rebuild() {
    // Built anew after the current event: a tap's own button may be part of what goes.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // With the page as context object, the queued call is dropped if the page is destroyed first,
    // so the lambda can use this.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the build reads any field, so a change made from here on can queue
            // another pass.
            m_rebuildQueued = false;
            // Position and focus are read while the old content is still in place, as the field
            // that may hold the focus is deleted with it.
            const int scrolled = m_scroll->verticalScrollBar()->value();
            const bool focused = m_identifier && m_identifier->hasFocus();
            auto* content = new QWidget;
            m_column = new QVBoxLayout(content);
            m_column->setContentsMargins(16, 12, 16, 24);
            m_column->setSpacing(16);
            // The old field is about to be deleted. buildInviteCard sets the pointer again, and
            // for a reader who cannot manage it stays null.
            m_identifier = nullptr;
            m_column->addWidget(buildHeroCard(content));
            m_column->addWidget(buildRoleShowcase(content));
            if (_canManage()) {
                m_column->addWidget(buildInviteCard(content));
                m_column->addWidget(buildPendingCard(content));
            }
            m_column->addWidget(buildMembersCard(content));
            m_column->addStretch(1);
            // takeWidget hands the old content back to the caller, who has to delete it. On the
            // first pass there is none, and deleting null does nothing.
            delete m_scroll->takeWidget();
            m_scroll->setWidget(content);
            m_scroll->verticalScrollBar()->setValue(scrolled);
            // Returns the focus to the new field, so a load that finishes while the user is typing
            // does not interrupt the typing.
            if (focused && m_identifier)
                m_identifier->setFocus();
        },
        Qt::QueuedConnection);
}

QWidget* CommunityRolesManagerPage::buildStatChip(const QString& icon, int value,
                                                  const QString& label, QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(u"communityRolesStat"_s);
    // The object name in the selector matters: QLabel derives from QFrame, so a plain QFrame rule
    // would also give the labels inside the chip this background and radius. White at alpha 38 of
    // 255 is about 15 %, meant to lie on the coloured hero card.
    chip->setStyleSheet(u"QFrame#communityRolesStat { background: %1; border-radius: 14px; }"_s.arg(
        AppTheme::css(QColor(255, 255, 255, 38))));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    auto* picture = new QLabel(chip);
    picture->setPixmap(Icons::pixmap(icon, Qt::white, 18));
    row->addWidget(picture);
    auto* number = new QLabel(QString::number(value), chip);
    number->setObjectName(u"communityRolesStatValue"_s);
    number->setStyleSheet(CommunityUi::textSheet(QColor(Qt::white), true));
    row->addWidget(number);
    auto* name = new QLabel(label, chip);
    name->setStyleSheet(CommunityUi::textSheet(QColor(255, 255, 255, 179)));
    row->addWidget(name);
    return chip;
}

QWidget* CommunityRolesManagerPage::buildHeroCard(QWidget* parent) {
    auto* hero = new QFrame(parent);
    hero->setObjectName(u"communityRolesHero"_s);
    hero->setStyleSheet(
        u"QFrame#communityRolesHero { border-radius: 24px; background:"
        " qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }"_s.arg(
            AppTheme::css(QColor(0x7F, 0x1D, 0x1D)), AppTheme::css(QColor(0xDC, 0x26, 0x26))));
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(20, 20, 20, 20);
    auto* name = new QLabel(m_community.name, hero);
    QFont f = name->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.5);
    name->setFont(f);
    name->setStyleSheet(CommunityUi::textSheet(QColor(Qt::white)));
    column->addWidget(name);
    auto* line = new QLabel(u"نظم صلاحيات المجتمع وزع مهام الفريق بأسلوب احترافي متكامل."_s, hero);
    line->setWordWrap(true);
    line->setStyleSheet(CommunityUi::textSheet(QColor(255, 255, 255, 179)));
    column->addWidget(line);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(12);
    // The three numbers come from the fields filled by the loads, so before the first answers they
    // are 0.
    chips->addWidget(buildStatChip(u"groups"_s, int(m_members.size()), u"الأعضاء"_s, hero));
    chips->addWidget(buildStatChip(u"person_add"_s, int(m_invites.size()), u"دعوات معلّقة"_s, hero));
    chips->addWidget(buildStatChip(u"verified_user"_s, managementCount(), u"الإدارة"_s, hero));
    chips->addStretch(1);
    column->addLayout(chips);
    return hero;
}

QWidget* CommunityRolesManagerPage::buildRoleShowcase(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(CommunityUi::heading(u"الأدوار المتاحة"_s, box, 1.3));
    auto* strip = new QScrollArea(box);
    strip->setObjectName(u"communityRoleShowcase"_s);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    // The strip scrolls sideways only; its height is fixed, so a vertical bar would just take room
    // from the cards.
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(200);
    auto* cards = new QWidget(strip);
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const bool manage = _canManage();
    for (const QString& role : staffRoles()) {
        // Stays empty for a reader who cannot manage, so the card has nothing to run when tapped.
        std::function<void()> tap;
        if (manage)
            tap = [this, role] { selectRole(role); };
        auto* card =
            new RoleCard(CommunityRoles::label(role), roleDescription(role), _roleColor(role),
                         _roleIcon(role), role == _selectedRoleKey, tap, cards);
        card->setProperty("role", role);
        row->addWidget(card);
    }
    row->addStretch(1);
    strip->setWidget(cards);
    column->addWidget(strip);
    return box;
}

QWidget* CommunityRolesManagerPage::buildInviteCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = CommunityUi::section(parent, &body, u"دعوة عضو جديد"_s);
    card->setObjectName(u"communityRolesInviteCard"_s);
    body->addWidget(new QLabel(u"اسم المستخدم أو البريد الإلكتروني"_s, card));
    m_identifier = new QLineEdit(card);
    m_identifier->setObjectName(u"communityRolesIdentifier"_s);
    m_identifier->setMaxLength(320);
    // The typed text lives in m_identifierText, because each rebuild replaces the field. It is put
    // back here and kept up to date by the connection below; without the pair, a finished load
    // would wipe what was typed.
    m_identifier->setText(m_identifierText);
    connect(m_identifier, &QLineEdit::textChanged, this,
            [this](const QString& t) { m_identifierText = t; });
    body->addWidget(m_identifier);
    body->addWidget(new QLabel(u"الدور"_s, card));
    auto* choice = new QComboBox(card);
    choice->setObjectName(u"communityRolesChoice"_s);
    // The label is what the user sees; the role key goes along as item data, and selectRole is
    // given that.
    for (const QString& role : staffRoles())
        choice->addItem(CommunityRoles::label(role), role);
    choice->setCurrentIndex(int(staffRoles().indexOf(_selectedRoleKey)));
    // activated fires on a user's choice and not on setCurrentIndex, so building the card does not
    // select anything. selectRole only queues the rebuild, so this combo box still exists when its
    // signal returns.
    connect(choice, &QComboBox::activated, this,
            [this, choice](int index) { selectRole(choice->itemData(index).toString()); });
    body->addWidget(choice);
    auto* send = new QPushButton(card);
    send->setObjectName(u"communityRolesSend"_s);
    send->setMinimumHeight(40);
    send->setText(m_send.isRunning()
                      ? u"جاري الإرسال..."_s
                      : u"إرسال الدعوة كـ "_s + CommunityRoles::label(_selectedRoleKey));
    send->setIcon(Icons::icon(u"send"_s, AppTheme::getIconColor(card), 18));
    // Disabled while an invitation is being sent, and again enabled by the rebuild that follows.
    send->setEnabled(!m_send.isRunning() && _canInvite());
    connect(send, &QPushButton::clicked, this, [this] { spawn(_sendInvite(), u"roles invite"_s); });
    body->addWidget(send);
    return card;
}

QWidget* CommunityRolesManagerPage::buildPendingCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = CommunityUi::section(parent, &body, u"دعوات معلّقة"_s);
    card->setObjectName(u"communityRolesPending"_s);
    // A reload shows the spinner in place of the rows it already has, so the list cannot be acted
    // on while it is being replaced.
    if (m_loadingInvites) {
        body->addWidget(new LoadingSpinner(24), 0, Qt::AlignCenter);
        return card;
    }
    if (m_invites.isEmpty()) {
        body->addWidget(CommunityUi::muted(u"لا توجد دعوات قيد الانتظار حالياً."_s, card));
        return card;
    }
    for (const QJsonObject& invite : std::as_const(m_invites)) {
        const QJsonObject user = invite.value(u"user"_s).toObject();
        auto* line = new QHBoxLayout;
        line->addWidget(
            AvatarHelper::buildAvatar(rowText(user, u"avatar_url"_s), 18, std::nullopt, card));
        auto* texts = new QVBoxLayout;
        UsernameWithActions::Options o;
        o.showMore = false;
        texts->addWidget(new UsernameWithActions(rowFirst(user, {"name", "username"}, u"مستخدم"_s),
                                                 rowText(user, u"id"_s), o, card));
        texts->addWidget(CommunityUi::muted(rowFirst(invite, {"role_label"}, u"عضو"_s), card));
        line->addLayout(texts, 1);
        auto* cancel = new QToolButton(card);
        cancel->setObjectName(u"communityRolesCancelInvite"_s);
        cancel->setIcon(Icons::icon(u"close"_s, QColor(0xC6, 0x28, 0x28), 20));
        // The lambda keeps its own copy of the id, since m_invites may be replaced before the
        // button is pressed.
        const QString id = rowText(invite, u"id"_s);
        connect(cancel, &QToolButton::clicked, this,
                [this, id] { spawn(_cancelInvite(id), u"roles cancel invite"_s); });
        line->addWidget(cancel);
        body->addLayout(line);
    }
    return card;
}

QWidget* CommunityRolesManagerPage::buildMembersCard(QWidget* parent) {
    QVBoxLayout* body = nullptr;
    QFrame* card = CommunityUi::section(parent, &body, u"أعضاء المجتمع"_s);
    card->setObjectName(u"communityRolesMembers"_s);
    if (m_loadingMembers) {
        body->addWidget(new LoadingSpinner(24), 0, Qt::AlignCenter);
        return card;
    }
    if (m_members.isEmpty()) {
        body->addWidget(CommunityUi::muted(u"لا يوجد أعضاء بعد."_s, card));
        return card;
    }
    for (const QJsonObject& m : std::as_const(m_members)) {
        auto* row = new QWidget(card);
        row->setObjectName(u"communityRolesMember"_s);
        row->setProperty("userId", rowText(m, u"id"_s));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        // The fallback is not empty, so the name has at least one letter for the circle drawn when
        // there is no picture.
        const QString name = rowFirst(m, {"name", "username", "raw_name"}, u"مستخدم"_s);
        const QString avatar = rowText(m, u"avatar_url"_s);
        if (!avatar.isEmpty()) {
            line->addWidget(AvatarHelper::buildAvatar(avatar, 18, std::nullopt, row));
        } else {
            auto* letter = new QLabel(name.left(1).toUpper(), row);
            letter->setFixedSize(36, 36);
            letter->setAlignment(Qt::AlignCenter);
            letter->setStyleSheet(CommunityUi::chipSheet(
                QColor(0xFF, 0xCD, 0xD2), AppTheme::getTextPrimaryColor(row), 18, u"0"_s, true));
            line->addWidget(letter);
        }
        auto* texts = new QVBoxLayout;
        texts->addWidget(new QLabel(name, row));
        const QString label = rowFirst(m, {"role_label"}, QString());
        // A label sent with the row wins; otherwise one is derived from the role key.
        auto* role = CommunityUi::muted(
            label.isEmpty() ? CommunityRoles::label(rowText(m, u"role"_s)) : label, row);
        role->setObjectName(u"communityRolesMemberRole"_s);
        texts->addWidget(role);
        line->addLayout(texts, 1);
        // Null means this row has no actions, and then nothing is added to the line.
        if (QWidget* actions = _buildMemberActions(m, row))
            line->addWidget(actions);
        body->addWidget(row);
    }
    return card;
}

QWidget* CommunityRolesManagerPage::_buildMemberActions(const QJsonObject& row, QWidget* parent) {
    const QString id = rowText(row, u"id"_s);
    const auto me = m_api->currentUserId();
    // No menu for a reader who cannot manage, for a row without an id, for the owner or for the
    // reader's own row. So nobody can demote or remove the owner from this page, or change their
    // own role here.
    if (!_canManage() || id.isEmpty() || row.value(u"is_owner"_s).toBool() || (me && *me == id))
        return nullptr;
    auto* button = new QToolButton(parent);
    button->setObjectName(u"communityRolesMemberMenu"_s);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setIcon(Icons::icon(u"more_vert"_s, AppTheme::getIconColor(parent), 20));
    // setMenu does not take ownership, so the button is made the parent and the menu goes with it
    // at the next rebuild.
    auto* menu = new QMenu(button);
    for (const QString& role : menuRoles(rowText(row, u"role"_s))) {
        QAction* a = menu->addAction(u"تعيين "_s + CommunityRoles::label(role));
        a->setObjectName(u"assign_"_s + role);
        // id and role are captured by value: row refers to an element of m_members, which a reload
        // replaces while this menu still exists.
        connect(a, &QAction::triggered, this,
                [this, id, role] { spawn(_changeRole(id, role), u"roles change"_s); });
    }
    menu->addSeparator();
    QAction* remove = menu->addAction(u"إزالة العضو"_s);
    remove->setObjectName(u"removeMember"_s);
    connect(remove, &QAction::triggered, this,
            [this, id] { spawn(_removeMember(id), u"roles remove"_s); });
    button->setMenu(menu);
    return button;
}

} // namespace halvio
