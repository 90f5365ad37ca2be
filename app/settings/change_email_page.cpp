/*
 * Leads the user through two panels, the password check and the new address, and then pushes
 * EmailVerificationPage for the code. The step number decides what the next button says and does,
 * and the busy flag locks both buttons while a request is under way. The password typed in the
 * first panel is read again when the address is sent, so it has to stay in its field. A true
 * result from the verification page closes this page as well.
 */
#include "app/settings/change_email_page.h"

#include "app/accounts/auth_form_field.h"
#include "app/settings/email_verification_page.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "app/settings/step_indicator.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::settings {

namespace {

constexpr int kLongestField = 20000; // the backend says how long is too long

AuthFormField* field(const QString& name, const QString& label, const QString& icon, bool password,
                     QWidget* parent) {
    AuthFormField::Options options;
    options.label = label;
    options.icon = icon;
    options.password = password;
    options.maxLength = kLongestField;
    return new AuthFormField(name, options, parent);
}

} // namespace

// Panels are added in the order of their step numbers, 0 for the password and 1 for the address;
// showStep and the next button rely on that.
ChangeEmailPage::ChangeEmailPage(SettingsApi& api, QWidget* parent)
    : SettingsStepPage(u"تغيير البريد الإلكتروني"_s, u"change_email_page"_s, parent) {
    m_api = &api;
    // Three labels for two panels: the last one stands for the code, which is entered on the
    // pushed page.
    m_indicator = new StepIndicator(
        {{u"التحقق"_s, u"lock"_s}, {u"البريد الجديد"_s, u"email"_s}, {u"تأكيد الرمز"_s, u"pin"_s}},
        this);
    content()->insertWidget(0, m_indicator);

    auto* verify = stepPanel(steps(), u"shield"_s, u"التحقق من هويتك"_s,
                             u"للمتابعة، يرجى إدخال كلمة المرور الحالية"_s);
    m_password = field(u"email_password"_s, u"كلمة المرور الحالية"_s, u"lock"_s, true, verify);
    verify->layout()->addWidget(m_password);
    steps()->addWidget(verify);

    auto* address = stepPanel(steps(), u"email"_s, u"البريد الإلكتروني الجديد"_s,
                              u"أدخل عنوان البريد الإلكتروني الجديد"_s);
    m_address = field(u"email_new"_s, u"البريد الإلكتروني الجديد"_s, u"email"_s, false, address);
    m_confirm = field(u"email_confirm"_s, u"تأكيد البريد الإلكتروني"_s, u"email"_s, false, address);
    // An address reads left to right even though the page's texts are Arabic. The input hint only
    // shapes the on-screen keyboard; the real check is addressError.
    for (AuthFormField* f : {m_address, m_confirm}) {
        f->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        f->edit()->setLayoutDirection(Qt::LeftToRight);
        address->layout()->addWidget(f);
    }
    steps()->addWidget(address);

    auto* bar = new QHBoxLayout;
    m_backStep = new QPushButton(u"رجوع"_s, this);
    m_backStep->setObjectName(u"email_back_step"_s);
    connect(m_backStep, &QPushButton::clicked, this, [this] { showStep(0); });
    m_next = new QPushButton(this);
    m_next->setObjectName(u"email_next"_s);
    m_next->setMinimumHeight(44);
    SettingsStyle::dangerButton(m_next);
    connect(m_next, &QPushButton::clicked, this, [this] {
        if (isBusy())
            return;
        if (step() == 0)
            spawn(_verifyCurrentPassword(), u"e-mail change password"_s);
        else
            spawn(_validateAndSendOtp(), u"e-mail change request"_s);
    });
    // Return goes through click(), which does nothing on a disabled button, so it cannot start a
    // second request while one is running.
    connect(m_password->edit(), &QLineEdit::returnPressed, m_next, &QPushButton::click);
    connect(m_confirm->edit(), &QLineEdit::returnPressed, m_next, &QPushButton::click);
    bar->addWidget(m_backStep, 1);
    bar->addWidget(m_next, 2);
    content()->addLayout(bar);
    content()->addStretch(1);
    // With this connection setBusy alone is enough to update the buttons.
    connect(this, &SettingsStepPage::busyChanged, this, [this] { refreshButtons(); });
    // Comes last because showStep uses the indicator, both buttons and the fields.
    showStep(0);
}

