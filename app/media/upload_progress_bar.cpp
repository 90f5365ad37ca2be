/*
 * Paints the whole upload card by hand in paintEvent; the cancel button is its one child widget.
 * Two animations drive the picture: one moves m_shown towards m_progress, the other swings m_pulse
 * between 0.8 and 1.2, and their steps ask for a repaint. Percentage, colour and bar width are
 * read from m_shown, so they move together while m_progress already holds the target.
 * placeCloseButton works from the same constants as the painting, so the two have to change
 * together.
 */
#include "app/media/upload_progress_bar.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVariantAnimation>
#include <cmath>

namespace halvio {

namespace {
// Empty edge around the card. It also holds the card's shadow, which grows 5 px outwards and sits
// 4 px lower, so it reaches 9 px below the card at the most.
constexpr qreal kUploadBarMargin = 16;
constexpr qreal kUploadBarInset = 20;
constexpr qreal kUploadBarCircle = 48; // icon 24 with an inset of 12
constexpr qreal kUploadBarTrack = 8;
const QColor kUploadGrey600{0x75, 0x75, 0x75};
const QColor kUploadGrey200{0xEE, 0xEE, 0xEE};

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// A soft shadow under a rounded rectangle: a few widening, fading outlines.
void paintSoftShadow(QPainter& p, const QRectF& rect, qreal radius, const QColor& color, qreal dy,
                     qreal blur) {
    p.save();
    p.setPen(Qt::NoPen);
    const int steps = 5;
    // The largest layer goes first. With a blur of 10 the layers grow by 5, 4, 3, 2 and 1 px, each
    // with a fifth of the colour's alpha, so the shadow is darkest close to the rectangle, where
    // they all overlap.
    for (int i = steps; i >= 1; --i) {
        const qreal grow = blur * i / steps / 2;
        p.setBrush(withAlpha(color, color.alphaF() / steps));
        p.drawRoundedRect(rect.translated(0, dy).adjusted(-grow, -grow, grow, grow), radius + grow,
                          radius + grow);
    }
    p.restore();
}
} // namespace

UploadProgressBar::UploadProgressBar(double progress, const QString& fileName,
                                     const QString& fileType, std::function<void()> onCancel,
                                     QWidget* parent)
    : QWidget(parent)
    , m_progress(qBound(0.0, progress, 1.0))
    , m_fileName(fileName)
    , m_fileType(fileType)
    , m_onCancel(std::move(onCancel))
    , m_progressAnimation(new QVariantAnimation(this))
    , m_pulseAnimation(new QVariantAnimation(this))
    , m_close(new QToolButton(this)) {
    setObjectName(QStringLiteral("upload_progress_bar"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_progressAnimation->setDuration(300);
    m_progressAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_progressAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                m_shown = value.toDouble();
                update();
            });
    // The first run counts up from 0: a card created at 0.6 grows to that value instead of
    // appearing there.
    m_progressAnimation->setStartValue(0.0);
    m_progressAnimation->setEndValue(m_progress);

    // Back and forth for the card's whole life.
    m_pulseAnimation->setDuration(1000);
    m_pulseAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    m_pulseAnimation->setStartValue(0.8);
    m_pulseAnimation->setEndValue(1.2);
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) {
                m_pulse = value.toReal();
                update();
            });
    // One run goes one way, so at its end the direction is flipped and the animation started
    // again. A hidden card flips too but stays stopped until showEvent starts it.
    connect(m_pulseAnimation, &QVariantAnimation::finished, this, [this] {
        m_pulseAnimation->setDirection(m_pulseAnimation->direction() == QAbstractAnimation::Forward
                                           ? QAbstractAnimation::Backward
                                           : QAbstractAnimation::Forward);
        if (isVisible())
            m_pulseAnimation->start();
    });

    m_close->setObjectName(QStringLiteral("upload_progress_cancel"));
    m_close->setAccessibleName(QStringLiteral("إلغاء"));
    m_close->setAutoRaise(true);
    m_close->setIcon(Icons::icon(QStringLiteral("close"), kUploadGrey600, 20));
    m_close->setIconSize({20, 20});
    m_close->setCursor(Qt::PointingHandCursor);
    connect(m_close, &QToolButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw. The click
        // changes nothing on the card itself.
        if (m_onCancel)
            m_onCancel();
    });

    m_progressAnimation->start();
}

void UploadProgressBar::setProgress(double progress) {
    progress = qBound(0.0, progress, 1.0);
    // Callers may repeat a value: an equal one leaves a running animation alone instead of
    // starting its 300 ms again.
    if (progress != m_progress) {
        m_progressAnimation->stop();
        m_progressAnimation->setStartValue(m_progress);
        m_progressAnimation->setEndValue(progress);
        m_progress = progress;
        m_progressAnimation->start();
    }
    if (isVisible() && m_pulseAnimation->state() != QAbstractAnimation::Running)
        m_pulseAnimation->start();
}

