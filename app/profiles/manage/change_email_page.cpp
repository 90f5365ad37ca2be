/*
 * Walks an e-mail change through a request form and a code form that share one stacked widget.
 * _request() sends the address and password and, on success, stores the address and shows the code
 * form. _verify() submits the code, refreshes the session and compares its address with the
 * requested one; a mismatch can lead to a second round for the current address. Both are
 * coroutines started from button clicks, so they recheck that the page still exists after waiting.
 */
#include "app/profiles/manage/change_email_page.h"

#include "app/accounts/accounts_api.h"
#include "app/core/error_utils.h"
#include "app/core/navigation.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLineEdit* emailPageField(const QString& name, const QString& hint, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    return field;
}

// Empty when there is no signed-in user.
QString emailOfSession() {
    const auto user = SupabaseService::instance().client().auth().currentUser();
    return user ? user->email : QString();
}

} // namespace

ChangeEmailPage::ChangeEmailPage(QWidget* parent)
    : ChangeEmailPage(Options{}, parent) {}

// The current address is read once here and kept for the page's lifetime; the checks, the hints
// and the second code step all use this snapshot.
ChangeEmailPage::ChangeEmailPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(options)
    , m_current(emailOfSession()) {
    setObjectName(u"changeEmailPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 16);
    root->setSpacing(12);
    auto* title = new QLabel(u"تغيير البريد الإلكتروني"_s, this);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPixelSize(20);
    title->setFont(bold);
    root->addWidget(title);
    auto* current = new QLabel(this);
    current->setObjectName(u"changeEmailCurrent"_s);
    // Plain text keeps characters in the address from being interpreted as markup.
    current->setTextFormat(Qt::PlainText);
    current->setText(m_current.isEmpty() ? u"لم يتم تعيين بريد إلكتروني"_s
                                         : u"بريدك الحالي: "_s + m_current);
    root->addWidget(current);

    m_steps = new QStackedWidget(this);
    auto* request = new QWidget(m_steps);
    auto* requestColumn = new QVBoxLayout(request);
    requestColumn->setContentsMargins(0, 0, 0, 0);
    m_newAddress = emailPageField(u"changeEmailNew"_s, u"البريد الإلكتروني الجديد"_s, request);
    // Addresses read left to right, unlike the rest of this page.
    m_newAddress->setLayoutDirection(Qt::LeftToRight);
    m_password = emailPageField(u"changeEmailPassword"_s, u"كلمة المرور الحالية"_s, request);
    m_password->setEchoMode(QLineEdit::Password);
    m_send = new QPushButton(u"إرسال رمز التحقق"_s, request);
    m_send->setObjectName(u"changeEmailSend"_s);
    requestColumn->addWidget(m_newAddress);
    requestColumn->addWidget(m_password);
    requestColumn->addWidget(m_send);
    requestColumn->addStretch(1);
    m_steps->addWidget(request);

    auto* verify = new QWidget(m_steps);
    auto* verifyColumn = new QVBoxLayout(verify);
    verifyColumn->setContentsMargins(0, 0, 0, 0);
    m_codeHint = new QLabel(verify);
    m_codeHint->setObjectName(u"changeEmailCodeHint"_s);
    m_codeHint->setWordWrap(true);
    m_codeHint->setTextFormat(Qt::PlainText);
    m_code = emailPageField(u"changeEmailCode"_s, u"رمز التحقق (6 أرقام)"_s, verify);
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_confirm = new QPushButton(u"تأكيد"_s, verify);
    m_confirm->setObjectName(u"changeEmailConfirm"_s);
    verifyColumn->addWidget(m_codeHint);
    verifyColumn->addWidget(m_code);
    verifyColumn->addWidget(m_confirm);
    verifyColumn->addStretch(1);
    m_steps->addWidget(verify);
    root->addWidget(m_steps, 1);

    connect(m_send, &QPushButton::clicked, this, [this] { spawn(_request(), u"e-mail change"_s); });
    // Enter goes through the button's click(), which does nothing on a disabled button, so it
    // cannot start a second request while one is running.
    connect(m_password, &QLineEdit::returnPressed, m_send, &QPushButton::click);
    connect(m_confirm, &QPushButton::clicked, this,
            [this] { spawn(_verify(), u"e-mail change code"_s); });
    connect(m_code, &QLineEdit::returnPressed, m_confirm, &QPushButton::click);
    showStep(Step::Request);
}

AccountsApi& ChangeEmailPage::accounts() const {
    return m_options.accounts ? *m_options.accounts : AccountsApi::instance();
}

QString ChangeEmailPage::addressError(const QString& newAddress, const QString& currentAddress) {
    static const QRegularExpression shape(u"^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"_s);
    const QString address = newAddress.trimmed();
    if (!shape.match(address).hasMatch())
        return u"يرجى إدخال بريد إلكتروني صحيح"_s;
    if (address.compare(currentAddress.trimmed(), Qt::CaseInsensitive) == 0)
        return u"هذا هو بريدك الإلكتروني الحالي"_s;
    return {};
}

// Both code steps share page 1 and differ only in the hint, so m_requested must be set before
// NewAddressCode is shown. The indexes follow the order in which the constructor added the pages.
void ChangeEmailPage::showStep(Step step) {
    m_step = step;
    if (step == Step::Request) {
        m_steps->setCurrentIndex(0);
        return;
    }
    m_steps->setCurrentIndex(1);
    // A code typed for the previous address must not carry over to the next one.
    m_code->clear();
    m_codeHint->setText(step == Step::NewAddressCode
                            ? u"أدخل الرمز المرسل إلى "_s + m_requested
                            : u"أدخل الرمز المرسل إلى بريدك الحالي "_s + m_current);
    m_code->setFocus();
}

void ChangeEmailPage::setBusy(bool busy) {
    m_send->setEnabled(!busy);
    m_confirm->setEnabled(!busy);
}

// Validation failures return before setBusy(true), so the buttons need no restoring on those
// paths.
QCoro::Task<> ChangeEmailPage::_request() {
    QPointer self{this};
    const QString address = m_newAddress->text().trimmed();
    const QString password = m_password->text();
    if (const QString error = addressError(address, m_current); !error.isEmpty()) {
        showSnackBar(this, error);
        co_return;
    }
    if (password.isEmpty()) {
        showSnackBar(this, u"يرجى إدخال كلمة المرور"_s);
        co_return;
    }
    setBusy(true);
    QString failure;
    try {
        co_await accounts().changeEmail(address, password);
    } catch (const std::exception& e) {
        // Only the text is kept here; showing it waits until the page is known to exist.
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    setBusy(false);
    // The password is cleared after success and failure alike, so another attempt needs it typed
    // again.
    m_password->clear();
    if (!failure.isEmpty()) {
        showSnackBar(this, failure);
        co_return;
    }
    m_requested = address;
    showStep(Step::NewAddressCode);
}

QCoro::Task<> ChangeEmailPage::_verify() {
    QPointer self{this};
    // The code is checked against the address it was sent to, which depends on the step. Reading
    // it before the wait fixes the address for this attempt.
    const QString address = m_step == Step::NewAddressCode ? m_requested : m_current;
    const QString code = m_code->text();
    setBusy(true);
    QString failure;
    QString nowAddress;
    try {
        co_await accounts().verifyEmailChangeOtp(address, code);
        // A new session carries the account as it is now, for every screen that shows it.
        const QString currentToken; // the session's own
        const supabase::Session session =
            co_await SupabaseService::instance().client().auth().refreshSession(currentToken);
        nowAddress = session.user.email;
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    setBusy(false);
    if (!failure.isEmpty()) {
        showSnackBar(this, u"فشل التحقق: "_s + failure);
        co_return;
    }
    // The backend may want the current address to agree before the change holds.
    if (nowAddress.compare(m_requested, Qt::CaseInsensitive) != 0) {
        // Example: the code for the new address is accepted, but the session still shows the old
        // address, so the page asks for the code sent there. If the address still differs after
        // that second code, or there was no current address to ask, the message below appears and
        // the page stays on its step.
        if (m_step == Step::NewAddressCode && !m_current.isEmpty()) {
            showStep(Step::CurrentAddressCode);
            co_return;
        }
        showSnackBar(this, u"لم يكتمل تغيير البريد الإلكتروني بعد"_s);
        co_return;
    }
    // Set before the signal, so a listener that reads step() already sees Done.
    m_step = Step::Done;
    showSnackBar(this, u"تم تغيير البريد الإلكتروني بنجاح"_s);
    Q_EMIT changed(nowAddress);
    finish();
}

// Pops only when this page is on top and something lies beneath it; otherwise pop() could close a
// different page or have nowhere to return to.
void ChangeEmailPage::finish() {
    Navigator* navigator = Navigator::maybeOf(this);
    if (navigator && navigator->canPop() && navigator->currentPage() == this)
        navigator->pop();
    else
        goToRoute(this, Route::Home);
}

} // namespace halvio
