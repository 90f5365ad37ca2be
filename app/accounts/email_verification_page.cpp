/*
 * Lays out a static notice about the activation mail with one button that clears the navigator's
 * pages and goes to the login route.
 */
#include "app/accounts/email_verification_page.h"

#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

EmailVerificationPage::EmailVerificationPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"email_verification_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    // A child widget does not paint its own background by default; this keeps whatever lies behind
    // the page from showing through.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    // Created without a parent, like the other widgets here; adding it to the page's layout makes
    // the page its owner.
    auto* title = new QLabel(u"تفعيل الحساب"_s);
    title->setObjectName(u"verification_title"_s);
    title->setAlignment(Qt::AlignCenter);
    QFont tf = title->font();
    tf.setWeight(QFont::Bold);
    tf.setPointSizeF(tf.pointSizeF() * 1.2);
    title->setFont(tf);
    layout->addWidget(title);
    layout->addStretch(1);
    auto* icon = new QLabel;
    // A pixmap has its colour painted in, so it must be drawn anew for each theme; no other line
    // sets this label's picture.
    AppTheme::onThemeChange(icon, [icon] {
        icon->setPixmap(
            Icons::pixmap(u"mark_email_read"_s, ThemeData::of(icon).colors.primaryText, 96));
    });
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* text = new QLabel(u"لقد أرسلنا رسالة إلى بريدك الإلكتروني تحتوي على رابط التفعيل.\n\n"
                            "من فضلك افتح الرسالة واضغط على الرابط لتفعيل حسابك."_s);
    text->setObjectName(u"verification_text"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* back = new QPushButton(u"العودة لتسجيل الدخول"_s);
    back->setObjectName(u"verification_back"_s);
    back->setMinimumHeight(44);
    connect(back, &QPushButton::clicked, this, [this] {
        // The router's "/login" replaces everything, this page included.
        QPointer<QWidget> win = window();
        if (Navigator* nav = Navigator::maybeOf(this))
            nav->popUntil([](QWidget*) { return false; });
        // Uses the window taken before the pop, since the pop may have destroyed this page; from
        // here on `this` must not be touched.
        goToRoute(win, Route::Login);
    });
    layout->addWidget(back, 0, Qt::AlignHCenter);
    // Free height is split 1 to 2 between the stretch above the icon and this one: of 300 spare
    // pixels, 100 go above and 200 below, so the block sits higher than the middle.
    layout->addStretch(2);
}

} // namespace halvio
