#include "app/spaces/space_roles_manager_page.h"

#include "app/core/loading_spinner.h"
#include "app/social_graph/person_row.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "platform/ui/confirm.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceRolesManagerPage::SpaceRolesManagerPage(const Space& space, SpaceServices& services,
                                             QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"spaceRolesManagerPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"إدارة الأدوار"_s));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 8, 16, 16);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);

    QVBoxLayout* card = nullptr;
    m_inviteCard = SpaceUi::card(body, &card, u"دعوة عضو"_s);
    m_invitee = new QLineEdit(m_inviteCard);
    m_invitee->setObjectName(u"rolesInvitee"_s);
    m_invitee->setPlaceholderText(u"اسم المستخدم أو البريد الإلكتروني"_s);
    m_invitee->setMaxLength(320);
    card->addWidget(m_invitee);
    m_inviteRole = new QComboBox(m_inviteCard);
    m_inviteRole->setObjectName(u"rolesInviteRole"_s);
    for (const QString& role : SpacesApi::assignableRoles())
        m_inviteRole->addItem(SpacesApi::roleLabel(role), role);
    card->addWidget(m_inviteRole);
    auto* send =
        SpaceUi::button(u"إرسال الدعوة"_s, u"send"_s, u"rolesInviteSend"_s, true, m_inviteCard);
    connect(send, &QPushButton::clicked, this,
            [this] { spawn(_invite(), u"space role invite"_s); });
    card->addWidget(send);
    m_inviteCard->hide();
    column->addWidget(m_inviteCard);
    column->addWidget(SpaceUi::label(u"الأعضاء وأدوارهم"_s, body, true));
    m_list = new QVBoxLayout;
    column->addLayout(m_list);
    column->addStretch(1);
    showRows();
    spawn(_load(), u"space roles"_s);
}

SpaceRolesManagerPage::~SpaceRolesManagerPage() = default;

QCoro::Task<> SpaceRolesManagerPage::_load() {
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
    m_loading = false;
    showRows();
}

void SpaceRolesManagerPage::showRows() {
    m_inviteCard->setVisible(canManage());
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_loading) {
        m_list->addWidget(new LoadingSpinner(28), 0, Qt::AlignCenter);
        return;
    }
    auto* owner = new PersonRow(m_space.ownerId,
                                m_space.ownerName.isEmpty() ? u"المالك"_s : m_space.ownerName,
                                QString(), false);
    owner->setObjectName(u"rolesOwnerRow"_s);
    owner->addLine(SpacesApi::roleLabel(u"owner"_s));
    m_list->addWidget(owner);
    if (m_members.isEmpty())
        m_list->addWidget(SpaceUi::label(u"لا يوجد أعضاء بأدوار بعد"_s, this, false, true));
    for (const SpacePerson& p : m_members) {
        auto* row =
            new PersonRow(p.id, p.name.isEmpty() ? u"مستخدم"_s : p.name, p.avatarUrl, false);
        row->setObjectName(u"rolesMemberRow"_s);
        if (!p.username.isEmpty())
            row->addLine(u"@"_s + p.username);
        if (canManage() && p.id != m_api->currentUserId()) {
            auto* role = new QComboBox(row);
            role->setObjectName(u"rolesMemberRole"_s);
            for (const QString& r : SpacesApi::assignableRoles())
                role->addItem(SpacesApi::roleLabel(r), r);
            role->setCurrentIndex(int(SpacesApi::assignableRoles().indexOf(p.role)));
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
    QPointer self{this};
    const QString typed = m_invitee->text().trimmed();
    if (typed.isEmpty()) {
        SpaceUi::failure(this, u"أدخل اسم المستخدم أو البريد الإلكتروني"_s);
        co_return;
    }
    const QString role = m_inviteRole->currentData().toString();
    const QString id = m_space.id;
    const QString name = m_space.name;
    try {
        co_await m_api->inviteUserToSpace(id, typed, role, name);
        if (!self)
            co_return;
        m_invitee->clear();
        SpaceUi::success(this, u"تم إرسال الدعوة بنجاح"_s);
    } catch (const std::exception& e) {
        if (self)
            SpaceUi::failure(this, QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> SpaceRolesManagerPage::_changeRole(QString userId, QString role) {
    QPointer self{this};
    const QString id = m_space.id;
    const bool ok = co_await m_api->changeMemberRole(id, userId, role);
    if (!self)
        co_return;
    if (ok)
        SpaceUi::success(this, u"تم تحديث الدور"_s);
    else
        SpaceUi::failure(this, u"فشل في تحديث الدور"_s);
    co_await _load();
}

QCoro::Task<> SpaceRolesManagerPage::_remove(QString userId) {
    QPointer self{this};
    ConfirmOptions options;
    options.title = u"إزالة العضو"_s;
    options.message = u"هل تريد إزالة دور هذا العضو في المساحة؟"_s;
    options.confirmText = u"إزالة"_s;
    const bool sure = co_await confirm(this, options);
    if (!self || !sure)
        co_return;
    const QString id = m_space.id;
    const bool ok = co_await m_api->removeMemberFromSpace(id, userId);
    if (!self)
        co_return;
    if (ok)
        SpaceUi::success(this, u"تمت إزالة العضو"_s);
    else
        SpaceUi::failure(this, u"فشل في إزالة العضو"_s);
    co_await _load();
}

} // namespace halvio
