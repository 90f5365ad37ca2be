/*
 * Builds the page where a space's roles are shown, given, changed and removed. Widgets are rebuilt
 * from a few members: m_members and m_role come from the backend through _load, while
 * m_selectedRole and m_sending follow the user. showRows redraws the member list and calls
 * showTop, and selectRole redraws the upper part alone. Actions run as spawned coroutines that may
 * outlive the page, so they hold a QPointer to it and test that after an await before touching
 * members. A successful change or removal loads again instead of editing the list in place.
 */
#include "app/spaces/space_roles_manager_page.h"

#include "app/core/loading_spinner.h"
#include "app/social_graph/person_row.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/role_card.h"
#include "platform/ui/spawn.h"
#include "platform/ui/text_direction.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// What one showcase card displays; `role` is the key that ties it to the backend's role name.
struct RoleVisual {
    QString role;
    QString label;
    QString description;
    QString icon;
    QColor accent;
};

// The five roles as the showcase shows them ("editor" has a showcase label of its own).
const QList<RoleVisual>& roleVisuals() {
    // This order is also the order of the invitation combo box. A role added here must be in
    // SpaceMembersApi::assignableRoles too, or the page would offer an invitation that
    // inviteUserToSpace refuses.
    static const QList<RoleVisual> visuals{
        {u"manager"_s, u"المدير"_s, u"يدير الدعوات والموافقات المتقدمة على المحتوى."_s,
         u"manage_accounts"_s, QColor(0x25, 0x63, 0xEB)},
        {u"editor"_s, u"محرر المحتوى"_s, u"يُحرر ويُعدل منشورات باقي الأعضاء."_s, u"edit_note"_s,
         QColor(0xDB, 0x27, 0x77)},
        {u"author"_s, u"كاتب"_s, u"ينشئ ويُنشر منشوراته الخاصة في المساحة."_s, u"brush"_s,
         QColor(0xF9, 0x73, 0x16)},
        {u"moderator"_s, u"مشرف"_s, u"يراقب التعليقات والتبليغات ويحمي المساحة."_s,
         u"shield_moon"_s, QColor(0x10, 0xB9, 0x81)},
        {u"analyst"_s, u"محلل"_s, u"يشاهد الأرقام والتقارير دون تعديل المحتوى."_s, u"insights"_s,
         QColor(0x8B, 0x5C, 0xF6)},
    };
    return visuals;
}

QWidget* statChip(const QString& icon, int value, const QString& label, QWidget* parent) {
    auto* chip = new QFrame(parent);
    chip->setObjectName(u"spaceRolesStat"_s);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 6, 10, 6);
    auto* picture = new QLabel(chip);
    picture->setPixmap(Icons::pixmap(icon, QColor(0x1E, 0x88, 0xE5), 18));
    row->addWidget(picture);
    auto* number = SpaceUi::label(QString::number(value), chip, true);
    number->setObjectName(u"spaceRolesStatValue"_s);
    row->addWidget(number);
    row->addWidget(SpaceUi::label(label, chip, false, true));
    return chip;
}

} // namespace

// The card's wording wins here, so "editor" reads differently than in SpaceMembersApi::roleLabel;
// a role without a card, such as "owner", falls back to that function.
QString SpaceRolesManagerPage::showcaseLabel(const QString& role) {
    for (const RoleVisual& v : roleVisuals())
        if (v.role == role)
            return v.label;
    return SpaceMembersApi::roleLabel(role);
}

QString SpaceRolesManagerPage::roleDescription(const QString& role) {
    for (const RoleVisual& v : roleVisuals())
        if (v.role == role)
            return v.description;
    return {};
}

