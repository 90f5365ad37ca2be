/*
 * Shows the user's groups and rebuilds their tiles only when something visible has changed. Each
 * list from the service's stream is stored in m_groups and passed to refresh(), which compares a
 * flat text snapshot from shownState() with the one last drawn. If they differ, the body is
 * emptied and filled with skeletons, an empty text, a strip of circles or rows. A click goes
 * through open(), which looks the group up again in the newest list, since tiles may be kept while
 * the list moves on.
 */
#include "app/chats_list/chats_groups_tab.h"

#include "app/chats_list/chats_list_parts.h"
#include "app/chats_list/chats_list_rules.h"
#include "app/core/app_theme.h"
#include "app/groups/group_service.h"
#include "app/groups/groups_stream.h"
#include "app/notifications/notification_skeleton.h"
#include "app/profiles/identity/avatar_helper.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

using chats_list_parts::centred;
using chats_list_parts::textLabel;

ChatsGroupsTab::ChatsGroupsTab(GroupService* groups, QWidget* parent)
    : QScrollArea(parent)
    , m_service(groups) {
    setObjectName(u"groupsTab"_s);
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(this);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(12, 8, 12, 12);
    auto* header = new QHBoxLayout;
    header->addWidget(textLabel(u"المجموعات"_s, 17, true, inner));
    header->addStretch(1);
    auto* create = new QPushButton(Icons::icon(u"add_circle_outline"_s), u"إنشاء"_s, inner);
    create->setObjectName(u"groupsCreate"_s);
    ThemeData::setRole(create, ThemeData::Role::textButton);
    connect(create, &QPushButton::clicked, this, &ChatsGroupsTab::createRequested);
    header->addWidget(create);
    auto* explore = new QPushButton(Icons::icon(u"explore"_s), u"استكشاف"_s, inner);
    explore->setObjectName(u"groupsDiscover"_s);
    ThemeData::setRole(explore, ThemeData::Role::textButton);
    connect(explore, &QPushButton::clicked, this, &ChatsGroupsTab::discoverRequested);
    header->addWidget(explore);
    column->addLayout(header);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    // m_body has to be inside the column before refresh() runs: the tiles take their parent from
    // m_body->parentWidget(), which is found through the enclosing layout.
    column->addLayout(m_body);
    column->addStretch(1);
    setWidget(inner);

    if (m_service) {
        // Without a signed-in user there is no subscription, m_groups stays unset and the
        // skeletons remain.
        if (const auto me = m_service->currentUserId()) {
            m_service->groupsStreamForUser(*me, this)->listen([this](const QList<ChatGroup>& list) {
                ++m_lists;
                m_groups = list;
                refresh();
            });
        }
    }
    // Draws the first state. Had the stream already delivered a list while subscribing, the
    // snapshot would match and this call would change nothing.
    refresh();
}

// Flattens the visible state into strings. The first one names the layout, so going from two
// groups to three changes the snapshot through "rows" as well as through the new entry. Whatever a
// tile newly displays must be added here too, or a change in it will not redraw the tile. The
// creation time goes in as formatted text, so it counts as changed only when its wording does.
QStringList ChatsGroupsTab::shownState() const {
    if (!m_service)
        return {u"none"_s};
    if (!m_groups)
        return {u"loading"_s};
    // The strip's initials take their colours when built.
    QStringList shown{m_groups->size() <= 2 ? u"strip"_s : u"rows"_s,
                      AppTheme::css(this, u"initialFill"_s), AppTheme::css(this, u"initialText"_s)};
    for (const ChatGroup& g : *m_groups)
        shown << g.id << g.name << g.description << g.avatarUrl
              << chats_list_rules::formatTime(g.createdAt);
    return shown;
}

void ChatsGroupsTab::open(const ChatGroup& group) {
    // The tile may be older than the list: open the group as last read.
    if (m_groups) {
        // as_const keeps the loop from detaching the implicitly shared list, which would copy it.
        for (const ChatGroup& g : std::as_const(*m_groups)) {
            if (g.id == group.id) {
                Q_EMIT groupOpened(g);
                return;
            }
        }
    }
    // Reached when the group has left the list since the tile was built; the tile's own copy is
    // the last one known.
    Q_EMIT groupOpened(group);
}

