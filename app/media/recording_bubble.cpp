/*
 * Paints a rounded card with a shadow and lays a microphone icon, a time label and a flat button
 * on it. It runs no clock: the owner pushes the elapsed seconds in through setSeconds, and a click
 * on the button just calls the callback given at construction.
 */
#include "app/media/recording_bubble.h"

#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace halvio {

RecordingBubble::RecordingBubble(std::function<void()> onStop, QWidget* parent)
    : QWidget(parent)
    , m_time(new QLabel(_formatted(0), this)) {
    setObjectName(QStringLiteral("recording_bubble"));
    // Leaves the pixels outside the rounded card see-through, so the corners and the soft shadow
    // blend with what lies below.
    setAttribute(Qt::WA_TranslucentBackground);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 10, 12, 10);
    line->setSpacing(0);
    auto* mic = new QLabel(this);
    mic->setPixmap(
        Icons::pixmap(QStringLiteral("mic"), QColor(0xF4, 0x43, 0x36), 22, devicePixelRatioF()));
    line->addWidget(mic);
    line->addSpacing(8);
    m_time->setObjectName(QStringLiteral("recording_bubble_time"));
    QFont bold = m_time->font();
    bold.setBold(true);
    m_time->setFont(bold);
    // Digits read left to right in the Arabic interface too.
    m_time->setLayoutDirection(Qt::LeftToRight);
    line->addWidget(m_time);
    line->addSpacing(12);
    auto* stop = new QPushButton(QStringLiteral("Stop"), this);
    stop->setObjectName(QStringLiteral("recording_bubble_stop"));
    stop->setFlat(true);
    // The callback is moved into the connection and may be empty, in which case a click does
    // nothing.
    connect(stop, &QPushButton::clicked, this, [onStop = std::move(onStop)] {
        if (onStop)
            onStop();
    });
    line->addWidget(stop);
}

QString RecordingBubble::_formatted(int seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void RecordingBubble::setSeconds(int seconds) {
    m_time->setText(_formatted(seconds));
}

QString RecordingBubble::timeText() const {
    return m_time->text();
}

void RecordingBubble::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Elevation 8: a soft shadow under the card.
    const QRectF card = QRectF(rect()).adjusted(4, 2, -4, -6);
    // Four faint layers overlap, so the shadow is darkest next to the card. The widest, i = 4,
    // reaches 4 px down and 2 px to each side, which fits in the margin that the card rectangle
    // leaves free.
    for (int i = 4; i > 0; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 12));
        p.drawRoundedRect(card.translated(0, i).adjusted(-i / 2.0, 0, i / 2.0, 0), 12, 12);
    }
    p.setBrush(palette().base());
    p.drawRoundedRect(card, 12, 12);
}

} // namespace halvio
