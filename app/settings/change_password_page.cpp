/*
 * Changes the password in three panels: proving the current one, typing the new one twice, and a
 * closing confirmation. A single next button drives them all, with _handleNextAction choosing the
 * work from the step number. Each request runs between setBusy(true) and setBusy(false), and a
 * step advances only after its request succeeded. The current password stays in its field after
 * the first step because the update sends it along.
 */
#include "app/settings/change_password_page.h"

#include "app/accounts/auth_form_field.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "app/settings/step_indicator.h"
#include "platform/supabase/backend_error.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

constexpr int kLongestPasswordField = 20000; // the backend says how long is too long

AuthFormField* passwordField(const QString& name, const QString& label, QWidget* parent) {
    AuthFormField::Options options;
    options.label = label;
    options.icon = u"lock"_s;
    options.password = true;
    options.maxLength = kLongestPasswordField;
    return new AuthFormField(name, options, parent);
}

} // namespace

// The panels are added as steps 0, 1 and 2, in the order of the indicator's labels; showStep uses
// one number for both.
ChangePasswordPage::ChangePasswordPage(SettingsApi& api, QWidget* parent)
    : SettingsStepPage(u"تغيير كلمة المرور"_s, u"change_password_page"_s, parent) {
    m_api = &api;
    m_indicator = new StepIndicator({{u"التحقق"_s, u"lock_open"_s},
                                     {u"كلمة المرور"_s, u"password"_s},
                                     {u"تم"_s, u"check_circle"_s}},
                                    this);
    content()->insertWidget(0, m_indicator);

    auto* verify = stepPanel(steps(), u"shield"_s, u"أدخل كلمة المرور الحالية"_s,
                             u"لأسباب أمنية، يرجى تأكيد هويتك قبل تغيير كلمة المرور"_s);
    m_current = passwordField(u"password_current"_s, u"كلمة المرور الحالية"_s, verify);
    verify->layout()->addWidget(m_current);
    steps()->addWidget(verify);

    auto* change = stepPanel(steps(), u"password"_s, u"تعيين كلمة مرور جديدة"_s,
                             u"يجب أن تكون كلمة المرور قوية ولا تقل عن 6 أحرف"_s);
    m_new = passwordField(u"password_new"_s, u"كلمة المرور الجديدة"_s, change);
    m_confirm = passwordField(u"password_confirm"_s, u"تأكيد كلمة المرور"_s, change);
    change->layout()->addWidget(m_new);
    change->layout()->addWidget(m_confirm);
    steps()->addWidget(change);

    // Has no fields: from here the next button and back both end the page.
    auto* done =
        stepPanel(steps(), u"check_circle"_s, u"تم تغيير كلمة المرور بنجاح!"_s,
                  u"يمكنك الآن استخدام كلمة المرور الجديدة لتسجيل الدخول"_s, StepAccent::Success);
    done->setObjectName(u"password_done"_s);
    steps()->addWidget(done);

    auto* bar = new QHBoxLayout;
    m_backStep = new QPushButton(u"رجوع"_s, this);
    m_backStep->setObjectName(u"password_back_step"_s);
    connect(m_backStep, &QPushButton::clicked, this, [this] { showStep(0); });
    m_next = new QPushButton(this);
    m_next->setObjectName(u"password_next"_s);
    m_next->setMinimumHeight(44);
    SettingsStyle::dangerButton(m_next);
    // The handler needs no test of its own, as _handleNextAction turns away clicks during a
    // request.
    connect(m_next, &QPushButton::clicked, this,
            [this] { spawn(_handleNextAction(), u"password change"_s); });
    bar->addWidget(m_backStep, 1);
    bar->addWidget(m_next, 2);
    content()->addLayout(bar);
    content()->addStretch(1);
    // Lets setBusy update the buttons without a separate call.
    connect(this, &SettingsStepPage::busyChanged, this, [this] { refreshButtons(); });
    // Has to follow the creation of the indicator and both buttons, which showStep uses.
    showStep(0);
}

ChangePasswordPage::~ChangePasswordPage() = default;

