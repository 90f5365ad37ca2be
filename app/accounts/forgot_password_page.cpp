/*
 * Asks for an email address, has the auth service send a one-time code to it, and opens the page
 * where the code is entered. The send is a coroutine started by the button: it validates the
 * field, locks the button, waits for the service, then shows either an error or the next page. A
 * loading flag keeps a second send from starting meanwhile. The back button and the back keys
 * share one handler.
 */
#include "app/accounts/forgot_password_page.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_error_text.h"
#include "app/accounts/auth_form_field.h"
#include "app/accounts/auth_page_frame.h"
#include "app/accounts/verify_and_reset_page.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

ForgotPasswordPage::ForgotPasswordPage(AccountsApi& accounts, QWidget* parent)
    : QWidget(parent)
    , m_accounts(accounts) {
    setObjectName(u"forgot_password_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    auto* back = new QPushButton;
    back->setObjectName(u"forgot_back"_s);
    back->setAccessibleName(u"رجوع"_s);
    ThemeData::setRole(back, ThemeData::Role::iconButton);
    // In the theme's icon colour: white on the dark page, again after each theme change.
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(back).colors.icon, 22));
    });
    connect(back, &QPushButton::clicked, this, &ForgotPasswordPage::_handleBackNavigation);
    bar->addWidget(back);
    auto* title = new QLabel(u"استعادة كلمة المرور"_s);
    title->setObjectName(u"forgot_title"_s);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    // An empty gap as wide as the back button balances the row, so the title is centred on the
    // page and not just in the space beside the button.
    bar->addSpacing(back->sizeHint().width());
    outer->addLayout(bar);

    // Both limits are 400, so the column keeps the same maximum width in compact and wide windows.
    auto* frame = new AuthPageFrame(nullptr, 400, 400);
    outer->addWidget(frame, 1);
    QVBoxLayout* col = frame->column();
    auto* icon = new QLabel;
    // The brand red; its lighter variant on the dark page.
    AppTheme::onThemeChange(icon, [icon] {
        icon->setPixmap(Icons::pixmap(u"lock_reset"_s, ThemeData::of(icon).colors.primaryText, 96));
    });
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto* h = new QLabel(u"هل نسيت كلمة المرور؟"_s);
    h->setAlignment(Qt::AlignCenter);
    QFont hf = h->font();
    hf.setWeight(QFont::Bold);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    h->setFont(hf);
    col->addWidget(h);
    auto* line =
        new QLabel(u"أدخل بريدك الإلكتروني وسنرسل لك رمز تحقق لإعادة تعيين كلمة المرور."_s);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    col->addWidget(line);
    // The values follow the order of the Options members: label, empty hint, icon name, no
    // password, length limit. With a label present, the empty hint does not affect the accessible
    // name.
    m_emailController =
        new AuthFormField(u"forgot_email"_s, {u"البريد الإلكتروني"_s, {}, u"mail"_s, false, 4096});
    m_emailController->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    col->addWidget(m_emailController);
    m_send = new QPushButton(u"إرسال رمز التحقق"_s);
    m_send->setObjectName(u"forgot_send"_s);
    m_send->setMinimumHeight(44);
    // The returned task is dropped; a QCoro task starts running at once and carries on without its
    // handle.
    connect(m_send, &QPushButton::clicked, this, [this] { _sendOtp(); });
    col->addWidget(m_send);
    col->addStretch(1);
}

// A rough check only: "a@" passes, "name" does not, and the service has the last word on the
// address.
std::optional<QString> ForgotPasswordPage::emailError(const QString& text) {
    if (text.isEmpty() || !text.contains(u'@'))
        return u"يرجى إدخال بريد إلكتروني صحيح"_s;
    return std::nullopt;
}

// Keeps the part before the first underscore or hyphen, in lower case: "ar_EG" gives "ar",
// "zh-Hans-CN" gives "zh". Others, such as "de_DE" or an empty name, become "en".
QString ForgotPasswordPage::languageCodeFor(const QString& deviceLanguage) {
    const QString code = deviceLanguage.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
    if (code == u"ar"_s || code == u"fr"_s || code == u"zh"_s)
        return code;
    return u"en"_s;
}

QString ForgotPasswordPage::_getLanguageCode() const {
    return languageCodeFor(QLocale::system().name());
}

void ForgotPasswordPage::_setLoading(bool loading) {
    m_isLoading = loading;
    m_send->setEnabled(!loading);
    m_send->setText(loading ? u"…"_s : u"إرسال رمز التحقق"_s);
}

void ForgotPasswordPage::_handleBackNavigation() {
    Navigator* nav = Navigator::maybeOf(this);
    // Pops only when this page is the navigator's current one, since a pop would otherwise remove
    // a different page; in the other cases it goes to the login route.
    if (nav && nav->canPop() && nav->currentPage() == this)
        nav->pop();
    else
        goToRoute(this, Route::Login);
}

void ForgotPasswordPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        _handleBackNavigation();
        // Returning without the base call leaves the event accepted, so a parent widget does not
        // handle the same key press as well.
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> ForgotPasswordPage::_sendOtp() {
    // Nothing is awaited between this test and _setLoading(true), so two calls cannot both get
    // past it.
    if (m_isLoading)
        co_return;
    const auto problem = emailError(m_emailController->text());
    // Also clears an earlier message, because a valid address passes nullopt.
    m_emailController->setError(problem);
    if (problem)
        co_return;
    QPointer self{this};
    _setLoading(true);
    // A local copy without surrounding spaces; it lives in the coroutine's frame, so later edits
    // in the field change neither the request nor the address handed to the next page.
    const QString email = m_emailController->text().trimmed();
    supabase::SignInWithOtpOptions options;
    // An address without an account must not be registered by a password reset.
    options.shouldCreateUser = false;
    options.data = QJsonObject{{u"lang"_s, _getLanguageCode()}};
    QString failure;
    bool authFailure = false;
    try {
        co_await m_accounts.client().auth().signInWithOtp(email, options);
    } catch (const supabase::BackendError& e) {
        // Only refusals of the Auth kind go through the Arabic code table; other kinds, network
        // failures among them, show their own message after the general prefix.
        // current_exception() has to be called inside the handler, while the exception is still
        // active.
        authFailure = e.kind == supabase::BackendError::Kind::Auth;
        failure = authFailure ? AuthErrorText::forUser(std::current_exception())
                              : u"حدث خطأ غير متوقع: "_s + AuthErrorText::isolated(e.message);
    } catch (const std::exception& e) {
        failure = u"حدث خطأ غير متوقع: "_s + AuthErrorText::isolated(QString::fromUtf8(e.what()));
    }
    // The page may have been closed during the wait; no member may be used before this check.
    if (!self)
        co_return;
    // Done before the outcome is looked at, so the button works again after a failure and also
    // when the user comes back from the next page.
    _setLoading(false);
    // An empty text stands for success, which works because both handlers put a non-empty text in
    // it.
    if (!failure.isEmpty()) {
        showSnackBar(this, failure,
                     {.background = AppTheme::getErrorColor(this), .textColor = Qt::white});
        co_return;
    }
    showSnackBar(this, u"تم إرسال رمز التحقق إلى بريدك الإلكتروني"_s,
                 {.durationMs = 4000, .background = QColor(0x2E7D32), .textColor = Qt::white});
    Navigator::of(this).push(new VerifyAndResetPage(email, m_accounts));
}

} // namespace halvio