void UploadProgressBar::setFileName(const QString& fileName) {
    m_fileName = fileName;
    update();
}

void UploadProgressBar::setFileType(const QString& fileType) {
    m_fileType = fileType;
    update();
}

QString UploadProgressBar::uploadingText() {
    return QStringLiteral("جاري الرفع...");
}

QString UploadProgressBar::title() const {
    return m_fileName.isEmpty() ? uploadingText() : m_fileName;
}

// Tested from the top with each bound included: 0.99 is green, 0.75 blue, 0.5 orange, anything
// lower red. The value is not rounded as in percentText, so 0.988 reads "99%" and is still blue.
QColor UploadProgressBar::colorFor(double value) {
    if (value >= 0.99)
        return QColor(0x4C, 0xAF, 0x50);
    if (value >= 0.75)
        return QColor(0x21, 0x96, 0xF3);
    if (value >= 0.5)
        return QColor(0xFF, 0x98, 0x00);
    return QColor(0xF4, 0x43, 0x36);
}

QString UploadProgressBar::percentText(double value) {
    return QString::number(std::lround(value * 100)) + QLatin1Char('%');
}

// The match is exact and case-sensitive; an empty or unknown type gets the plain upload icon.
QString UploadProgressBar::iconNameFor(const QString& fileType) {
    if (fileType == QLatin1String("video"))
        return QStringLiteral("videocam");
    if (fileType == QLatin1String("image"))
        return QStringLiteral("image");
    if (fileType == QLatin1String("audio"))
        return QStringLiteral("audiotrack");
    return QStringLiteral("upload");
}

QSize UploadProgressBar::sizeHint() const {
    // Adds up the rows paintEvent draws: 32 for the margins, 40 for the insets, 57.6 for the icon
    // row at its largest pulse, 16 gap, 8 bar, 12 gap and 18 for the last text line. That is
    // 183.6, rounded up to 184. A row added to the painting needs its height here, as the vertical
    // size policy is fixed.
    const qreal h = 2 * kUploadBarMargin + 2 * kUploadBarInset + kUploadBarCircle * 1.2 + 16 +
                    kUploadBarTrack + 12 + 18;
    return {420, int(std::ceil(h))};
}

QSize UploadProgressBar::minimumSizeHint() const {
    return {240, sizeHint().height()};
}

QRectF UploadProgressBar::cardRect() const {
    return QRectF(rect()).adjusted(kUploadBarMargin, kUploadBarMargin, -kUploadBarMargin,
                                   -kUploadBarMargin);
}

void UploadProgressBar::placeCloseButton() {
    const QRectF card = cardRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QSize size(32, 32);
    // 0.6 of the circle is half the icon row, so this is the rowCenter of paintEvent: 16 + 20 +
    // 28.8 = 64.8 px from the top. In a left-to-right widget 420 px wide the button's left edge
    // lands at 404 - 20 - 32 = 352.
    const qreal rowCenter = card.top() + kUploadBarInset + kUploadBarCircle * 0.6;
    const qreal x =
        rtl ? card.left() + kUploadBarInset : card.right() - kUploadBarInset - size.width();
    m_close->setGeometry(QRect(QPoint(int(x), int(rowCenter - size.height() / 2.0)), size));
}

void UploadProgressBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCloseButton();
}

void UploadProgressBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeCloseButton();
    if (m_pulseAnimation->state() != QAbstractAnimation::Running)
        m_pulseAnimation->start();
}

void UploadProgressBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Paused rather than stopped, so the pulse asks for no repaints while hidden and start() in
    // showEvent carries on from the same point.
    m_pulseAnimation->pause();
}

