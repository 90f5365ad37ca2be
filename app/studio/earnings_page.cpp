/*
 * Builds a fixed, scrollable page: a section for active features that holds just a message, then a
 * divider and one tile for each entry of inactiveFeatures. Three private helpers create the parts,
 * and the constructor sets their order. Colours that depend on the theme are applied in
 * onThemeChange callbacks, so the widgets stay and only their styling and icons are redone.
 */
#include "app/studio/earnings_page.h"

#include "app/awards/awards_ui.h"
#include "app/core/app_theme.h"
#include "platform/ui/svg_system.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The tiles appear in this order. Each title is also the accessible name of its tile, and each
// path is opened by featureIcon.
QList<EarningsPage::EarningFeature> EarningsPage::inactiveFeatures() {
    return {{u"الربح من الفيديوهات"_s, u":/assets/money/video.svg"_s},
            {u"المكافآت"_s, u":/assets/money/reward.svg"_s},
            {u"الاشتراكات"_s, u":/assets/money/subscriptions.svg"_s},
            {u"الإعلانات"_s, u":/assets/money/ads.svg"_s},
            {u"الهدايا والبث المباشر"_s, u":/assets/money/gift.svg"_s}};
}

QPixmap EarningsPage::featureIcon(const QString& path, bool dark, const QColor& iconColor, int size,
                                  qreal dpr) {
    // The pixmap is sized in physical pixels but painted in logical ones: size 28 at a ratio of 2
    // gives 56 by 56 pixels, while the painter still works from 0 to 28.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content. It must start transparent, because the tinting below
    // takes its shape from the alpha already there.
    pixmap.fill(Qt::transparent);
    const auto picture = SvgSystem::instance().open(path);
    QPainter p(&pixmap);
    picture->render(&p, QRectF(0, 0, size, size), Qt::IgnoreAspectRatio);
    // SourceIn keeps the fill only where the picture has painted, in proportion to its alpha, so
    // the picture's own colours are lost but its soft edges remain. In the light theme those
    // colours are kept.
    if (dark) {
        // One flat colour over the picture's own shape.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(0, 0, size, size), iconColor);
    }
    return pixmap;
}

EarningsPage::EarningsPage(QWidget* parent)
    : QWidget(parent) {
    QVBoxLayout* body = AwardsUi::scaffold(this, u"الربح"_s, u"earningsPage"_s);
    QVBoxLayout* col = nullptr;
    // scroll hands back the layout for the content through col, and the widgets added to it take
    // the scrolled widget as their parent.
    QScrollArea* area = AwardsUi::scroll(this, &col);
    QWidget* inner = area->widget();
    col->addWidget(AwardsUi::label(u"أقسام الربح"_s, inner, 18, true));
    col->addWidget(_sectionTitle(u"الميزات المفعلة"_s, inner));
    col->addWidget(_emptyActiveState(inner));
    auto* line = new QFrame(inner);
    line->setFrameShape(QFrame::HLine);
    line->setObjectName(u"earningsDivider"_s);
    col->addWidget(line);
    col->addWidget(_sectionTitle(u"ميزات غير مفعلة"_s, inner));
    for (const EarningFeature& feature : inactiveFeatures())
        col->addWidget(_featureTile(feature, inner));
    // The stretch takes up spare height, so the tiles stay together at the top of a tall window.
    col->addStretch();
    body->addWidget(area, 1);
}

QLabel* EarningsPage::_sectionTitle(const QString& text, QWidget* parent) {
    auto* title = AwardsUi::label(text, parent, 15, true);
    AppTheme::onThemeChange(title, [title] {
        title->setStyleSheet(u"color:%1;"_s.arg(AppTheme::getTextPrimaryColor(title).name()));
    });
    return title;
}

QWidget* EarningsPage::_emptyActiveState(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(u"earningsNoActive"_s);
    auto* col = new QVBoxLayout(box);
    auto* text = AwardsUi::label(u"لم يتم تفعيل أي ميزة حتى الآن. ستظهر هنا الميزات التي سيتم "
                                 u"تفعيلها قريباً."_s,
                                 box, 13);
    col->addWidget(text);
    // Capturing both raw pointers works because text is a child of box, so neither outlives the
    // other.
    AppTheme::onThemeChange(box, [box, text] {
        text->setStyleSheet(u"color:%1;"_s.arg(AppTheme::getTextSecondaryColor(box).name()));
        AwardsUi::box(box, Qt::transparent, AppTheme::getBorderColor(box), 12);
    });
    return box;
}

QWidget* EarningsPage::_featureTile(const EarningFeature& feature, QWidget* parent) {
    auto* tile = new QFrame(parent);
    tile->setObjectName(u"earningFeature"_s);
    tile->setAccessibleName(feature.title);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(tile);
    icon->setObjectName(u"earningFeatureIcon"_s);
    row->addWidget(icon);
    row->addWidget(AwardsUi::label(feature.title, tile, 14), 1);
    auto* badge = new QLabel(u"غير مفعلة"_s, tile);
    badge->setObjectName(u"earningFeatureBadge"_s);
    AwardsUi::chip(badge, QColor(0x9E9E9E), Qt::white, 10);
    row->addWidget(badge);
    // The callback needs its own copy of the path: feature refers to an element of a temporary
    // list that is gone once the constructor's loop ends.
    const QString path = feature.icon;
    AppTheme::onThemeChange(tile, [tile, icon, path] {
        // The icon's pixmap is set nowhere else. It is rendered anew on a theme change, since the
        // tint is painted into the pixels and a style sheet could not alter it.
        icon->setPixmap(featureIcon(path, AppTheme::isDark(tile), AppTheme::getIconColor(tile), 28,
                                    tile->devicePixelRatioF()));
        AwardsUi::box(tile, AppTheme::getSurfaceColor(tile), AppTheme::getBorderColor(tile), 12);
    });
    return tile;
}

} // namespace halvio
