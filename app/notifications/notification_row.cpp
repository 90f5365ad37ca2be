/*
 * Shows one notification as a card that can be tapped or dragged to the right. The card is a child
 * widget moved by m_offset, and the row paints a coloured strip beneath it that appears as the
 * card slides away. The mouse handlers belong to the row: a press records the start, moves shift
 * the card, and the release puts it back and emits swiped, tapped or nothing. The row does not
 * change the read state itself; that is left to whoever receives the signals.
 */
#include "app/notifications/notification_row.h"

#include "app/core/app_theme.h"
#include "app/notifications/notification_avatar.h"
#include "app/notifications/notification_texts.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The avatar is 2 * 28 + 4 = 60 high and the card's margins add 16, which fits in the 80 of the
// row. Raise the height along with the radius.
constexpr int kRowHeight = 80;
constexpr int kAvatarRadius = 28;
constexpr int kTapSlop = 6;

// The card under the row's content: its colour tells the read state.
class RowCard : public QWidget {
public:
    RowCard(bool read, QWidget* parent)
        : QWidget(parent)
        , m_read(read) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const bool dark = AppTheme::isDark(this);
        QColor fill;
        if (m_read)
            fill = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(Qt::white);
        else
            fill = dark ? QColor(0x3A, 0x12, 0x12) : QColor(0xFF, 0xEB, 0xEE);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
    }

private:
    bool m_read;
};

// Escapes text that goes into the rich text title, so that a name containing "<b>" is shown as
// typed and not read as markup.
QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

NotificationRow::NotificationRow(const AppNotification& notification, QWidget* parent)
    : QWidget(parent)
    , m_notification(notification) {
    setObjectName(u"notification_row"_s);
    setFixedHeight(kRowHeight);
    setCursor(Qt::PointingHandCursor);
    m_card = new RowCard(notification.read, this);
    m_card->setObjectName(u"notification_row_card"_s);
    // Lets presses on the card and its labels reach the row's own handlers. Positions are then
    // measured in the row, which stays still while the card moves.
    m_card->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(m_card);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    row->addWidget(new NotificationAvatar(notification, kAvatarRadius, m_card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(m_card);
    m_title->setObjectName(u"notification_title"_s);
    m_title->setWordWrap(false);
    m_time = new QLabel(NotificationTexts::_timeAgo(notification.createdAt), m_card);
    m_time->setObjectName(u"notification_time"_s);
    texts->addStretch(1);
    texts->addWidget(m_title);
    texts->addWidget(m_time);
    texts->addStretch(1);
    row->addLayout(texts, 1);

    // The title's text is set only here, together with fonts and colours, because its rich text
    // form is rebuilt as a whole. The colours depend on the theme and the weight on the read
    // state.
    AppTheme::onThemeChange(this, [this] {
        const bool dark = AppTheme::isDark(this);
        QFont titleFont = font();
        titleFont.setPixelSize(15);
        titleFont.setWeight(m_notification.read ? QFont::Medium : QFont::Bold);
        m_title->setFont(titleFont);
        QPalette tp = m_title->palette();
        tp.setColor(QPalette::WindowText,
                    dark ? QColor(Qt::white) : AppTheme::getTextPrimaryColor(this));
        m_title->setPalette(tp);
        QFont timeFont = font();
        timeFont.setPixelSize(12);
        m_time->setFont(timeFont);
        QPalette sp = m_time->palette();
        sp.setColor(QPalette::WindowText,
                    dark ? QColor(255, 255, 255, 178) : QColor(0x75, 0x75, 0x75));
        m_time->setPalette(sp);

        const auto parts = NotificationTexts::titleParts(m_notification);
        // A title without a name is set as plain text, so it needs no escaping.
        if (!parts.hasName) {
            m_title->setTextFormat(Qt::PlainText);
            m_title->setText(NotificationTexts::_titleFor(m_notification));
            return;
        }
        // The name with its badges between the fixed texts.
        QString badges;
        if (m_notification.isVerified)
            badges += u" <span style=\"color:#1E88E5\">✔</span>"_s;
        // The gold tick needs the title's consent as well as the sender's flag, while the ordinary
        // tick needs only the flag. With both, the ordinary one comes first.
        if (m_notification.isGoldVerified && parts.goldBadge)
            badges += u" <span style=\"color:#F5C33B\">✔</span>"_s;
        m_title->setTextFormat(Qt::RichText);
        m_title->setText(escaped(parts.before) + u"<b>"_s + escaped(parts.name) + u"</b>"_s +
                         badges + escaped(parts.after));
    });
}

// Gives the plain title even when the label holds markup.
QString NotificationRow::titleText() const {
    return NotificationTexts::_titleFor(m_notification);
}

void NotificationRow::resizeEvent(QResizeEvent*) {
    placeCard();
}

void NotificationRow::placeCard() {
    m_card->setGeometry(m_offset, 0, width(), height());
}

void NotificationRow::paintEvent(QPaintEvent*) {
    // At rest the card covers the strip, which has the same inset and corner radius, so there is
    // nothing to paint.
    if (m_offset <= 0)
        return;
    // The strip under the dragged card: what letting go will do.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Colour and icon announce the opposite of the present state: an unread row shows green with
    // mark_email_read, a read one orange with mark_email_unread.
    p.setBrush(m_notification.read ? QColor(0xFB, 0x8C, 0x00) : QColor(0x43, 0xA0, 0x47));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 12, 12);
    const QPixmap icon =
        Icons::pixmap(m_notification.read ? u"mark_email_unread"_s : u"mark_email_read"_s,
                      Qt::white, 24, devicePixelRatioF());
    p.drawPixmap(QPointF(20, (height() - 24) / 2.0), icon);
}

void NotificationRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_dragStart = int(event->position().x());
}

void NotificationRow::mouseMoveEvent(QMouseEvent* event) {
    // A negative m_dragStart means that no drag is under way.
    if (m_dragStart < 0)
        return;
    // Only movement to the right shifts the card. After a press at 100, moving to 140 gives 40 and
    // moving to 80 gives 0.
    m_offset = std::max(0, int(event->position().x()) - m_dragStart);
    placeCard();
    update();
}

void NotificationRow::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragStart < 0 || event->button() != Qt::LeftButton)
        return;
    // Keeps the sign that m_offset loses, so a drag of 30 to the left counts as movement and is
    // not mistaken for a tap.
    const int moved = int(event->position().x()) - m_dragStart;
    m_dragStart = -1;
    // The offset is cleared and the card put back before a signal goes out, so receivers find the
    // row at rest.
    const int offset = std::exchange(m_offset, 0);
    placeCard();
    update();
    // On a row 360 wide the card must have moved more than 120. A shorter drag beyond the tap slop
    // just snaps back and emits nothing.
    if (offset > width() / 3) {
        Q_EMIT swiped(m_notification);
        return;
    }
    if (std::abs(moved) <= kTapSlop)
        Q_EMIT tapped(m_notification);
}

// Emits the same signal as a completed drag, without moving the card or testing the distance.
void NotificationRow::swipe() {
    Q_EMIT swiped(m_notification);
}

} // namespace halvio