// The order matters at the end: selectRole uses the combo box, the send button and m_top, and
// showRows also needs the invitation card and m_list, so they run once those exist. The load
// starts last and redraws when its answers arrive. m_api is this page's own copy, with its
// requests owned by the page.
SpaceRolesManagerPage::SpaceRolesManagerPage(const Space& space, SpaceServices& services,
                                             QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.members->ownedBy(this)) {
    setObjectName(u"spaceRolesManagerPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"إدارة أدوار المساحة"_s));
    QWidget* body = nullptr;
    QVBoxLayout* column = SpaceUi::scrolledColumn(this, root, &body, -1);

    // The hero card's figures and the showcase are rebuilt with each load.
    m_top = new QVBoxLayout;
    m_top->setSpacing(12);
    column->addLayout(m_top);

    QVBoxLayout* card = nullptr;
    m_inviteCard = SpaceUi::card(body, &card, u"دعوة عضو جديد"_s);
    m_invitee = new QLineEdit(m_inviteCard);
    m_invitee->setObjectName(u"rolesInvitee"_s);
    m_invitee->setPlaceholderText(u"اسم المستخدم أو البريد الإلكتروني"_s);
    m_invitee->setMaxLength(320);
    card->addWidget(m_invitee);
    card->addWidget(SpaceUi::label(u"الدور"_s, m_inviteCard, false, true));
    m_inviteRole = new QComboBox(m_inviteCard);
    m_inviteRole->setObjectName(u"rolesInviteRole"_s);
    for (const RoleVisual& v : roleVisuals())
        m_inviteRole->addItem(v.label, v.role);
    // `activated` fires for a user's choice only, so the setCurrentIndex call inside selectRole
    // does not come back here.
    connect(m_inviteRole, &QComboBox::activated, this,
            [this](int i) { selectRole(m_inviteRole->itemData(i).toString()); });
    card->addWidget(m_inviteRole);
    m_send = SpaceUi::button(QString(), u"send"_s, u"rolesInviteSend"_s, true, m_inviteCard);
    connect(m_send, &QPushButton::clicked, this,
            [this] { spawn(_invite(), u"space role invite"_s); });
    card->addWidget(m_send);
    m_inviteCard->hide();
    column->addWidget(m_inviteCard);
    column->addWidget(SpaceUi::label(u"الأعضاء الحاليون"_s, body, true));
    m_list = new QVBoxLayout;
    column->addLayout(m_list);
    column->addStretch(1);
    selectRole(u"manager"_s);
    showRows();
    spawn(_load(), u"space roles"_s);
}

// The combo box, the button text and the highlighted card follow m_selectedRole through this one
// function. It is also called with an unchanged role to refresh the button after m_sending flips.
// With "author" and nothing being sent, the button reads "إرسال الدعوة كـ كاتب".
void SpaceRolesManagerPage::selectRole(const QString& role) {
    m_selectedRole = role;
    m_inviteRole->setCurrentIndex(m_inviteRole->findData(role));
    m_send->setText(m_sending ? u"جاري الإرسال..."_s
                              : u"إرسال الدعوة كـ "_s + SpaceMembersApi::roleLabel(role));
    showTop();
}

void SpaceRolesManagerPage::showTop() {
    // takeAt only detaches an item, so the widget and the item are released separately. The widget
    // goes through deleteLater because a tap on a role card leads here, and deleting that card at
    // once would destroy it while its own handler is still running.
    while (QLayoutItem* item = m_top->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    QVBoxLayout* heroBody = nullptr;
    auto* hero = SpaceUi::card(this, &heroBody, m_space.name);
    hero->setObjectName(u"spaceRolesHero"_s);
    heroBody->addWidget(SpaceUi::label(u"قم بدعوة فريقك لتنظيم مهام المساحة بأسلوب احترافي وسلس."_s,
                                       hero, false, true));
    // The owner counts among the members.
    const auto holding = [this](const QString& role) {
        return int(std::count_if(m_members.begin(), m_members.end(),
                                 [&](const SpacePerson& p) { return p.role == role; }));
    };
    auto* chips = new QHBoxLayout;
    // With four role holders this shows 5, and before the first load it shows 1. The two other
    // chips count rows of m_members only.
    chips->addWidget(statChip(u"groups"_s, int(m_members.size()) + 1, u"الأعضاء"_s, hero));
    chips->addWidget(statChip(u"edit_note"_s, holding(u"editor"_s), u"المحررون"_s, hero));
    chips->addWidget(statChip(u"manage_accounts"_s, holding(u"manager"_s), u"المدراء"_s, hero));
    chips->addStretch(1);
    heroBody->addLayout(chips);
    m_top->addWidget(hero);

    m_top->addWidget(SpaceUi::label(u"الأدوار المتاحة"_s, this, true));
    auto* strip = new QScrollArea(this);
    strip->setObjectName(u"spaceRoleShowcase"_s);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFixedHeight(200);
    auto* cards = new QWidget(strip);
    auto* row = new QHBoxLayout(cards);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const bool manage = canManage();
    for (const RoleVisual& v : roleVisuals()) {
        // The function stays empty for someone who may not manage, so the card gets no action. The
        // role is captured by copy, which keeps the handler independent of the loop variable.
        std::function<void()> tap;
        if (manage)
            tap = [this, role = v.role] { selectRole(role); };
        auto* c = new RoleCard(v.label, v.description, v.accent, v.icon, v.role == m_selectedRole,
                               tap, cards);
        c->setProperty("role", v.role);
        row->addWidget(c);
    }
    row->addStretch(1);
    // The layout is already on `cards` at this point; Qt does not show a scroll area's widget
    // whose layout is added after setWidget.
    strip->setWidget(cards);
    m_top->addWidget(strip);
}

SpaceRolesManagerPage::~SpaceRolesManagerPage() = default;

QCoro::Task<> SpaceRolesManagerPage::_load() {
    // The page can be closed during either request, so `self` is tested after each one before
    // members are written. Both calls report failure as an empty result instead of throwing, so a
    // live page still reaches the end and the spinner goes away.
    QPointer self{this};
    const QString id = m_space.id;
    const std::optional<QString> role = co_await m_api->getCurrentUserRole(id);
    if (!self)
        co_return;
    m_role = role.value_or(QString());
    const QList<SpacePerson> members = co_await m_api->getSpaceMembersWithRoles(id);
    if (!self)
        co_return;
    m_members = members;
    // A later load does not set this back to true, so the old rows stay on screen until the new
    // ones replace them.
    m_loading = false;
    showRows();
}

void SpaceRolesManagerPage::showRows() {
    // Visibility is decided on each redraw, because a load may have changed the user's own role.
    m_inviteCard->setVisible(canManage());
    showTop();
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_list->addWidget(new LoadingSpinner(28), 0, Qt::AlignCenter);
        return;
    }
    // The owner's row is built from the space itself, which is why it appears even when m_members
    // is empty.
    auto* owner = new PersonRow(m_space.ownerId,
                                m_space.ownerName.isEmpty() ? u"المالك"_s : m_space.ownerName,
                                QString(), false);
    owner->setObjectName(u"rolesOwnerRow"_s);
    owner->addLine(SpaceMembersApi::roleLabel(u"owner"_s));
    m_list->addWidget(owner);
    if (m_members.isEmpty())
        m_list->addWidget(
            SpaceUi::label(u"لا يوجد أعضاء بعد، قم بدعوة فريقك للبدء."_s, this, false, true));
    for (const SpacePerson& p : m_members) {
        auto* row =
            new PersonRow(p.id, p.name.isEmpty() ? u"مستخدم"_s : p.name, p.avatarUrl, false);
        row->setObjectName(u"rolesMemberRow"_s);
        if (!p.username.isEmpty())
            row->addLine(TextDirection::isolate(u"@"_s + p.username));
        // Users get no controls on their own row, so they cannot change or remove their own role
        // from this list.
        if (canManage() && p.id != m_api->currentUserId()) {
            auto* role = new QComboBox(row);
            role->setObjectName(u"rolesMemberRole"_s);
            for (const QString& r : SpaceMembersApi::assignableRoles()) {
                role->addItem(SpaceMembersApi::roleLabel(r), r);
                role->setItemData(role->count() - 1, roleDescription(r), Qt::ToolTipRole);
            }
            // A held role outside the assignable list gives index -1, which leaves the box without
            // a selection instead of showing a wrong role.
            role->setCurrentIndex(int(SpaceMembersApi::assignableRoles().indexOf(p.role)));
            // The handlers need their own copy of the id: `p` refers into m_members, which the
            // next load replaces.
            const QString id = p.id;
            connect(role, &QComboBox::activated, this, [this, role, id](int i) {
                spawn(_changeRole(id, role->itemData(i).toString()), u"space role"_s);
            });
            row->addTrailing(role);
            auto* remove = new QToolButton(row);
            remove->setObjectName(u"rolesMemberRemove"_s);
            remove->setToolTip(u"إزالة الدور"_s);
            remove->setIcon(Icons::icon(u"person_remove"_s, QColor(0xE5, 0x39, 0x35)));
            connect(remove, &QToolButton::clicked, this,
                    [this, id] { spawn(_remove(id), u"space role removal"_s); });
            row->addTrailing(remove);
        } else {
            row->addLine(p.roleLabel);
        }
        m_list->addWidget(row);
    }
}

QCoro::Task<> SpaceRolesManagerPage::_invite() {
    // The returned task comes from m_inviteFlight, which is given inviteOnce as the work to run.
    return m_inviteFlight.run([this] { return inviteOnce(); });
}

QCoro::Task<> SpaceRolesManagerPage::inviteOnce() {
    QPointer self{this};
    const QString typed = m_invitee->text().trimmed();
    if (!canManage()) {
        SpaceUi::failure(this, u"ليس لديك صلاحية لهذا الإجراء"_s);
        co_return;
    }
    if (typed.isEmpty()) {
        SpaceUi::failure(this, u"يرجى إدخال اسم المستخدم أو البريد"_s);
        co_return;
    }
    // These values are fixed before the wait, since the user can pick another role meanwhile. If
    // an invitation goes out as "author" and "analyst" is tapped before the answer, the request
    // still says "author", and the last line of this function leaves the button on "analyst".
    const QString role = m_selectedRole;
    const QString id = m_space.id;
    const QString name = m_space.name;
    m_sending = true;
    m_send->setEnabled(false);
    // Called for its side effect: with m_sending set, it puts the sending text on the button.
    selectRole(role);
    try {
        co_await m_api->inviteUserToSpace(id, typed, role, name);
        if (!self)
            co_return;
        // The field is cleared only on success, so after a failure the typed name is still there
        // to correct.
        m_invitee->clear();
        SpaceUi::success(this, u"تم إرسال الدعوة بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
    // Both outcomes meet here, and the page may have gone in either, so it is tested once more
    // before the button is restored.
    if (!self)
        co_return;
    m_sending = false;
    m_send->setEnabled(true);
    selectRole(m_selectedRole);
}

QCoro::Task<> SpaceRolesManagerPage::_changeRole(QString userId, QString role) {
    QPointer self{this};
    if (!canManage()) {
        SpaceUi::failure(this, u"ليس لديك صلاحية لهذا الإجراء"_s);
        co_return;
    }
    // This also stops an empty role, which is what itemData gives for an index without data.
    if (!SpaceMembersApi::assignableRoles().contains(role))
        co_return;
    const QString id = m_space.id;
    const bool ok = co_await m_api->changeMemberRole(id, userId, role);
    if (!self)
        co_return;
    if (!ok) {
        SpaceUi::failure(this, u"فشل تعديل الدور"_s);
        showRows(); // the row's choice goes back to the role held
        co_return;
    }
    SpaceUi::success(this, u"تم تحديث الدور"_s);
    // Reading again refreshes the figures in the hero card and the user's own role along with the
    // changed row.
    co_await _load();
}

QCoro::Task<> SpaceRolesManagerPage::_remove(QString userId) {
    QPointer self{this};
    if (!canManage()) {
        SpaceUi::failure(this, u"ليس لديك صلاحية لهذا الإجراء"_s);
        co_return;
    }
    ConfirmOptions options;
    options.title = u"إزالة العضو"_s;
    options.message = u"هل تريد إزالة هذا العضو من المساحة؟"_s;
    options.confirmText = u"إزالة"_s;
    const bool sure = co_await confirm(this, options);
    // The page may be closed while the question is open, so `self` is tested along with the
    // answer, and nothing is sent unless the user agreed.
    if (!self || !sure)
        co_return;
    const QString id = m_space.id;
    const bool ok = co_await m_api->removeMemberFromSpace(id, userId);
    if (!self)
        co_return;
    // Unlike a failed role change, no redraw is needed: the row was not altered by the click.
    if (!ok) {
        SpaceUi::failure(this, u"فشل إزالة العضو"_s);
        co_return;
    }
    SpaceUi::success(this, u"تمت إزالة العضو"_s);
    co_await _load();
}

} // namespace halvio
