/*
 * Draws a verification mark in blue or gold and opens a small explanatory dialog on a left click.
 * The public constructor delegates to the protected one with gold off, so the gold form is
 * reserved for subclasses. From then on m_gold selects the icon colour and the dialog's wording,
 * and showInfo() builds new content for each click.
 */
#include "app/profiles/identity/interactive_verified_badge.h"

#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QColor verifiedBlue(0x18, 0x77, 0xF2);
const QColor verifiedGold(0xF5, 0xB3, 0x01);
} // namespace

InteractiveVerifiedBadge::InteractiveVerifiedBadge(int size, const QString& displayName,
                                                   const QString& userId, QWidget* parent)
    : InteractiveVerifiedBadge(size, displayName, userId, false, parent) {}

// The size is raised to at least 8 before it fixes the widget, so a request for 0 or 5 gives an 8
// pixel mark.
InteractiveVerifiedBadge::InteractiveVerifiedBadge(int size, const QString& displayName,
                                                   const QString& userId, bool gold,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_size(std::max(8, size))
    , m_displayName(displayName)
    , m_userId(userId)
    , m_gold(gold) {
    setObjectName(gold ? u"goldVerifiedBadge"_s : u"verifiedBadge"_s);
    setFixedSize(m_size, m_size);
    setCursor(Qt::PointingHandCursor);
    setToolTip(gold ? u"حساب موثّق بالشارة الذهبية"_s : u"حساب موثّق"_s);
}

void InteractiveVerifiedBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0,
                       Icons::pixmap(u"verified"_s, m_gold ? verifiedGold : verifiedBlue, m_size,
                                     devicePixelRatioF()));
}

void InteractiveVerifiedBadge::mouseReleaseEvent(QMouseEvent* event) {
    // The widget that took the press also gets the release when the pointer has left it, so the
    // bounds test lets a user cancel by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        showInfo();
    // The base handler ignores the event, so the release can travel on to the parent widget even
    // when the dialog was opened.
    QWidget::mouseReleaseEvent(event);
}

void InteractiveVerifiedBadge::showInfo() {
    auto* content = new QWidget;
    content->setObjectName(u"verificationInfo"_s);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 16);
    auto* title = new QLabel(m_gold ? u"توثيق ذهبي"_s : u"حساب موثّق"_s, content);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(m_displayName + (m_gold ? u" يحمل شارة التوثيق الذهبية."_s
                                                    : u" حساب موثّق من فريق Halvio."_s),
                            content);
    text->setWordWrap(true);
    auto* ok = new QPushButton(u"حسناً"_s, content);
    ok->setObjectName(u"verificationInfoOk"_s);
    // With content as the context object the connection ends when it is destroyed, so the captured
    // pointer is not used afterwards.
    QObject::connect(ok, &QPushButton::clicked, content, [content] { closeDialog(content); });
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignLeft);
    showDialog(this, content);
}

} // namespace halvio
