#include "app/chats_list/chats_list_parts.h"

#include "app/notifications/notification_skeleton.h"
#include "app/presence/presence_service.h"
#include "app/profiles/identity/user_skeleton.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::chats_list_parts {

QLabel* textLabel(const QString& text, int px, bool bold, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

// The placeholder rows are cut off at the bottom of a short window: their column's own height
// (ten user rows are over 900 px) would otherwise become the whole tab's minimum.
QWidget* skeletons(int count, bool users, QWidget* parent) {
    auto* clip = new QScrollArea(parent);
    clip->setObjectName(u"chatsSkeletons"_s);
    clip->setFrameShape(QFrame::NoFrame);
    clip->setWidgetResizable(true);
    clip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clip->setFocusPolicy(Qt::NoFocus);
    auto* box = new QWidget(clip);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 8, 8, 8);
    for (int i = 0; i < count; ++i)
        column->addWidget(users ? static_cast<QWidget*>(new UserSkeleton(box))
                                : static_cast<QWidget*>(new NotificationSkeleton(box)));
    column->addStretch(1);
    clip->setWidget(box);
    clip->viewport()->setAutoFillBackground(false);
    box->setAutoFillBackground(false);
    return clip;
}

QLabel* centred(const QString& text, const QString& name, QWidget* parent) {
    auto* l = textLabel(text, 16, false, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    // Its own minimum would widen the tab past a narrow window (an empty label's most of all).
    l->setMinimumWidth(1);
    ThemeData::setRole(l, ThemeData::Role::secondaryText);
    return l;
}

void snack(QWidget* from, const QString& text) {
    showSnackBar(from, text, SnackBarOptions{});
}

QString presenceText(PresenceService* presence, const QString& userId) {
    if (!presence)
        return {};
    return presence->formatLastSeen(userId);
}

bool isOnline(const PresenceService* presence, const QString& userId) {
    return presence && presence->isUserOnline(userId);
}

} // namespace halvio::chats_list_parts
