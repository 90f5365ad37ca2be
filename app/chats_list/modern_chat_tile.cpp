/*
 * Builds one row of the chat list from a Chat and wires its clicks. The constructor lays
 * everything out from the values passed in, and the tile then reacts to the mouse and to theme
 * changes. A left click reaches the open handler in two ways: through the tile's own
 * mouseReleaseEvent(), and through eventFilter() for the last message's label, which takes the
 * mouse for its links. The same filter turns a click on the avatar into the profile handler.
 * Handlers may be left empty, as each is tested before it is called.
 */
#include "app/chats_list/modern_chat_tile.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/chats/message_bubble_rules.h"
#include "app/chats_list/chats_list_rules.h"
#include "app/core/app_theme.h"
#include "app/profiles/identity/avatar_helper.h"
#include "app/profiles/identity/plain_avatar.h"
#include "platform/ui/icon_label.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QToolButton* callButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    // The theme's colour goes into the icon itself, so a theme change needs a new icon and not
    // just a repaint.
    AppTheme::onThemeChange(
        b, [b, icon] { b->setIcon(Icons::icon(icon, ThemeData::of(b).colors.icon, 20)); });
    b->setAutoRaise(true);
    // No calls are placed from here: the button says so instead of pretending to ring.
    b->setEnabled(false);
    // Qt shows tooltips on disabled buttons too, so the reason can still be read.
    b->setToolTip(u"المكالمات غير متاحة بعد"_s);
    return b;
}

} // namespace

