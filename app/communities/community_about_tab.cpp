/*
 * Builds the widget tree of the about tab from the model as it stands at the moment of the call.
 * build() stacks the id box, the identity row, the description, the category and date line and the
 * members' preview, and calls buildMember() for one cell of the preview grid. Nothing here listens
 * to the model, so a later change shows only after another build. The click handlers copy what
 * they need and are tied to the widgets they serve, so they end together with them.
 */
#include "app/communities/community_about_tab.h"

#include "app/communities/community_detail_model.h"
#include "app/communities/community_ui.h"
#include "app/core/app_theme.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// Stacks picture, name and id line in one grid cell. Member rows are loose JSON, so each value is
// looked up under several key spellings.
QWidget* CommunityAboutTab::buildMember(const QJsonObject& m, QWidget* parent) {
    auto* cell = new QWidget(parent);
    cell->setObjectName(u"communityAboutMember"_s);
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setAlignment(Qt::AlignHCenter);
    const QString avatar = CommunityDetailModel::memberText(m, {"avatar_url", "avatarUrl"});
    cellColumn->addWidget(AvatarHelper::buildAvatar(avatar, 28, std::nullopt, cell), 0,
                          Qt::AlignHCenter);
    const QString name = CommunityDetailModel::memberText(m, {"full_name", "name", "username"});
    // A row without a name still needs a caption under its picture, hence the fallback word.
    auto* n = new QLabel(name.isEmpty() ? u"مستخدم"_s : name, cell);
    n->setAlignment(Qt::AlignCenter);
    cellColumn->addWidget(n);
    const QString id = CommunityDetailModel::memberText(m, {"id", "user_id", "userId"});
    // Without an id there is nothing to show or copy, so the cell ends after picture and name.
    if (id.isEmpty())
        return cell;
    auto* idLine = new QHBoxLayout;
    // Only the first eight characters are shown to keep the cell narrow; the button beside it
    // copies the full id.
    auto* idLabel = CommunityUi::muted(id.left(8) + u"…"_s, cell);
    idLine->addWidget(idLabel);
    auto* copyId = new QToolButton(cell);
    copyId->setToolTip(u"نسخ المعرف"_s);
    copyId->setIcon(Icons::icon(u"content_copy"_s, AppTheme::getIconColor(cell), 14));
    // The id is captured by value because the handler runs long after this method's locals are
    // gone. Using the cell as context drops the connection when the cell is destroyed.
    QObject::connect(copyId, &QToolButton::clicked, cell, [cell, id] {
        QApplication::clipboard()->setText(id);
        showSnackBar(cell, u"تم نسخ المعرف!"_s);
    });
    idLine->addWidget(copyId);
    cellColumn->addLayout(idLine);
    return cell;
}

