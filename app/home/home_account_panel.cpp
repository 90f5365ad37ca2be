#include "app/home/home_account_panel.h"

#include "app/core/active_svg_icon.h"
#include "app/core/app_theme.h"
#include "platform/ui/icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLabel* groupLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("panelRole", u"group"_s);
    return label;
}

// The entry's picture: its asset when the application has it, else an icon of the font. A
// given colour tints the asset (the dark theme); without one it keeps its own colours.
QPixmap panelEntryPixmap(const QString& asset, const QString& fallbackIcon, const QColor& tint,
                         const QColor& fallbackColor) {
    if (auto data = ActiveSvgIcon::loadAsset(asset)) {
        QImage image = QImage::fromData(*data, "svg");
        if (!image.isNull()) {
            image = image.scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (tint.isValid()) {
                QPainter painter(&image);
                painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                painter.fillRect(image.rect(), tint);
            }
            return QPixmap::fromImage(image);
        }
    }
    return Icons::pixmap(fallbackIcon, fallbackColor, 22);
}

} // namespace

HomeAccountPanel::HomeAccountPanel(QWidget* parent)
    : QFrame(parent) {
    setObjectName(u"account_panel"_s);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setObjectName(u"account_panel_scroll"_s);
    scroll->viewport()->setObjectName(u"account_panel_viewport"_s);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(u"account_panel_content"_s);
    scroll->setWidget(content);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(8, 10, 8, 10);
    list->setSpacing(6);

    auto* header = new QFrame(content);
    header->setObjectName(u"account_panel_header"_s);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 12, 14, 12);
    auto* title = new QLabel(u"الإعدادات والحساب"_s, header);
    title->setObjectName(u"account_panel_title"_s);
    auto* subtitle = new QLabel(u"تنظيم الحساب والتخصيص في مكان واحد"_s, header);
    subtitle->setObjectName(u"account_panel_subtitle"_s);
    headerLayout->addWidget(title);
    headerLayout->addWidget(subtitle);
    list->addWidget(header);

    const QString folder = u"assets/General settings icons/"_s;
    list->addWidget(groupLabel(u"التخصيص والحماية"_s, content));
    auto add = [&](const QString& file, const QString& icon, const QString& text,
                   const QString& sub, const QString& name, auto signal, bool danger = false) {
        auto* item = buildItem(folder + file, icon, text, sub, name, danger);
        connect(static_cast<QPushButton*>(item), &QPushButton::clicked, this, signal);
        list->addWidget(item);
    };
    add(u"الاعدادات.svg"_s, u"settings"_s, u"الإعدادات"_s, u"إعدادات التطبيق والتفضيلات"_s,
        u"account_panel_settings"_s, &HomeAccountPanel::settingsRequested);
    add(u"الامان.svg"_s, u"security"_s, u"الأمان والخصوصية"_s,
        u"الحماية، الخصوصية، وإدارة الأمان"_s, u"account_panel_security"_s,
        &HomeAccountPanel::securityRequested);
    add(u"التواصل.svg"_s, u"support_agent"_s, u"التواصل والدعم"_s, u"مركز المساعدة والدعم"_s,
        u"account_panel_support"_s, &HomeAccountPanel::supportRequested);
    list->addWidget(groupLabel(u"الحساب والأدوات"_s, content));
    add(u"الصفحات.svg"_s, u"apps"_s, u"الصفحات"_s, u"صفحات التطبيق والخدمات"_s,
        u"account_panel_pages"_s, &HomeAccountPanel::pagesRequested);
    add(u"الحسابات.svg"_s, u"manage_accounts"_s, u"الحسابات"_s, u"إدارة الحسابات المتعددة"_s,
        u"account_panel_accounts"_s, &HomeAccountPanel::accountsRequested);
    add(u"شارك.svg"_s, u"share"_s, u"شارك التطبيق"_s, u"ادعُ أصدقاءك لاستخدام Halvio"_s,
        u"account_panel_share"_s, &HomeAccountPanel::shareRequested);
    add(u"خروج.svg"_s, u"logout"_s, u"تسجيل الخروج"_s, QString(), u"account_panel_logout"_s,
        &HomeAccountPanel::logoutRequested, true);
    list->addStretch(1);

    applyTheme();
    // Its rules are in the application's sheet; shadow and pictures follow the theme here.
    ThemeData::current().listen(this, [this](const ThemeData&) { applyTheme(); });
}

void HomeAccountPanel::applyTheme() {
    const bool dark = ThemeData::of(this).isDark();
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect()))
        shadow->setColor(dark ? QColor(0, 0, 0, 102) : QColor(0, 0, 0, 30));
    // In the dark theme the pictures take the theme's icon colour, in the light one their own.
    const QColor tint = dark ? AppTheme::getIconColor(this) : QColor();
    const QColor fallback = AppTheme::getIconColor(this, QColor(0x42, 0x42, 0x42));
    for (const auto& icon : std::as_const(m_icons))
        icon.box->setPixmap(panelEntryPixmap(icon.asset, icon.fallbackIcon, tint, fallback));
}

QWidget* HomeAccountPanel::buildItem(const QString& asset, const QString& fallbackIcon,
                                     const QString& title, const QString& subtitle,
                                     const QString& name, bool danger) {
    auto* tile = new QPushButton(this);
    tile->setObjectName(name);
    tile->setProperty("panelRole", u"entry"_s);
    tile->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);

    auto* box = new QLabel(tile);
    box->setFixedSize(42, 42);
    box->setAlignment(Qt::AlignCenter);
    box->setProperty("panelRole", u"iconBox"_s);
    m_icons.append({box, asset, fallbackIcon});
    row->addWidget(box);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, tile);
    titleLabel->setProperty("panelRole", danger ? u"dangerTitle"_s : u"entryTitle"_s);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(tile);
        sub->setProperty("panelRole", u"entrySubtitle"_s);
        sub->setText(sub->fontMetrics().elidedText(subtitle, Qt::ElideRight, 230));
        sub->setToolTip(subtitle);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(tile);
    chevron->setProperty("panelRole", u"chevron"_s);
    chevron->setPixmap(Icons::pixmap(u"chevron_left"_s, QColor(0x9e, 0x9e, 0x9e), 18));
    row->addWidget(chevron);
    tile->setMinimumHeight(60);
    return tile;
}

} // namespace halvio
