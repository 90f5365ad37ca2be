/*
 * Shows a rounded box with an icon and a wrapping sentence in place of a shared post that cannot
 * be displayed. The constructor lays out the parts, and the theme callback gives them their
 * colours and the icon its picture.
 */
#include "app/post_card/body/shared_missing_notice.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>

namespace halvio {

QString SharedMissingNotice::text() {
    return QStringLiteral("تعذّر العثور على المنشور الأصلي أو لم يعد متاحًا");
}

SharedMissingNotice::SharedMissingNotice(QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("sharedMissing"));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    auto* label = new QLabel(text(), this);
    label->setObjectName(QStringLiteral("sharedMissingText"));
    label->setWordWrap(true);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The stretch gives the text all the width the icon leaves, while the icon stays level with
    // the first line.
    row->addWidget(label, 1);
    AppTheme::onThemeChange(this, [this, icon, label] {
        const QColor secondary = AppTheme::getTextSecondaryColor(this);
        const QColor ground =
            AppTheme::isDark(this) ? QColor(0x3A, 0x3B, 0x3C) : QColor(0xEE, 0xEE, 0xEE);
        // The selector must match the object name set above; it keeps the background and rounding
        // off the child labels.
        setStyleSheet(QStringLiteral("#sharedMissing { background:%1; border-radius:12px; }")
                          .arg(ground.name()));
        // HexArgb keeps any transparency of the theme's secondary colour.
        label->setStyleSheet(QStringLiteral("color:%1; background:transparent;")
                                 .arg(secondary.name(QColor::HexArgb)));
        icon->setPixmap(
            Icons::pixmap(QStringLiteral("error_outline"), secondary, 20, devicePixelRatioF()));
    });
}

} // namespace halvio