QWidget* CommunityAboutTab::build(const CommunityDetailModel& model,
                                  std::function<void()> showMembers) {
    const Community& community = model.community();
    // Made without a parent, so whoever calls build() has to put it in a layout or own it in some
    // other way.
    auto* about = new QWidget;
    about->setObjectName(u"communityAbout"_s);
    auto* column = new QVBoxLayout(about);
    column->setContentsMargins(12, 4, 12, 12);
    column->setSpacing(12);

    QVBoxLayout* body = nullptr;
    // section() returns the box and hands out its inner layout through the pointer. The same
    // pointer is filled again for the description, so rows for this box must be added before that.
    auto* idBox = CommunityUi::section(about, &body);
    auto* idRow = new QHBoxLayout;
    auto* idText = new QLabel(u"معرف المجتمع:  "_s + community.id, idBox);
    idText->setObjectName(u"communityIdText"_s);
    // Lets the user mark the id with the mouse as well as use the button.
    idText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    idRow->addWidget(idText, 1);
    auto* copy = new QToolButton(idBox);
    copy->setObjectName(u"communityCopyId"_s);
    copy->setToolTip(u"نسخ المعرف"_s);
    copy->setIcon(Icons::icon(u"content_copy"_s, AppTheme::getIconColor(idBox), 18));
    // Copies just the id instead of holding the reference into the model, which may have changed
    // by the time of the click.
    QObject::connect(copy, &QToolButton::clicked, about, [about, id = community.id] {
        QApplication::clipboard()->setText(id);
        showSnackBar(about, u"تم نسخ معرف المجتمع!"_s);
    });
    idRow->addWidget(copy);
    body->addLayout(idRow);
    column->addWidget(idBox);

    auto* identity = new QHBoxLayout;
    const QString avatar = community.avatarUrl.value_or(QString());
    // A picture address of nothing but spaces counts as missing and gets the group icon.
    if (!avatar.trimmed().isEmpty()) {
        identity->addWidget(AvatarHelper::buildAvatar(avatar, 24, std::nullopt, about));
    } else {
        auto* icon = new QLabel(about);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(Icons::pixmap(u"groups"_s, QColor(0x1E, 0x88, 0xE5), 40));
        identity->addWidget(icon);
    }
    auto* who = new QVBoxLayout;
    who->addWidget(CommunityUi::heading(community.name, about, 1.3));
    who->addWidget(CommunityUi::muted(u"المالك: "_s + community.ownerId, about));
    identity->addLayout(who, 1);
    if (model.isOwner()) {
        auto* badge = new QLabel(u"مالك"_s, about);
        badge->setObjectName(u"communityOwnerBadge"_s);
        badge->setStyleSheet(
            CommunityUi::chipSheet(QColor(0xE3, 0xF2, 0xFD), QColor(0x15, 0x65, 0xC0), 8));
        identity->addWidget(badge);
    }
    column->addLayout(identity);

    // The heading and the box appear together or not at all, so an unset or empty description
    // leaves no bare heading.
    if (community.description && !community.description->isEmpty()) {
        column->addWidget(CommunityUi::heading(u"وصف"_s, about, 1.0));
        auto* box = CommunityUi::section(about, &body);
        auto* text = new QLabel(*community.description, box);
        text->setWordWrap(true);
        // Members of the public write this text. Plain format shows a typed <b> as it is, where
        // the label's default would guess and might render it as markup.
        text->setTextFormat(Qt::PlainText);
        body->addWidget(text);
        column->addWidget(box);
    }

    auto* info = new QHBoxLayout;
    if (community.category && !community.category->isEmpty()) {
        auto* label = new QLabel(about);
        label->setPixmap(Icons::pixmap(u"label"_s, AppTheme::getIconColor(about), 18));
        info->addWidget(label);
        info->addWidget(new QLabel(*community.category, about));
        // The gap belongs to the category, so without one the date starts at the row's edge.
        info->addSpacing(16);
    }
    auto* calendar = new QLabel(about);
    calendar->setPixmap(Icons::pixmap(u"calendar_today"_s, AppTheme::getIconColor(about), 18));
    info->addWidget(calendar);
    // Converted to local time first, so the day is the user's own: 23:30 UTC on the 4th reads as
    // the 5th at UTC+3.
    auto* created = new QLabel(
        u"أنشئ في "_s + community.createdAt.toLocalTime().toString(u"yyyy-MM-dd"_s), about);
    created->setObjectName(u"communityCreatedAt"_s);
    info->addWidget(created);
    info->addStretch(1);
    column->addLayout(info);

    auto* membersHead = new QHBoxLayout;
    membersHead->addWidget(CommunityUi::heading(u"الأعضاء"_s, about, 1.0), 1);
    auto* all = new QPushButton(u"عرض الكل"_s, about);
    all->setObjectName(u"communityAboutAllMembers"_s);
    all->setFlat(true);
    // The callback moves into the connection, so showMembers must not be used after this line.
    QObject::connect(all, &QPushButton::clicked, about, std::move(showMembers));
    membersHead->addWidget(all);
    column->addLayout(membersHead);

    const QList<QJsonObject>& members = model.membersPreview();
    // With no members to preview, one muted line replaces the grid and the tab ends here.
    if (members.isEmpty()) {
        column->addWidget(CommunityUi::muted(u"لا يوجد أعضاء للعرض"_s, about));
        return about;
    }
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    // Three cells to a row, filled in list order: index 4 lands in row 1, column 1.
    for (int i = 0; i < members.size(); ++i)
        grid->addWidget(buildMember(members.at(i), about), i / 3, i % 3);
    column->addLayout(grid);
    return about;
}

} // namespace halvio
