/*
 * Confirms an e-mail change with six-digit codes, first from the new address and then, if the
 * server still wants it, from the current one. askFor() sets which address is being asked and
 * clears the boxes; _verifyOtp() sends the code and either closes the page, reports a failure or
 * calls askFor() for the second address. _resend() requests another code for the address asked at
 * that moment and restarts the countdown.
 */
#include "app/settings/email_verification_page.h"

#include "app/core/app_theme.h"
#include "app/core/code_boxes.h"
#include "app/settings/settings_api.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio::settings {

// m_codeAddress is initialised from the member m_email, since the parameter `email` has already
// been moved from.
EmailVerificationPage::EmailVerificationPage(QString email, QString currentEmail, SettingsApi* api,
                                             QWidget* parent)
    : SettingsPageFrame(QString(), u"email_verification_page"_s, parent)
    , m_email(std::move(email))
    , m_current(std::move(currentEmail))
    , m_codeAddress(m_email)
    , m_api(api) {
    auto* column = new QWidget(this);
    column->setMaximumWidth(400);
    auto* col = new QVBoxLayout(column);
    col->setSpacing(14);
    auto* icon = new QLabel(column);
    icon->setPixmap(Icons::pixmap(u"mark_email_unread"_s, AppTheme::getErrorColor(this), 64));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(u"تأكيد البريد الإلكتروني"_s, column);
    QFont f = heading->font();
    f.setBold(true);
    f.setPixelSize(22);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    heading->setMinimumWidth(1);
    col->addWidget(heading);
    m_sentTo = new QLabel(column);
    m_sentTo->setObjectName(u"email_verification_sent_to"_s);
    // Keeps an address from being read as rich text, which QLabel would otherwise detect by
    // itself.
    m_sentTo->setTextFormat(Qt::PlainText);
    m_sentTo->setAlignment(Qt::AlignCenter);
    m_sentTo->setWordWrap(true);
    // A wrapped label's own minimum can be far wider than its text: it gives way to the window.
    m_sentTo->setMinimumWidth(1);
    SettingsStyle::secondaryText(m_sentTo);
    col->addWidget(m_sentTo);

    auto* codeRow = new CodeBoxes(u"email_code"_s, column);
    // Filling the last box submits the code without a click. The button below starts the same
    // coroutine, and m_busy makes the second of two overlapping starts return at once.
    connect(codeRow, &CodeBoxes::lastFilled, this,
            [this] { spawn(_verifyOtp(), u"e-mail change code"_s); });
    m_boxes = codeRow->boxes();
    col->addWidget(codeRow, 0, Qt::AlignHCenter);

    m_verify = new QPushButton(u"تغيير البريد الإلكتروني"_s, column);
    m_verify->setObjectName(u"email_verify"_s);
    m_verify->setMinimumHeight(44);
    SettingsStyle::dangerButton(m_verify);
    connect(m_verify, &QPushButton::clicked, this,
            [this] { spawn(_verifyOtp(), u"e-mail change code"_s); });
    col->addWidget(m_verify);
    m_resend = new ResendButton(column);
    m_resend->setObjectName(u"email_resend"_s);
    ThemeData::setRole(m_resend, ThemeData::Role::textButton);
    connect(m_resend, &QPushButton::clicked, this,
            [this] { spawn(_resend(), u"e-mail change resend"_s); });
    col->addWidget(m_resend, 0, Qt::AlignHCenter);
    content()->addWidget(column, 0, Qt::AlignHCenter);
    content()->addStretch(1);
    // Needs m_sentTo and m_boxes, so it comes after both are set up.
    askFor(m_email);
    // After the creator had its chance to set the tick.
    QTimer::singleShot(0, this, &EmailVerificationPage::_startTimer);
}

// Drops the digits typed for the previous address, as each address has its own code, and puts the
// cursor back in the first box.
void EmailVerificationPage::askFor(const QString& address) {
    m_codeAddress = address;
    m_sentTo->setText(u"أدخل الرمز الذي أرسلناه إلى\n"_s + address);
    for (QLineEdit* box : std::as_const(m_boxes))
        box->clear();
    m_boxes.first()->setFocus();
}

void EmailVerificationPage::setBusy(bool busy) {
    m_busy = busy;
    m_verify->setEnabled(!busy);
    m_verify->setText(busy ? u"…"_s : u"تغيير البريد الإلكتروني"_s);
}

// Reads tickMs at each restart, so a changed value takes effect with the next countdown.
void EmailVerificationPage::_startTimer() {
    m_resend->restart(tickMs);
}

QCoro::Task<> EmailVerificationPage::_resend() {
    QPointer self{this};
    if (!m_resend->canResend())
        co_return;
    // Copied because _verifyOtp() may switch m_codeAddress to the other address while this request
    // is under way.
    const QString address = m_codeAddress;
    // The countdown starts before the request, so its duration counts too; a failed request does
    // not reset it.
    _startTimer();
    try {
        co_await m_api->resendEmailChange(address);
    } catch (const std::exception& e) {
        if (self)
            SettingsMessages::error(this, SettingsMessages::textOf(e));
        co_return;
    }
    if (self)
        showSnackBar(this, u"تم طلب إعادة الإرسال"_s);
}

QCoro::Task<> EmailVerificationPage::_verifyOtp() {
    QPointer self{this};
    if (m_busy)
        co_return;
    QString code;
    for (QLineEdit* box : std::as_const(m_boxes))
        code += box->text();
    // Empty boxes add nothing to the string: with five of six filled the size is 5, and the code
    // is refused without a request.
    if (code.size() != 6) {
        SettingsMessages::error(this, u"يرجى إدخال الرمز كاملاً"_s);
        Q_EMIT failed(u"يرجى إدخال الرمز كاملاً"_s);
        co_return;
    }
    // Address and target are fixed for this attempt; the address is compared with m_current again
    // after the await.
    const QString address = m_codeAddress;
    const QString target = m_email;
    setBusy(true);
    QString failure;
    bool done = false;
    try {
        done = co_await m_api->verifyEmailChange(address, code, target);
    } catch (const std::exception& e) {
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setBusy(false);
        SettingsMessages::error(this, failure);
        Q_EMIT failed(failure);
        co_return;
    }
    if (!done) {
        // The new address agreed; the current one is asked next.
        setBusy(false);
        // The first round is asked with the new address, which differs from m_current, so the page
        // goes on to the current one. If the second round also ends without completion, the
        // address equals m_current and the pending message is shown instead of asking again. An
        // empty m_current leads there after the first round.
        if (address != m_current && !m_current.isEmpty()) {
            askFor(m_current);
            _startTimer();
            co_return;
        }
        const QString pending = u"لم يكتمل تغيير البريد الإلكتروني بعد"_s;
        SettingsMessages::error(this, pending);
        Q_EMIT failed(pending);
        co_return;
    }
    SettingsMessages::success(this, u"تم تغيير البريد الإلكتروني بنجاح"_s);
    // Pops only while this page is on top; otherwise the pop would close whatever page lies above
    // it.
    if (Navigator* nav = Navigator::maybeOf(this); nav && nav->currentPage() == this)
        nav->pop(true);
}

} // namespace halvio::settings