void UploadProgressBar::paintEvent(QPaintEvent*) {
    const ThemeData& theme = ThemeData::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Taken from the animated value, so the colour passes through the thresholds on the way to the
    // target.
    const QColor color = colorFor(m_shown);
    const QColor secondary = theme.isDark() ? theme.colors.textSecondary : kUploadGrey600;

    paintSoftShadow(p, card, 16, QColor(0, 0, 0, 26), 4, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.colors.card);
    p.drawRoundedRect(card, 16, 16);

    const QRectF inner =
        card.adjusted(kUploadBarInset, kUploadBarInset, -kUploadBarInset, -kUploadBarInset);
    const qreal rowHeight = kUploadBarCircle * 1.2;
    const qreal rowCenter = inner.top() + rowHeight / 2;

    // Leading: the pulsing icon in its tinted circle.
    const qreal circle = kUploadBarCircle * m_pulse;
    const qreal circleX =
        rtl ? inner.right() - kUploadBarCircle * 0.6 : inner.left() + kUploadBarCircle * 0.6;
    const QRectF circleRect(circleX - circle / 2, rowCenter - circle / 2, circle, circle);
    p.setBrush(withAlpha(color, 0.1));
    p.drawEllipse(circleRect);
    const int iconSize = qMax(1, int(std::lround(24 * m_pulse)));
    const QPixmap icon =
        Icons::pixmap(iconNameFor(m_fileType), color, iconSize, devicePixelRatioF());
    p.drawPixmap(QPointF(circleX - iconSize / 2.0, rowCenter - iconSize / 2.0), icon);

    // Trailing: the close button (a child widget), then the percentage badge.
    QFont badgeFont = theme.font({14, QFont::Bold, {}});
    badgeFont.setPixelSize(14);
    const QFontMetricsF badgeMetrics(badgeFont);
    const QString percent = percentText(m_shown);
    // The additions are padding for both sides together: 12 px left and right, 6 px above and
    // below.
    const QSizeF badgeSize(badgeMetrics.horizontalAdvance(percent) + 24,
                           badgeMetrics.height() + 12);
    // The button's width of 32 from placeCloseButton and a gap of 8; a wider button there needs
    // more room here.
    const qreal closeSpace = 32 + 8;
    const qreal badgeX =
        rtl ? inner.left() + closeSpace : inner.right() - closeSpace - badgeSize.width();
    const QRectF badge(badgeX, rowCenter - badgeSize.height() / 2, badgeSize.width(),
                       badgeSize.height());
    p.setBrush(withAlpha(color, 0.1));
    p.drawRoundedRect(badge, 20, 20);
    p.setFont(badgeFont);
    p.setPen(color);
    p.drawText(badge, Qt::AlignCenter, percent);

    // The texts between them.
    const qreal textStart = rtl ? badge.right() + 16 : circleX + kUploadBarCircle * 0.6 + 16;
    const qreal textEnd = rtl ? circleX - kUploadBarCircle * 0.6 - 16 : badge.left() - 16;
    QFont titleFont = theme.font({16, QFont::DemiBold, {}});
    titleFont.setPixelSize(16);
    QFont subFont = theme.font({14, QFont::Normal, {}});
    subFont.setPixelSize(14);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subMetrics(subFont);
    const qreal textTop = rowCenter - (titleMetrics.height() + 4 + subMetrics.height()) / 2;
    // On a narrow card the end can fall before the start; the width is then 0 instead of negative,
    // and the title is elided to what is left.
    const QRectF titleRect(textStart, textTop, qMax(0.0, textEnd - textStart),
                           titleMetrics.height());
    const Qt::Alignment align = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    p.setFont(titleFont);
    p.setPen(theme.colors.textPrimary);
    p.drawText(titleRect, align,
               titleMetrics.elidedText(title(), Qt::ElideRight, titleRect.width()));
    p.setFont(subFont);
    p.setPen(secondary);
    p.drawText(QRectF(textStart, titleRect.bottom() + 4, titleRect.width(), subMetrics.height()),
               align, uploadingText());

    // The bar fills from the left edge whatever the reading direction.
    const QRectF track(inner.left(), inner.top() + rowHeight + 16, inner.width(), kUploadBarTrack);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.isDark() ? theme.colors.outlineVariant : kUploadGrey200);
    p.drawRoundedRect(track, 4, 4);
    const qreal fillWidth = track.width() * qBound(0.0, m_shown, 1.0);
    if (fillWidth > 0) {
        const QRectF fill(track.left(), track.top(), fillWidth, track.height());
        paintSoftShadow(p, fill, 4, withAlpha(color, 0.3), 2, 4);
        QLinearGradient gradient(fill.topLeft(), fill.topRight());
        gradient.setColorAt(0, withAlpha(color, 0.8));
        gradient.setColorAt(1, color);
        p.setBrush(gradient);
        p.drawRoundedRect(fill, 4, 4);
        // A white veil over the gradient that breathes with the icon: its alpha goes from 81 at a
        // pulse of 0.8 to 122 at 1.2.
        p.setBrush(QColor(255, 255, 255, int(255 * qBound(0.0, 0.4 * m_pulse, 1.0))));
        p.drawRoundedRect(fill, 4, 4);
    }

    QFont smallFont = theme.font({12, QFont::Normal, {}});
    smallFont.setPixelSize(12);
    p.setFont(smallFont);
    p.setPen(secondary);
    p.drawText(
        QRectF(inner.left(), track.bottom() + 12, inner.width(), QFontMetricsF(smallFont).height()),
        align, uploadingText());
}

} // namespace halvio
