/*
 * Lets the user set a new password with a mailed code, in one page that checks the input locally
 * before it calls the backend. Typing runs _refreshRules, which marks the five password rules, and
 * _submit tests the same rules again before verifying the code, setting the password and signing
 * out. _resendCode asks for another code and restarts the countdown held by the resend button.
 * Both coroutines may outlive the page, so they look at a QPointer after waiting and before they
 * use its widgets.
 */
#include "app/accounts/verify_and_reset_page.h"

#include "app/accounts/accounts_api.h"
#include "app/accounts/auth_error_text.h"
#include "app/accounts/auth_form_field.h"
#include "app/accounts/auth_page_frame.h"
#include "app/core/app_theme.h"
#include "app/core/code_boxes.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/backend_error.h"
#include "platform/supabase/http_transport.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QIntValidator>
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

// Only these characters satisfy the symbol rule. Others, such as the hyphen and the underscore, do
// not count: Passw0rd! passes and Passw0rd_ fails.
const QString symbols = u"!@#$%^&*(),.?\":{}|<>"_s;

void errorSnack(QWidget* w, const QString& text) {
    showSnackBar(w, text, {.background = AppTheme::getErrorColor(w), .textColor = Qt::white});
}

// QColor takes the number as RGB and makes it opaque, so 0x2E7D32 is red 46, green 125, blue 50.
void successSnack(QWidget* w, const QString& text) {
    showSnackBar(w, text,
                 {.durationMs = 4000, .background = QColor(0x2E7D32), .textColor = Qt::white});
}

} // namespace

// Counts UTF-16 units, so a character outside the basic plane, such as most emoji, counts as two.
bool VerifyAndResetPage::hasMinLength(const QString& p) {
    return p.size() >= 8;
}

// Accepts ASCII digits alone; Arabic-Indic digits do not satisfy the rule. The two letter rules
// below are limited to ASCII in the same way.
bool VerifyAndResetPage::hasDigit(const QString& p) {
    static const QRegularExpression re(u"[0-9]"_s);
    return re.match(p).hasMatch();
}

bool VerifyAndResetPage::hasSymbol(const QString& p) {
    for (QChar c : p) {
        if (symbols.contains(c))
            return true;
    }
    return false;
}

bool VerifyAndResetPage::hasUpper(const QString& p) {
    static const QRegularExpression re(u"[A-Z]"_s);
    return re.match(p).hasMatch();
}

bool VerifyAndResetPage::hasLower(const QString& p) {
    static const QRegularExpression re(u"[a-z]"_s);
    return re.match(p).hasMatch();
}

// Abcdef1! is just long enough with its 8 characters and meets the other four rules too.
bool VerifyAndResetPage::isPasswordValid(const QString& p) {
    return hasMinLength(p) && hasDigit(p) && hasSymbol(p) && hasUpper(p) && hasLower(p);
}

