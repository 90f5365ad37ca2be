/*
 * Builds a card with an icon, a title, a badge, a message, a note and one button, and shows it as
 * a dialog. The constructor lays the parts out from top to bottom; the static show functions
 * create the card, set the dialog options and hand it over. The small widget classes here paint
 * themselves from fixed or passed-in colours, so a theme change does not alter them. The button
 * closes the dialog.
 */
#include "app/core/coming_soon_overlay.h"

#include "app/core/app_theme.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kRed(0xE5, 0x39, 0x35);
const QColor kCard(Qt::white);
const QColor kInfoFill(0xE3, 0xF2, 0xFD);
const QColor kInfoBorder(0x90, 0xCA, 0xF9);
const QColor kInfoText(0x15, 0x65, 0xC0);

// A rounded box painted behind its children: the badge and the note keep their colours in both
// themes without a style sheet.
class RoundedBox : public QWidget {
public:
    // An invalid border colour means no outline. A negative radius means fully rounded ends,
    // worked out from the height at paint time.
    RoundedBox(const QColor& fill, const QColor& border, qreal radius, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
        , m_radius(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(m_border.isValid() ? QPen(m_border, 1) : QPen(Qt::NoPen));
        p.setBrush(m_fill);
        // The half-pixel inset centres the 1 px outline on whole pixels and keeps it from being
        // cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // For the 88 px icon box the inset height is 87, so the radius is 43.5 and the box becomes
        // a circle.
        const qreal radius = m_radius < 0 ? r.height() / 2 : m_radius;
        p.drawRoundedRect(r, radius, radius);
    }

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius;
};

// A push button that draws its own fill, focus ring and label. The base paintEvent is not called,
// so the style's frame and a button icon would not appear.
class AccentButton : public QPushButton {
public:
    AccentButton(const QString& text, const QColor& accent, QWidget* parent)
        : QPushButton(text, parent)
        , m_accent(accent) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(44);
        QFont f = font();
        f.setBold(true);
        setFont(f);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Pressed state: darker(115) divides the colour's brightness by 1.15.
        p.setBrush(isDown() ? m_accent.darker(115) : m_accent);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // The base class draws no focus mark here, so keyboard users rely on this dotted ring,
        // inset 3 px from the edge.
        if (hasFocus()) {
            p.setPen(QPen(kCard, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
        }
        p.setPen(kCard);
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    QColor m_accent;
};

} // namespace

ComingSoonOverlay::ComingSoonOverlay(const QString& icon, const QString& title,
                                     const QString& message, const QColor& accent, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"comingSoonOverlay"_s);
    // The card's text is Arabic; in rows such as the note, the first widget added lands on the
    // right.
    setLayoutDirection(Qt::RightToLeft);
    // A QWidget subclass paints a style sheet background only with this attribute, so the bound
    // card sheet depends on it.
    setAttribute(Qt::WA_StyledBackground);
    AppTheme::bind(this, AppTheme::Piece::ComingSoonCard);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    // Works on a copy, so the circle is a 10 % tint while the icon on it keeps the full accent.
    QColor circle = accent;
    circle.setAlphaF(0.1);
    auto* iconBox = new RoundedBox(circle, {}, -1, this);
    iconBox->setFixedSize(88, 88);
    auto* iconLabel = new QLabel(iconBox);
    iconLabel->setObjectName(u"comingSoonIcon"_s);
    // Rendered for the device pixel ratio the card has at construction; the pixmap is not redrawn
    // later.
    iconLabel->setPixmap(Icons::pixmap(icon, accent, 48, devicePixelRatioF()));
    iconLabel->setAlignment(Qt::AlignCenter);
    auto* iconLayout = new QVBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(iconLabel);
    layout->addWidget(iconBox, 0, Qt::AlignHCenter);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(u"comingSoonTitle"_s);
    // Callers supply the text, and plain format shows any markup in it literally.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(24);
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    layout->addWidget(titleLabel);

    auto* badge = new RoundedBox(accent, {}, -1, this);
    auto* badgeLabel = new QLabel(u"قريباً"_s, badge);
    badgeLabel->setObjectName(u"comingSoonBadge"_s);
    QFont badgeFont = badgeLabel->font();
    badgeFont.setBold(true);
    badgeLabel->setFont(badgeFont);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(16, 6, 16, 6);
    badgeLayout->addWidget(badgeLabel);
    layout->addWidget(badge, 0, Qt::AlignHCenter);

    auto* messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(u"comingSoonMessage"_s);
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setWordWrap(true);
    messageLabel->setAlignment(Qt::AlignCenter);
    QFont messageFont = messageLabel->font();
    messageFont.setPixelSize(16);
    messageLabel->setFont(messageFont);
    layout->addWidget(messageLabel);

    auto* note = new RoundedBox(kInfoFill, kInfoBorder, 12, this);
    auto* noteLayout = new QHBoxLayout(note);
    noteLayout->setContentsMargins(12, 12, 12, 12);
    noteLayout->setSpacing(8);
    auto* infoIcon = new QLabel(note);
    infoIcon->setPixmap(Icons::pixmap(u"info_outline"_s, kInfoText, 20, devicePixelRatioF()));
    infoIcon->setAlignment(Qt::AlignTop);
    auto* noteLabel = new QLabel(noteText(), note);
    noteLabel->setObjectName(u"comingSoonNote"_s);
    noteLabel->setWordWrap(true);
    noteLayout->addWidget(infoIcon);
    // Stretch 1 gives the text the width left over by the icon, which is what its word wrap works
    // against.
    noteLayout->addWidget(noteLabel, 1);
    layout->addWidget(note);

    auto* ok = new AccentButton(u"حسناً"_s, accent, this);
    ok->setObjectName(u"comingSoonOk"_s);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { closeDialog(this); });
    layout->addWidget(ok);
    // Focus given to the card lands on the button, so show() can focus the card without knowing
    // its parts.
    setFocusProxy(ok);
}

// Hides QWidget::show() for this type, so a call without arguments on a ComingSoonOverlay pointer
// does not compile. The message comes before the title here, the reverse of the constructor.
ComingSoonOverlay* ComingSoonOverlay::show(QWidget* from, const QString& icon,
                                           const QString& message, const QString& title) {
    auto* card = new ComingSoonOverlay(icon, title, message, kRed);
    DialogOptions options;
    // Leaves the button as the card's own way to close.
    options.dismissible = false;
    options.margin = 32;
    options.cornerRadius = 16;
    options.maxWidth = 440;
    options.background = kCard;
    showDialog(from, card, options);
    // Done after showDialog(), once the card is in its dialog; the focus proxy passes it on to the
    // button.
    card->setFocus();
    return card;
}

ComingSoonOverlay* ComingSoonOverlay::showLiveStream(QWidget* from) {
    return show(from, u"videocam"_s,
                u"نعمل على تطوير نظام البث المباشر الحقيقي مع تسجيل الفيديو والتفاعل المباشر. "
                u"ستكون الميزة متاحة قريباً بتجربة تضاهي أشهر منصات التواصل الاجتماعي العالمية."_s,
                u"البث المباشر الحقيقي"_s);
}

QString ComingSoonOverlay::noteText() {
    return u"نعمل على تطوير هذه الميزة لتقديم أفضل تجربة ممكنة"_s;
}

} // namespace halvio
