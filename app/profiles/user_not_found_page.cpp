/*
 * Builds the page shown when a profile address leads to no user: a bold title, then a centred card
 * with an icon, an explanation and two buttons. Everything is created once in the constructor, and
 * the only behaviour afterwards is in the two click handlers, which navigate from the page's own
 * place in the widget tree.
 */
#include "app/profiles/user_not_found_page.h"

#include "app/core/navigation.h"
#include "app/profiles/profile_labels.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

UserNotFoundPage::UserNotFoundPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"userNotFound"_s);
    // Set on the page itself, because child widgets inherit the direction unless they set their
    // own.
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    QLabel* title = makeProfileBoldLabel(u"المستخدم غير موجود"_s, this);
    title->setObjectName(u"userNotFoundTitle"_s);
    column->addWidget(title);
    column->addStretch(1);
    auto* card = new QFrame(this);
    card->setObjectName(u"userNotFoundCard"_s);
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(420);
    auto* inner = new QVBoxLayout(card);
    auto* badge = new QLabel(card);
    badge->setPixmap(Icons::pixmap(u"person_off"_s, QColor(QRgb(0xFF9E9E9E)), 56));
    badge->setAlignment(Qt::AlignCenter);
    inner->addWidget(badge);
    QLabel* heading = makeProfileBoldLabel(u"هذا المستخدم غير موجود"_s, card);
    heading->setAlignment(Qt::AlignCenter);
    inner->addWidget(heading);
    auto* line = new QLabel(u"تأكد من صحة اسم المستخدم أو جرّب رابطًا آخر."_s, card);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    inner->addWidget(line);
    auto* back = new QPushButton(Icons::icon(u"arrow_back"_s), u"العودة"_s, card);
    back->setObjectName(u"userNotFoundBack"_s);
    inner->addWidget(back);
    auto* home = new QPushButton(Icons::icon(u"home"_s), u"الذهاب للرئيسية"_s, card);
    home->setObjectName(u"userNotFoundHome"_s);
    home->setDefault(true);
    inner->addWidget(home);
    // The spare height is shared 1 to 2 between the stretches above and below the card, so 300
    // spare pixels put 100 above it and 200 below.
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] {
        // The page may have no navigator above it or be the first on the stack, for instance when
        // opened directly; the button then does nothing.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    connect(home, &QPushButton::clicked, this, [this] { goToRoute(this, Route::Home); });
}

} // namespace halvio
