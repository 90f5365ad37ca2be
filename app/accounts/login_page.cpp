/*
 * Builds the sign-in form and runs the sign-in behind one button in two stages: the password
 * first, then a six-digit code if the account asks for one. _signIn checks the fields of the
 * current stage and starts a coroutine that reports to _finish; in the password stage a timer
 * reports there too. m_attempt and m_isLoading decide which report still counts. _finish then asks
 * for the code, shows a message or opens the home page.
 */
#include "app/accounts/login_page.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_brand_header.h"
#include "app/accounts/auth_error_text.h"
#include "app/accounts/auth_form_field.h"
#include "app/accounts/auth_page_frame.h"
#include "app/accounts/registration_pending_values.h"
#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QFrame* line(QWidget* parent) {
    auto* f = new QFrame(parent);
    ThemeData::setRole(f, ThemeData::Role::divider);
    return f;
}

} // namespace

LoginPage::LoginPage(AccountsApi& accounts, QWidget* parent)
    : QWidget(parent)
    , m_accounts(accounts) {
    setObjectName(u"login_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Added once made: made inside the page, the frame showed a scroll bar it does not need.
    m_frame = new AuthPageFrame;
    outer->addWidget(m_frame);
    QVBoxLayout* col = m_frame->column();
    // The page's parts are made inside the column: each moved into it afterwards would have the
    // style sheet worked out again for it and everything inside it.
    QWidget* content = col->parentWidget();

    col->addWidget(
        new AuthBrandHeader(u"مرحبا بك في هالفيو"_s, u"سجل دخولك للوصول إلى حسابك"_s, content));
    auto* heading = new QLabel(u"تسجيل الدخول"_s, content);
    heading->setObjectName(u"login_heading"_s);
    QFont hf = heading->font();
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    hf.setWeight(QFont::Bold);
    heading->setFont(hf);
    col->addWidget(heading);

    m_emailController = new AuthFormField(
        u"login_email"_s,
        {u"البريد الإلكتروني"_s, u"أدخل بريدك الإلكتروني"_s, u"mail"_s, false, 4096}, content);
    col->addWidget(m_emailController);
    m_passwordController = new AuthFormField(
        u"login_password"_s, {u"كلمة المرور"_s, u"أدخل كلمة المرور"_s, u"lock"_s, true, 4096},
        content);
    col->addWidget(m_passwordController);
    m_submit = new QPushButton(u"تسجيل الدخول"_s, content);
    m_submit->setObjectName(u"login_submit"_s);
    m_submit->setMinimumHeight(44);
    m_submit->setDefault(false);
    // Enter is handled by the fields' returnPressed connections below. Inside a dialog an
    // auto-default button would be clicked by that key as well.
    m_submit->setAutoDefault(false);
    connect(m_submit, &QPushButton::clicked, this, &LoginPage::_signIn);
    // Enter in the password field signs in, as the button does; in the e-mail field it moves on.
    connect(m_passwordController->edit(), &QLineEdit::returnPressed, this, &LoginPage::_signIn);
    connect(m_emailController->edit(), &QLineEdit::returnPressed, this,
            [this] { m_passwordController->edit()->setFocus(Qt::TabFocusReason); });
    col->addWidget(m_submit);

    auto* forgot = new QPushButton(u"نسيت كلمة المرور؟"_s, content);
    forgot->setObjectName(u"login_forgot"_s);
    ThemeData::setRole(forgot, ThemeData::Role::textButton);
    connect(forgot, &QPushButton::clicked, this,
            [this] { goToRoute(this, Route::ForgotPassword); });
    col->addWidget(forgot, 0, Qt::AlignHCenter);

    auto* orRow = new QHBoxLayout;
    orRow->addWidget(line(content), 1);
    auto* orWord = new QLabel(u"أو"_s, content);
    ThemeData::setRole(orWord, ThemeData::Role::secondaryText);
    orRow->addWidget(orWord);
    orRow->addWidget(line(content), 1);
    col->addLayout(orRow);

    auto* signup = new QPushButton(u"إنشاء حساب جديد"_s, content);
    signup->setObjectName(u"login_signup"_s);
    signup->setMinimumHeight(44);
    ThemeData::setRole(signup, ThemeData::Role::outlinedButton);
    connect(signup, &QPushButton::clicked, this, [this] { goToRoute(this, Route::Signup); });
    col->addWidget(signup);

    auto* phone = new QPushButton(u"التسجيل / الدخول برقم الهاتف"_s, content);
    phone->setObjectName(u"login_phone"_s);
    ThemeData::setRole(phone, ThemeData::Role::outlinedButton);
    // The icon in the button's text colour, again after each theme change.
    AppTheme::onThemeChange(phone, [phone] {
        phone->setIcon(Icons::icon(u"phone"_s, ThemeData::of(phone).colors.primaryText, 20));
    });
    phone->setMinimumHeight(44);
    connect(phone, &QPushButton::clicked, this, &LoginPage::_showPhoneLogin);
    col->addWidget(phone);
    col->addStretch(1);
}

// Asks for no more than an "@" somewhere: "name" is refused, "a@b" passes. The text is checked as
// typed, while _signIn trims it before sending.
std::optional<QString> LoginPage::emailError(const QString& text) {
    if (text.isEmpty() || !text.contains(u'@'))
        return u"أدخل بريداً إلكترونياً صالحاً"_s;
    return std::nullopt;
}

// Counts UTF-16 units of the untrimmed text, so spaces count too: "12345" is refused, "123456"
// passes.
std::optional<QString> LoginPage::passwordError(const QString& text) {
    if (text.size() < 6)
        return u"كلمة المرور يجب أن تكون 6 أحرف على الأقل"_s;
    return std::nullopt;
}

void LoginPage::_showPhoneLogin() {
    showSnackBar(this, u"التسجيل / الدخول برقم الهاتف سيكون متاحًا قريبًا"_s, {.durationMs = 4000});
}

// Keeps the flag that blocks a second sign-in and the look of the button in step. The idle label
// depends on the stage, so a refused code brings back the label for verifying, not the one for
// signing in.
void LoginPage::_setLoading(bool loading) {
    m_isLoading = loading;
    m_submit->setEnabled(!loading);
    m_submit->setText(loading ? u"…"_s : m_awaitingCode ? u"تحقق"_s : u"تسجيل الدخول"_s);
}

// Moves the page to its second stage: once m_awaitingCode is set, _signIn takes its code branch.
// The e-mail and password fields are hidden, not deleted, because that branch still reads the
// typed address.
void LoginPage::_askForCode() {
    m_awaitingCode = true;
    m_emailController->setVisible(false);
    m_passwordController->setVisible(false);
    // Few accounts ask for a second factor: the field is made when one does, not at every start.
    if (!m_codeController) {
        m_codeController =
            new AuthFormField(u"login_code"_s,
                              {u"رمز التحقق"_s, u"أدخل الرمز المكوّن من 6 أرقام من تطبيق المصادقة"_s,
                               u"lock"_s, false, 6},
                              m_frame->column()->parentWidget());
        connect(m_codeController->edit(), &QLineEdit::returnPressed, this, &LoginPage::_signIn);
        QVBoxLayout* col = m_frame->column();
        // Inserted at the button's own index, which pushes the button down one place; addWidget
        // would put the field at the very end, below the stretch.
        col->insertWidget(col->indexOf(m_submit), m_codeController);
    }
    m_codeController->setVisible(true);
    m_codeController->edit()->setFocus(Qt::OtherFocusReason);
    // _finish calls _setLoading(false) before this method, while m_awaitingCode is still false, so
    // the button has just been given the label of the password stage.
    m_submit->setText(u"تحقق"_s);
}

// Serves both stages and both triggers. Disabling the button does not stop Enter in a field, so
// the loading flag is tested here as well.
void LoginPage::_signIn() {
    if (m_isLoading)
        return;
    // What a coroutine hands back. An exception travels in it as a value, so that failures reach
    // _finish by the same path as results.
    struct Outcome {
        std::exception_ptr error;
        bool hasUser = false;
        bool needsCode = false;
        QString email;
    };
    if (m_awaitingCode) {
        const QString code = m_codeController->text().trimmed();
        // Matches ASCII digits only: "012345" passes, while "12345" and a code typed in
        // Arabic-Indic digits are refused. The code stays a string, which keeps its leading zeros.
        static const QRegularExpression sixDigits(u"^[0-9]{6}$"_s);
        const bool wellFormed = sixDigits.match(code).hasMatch();
        m_codeController->setError(wellFormed ? std::nullopt
                                              : std::optional(u"أدخل رمزاً من 6 أرقام"_s));
        if (!wellFormed)
            return;
        _setLoading(true);
        const quint64 attempt = ++m_attempt;
        // The lambda captures nothing on purpose: parameters are copied into the coroutine's
        // frame, while captures would stay in the lambda object, which is gone before the reply
        // arrives.
        auto verify = [](AccountsApi* accounts, QString code) -> QCoro::Task<Outcome> {
            Outcome out;
            try {
                auto r = co_await accounts->completeSignIn(code);
                out.hasUser = r.user.has_value();
                out.email = r.email();
            } catch (...) {
                out.error = std::current_exception();
            }
            co_return out;
        };
        const QString typedEmail = m_emailController->text().trimmed();
        // With the page as context, the callback is dropped if the page is destroyed before the
        // reply.
        QCoro::connect(verify(&m_accounts, code), this,
                       [this, attempt, typedEmail](const Outcome& o) {
                           _finish(attempt, false, o.error, o.hasUser, false, o.email, typedEmail);
                       });
        return;
    }
    // Both fields are checked and updated before the return, so two mistakes show at once.
    const auto emailProblem = emailError(m_emailController->text());
    const auto passwordProblem = passwordError(m_passwordController->text());
    m_emailController->setError(emailProblem);
    m_passwordController->setError(passwordProblem);
    if (emailProblem || passwordProblem)
        return;

    const QString email = m_emailController->text().trimmed();
    // Not trimmed, unlike the address: a space may belong to the password.
    const QString password = m_passwordController->text();
    _setLoading(true);
    // The number is captured by the reply and the timer below, which lets _finish tell this
    // attempt from a later one.
    const quint64 attempt = ++m_attempt;

    auto run = [](AccountsApi* accounts, QString email, QString password) -> QCoro::Task<Outcome> {
        Outcome out;
        try {
            auto r = co_await accounts->signIn(email, password);
            out.hasUser = r.user.has_value();
            out.needsCode = r.needsCode;
            out.email = r.email();
        } catch (...) {
            out.error = std::current_exception();
        }
        co_return out;
    };
    QCoro::connect(run(&m_accounts, email, password), this,
                   [this, attempt, email](const Outcome& o) {
                       _finish(attempt, false, o.error, o.hasUser, o.needsCode, o.email, email);
                   });
    // The call itself goes on after the time-out; this page just stops waiting for it.
    QTimer::singleShot(signInTimeoutMs, this, [this, attempt, email] {
        _finish(attempt, true, nullptr, false, false, QString(), email);
    });
}

// Ends an attempt, whichever way it went. The order of the cases matters: a request for the code
// comes before failures, and a failure is first compared with the session that may exist all the
// same.
void LoginPage::_finish(quint64 attempt, bool timedOut, std::exception_ptr error, bool hasUser,
                        bool needsCode, const QString& email, const QString& typedEmail) {
    // Drops reports that come too late. If attempt 1 times out and the user tries again, m_attempt
    // is 2 and the late reply of attempt 1 is ignored; without a new try, m_isLoading is false and
    // has the same effect.
    if (attempt != m_attempt || !m_isLoading)
        return;
    auto& service = m_accounts.session();
    const auto session = service.client().auth().currentSession();
    if (needsCode && !error) {
        _setLoading(false);
        _askForCode();
        return;
    }
    if (timedOut || error) {
        _setLoading(false);
        // The password sign-in went through after all: the session is there (and, for an
        // account with a second factor, raised by its code).
        const auto level = service.client().auth().mfa().getAuthenticatorAssuranceLevel();
        // The levels differ while a second factor is still to be verified (aal1 now, aal2 next),
        // so a session from the password alone does not open the home page here.
        if (session && level.currentLevel == level.nextLevel) {
            goToRoute(this, Route::Home);
            return;
        }
        showSnackBar(this, timedOut ? u"استغرق تسجيل الدخول وقتاً أطول من المتوقع، حاول مرة أخرى."_s
                                    : AuthErrorText::forUser(error));
        return;
    }
    // A reply without a user still counts as signed in when the client holds a session with a
    // valid one.
    const bool signedIn = hasUser || (session && session->user.isValid());
    _setLoading(false);
    if (!signedIn)
        return;
    // The address comes from the reply, else from the session, else from what was typed, so the
    // pending registration values are looked up even when the backend names no address.
    const QString address = !email.isEmpty() ? email : (session ? session->user.email : QString());
    spawn(RegistrationPendingValues::applyOnSignIn(m_accounts,
                                                   address.isEmpty() ? typedEmail : address),
          u"pending registration values"_s);
    // Neither task is awaited: the home page opens without waiting for them, and they work on
    // m_accounts, not on this page.
    spawn(m_accounts.saveCurrentUserAsLinkedAccount(), u"save linked account"_s);
    goToRoute(this, Route::Home);
}

} // namespace halvio
