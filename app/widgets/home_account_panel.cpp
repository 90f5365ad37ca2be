/*
 * Builds a scrollable column of a header and two labelled groups of clickable entries, all within
 * the constructor. Each entry goes through the local add helper, which has buildItem make the
 * tile, ties its click to one of the panel's signals and appends it to the list. buildItem in turn
 * asks entryPixmap for the picture. The panel keeps no record of what was chosen: a click only
 * emits a signal, and whoever is connected decides what follows.
 */
#include "app/widgets/home_account_panel.h"

#include "app/main.h"
#include "app/widgets/home_active_svg_icon.h"
#include "platform/ui/icons.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLabel* groupLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        u"color:#757575;font-size:12px;font-weight:bold;padding:10px 6px 4px 6px;"_s);
    return label;
}

// The entry's picture: its asset when the application has it, else an icon of the font.
QPixmap entryPixmap(const QString& asset, const QString& fallbackIcon, bool dark) {
    if (auto data = ActiveSvgIcon::loadAsset(asset)) {
        QImage image = QImage::fromData(*data, "svg");
        // Data that loads but cannot be decoded as SVG leaves a null image and falls through to
        // the font icon. Scaling keeps the proportions, so a 44 by 22 picture comes out at 22 by
        // 11.
        if (!image.isNull())
            return QPixmap::fromImage(
                image.scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return Icons::pixmap(fallbackIcon, dark ? QColor(Qt::white) : QColor(0x42, 0x42, 0x42), 22);
}

} // namespace

HomeAccountPanel::HomeAccountPanel(QWidget* parent)
    : QFrame(parent) {
    // The style below selects by this object name, so the border and rounding stay on the panel
    // and do not spread to the frames and labels inside it. Renaming one without the other drops
    // the frame.
    setObjectName(u"account_panel"_s);
    setStyleSheet(
        u"#account_panel{background:white;border:1px solid #e0e0e0;border-radius:14px;}"_s);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 30));
    setGraphicsEffect(shadow);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width; without it the column would keep its own size
    // when the panel is resized.
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(u"background:transparent;"_s);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(8, 10, 8, 10);
    list->setSpacing(6);

    auto* header = new QFrame(content);
    header->setObjectName(u"account_panel_header"_s);
    header->setStyleSheet(u"#account_panel_header{border-radius:12px;background:qlineargradient("
                          u"x1:0,y1:0,x2:1,y2:1,stop:0 #f5f5f5,stop:1 #eeeeee);}"_s);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(14, 12, 14, 12);
    auto* title = new QLabel(u"الإعدادات والحساب"_s, header);
    title->setStyleSheet(u"font-size:18px;font-weight:800;"_s);
    auto* subtitle = new QLabel(u"تنظيم الحساب والتخصيص في مكان واحد"_s, header);
    subtitle->setStyleSheet(u"font-size:12.5px;color:#757575;"_s);
    headerLayout->addWidget(title);
    headerLayout->addWidget(subtitle);
    list->addWidget(header);

    const QString folder = u"assets/General settings icons/"_s;
    list->addWidget(groupLabel(u"التخصيص والحماية"_s, content));
    // Captures by reference, which holds because it is called only while the constructor runs. The
    // signal parameter is auto since it takes a pointer to a member function, handed straight to
    // connect.
    auto add = [&](const QString& file, const QString& icon, const QString& text,
                   const QString& sub, const QString& name, auto signal, bool danger = false) {
        auto* item = buildItem(folder + file, icon, text, sub, name, danger);
        // The cast relies on buildItem returning a QPushButton behind its QWidget pointer, so a
        // change of the tile's type there must be made here too. The click is linked signal to
        // signal, and its checked flag is dropped because the panel's signals take no argument.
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
    // Takes up the spare height, so the tiles stay packed at the top when the panel is taller than
    // the list.
    list->addStretch(1);
}

// Makes one tile: picture box, title with an optional subtitle, and a chevron, laid out inside a
// push button so that the whole surface is clickable. The caller connects the click and places the
// tile; danger only turns the title red.
QWidget* HomeAccountPanel::buildItem(const QString& asset, const QString& fallbackIcon,
                                     const QString& title, const QString& subtitle,
                                     const QString& name, bool danger) {
    const bool dark = themeModeNotifier().value() == ThemeMode::Dark;
    auto* tile = new QPushButton(this);
    tile->setObjectName(name);
    tile->setCursor(Qt::PointingHandCursor);
    tile->setStyleSheet(u"QPushButton{background:white;border:1px solid #e6e6e6;"
                        u"border-radius:12px;text-align:left;}"
                        u"QPushButton:hover{background:#fafafa;}"_s);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);

    auto* box = new QLabel(tile);
    box->setFixedSize(42, 42);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(u"background:#f5f5f5;border:1px solid #e0e0e0;border-radius:10px;"_s);
    box->setPixmap(entryPixmap(asset, fallbackIcon, dark));
    row->addWidget(box);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new QLabel(title, tile);
    titleLabel->setStyleSheet(danger ? u"font-size:14.5px;font-weight:bold;color:#b71c1c;"_s
                                     : u"font-size:14.5px;font-weight:bold;"_s);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(tile);
        sub->setStyleSheet(u"font-size:12px;color:#757575;"_s);
        // The subtitle is cut to 230 pixels once, here, and does not widen with the panel; the
        // tooltip keeps the full text.
        sub->setText(sub->fontMetrics().elidedText(subtitle, Qt::ElideRight, 230));
        sub->setToolTip(subtitle);
        texts->addWidget(sub);
    }
    // The stretch of 1 gives the texts all the free width, which pushes the chevron to the far
    // edge.
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(tile);
    chevron->setPixmap(Icons::pixmap(u"chevron_left"_s, QColor(0x9e, 0x9e, 0x9e), 18));
    row->addWidget(chevron);
    // A push button sizes itself by its own text and icon, not by a layout placed in it, so the
    // height is set by hand. The box needs 42 plus margins of 8 and 8, that is 58, which 60
    // covers.
    tile->setMinimumHeight(60);
    return tile;
}

} // namespace halvio