ChangeEmailPage::~ChangeEmailPage() = default;

bool ChangeEmailPage::_isValidEmail(const QString& text) {
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"_s);
    return text.size() <= 320 && shape.match(text).hasMatch();
}

// Outer spaces are ignored in both fields. The order decides which message appears: "a@b" against
// "a@c" reports the bad format, not the mismatch.
QString ChangeEmailPage::addressError(const QString& address, const QString& confirmation,
                                      const QString& current) {
    const QString a = address.trimmed(), c = confirmation.trimmed();
    if (a.isEmpty() || c.isEmpty())
        return u"يرجى ملء جميع الحقول"_s;
    if (!_isValidEmail(a))
        return u"صيغة البريد الإلكتروني غير صحيحة"_s;
    if (a != c)
        return u"البريد الإلكتروني غير متطابق"_s;
    if (a == current)
        return u"البريد الجديد مطابق للبريد الحالي"_s;
    return {};
}

// The one place that changes the step, so panel, indicator and buttons stay in agreement. The
// cursor goes to the first field of the panel shown.
void ChangeEmailPage::showStep(int step) {
    setStep(step);
    m_indicator->setCurrent(step);
    refreshButtons();
    (step == 0 ? m_password : m_address)->edit()->setFocus();
}

void ChangeEmailPage::refreshButtons() {
    m_backStep->setVisible(step() == 1);
    m_backStep->setEnabled(!isBusy());
    m_next->setEnabled(!isBusy());
    m_next->setText(isBusy() ? u"…"_s : step() == 0 ? u"التالي"_s : u"إرسال الرمز"_s);
}

// Tells the user and, through the signal, whoever listens to the page.
void ChangeEmailPage::fail(const QString& message) {
    SettingsMessages::error(this, message);
    Q_EMIT failed(message);
}

QCoro::Task<> ChangeEmailPage::_verifyCurrentPassword() {
    QPointer self{this};
    const QString password = m_password->edit()->text().trimmed();
    if (password.isEmpty()) {
        fail(u"يرجى إدخال كلمة المرور الحالية"_s);
        co_return;
    }
    setBusy(true);
    const bool ok = co_await m_api->passwordMatches(password);
    if (!self)
        co_return;
    // Cleared before the answer is examined, so a wrong password leaves the form ready for another
    // try.
    setBusy(false);
    if (!ok) {
        fail(u"كلمة المرور غير صحيحة"_s);
        co_return;
    }
    showStep(1);
}

QCoro::Task<> ChangeEmailPage::_validateAndSendOtp() {
    QPointer self{this};
    // Read before the request, so the comparison and the verification page work with the same old
    // address.
    const QString current = m_api->currentEmail();
    if (const QString refusal =
            addressError(m_address->edit()->text(), m_confirm->edit()->text(), current);
        !refusal.isEmpty()) {
        fail(refusal);
        co_return;
    }
    const QString address = m_address->edit()->text().trimmed();
    const QString password = m_password->edit()->text().trimmed();
    setBusy(true);
    // The text is carried out of the handler so that success and failure share the check for a
    // destroyed page below.
    QString failure;
    try {
        co_await m_api->changeEmail(address, password);
    } catch (const std::exception& e) {
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        // Strips the prefix wherever it occurs: "Exception: Invalid address" is shown as "Invalid
        // address".
        fail(failure.remove(u"Exception: "_s));
        co_return;
    }
    Navigator* navigator = Navigator::maybeOf(this);
    if (!navigator)
        co_return;
    const PageResult verified = navigator->push(new EmailVerificationPage(address, current, m_api));
    const QVariant result = co_await verified;
    if (!self)
        co_return;
    // An empty result converts to false, so closing the verification page without one leaves this
    // page on the address step.
    if (result.toBool()) {
        // The navigator is looked up anew, as things may have moved during the wait. pop() acts on
        // the navigator's current page, so it is used only when that is this one.
        Navigator* nav = Navigator::maybeOf(this);
        if (nav && nav->canPop() && nav->currentPage() == this)
            nav->pop(true);
        else
            _finish();
    }
}

// Back on the address panel returns to the password; on the first panel it ends the page.
void ChangeEmailPage::_handleBackNavigation() {
    if (step() == 1)
        showStep(0);
    else
        _finish();
}

} // namespace halvio::settings
