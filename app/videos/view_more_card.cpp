/*
 * Builds a fixed-size, clickable card with a play mark and a caption; a left click runs the
 * callback given at construction and hands it the card itself.
 */
#include "app/videos/view_more_card.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"

#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ViewMoreCard::ViewMoreCard(int width, int height, std::function<void(QWidget*)> openVideosSection,
                           QWidget* parent)
    : QFrame(parent)
    , m_open(std::move(openVideosSection)) {
    setObjectName(u"view_more_card"_s);
    setFixedSize(width, height);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        u"ViewMoreCard { background: %1; border: 1px solid %2; border-radius: 12px; }"_s.arg(
            AppTheme::css(AppTheme::getSurfaceColor(this)),
            AppTheme::css(QColor(0xBD, 0xBD, 0xBD))));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    auto* patch = new QLabel(this);
    patch->setFixedSize(64, 64);
    patch->setAlignment(Qt::AlignCenter);
    patch->setPixmap(
        Icons::pixmap(u"play_arrow"_s, QColor(0x21, 0x96, 0xF3), 40, devicePixelRatioF()));
    // A radius of half the 64 px side makes the patch a circle; alpha 31 of 255 tints it at about
    // 12 percent.
    patch->setStyleSheet(
        u"background: %1; border-radius: 32px;"_s.arg(AppTheme::css(QColor(33, 150, 243, 31))));
    column->addWidget(patch, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    auto* label = new QLabel(u"عرض المزيد"_s, this);
    label->setObjectName(u"view_more_label"_s);
    QFont f = label->font();
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void ViewMoreCard::_openVideosSection() {
    // Calling an empty std::function throws, so a card built without a callback ignores the click.
    if (m_open)
        m_open(this);
}

void ViewMoreCard::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, even when the pointer was dragged off
    // it meanwhile; the rect test lets that drag cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _openVideosSection();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