// The first failing rule gives the message: "abc" against "abd" is reported as too short, not as
// different. Length counts UTF-16 units, so "12345" is refused, "123456" passes, and a character
// outside the basic plane counts as two. Nothing is trimmed, so outer spaces count and must match
// in both fields.
QString ChangePasswordPage::newPasswordError(const QString& password, const QString& confirmation) {
    if (password.isEmpty() || confirmation.isEmpty())
        return u"يرجى ملء جميع الحقول"_s;
    if (password.size() < 6)
        return u"كلمة المرور يجب أن تكون 6 أحرف على الأقل"_s;
    if (password != confirmation)
        return u"كلمات المرور غير متطابقة"_s;
    return {};
}

// Panel, indicator and buttons change together here; calling setStep alone would leave the other
// two behind.
void ChangePasswordPage::showStep(int step) {
    setStep(step);
    m_indicator->setCurrent(step);
    refreshButtons();
}

QString ChangePasswordPage::_getNextButtonText() const {
    switch (step()) {
    case 0:
        return u"متابعة"_s;
    case 1:
        return u"تغيير كلمة المرور"_s;
    // Step 2, where the button only closes the page.
    default:
        return u"تم"_s;
    }
}

// Reads both the step and the busy flag, so it runs after a change of either. Going back is
// offered on step 1 alone, since step 0 has nothing before it and step 2 comes after the change is
// done.
void ChangePasswordPage::refreshButtons() {
    m_backStep->setVisible(step() == 1);
    m_backStep->setEnabled(!isBusy());
    m_next->setEnabled(!isBusy());
    m_next->setText(isBusy() ? u"…"_s : _getNextButtonText());
}

void ChangePasswordPage::fail(const QString& message) {
    SettingsMessages::error(this, message);
    Q_EMIT failed(message);
}

// The busy test comes first so that a second call during a request cannot start another one. The
// step is read once per call, so one click never runs two steps.
QCoro::Task<> ChangePasswordPage::_handleNextAction() {
    if (isBusy())
        co_return;
    if (step() == 0)
        co_await _verifyCurrentPassword();
    else if (step() == 1)
        co_await _updatePassword();
    else
        _finish();
}

QCoro::Task<> ChangePasswordPage::_verifyCurrentPassword() {
    QPointer self{this};
    // As typed: a password with outer spaces is a different password.
    const QString password = m_current->edit()->text();
    // Refused here without asking the backend.
    if (password.isEmpty()) {
        fail(u"يرجى إدخال كلمة المرور الحالية"_s);
        co_return;
    }
    setBusy(true);
    const bool ok = co_await m_api->passwordMatches(password);
    // The page may have been closed during the request; from here on its members are used.
    if (!self)
        co_return;
    // Reset before the result is examined, so after a wrong password the buttons work again.
    setBusy(false);
    if (!ok) {
        fail(u"كلمة المرور الحالية غير صحيحة"_s);
        co_return;
    }
    showStep(1);
}

// Sends the new password together with the current one. A refusal from newPasswordError ends it
// before any request, and a failed request leaves the user on step 1 with the fields as they were.
QCoro::Task<> ChangePasswordPage::_updatePassword() {
    QPointer self{this};
    const QString password = m_new->edit()->text();
    const QString confirmation = m_confirm->edit()->text();
    if (const QString refusal = newPasswordError(password, confirmation); !refusal.isEmpty()) {
        fail(refusal);
        co_return;
    }
    // Taken from step 0's field, which is hidden by now but still holds its text.
    const QString current = m_current->edit()->text();
    setBusy(true);
    QString failure;
    try {
        co_await m_api->updatePassword(password, current);
    } catch (const supabase::BackendError& e) {
        // The backend's own message is preferred; what() steps in when that is empty.
        failure = e.message.isEmpty() ? QString::fromUtf8(e.what()) : e.message;
    } catch (const std::exception& e) {
        failure = SettingsMessages::textOf(e);
    }
    // Both outcomes of the request arrive here, so one check covers them before the page is
    // touched.
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        fail(u"فشل تغيير كلمة المرور: "_s + failure);
        co_return;
    }
    showStep(2);
}

// After the change is done, back ends the page and does not return to the password forms.
void ChangePasswordPage::_handleBackNavigation() {
    if (step() == 1)
        showStep(0);
    else
        _finish();
}

} // namespace halvio
