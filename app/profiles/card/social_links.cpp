/*
 * Turns the social addresses of a profile row into a wrapping line of chips. The service table
 * drives it: the constructor looks up each service's key in the row, and addItem makes a chip
 * where the address text is not empty. Clicking a chip hands its address to ProfileLinkOpener. The
 * table also carries a tooltip and a colour for the details card, which the chips here do not use.
 */
#include "app/profiles/card/social_links.h"

#include "app/core/app_theme.h"
#include "app/profiles/card/profile_card_text.h"
#include "app/profiles/card/profile_link_opener.h"
#include "app/profiles/card/wrap_layout.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QFontMetrics>
#include <QGraphicsDropShadowEffect>
#include <QJsonObject>
#include <QPainter>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace halvio {

const QList<SocialLinks::Service>& SocialLinks::services() {
    // The order here is the order of the chips. Each key must match the profile row's field name,
    // as it is used for the lookup and in the chip's object name.
    static const QList<Service> list{
        {u"facebook_url"_s, u"Facebook"_s, u"Facebook"_s, QColor(0x1877F2), QColor(0x1877F2),
         u"f"_s},
        {u"twitter_url"_s, u"Twitter/X"_s, u"X (Twitter)"_s, QColor(0x1DA1F2), QColor(Qt::black),
         u"X"_s},
        {u"linkedin_url"_s, u"LinkedIn"_s, u"LinkedIn"_s, QColor(0x0A66C2), QColor(0x0A66C2),
         u"in"_s},
        {u"instagram_url"_s, u"Instagram"_s, u"Instagram"_s, QColor(0x8E24AA), QColor(0xE1306C),
         u"IG"_s},
        {u"tiktok_url"_s, u"TikTok"_s, QString(), QColor(Qt::black), QColor(Qt::black), u"TT"_s},
        {u"pinterest_url"_s, u"Pinterest"_s, QString(), QColor(0xE60023), QColor(0xE60023), u"P"_s},
    };
    return list;
}

QIcon SocialLinks::markIcon(const Service& service, const QColor& color, int diameter) {
    // The pixmap has twice the pixels and a ratio of 2, so the drawing below works in logical
    // units: a diameter of 28 gives 56 by 56 pixels.
    QPixmap pm(diameter * 2, diameter * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, diameter, diameter));
    QFont f = p.font();
    f.setBold(true);
    // Integer arithmetic: a diameter of 28 gives 56 / 5 = 11 pixels.
    f.setPixelSize(diameter * 2 / 5);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, diameter, diameter), Qt::AlignCenter, service.mark);
    return QIcon(pm);
}

SocialLinks::SocialLinks(const QJsonObject& profile, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"socialLinks"_s);
    // The layout must be in place before the loop, since addItem adds its chips through layout().
    auto* layout = new WrapLayout(8, 8, this);
    layout->setContentsMargins(12, 8, 12, 8);
    for (const Service& service : services())
        addItem(service, ProfileCardText::textOf(profile.value(service.key)));
    // A zero fixed size is what ProfileSection::isEmptyBox() looks for, so a section given this
    // widget drops it.
    if (m_chips.isEmpty())
        setFixedSize(0, 0);
}

void SocialLinks::addItem(const Service& service, const QString& address) {
    if (address.isEmpty())
        return;
    auto* chip = new QPushButton(this);
    chip->setObjectName(u"social_"_s + service.key);
    chip->setIcon(markIcon(service, service.aboutColor, 28));
    chip->setIconSize(QSize(28, 28));
    QFont f = chip->font();
    f.setPixelSize(13);
    f.setWeight(QFont::Medium);
    chip->setFont(f);
    // Measured with the font just set, so that a label wider than 160 pixels is cut to fit.
    chip->setText(QFontMetrics(f).elidedText(service.aboutLabel, Qt::ElideRight, 160));
    chip->setToolTip(address);
    chip->setCursor(Qt::PointingHandCursor);
    // The icon's 28 plus 4 above and below makes 36, so a radius of 18 rounds the ends fully.
    chip->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none;"
                        " border-radius: 18px; padding: 4px 12px 4px 6px; }"_s.arg(
                            AppTheme::css(ThemeData::of(chip).colors.card),
                            AppTheme::css(ThemeData::of(chip).colors.textPrimary)));
    auto* shadow = new QGraphicsDropShadowEffect(chip);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 30));
    chip->setGraphicsEffect(shadow);
    // The address is captured by value, as the reference ends with this call while the chip lives
    // on.
    connect(chip, &QPushButton::clicked, this,
            [this, address] { spawn(ProfileLinkOpener::launch(this, address, false)); });
    layout()->addWidget(chip);
    m_chips.append(chip);
}

} // namespace halvio
