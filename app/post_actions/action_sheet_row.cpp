/*
 * Draws one tappable row of an action sheet: an icon, a title with an optional subtitle, and an
 * optional arrow. The constructor builds the widgets and their texts once, then hands AppTheme a
 * callback that sets the colours and pictures. The icon comes from a packaged SVG when it exists,
 * otherwise from a glyph. Mouse and keyboard both end in the clicked signal.
 */
#include "app/post_actions/action_sheet_row.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/svg_system.h"

#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kActionRowRed(0xE5, 0x39, 0x35);

// The SVG drawn in one colour (the theme's text colour), as the sheets show assets.
QPixmap actionRowTintedSvg(const QString& resource, const QColor& color, int size, qreal dpr) {
    const auto picture = SvgSystem::instance().open(resource);
    if (!picture->isValid())
        return {};
    // The pixmap holds device pixels, 44 by 44 for size 22 at a ratio of 2, while the painter
    // keeps working in 0 to 22.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    picture->render(&painter, QRectF(0, 0, size, size), Qt::IgnoreAspectRatio);
    // SourceIn keeps the alpha already drawn and replaces its colour, so the fill tints the
    // picture's shape and leaves the rest transparent. It must come after render.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(0, 0, size, size), color);
    return pixmap;
}

} // namespace

ActionSheetRow::ActionSheetRow(const Look& look, QWidget* parent)
    : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The style sheet selects on this property. QLabel is a QFrame too, so a bare QFrame selector
    // would match the labels as well.
    setProperty("actionSheetRow", true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);

    auto* icon = new QLabel(this);
    icon->setObjectName(u"actionRowIcon"_s);
    icon->setFixedSize(22, 22);
    icon->setStyleSheet(u"border: none;"_s);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(look.title, this);
    m_title->setObjectName(u"actionRowTitle"_s);
    m_title->setFont(ThemeData::of(this).font({16, QFont::DemiBold, {}}));
    m_title->setWordWrap(true);
    texts->addWidget(m_title);
    m_subtitle = new QLabel(look.subtitle, this);
    m_subtitle->setObjectName(u"actionRowSubtitle"_s);
    m_subtitle->setFont(ThemeData::of(this).font({14, QFont::Normal, {}}));
    m_subtitle->setWordWrap(true);
    m_subtitle->setVisible(!look.subtitle.isEmpty());
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    QLabel* arrow = nullptr;
    if (look.showArrow) {
        arrow = new QLabel(this);
        arrow->setStyleSheet(u"border: none;"_s);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }

    // Packaged assets live under ":/" + their path.
    const QString resource = look.assetPath.isEmpty() ? QString() : u":/"_s + look.assetPath;
    // A path that names no packaged file falls back to the glyph.
    m_drawsAsset = !resource.isEmpty() && QFile::exists(resource);
    // Drawn again in each theme: a sheet built before a switch kept the other theme's ink.
    AppTheme::onThemeChange(this, [this, look, resource, icon, arrow] {
        setStyleSheet(
            u"QFrame[actionSheetRow=\"true\"] { border: 1px solid %1; border-radius: 12px; }"_s.arg(
                AppTheme::getBorderColor(this).name()));
        const qreal dpr = devicePixelRatioF();
        if (m_drawsAsset) {
            const QColor ink = AppTheme::isDark(this) ? Qt::white : Qt::black;
            icon->setPixmap(actionRowTintedSvg(resource, ink, 22, dpr));
        } else {
            // A valid glyph colour wins even in a destructive row, whose title stays red
            // regardless; without one, destructive gives red and other rows the theme's icon
            // colour.
            m_glyphColor = look.glyphColor.isValid()
                               ? look.glyphColor
                               : (look.destructive ? kActionRowRed : AppTheme::getIconColor(this));
            icon->setPixmap(Icons::pixmap(look.glyph, m_glyphColor, 22, dpr));
        }
        const QColor titleColor =
            look.destructive ? kActionRowRed : AppTheme::getTextPrimaryColor(this);
        m_title->setStyleSheet(u"border: none; color: %1;"_s.arg(titleColor.name()));
        m_subtitle->setStyleSheet(
            u"border: none; color: %1;"_s.arg(AppTheme::getTextSecondaryColor(this).name()));
        if (arrow)
            // Forward is to the left in a right-to-left layout.
            arrow->setPixmap(
                Icons::pixmap(u"chevron_left"_s, AppTheme::getTextSecondaryColor(this), 18, dpr));
    });
}

QString ActionSheetRow::title() const {
    return m_title->text();
}

QString ActionSheetRow::subtitle() const {
    return m_subtitle->text();
}

// A press dragged off the row and released outside does not click. The row is used again after the
// signal, so a slot must not delete it at once.
void ActionSheetRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

void ActionSheetRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        // Returning without the base call keeps the key from reaching the parent; other keys go to
        // the base class, which passes them on.
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace halvio