void ChatsGroupsTab::refresh() {
    QStringList shown = shownState();
    // m_shown is unset before the first call and an unset optional equals no list, so the first
    // refresh always builds.
    if (m_shown == shown)
        return;
    m_shown = std::move(shown);
    QWidget* host = m_body->parentWidget();
    while (QLayoutItem* item = m_body->takeAt(0)) {
        // The strip is a nested layout. Its circles are children of the host widget and not of the
        // layout, so deleting the layout alone would leave them on screen; they are deleted one by
        // one first.
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                delete inner->widget();
                delete inner;
            }
        }
        // widget() is null for the strip, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    if (!m_service)
        return;
    if (!m_groups) {
        for (int i = 0; i < 3; ++i)
            m_body->addWidget(new NotificationSkeleton(host));
        return;
    }
    // Has to come before the size check below, which an empty list would also pass, giving a blank
    // strip.
    if (m_groups->isEmpty()) {
        m_body->addWidget(centred(u"لا توجد مجموعات بعد"_s, u"groupsEmpty"_s, host));
        return;
    }
    if (m_groups->size() <= 2) {
        auto* strip = new QHBoxLayout;
        strip->setSpacing(12);
        for (const ChatGroup& g : *m_groups)
            strip->addWidget(groupCircle(g));
        strip->addStretch(1);
        m_body->addLayout(strip);
        return;
    }
    for (const ChatGroup& g : *m_groups)
        m_body->addWidget(groupTile(g));
}

QWidget* ChatsGroupsTab::groupCircle(const ChatGroup& group) {
    auto* circle = new QPushButton(m_body->parentWidget());
    circle->setObjectName(u"groupCircle_"_s + group.id);
    circle->setFlat(true);
    circle->setFixedSize(88, 100);
    auto* c = new QVBoxLayout(circle);
    c->setContentsMargins(0, 2, 0, 2);
    if (!group.avatarUrl.isEmpty()) {
        c->addWidget(AvatarHelper::buildAvatar(group.avatarUrl, 30, std::nullopt, circle), 0,
                     Qt::AlignHCenter);
    } else {
        auto* initial = textLabel(chats_list_rules::initialOf(group.name), 22, true, circle);
        initial->setObjectName(u"groupInitial"_s);
        // A side of 60 with the border radius of 30 below makes the square label a circle.
        initial->setFixedSize(60, 60);
        initial->setAlignment(Qt::AlignCenter);
        initial->setStyleSheet(u"background: %1; color: %2; border-radius: 30px;"_s.arg(
            AppTheme::css(initial, u"initialFill"_s), AppTheme::css(initial, u"initialText"_s)));
        c->addWidget(initial, 0, Qt::AlignHCenter);
    }
    auto* name = textLabel(group.name, 12, false, circle);
    name->setAlignment(Qt::AlignCenter);
    name->setMaximumWidth(80);
    c->addWidget(name);
    // The handler keeps its own copy of the group, because m_groups is replaced with every list
    // the stream gives.
    connect(circle, &QPushButton::clicked, this, [this, group] { open(group); });
    return circle;
}

QWidget* ChatsGroupsTab::groupTile(const ChatGroup& group) {
    auto* card = new QPushButton(m_body->parentWidget());
    card->setObjectName(u"groupTile_"_s + group.id);
    card->setFlat(true);
    card->setMinimumHeight(76);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(AvatarHelper::buildAvatar(group.avatarUrl, 28, std::nullopt, card));
    auto* column = new QVBoxLayout;
    column->addWidget(textLabel(group.name, 15, true, card));
    if (!group.description.isEmpty()) {
        // A description of several lines is cut to its first, so "a\nb" shows "a".
        auto* d = textLabel(group.description.section(u'\n', 0, 0), 13, false, card);
        column->addWidget(d);
    }
    auto* made = textLabel(u"تاريخ الإنشاء: "_s + chats_list_rules::formatTime(group.createdAt), 11,
                           false, card);
    made->setObjectName(u"groupCreatedAt"_s);
    ThemeData::setRole(made, ThemeData::Role::secondaryText);
    column->addWidget(made);
    row->addLayout(column, 1);
    auto* arrow = new IconLabel(u"arrow_back_ios"_s, 18, QColor(), card);
    row->addWidget(arrow);
    connect(card, &QPushButton::clicked, this, [this, group] { open(group); });
    return card;
}

} // namespace halvio
