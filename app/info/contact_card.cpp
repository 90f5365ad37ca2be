/*
 * Makes a card behave like a button: the constructor stacks icon, title and value, and the two
 * event handlers turn a left click or an activation key into clicked(). The card does not know
 * what its click does; phoneAndMail() builds the usual pair and connects each card to the action
 * passed in.
 */
#include "app/info/contact_card.h"

#include "app/core/app_theme.h"
#include "app/info/info_style.h"
#include "app/info/support_contacts.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace halvio {

ContactCard::ContactCard(const QString& objectName, const QString& icon, const QString& title,
                         const QString& value, QWidget* parent)
    : InfoCard(parent) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // Strong focus lets the card be reached by Tab as well as by click; without focus,
    // keyPressEvent() would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto* glyph = new QLabel(this);
    glyph->setAlignment(Qt::AlignCenter);
    // The icon name is captured by value because the callback outlives the constructor's
    // arguments.
    AppTheme::onThemeChange(
        glyph, [glyph, icon] { glyph->setPixmap(Icons::pixmap(icon, InfoStyle::brandRed, 32)); });
    column()->addWidget(glyph);
    auto* t = InfoStyle::label(title, 15, true, InfoStyle::primary(), this);
    t->setAlignment(Qt::AlignCenter);
    column()->addWidget(t);
    auto* v = InfoStyle::label(value, 12, false, InfoStyle::secondary(), this);
    v->setAlignment(Qt::AlignCenter);
    column()->addWidget(v);
}

std::pair<ContactCard*, ContactCard*> ContactCard::phoneAndMail(const QString& prefix,
                                                                const std::function<void()>& phone,
                                                                const std::function<void()>& mail,
                                                                QBoxLayout* into, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* phoneCard =
        new ContactCard(prefix + QStringLiteral("_phone_card"), QStringLiteral("phone"),
                        QStringLiteral("اتصل بنا"), SupportContacts::phone(), parent);
    auto* mailCard = new ContactCard(prefix + QStringLiteral("_mail_card"), QStringLiteral("email"),
                                     QStringLiteral("راسلنا"), SupportContacts::email(), parent);
    row->addWidget(phoneCard, 1);
    row->addWidget(mailCard, 1);
    into->addLayout(row);
    // The parent is the context of both connections, so it must not be null, and the actions stop
    // being called once it is destroyed.
    QObject::connect(phoneCard, &ContactCard::clicked, parent, phone);
    QObject::connect(mailCard, &ContactCard::clicked, parent, mail);
    return {phoneCard, mailCard};
}

// Qt sends the release to the widget that was pressed, even if the pointer has left it. On a card
// 160 wide, a release at x = 200 fails the rect() test and does nothing, so a press can be
// cancelled by dragging away.
void ContactCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ContactCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        Q_EMIT clicked();
        return;
    }
    InfoCard::keyPressEvent(event);
}

} // namespace halvio