ModernChatTile::ModernChatTile(const Chat& chat, bool online, bool typing,
                               const QString& presenceText, Handlers handlers, QWidget* parent)
    : QFrame(parent)
    , m_chatId(chat.id)
    , m_handlers(std::move(handlers)) {
    const bool unread = chat.unreadCount > 0;
    setObjectName(u"chatTile_"_s + chat.id);
    setProperty("unread", unread);
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    AppTheme::onThemeChange(this, [this, unread] {
        // The selector by object name keeps the background and border on the tile; a plain rule
        // would pass to its child widgets as well. The three values go into one arg() call, so a
        // percent sign in the id is not taken for a place marker.
        setStyleSheet(u"#%1 { background: %2; border: 1px solid %3; border-radius: 16px; }"_s.arg(
            objectName(), AppTheme::css(this, unread ? u"badgeRedSoft"_s : u"softFill"_s),
            AppTheme::css(this, unread ? u"badgeRedSoft"_s : u"softEdge"_s)));
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);

    auto* avatarBox = new QWidget(this);
    avatarBox->setFixedSize(60, 60);
    auto* avatar = AvatarHelper::buildAvatar(chat.avatarUrl, 30, std::nullopt, avatarBox);
    avatar->setObjectName(u"chatTileAvatar"_s);
    m_avatar = avatar;
    // Clicks on the avatar are caught in eventFilter(), which opens the profile instead of the
    // chat.
    avatar->installEventFilter(this);
    if (online) {
        auto* dot = new QLabel(avatarBox);
        dot->setObjectName(u"chatTileOnline"_s);
        dot->setFixedSize(18, 18);
        // Placed by hand, not by a layout: 42 + 18 = 60 puts the dot in the lower right corner of
        // the 60-pixel box. The radius of 9, half its side, makes it a circle.
        dot->move(42, 42);
        dot->setStyleSheet(
            u"background: %1; border-radius: 9px;"_s.arg(AppTheme::css(dot, u"recordGreen"_s)));
    }
    row->addWidget(avatarBox);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* name = new QLabel(chat.name, this);
    name->setObjectName(u"chatTileName"_s);
    QFont nf = name->font();
    nf.setPixelSize(16);
    nf.setWeight(unread ? QFont::Bold : QFont::DemiBold);
    name->setFont(nf);
    titleRow->addWidget(name);
    if (chat.isVerified)
        titleRow->addWidget(new InteractiveVerifiedBadge(14, chat.name, chat.otherUserId, this));
    titleRow->addStretch(1);
    if (chat.lastMessageAt) {
        auto* time = new QLabel(chats_list_rules::formatTime(*chat.lastMessageAt), this);
        time->setObjectName(u"chatTileTime"_s);
        QFont tf = time->font();
        tf.setPixelSize(12);
        tf.setBold(unread);
        time->setFont(tf);
        ThemeData::setRole(time, ThemeData::Role::secondaryText);
        titleRow->addWidget(time);
    }
    column->addLayout(titleRow);

    if (!chat.lastMessage.isEmpty()) {
        // A quick like arrives as ordinary message text, so it has to be recognised before the
        // text branch; it is drawn as a heart icon instead.
        if (chats_list_rules::isQuickLike(chat.lastMessage)) {
            auto* like =
                new IconLabel(u"favorite"_s, 18, QColor(AppTheme::css(this, u"badgeRed"_s)), this);
            like->setObjectName(u"chatTileLike"_s);
            column->addWidget(like);
        } else {
            auto* last = new QLabel(this);
            last->setObjectName(u"chatTileLastMessage"_s);
            last->setTextFormat(Qt::RichText);
            // Only the text before the first line break is kept, so a message of several lines
            // does not make its row taller than the others.
            last->setText(MessageBubbleRules::linkifiedHtml(chat.lastMessage.section(u'\n', 0, 0),
                                                            AppTheme::css(last, u"linkText"_s)));
            // With this flag the text cannot be selected but its links can be clicked. Qt does not
            // open them itself, since setOpenExternalLinks() is left off; it emits linkActivated.
            last->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
            QFont lf = last->font();
            lf.setPixelSize(14);
            lf.setBold(unread);
            last->setFont(lf);
            // Links in it open; a click anywhere else on it opens the chat like the rest of
            // the row (the label takes the press for its links, so the row never sees it).
            m_lastMessage = last;
            last->installEventFilter(this);
            // Qt sends an empty string when the pointer leaves a link, so m_linkUnderMouse holds
            // text just while the pointer is on one. eventFilter() relies on that.
            connect(last, &QLabel::linkHovered, this,
                    [this](const QString& link) { m_linkUnderMouse = link; });
            connect(last, &QLabel::linkActivated, this, [this](const QString& link) {
                const QUrl url(link);
                // A link goes to the handler only when isOpenableLink() accepts it; any other
                // click on a link does nothing.
                if (m_handlers.openLink && MessageBubbleRules::isOpenableLink(url))
                    m_handlers.openLink(url);
            });
            column->addWidget(last);
        }
    }

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    // Typing goes before presence: while it lasts, presenceText is not shown. The label's object
    // name changes with it, so a lookup by name has to know both.
    auto* statusText = new QLabel(typing ? u"يكتب الآن..."_s : presenceText, this);
    statusText->setObjectName(typing ? u"chatTileTyping"_s : u"chatTilePresence"_s);
    QFont sf = statusText->font();
    sf.setPixelSize(12);
    sf.setItalic(typing);
    statusText->setFont(sf);
    if (typing)
        statusText->setStyleSheet(u"color: %1;"_s.arg(AppTheme::css(statusText, u"linkText"_s)));
    else
        ThemeData::setRole(statusText, ThemeData::Role::secondaryText);
    // Empty, it would ask for thousands of pixels of width and squeeze the row's other parts.
    if (statusText->text().isEmpty())
        statusText->hide();
    status->addWidget(statusText);
    status->addStretch(1);
    // Only the caller's own last message gets a mark: the chat's avatar in small once it is read,
    // a check until then. After an incoming message the place stays empty.
    if (chat.lastMessageIsMine) {
        if (chat.lastMessageRead) {
            auto* seen = AvatarHelper::buildAvatar(chat.avatarUrl, 8, std::nullopt, this);
            seen->setObjectName(u"chatTileSeen"_s);
            status->addWidget(seen);
        } else {
            auto* sent = new IconLabel(u"check"_s, 14, QColor(), this);
            sent->setObjectName(u"chatTileSent"_s);
            status->addWidget(sent);
        }
    }
    column->addLayout(status);
    row->addLayout(column, 1);

    row->addWidget(callButton(u"call"_s, u"chatTileVoiceCall"_s, this));
    row->addWidget(callButton(u"videocam"_s, u"chatTileVideoCall"_s, this));
    if (unread) {
        auto* badge = new QLabel(chats_list_rules::unreadBadgeText(chat.unreadCount), this);
        badge->setObjectName(u"chatTileUnread"_s);
        badge->setAlignment(Qt::AlignCenter);
        badge->setMinimumSize(24, 24);
        // Its own round size, centred: the row's height would stretch it into a tall pill.
        badge->setFixedHeight(24);
        badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        QFont bf = badge->font();
        bf.setPixelSize(11);
        bf.setBold(true);
        badge->setFont(bf);
        // Counts of two characters get more room at the sides: 9 has 6 pixels on each, 10 has 8.
        const int pad = chat.unreadCount >= 10 ? 8 : 6;
        badge->setContentsMargins(pad, 0, pad, 0);
        // The radius of 12 is half the fixed height of 24, so the ends stay round however wide the
        // count makes the badge. Change the two together.
        badge->setStyleSheet(u"background: %1; color: %2; border-radius: 12px;"_s.arg(
            AppTheme::css(badge, u"badgeRed"_s), AppTheme::css(badge, u"onBadge"_s)));
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
}

// Acts on the release and only inside the tile, so a press can be taken back by dragging off the
// row before letting go. The position is in the tile's own coordinates, as rect() is.
void ModernChatTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        m_handlers.open)
        m_handlers.open();
    QFrame::mouseReleaseEvent(event);
}

void ModernChatTile::contextMenuEvent(QContextMenuEvent* event) {
    // The desktop's long press: the right button.
    if (m_handlers.showOptions)
        m_handlers.showOptions();
    // Accepted even with no handler set, so the event does not go on to the parent widget.
    event->accept();
}

// Returning true ends the event here: the watched widget does not see the release, and it is not
// passed up to the tile, where mouseReleaseEvent() would open the chat as well.
bool ModernChatTile::eventFilter(QObject* watched, QEvent* event) {
    // Over a link the release is left to the label, which needs it to emit linkActivated; taken
    // here, it would open the chat instead of the link.
    if (watched == m_lastMessage && m_lastMessage && m_linkUnderMouse.isEmpty() &&
        event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_lastMessage->rect().contains(mouse->position().toPoint()) && m_handlers.open) {
            m_handlers.open();
            return true;
        }
    }
    if (watched == m_avatar && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // With no profile handler the release takes its normal way through the base class.
        if (mouse->button() == Qt::LeftButton && m_handlers.openProfile) {
            m_handlers.openProfile();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace halvio