VerifyAndResetPage::VerifyAndResetPage(const QString& email_, AccountsApi& accounts,
                                       QWidget* parent)
    : QWidget(parent)
    , email(email_)
    , m_accounts(accounts) {
    setObjectName(u"verify_and_reset_page"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 0);
    auto* back = new QPushButton;
    back->setObjectName(u"reset_back"_s);
    back->setAccessibleName(u"رجوع"_s);
    ThemeData::setRole(back, ThemeData::Role::iconButton);
    // In the theme's icon colour: white on the dark page, again after each theme change.
    AppTheme::onThemeChange(back, [back] {
        back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(back).colors.icon, 22));
    });
    // Pops only when this page is on top of a navigator that has something beneath it. Otherwise a
    // pop would fail or remove a different page, so the login route is opened instead.
    connect(back, &QPushButton::clicked, this, [this] {
        Navigator* nav = Navigator::maybeOf(this);
        if (nav && nav->canPop() && nav->currentPage() == this)
            nav->pop();
        else
            goToRoute(this, Route::Login);
    });
    bar->addWidget(back);
    bar->addStretch(1);
    outer->addLayout(bar);
    auto* frame = new AuthPageFrame(nullptr, 400, 400);
    outer->addWidget(frame, 1);
    QVBoxLayout* col = frame->column();

    auto* h = new QLabel(u"إختر كلمة مرور جديدة"_s);
    QFont hf = h->font();
    hf.setWeight(QFont::Bold);
    hf.setPointSizeF(hf.pointSizeF() * 1.3);
    h->setFont(hf);
    h->setAlignment(Qt::AlignCenter);
    col->addWidget(h);
    auto* sub = new QLabel(u"أدخل رمز التحقق الذي تلقيته"_s);
    sub->setAlignment(Qt::AlignCenter);
    col->addWidget(sub);

    auto* codeRow = new CodeBoxes(u"reset_code"_s);
    // _submit joins the boxes in the order of this list, so it has to follow the order of the
    // digits.
    m_codeControllers = codeRow->boxes();
    col->addWidget(codeRow, 0, Qt::AlignHCenter);

    m_resend = new ResendButton;
    m_resend->setObjectName(u"reset_resend"_s);
    ThemeData::setRole(m_resend, ThemeData::Role::textButton);
    connect(m_resend, &QPushButton::clicked, this, [this] { _resendCode(); });
    col->addWidget(m_resend, 0, Qt::AlignHCenter);

    m_passwordController = new AuthFormField(u"reset_password"_s,
                                             {u"كلمة المرور الجديدة"_s, {}, u"lock"_s, true, 4096});
    m_confirmController =
        new AuthFormField(u"reset_confirm"_s, {u"تأكيد كلمة المرور"_s, {}, u"lock"_s, false, 4096});
    // Sets the starting echo mode of the second field; after that it changes only through the
    // toggle of the first field, handled below.
    m_confirmController->edit()->setEchoMode(QLineEdit::Password);
    // One eye governs both fields.
    connect(m_passwordController, &AuthFormField::obscureToggled, this, [this](bool obscured) {
        m_obscurePassword = obscured;
        m_confirmController->edit()->setEchoMode(obscured ? QLineEdit::Password
                                                          : QLineEdit::Normal);
    });
    col->addWidget(m_passwordController);
    col->addWidget(m_confirmController);
    connect(m_passwordController->edit(), &QLineEdit::textChanged, this,
            &VerifyAndResetPage::_refreshRules);
    connect(m_confirmController->edit(), &QLineEdit::textChanged, this,
            &VerifyAndResetPage::_refreshRules);

    // The order must match the array `met` in _refreshRules, which pairs results with icons and
    // texts by index.
    const QStringList labels{u"الحد الأدنى 8 حروف"_s, u"على الأقل رقم (0-9)"_s,
                             u"على الأقل رمز (!@#$%^&*)"_s, u"على الأقل حرف كبير"_s,
                             u"على الأقل حرف صغير"_s};
    for (int i = 0; i < labels.size(); ++i) {
        auto* row = new QHBoxLayout;
        auto* icon = new QLabel;
        auto* text = new QLabel(labels[i]);
        text->setObjectName(u"reset_rule_%1"_s.arg(i));
        row->addWidget(icon);
        row->addWidget(text, 1);
        col->addLayout(row);
        m_ruleIcons << icon;
        m_ruleTexts << text;
    }

    m_submit = new QPushButton(u"تغيير كلمة المرور"_s);
    m_submit->setObjectName(u"reset_submit"_s);
    m_submit->setMinimumHeight(44);
    connect(m_submit, &QPushButton::clicked, this, [this] { _submit(); });
    col->addWidget(m_submit);
    col->addStretch(1);

    // The rule icons are pixmaps drawn in a theme colour, so they must be redrawn when the theme
    // changes. This has to stay below the loop, because _refreshRules indexes all five icons and
    // texts.
    AppTheme::onThemeChange(this, [this] { _refreshRules(); });
    // Waiting for the event loop lets the creator change tickMs right after construction and still
    // have it apply to the first countdown.
    QTimer::singleShot(0, this, &VerifyAndResetPage::_startTimer);
}

void VerifyAndResetPage::_refreshRules() {
    const QString p = m_passwordController->text();
    const bool met[5] = {hasMinLength(p), hasDigit(p), hasSymbol(p), hasUpper(p), hasLower(p)};
    const QColor green = AppTheme::getSuccessColor(this);
    const QColor grey = AppTheme::getTextSecondaryColor(this);
    for (int i = 0; i < 5; ++i) {
        m_ruleIcons[i]->setPixmap(
            Icons::pixmap(met[i] ? u"check_circle"_s : u"cancel"_s, met[i] ? green : grey, 18));
        m_ruleTexts[i]->setProperty("met", met[i]);
        // The theme's success and secondary text roles (the application sheet sets text
        // colours, so a palette colour would not show).
        ThemeData::setRole(m_ruleTexts[i],
                           met[i] ? ThemeData::Role::successText : ThemeData::Role::secondaryText);
    }
}

