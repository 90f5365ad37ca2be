/*
 * Draws a sender's round picture with a badge for the kind of notification at the lower right. The
 * constructor fixes the size and places the children once; paintEvent adds the grey disc beneath
 * them and, when the sender has no picture address, a person icon. Child widgets paint over their
 * parent, so the picture and the badge lie above that disc.
 */
#include "app/notifications/notification_avatar.h"

#include "app/core/app_theme.h"
#include "app/notifications/notification_texts.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"

#include <QPainter>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kBadge = 18;
constexpr int kBadgeIcon = 12;

// The badge: a filled circle ringed in the screen's background, a white icon inside.
class KindBadge : public QWidget {
public:
    KindBadge(QString icon, QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_colour(colour) {
        // The 4 extra pixels hold the ring. In the 22 pixel square the ellipse is inset by 1 and
        // drawn with a 2 pixel pen, which leaves a coloured disc of 18 inside.
        setFixedSize(kBadge + 4, kBadge + 4);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppTheme::getBackgroundColor(this), 2));
        p.setBrush(m_colour);
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QPixmap glyph = Icons::pixmap(m_icon, Qt::white, kBadgeIcon, devicePixelRatioF());
        // Pixmap sizes are in device pixels while the painter works in logical ones. A 24 pixel
        // glyph at ratio 2 counts as 12 and is drawn at (22 - 12) / 2 = 5.
        const QSizeF size = QSizeF(glyph.size()) / glyph.devicePixelRatio();
        p.drawPixmap(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), glyph);
    }

private:
    QString m_icon;
    QColor m_colour;
};

} // namespace

NotificationAvatar::NotificationAvatar(const AppNotification& notification, int radius,
                                       QWidget* parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_hasPicture(!notification.senderAvatar.isEmpty()) {
    setObjectName(u"notification_avatar"_s);
    const auto badge = NotificationTexts::badgeFor(notification.type);
    m_icon = badge.icon;
    m_colour = badge.colour;
    // With radius 28 the widget is 60 square and the picture takes the top left 56, so the badge,
    // placed at 38, overlaps the picture and reaches 4 pixels past it.
    setFixedSize(2 * radius + 4, 2 * radius + 4);
    if (m_hasPicture) {
        m_picture = new NetworkImage(QUrl(notification.senderAvatar), this);
        m_picture->setCircle(true);
        m_picture->setGeometry(0, 0, 2 * radius, 2 * radius);
    }
    // Created after the picture because later siblings stack on top; the other order would hide
    // part of the badge.
    m_badge = new KindBadge(m_icon, m_colour, this);
    m_badge->move(width() - m_badge->width(), height() - m_badge->height());
}

void NotificationAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xEE, 0xEE, 0xEE));
    p.drawEllipse(QRectF(0, 0, 2 * m_radius, 2 * m_radius));
    if (!m_hasPicture) {
        const QPixmap person =
            Icons::pixmap(u"person"_s, QColor(0x9E, 0x9E, 0x9E), m_radius, devicePixelRatioF());
        const QSizeF size = QSizeF(person.size()) / person.devicePixelRatio();
        p.drawPixmap(QPointF(m_radius - size.width() / 2, m_radius - size.height() / 2), person);
    }
}

} // namespace halvio