void VerifyAndResetPage::_startTimer() {
    m_resend->restart(tickMs);
}

void VerifyAndResetPage::_setLoading(bool loading) {
    m_isLoading = loading;
    m_submit->setEnabled(!loading);
    m_submit->setText(loading ? u"…"_s : u"تغيير كلمة المرور"_s);
}

// The countdown restarts only after a successful request, so a failed one can be repeated at once.
// With shouldCreateUser off, an address without an account is not registered by asking for a code.
QCoro::Task<> VerifyAndResetPage::_resendCode() {
    if (!m_resend->canResend())
        co_return;
    QPointer self{this};
    QString failure;
    try {
        supabase::SignInWithOtpOptions options;
        options.shouldCreateUser = false;
        co_await m_accounts.client().auth().signInWithOtp(email, options);
    } catch (const supabase::BackendError& e) {
        failure = e.kind == supabase::BackendError::Kind::Auth
                      ? AuthErrorText::forUser(std::current_exception())
                      : AuthErrorText::isolated(e.message);
    } catch (const std::exception& e) {
        failure = AuthErrorText::isolated(QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        errorSnack(this, u"فشل إعادة الإرسال: "_s + failure);
        co_return;
    }
    successSnack(this, u"تم إعادة إرسال الرمز"_s);
    _startTimer();
}

QCoro::Task<> VerifyAndResetPage::_submit() {
    if (m_isLoading)
        co_return;
    QString code;
    for (QLineEdit* box : m_codeControllers)
        code += box->text();
    // The checks run from code to rules to match, and the first that fails reports and returns
    // before any request is sent. Five filled boxes give a size of 5 and stop here.
    if (code.size() != 6) {
        errorSnack(this, u"يرجى إدخال رمز التحقق كاملاً"_s);
        co_return;
    }
    const QString password = m_passwordController->text();
    if (!isPasswordValid(password)) {
        errorSnack(this, u"يرجى تحقيق جميع شروط كلمة المرور"_s);
        co_return;
    }
    if (password != m_confirmController->text()) {
        errorSnack(this, u"كلمتا المرور غير متطابقتين"_s);
        co_return;
    }
    QPointer self{this};
    QPointer<QWidget> win = window();
    _setLoading(true);
    // These references are taken before the first wait because the page may be gone after it. The
    // steps that follow reach the backend through them and not through members, so closing the
    // page does not leave the password change or the sign-out half done.
    AccountsApi& accounts = m_accounts;
    auto& service = accounts.session();
    auto& auth = service.client().auth();
    // The code signs the user in only to set the password; that session ends below, so it
    // must not join the saved accounts (switching to it later could only fail).
    service.holdAccountSaving();
    QString failure;
    try {
        supabase::VerifyOtpParams params;
        params.email = email;
        params.token = code;
        // The type fits the sign-in codes that _resendCode requests through signInWithOtp.
        params.type = supabase::OtpType::Magiclink;
        const auto answer = co_await auth.verifyOtp(params);
        // updateUser acts on the signed-in user, so the password can be set only if the
        // verification produced a session.
        if (answer.session) {
            supabase::UserAttributes attributes;
            attributes.password = password;
            co_await auth.updateUser(attributes);
            if (self)
                successSnack(this, u"تم تغيير كلمة المرور بنجاح"_s);
            // The hold on account saving is lifted only once the sign-out is over; lifted earlier,
            // this short-lived session could still be saved. The failure branches lift it
            // themselves.
            co_await accounts.signOut();
            service.releaseAccountSaving();
            if (self)
                goToRoute(this, Route::Login);
        } else {
            service.releaseAccountSaving();
            failure = u"حدث خطأ: "_s + AuthErrorText::isolated(u"فشل التحقق من الرمز"_s);
        }
    } catch (const supabase::BackendError& e) {
        service.releaseAccountSaving();
        failure = e.kind == supabase::BackendError::Kind::Auth
                      ? AuthErrorText::forUser(std::current_exception())
                      : u"حدث خطأ: "_s + AuthErrorText::isolated(e.message);
    } catch (const std::exception& e) {
        service.releaseAccountSaving();
        failure = u"حدث خطأ: "_s + AuthErrorText::isolated(QString::fromUtf8(e.what()));
    }
    // Leaving for the login route may have destroyed the page, so it is tested again before the
    // button is restored.
    if (!self)
        co_return;
    _setLoading(false);
    if (!failure.isEmpty())
        errorSnack(this, failure);
}

} // namespace halvio
