/*
 * Sets up and removes an authenticator app through a chain of coroutines around two dialogs.
 * Turning on runs from _enroll(), which creates a factor, through _showVerifyDialog(), which shows
 * its secret and takes a first code, to _verifyAndEnable(). Turning off is _unenroll(), which
 * verifies a code and then removes the listed factors. On success both finish in _checkStatus(),
 * the one place that fills m_factors and sets m_enabled. refresh() paints the page from m_enabled.
 */
#include "app/settings/two_factor_auth_page.h"

#include "app/core/app_theme.h"
#include "app/settings/settings_logging.h"
#include "app/settings/settings_messages.h"
#include "app/settings/settings_style.h"
#include "platform/supabase/auth_client.h"
#include "platform/supabase/auth_mfa_api.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

const QString TwoFactorAuthPage::issuer = u"Halvio"_s;

namespace {

// A code dialog: the text typed, or empty when it was cancelled.
QWidget* codeDialog(const QString& title, const QString& secret, QLineEdit** field,
                    QPushButton** ok, QPushButton** cancel, const QString& okText) {
    // Made without a parent; the caller hands it to showDialog(). The field and both buttons go
    // back through the out pointers, and the caller must connect the buttons, as nothing here
    // closes the dialog.
    auto* box = new QWidget;
    box->setObjectName(u"two_factor_dialog"_s);
    box->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(box);
    auto* heading = new QLabel(title, box);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    col->addWidget(heading);
    // Only enrolment passes a secret; the dialog for turning off gets just the heading, the field
    // and the buttons.
    if (!secret.isEmpty()) {
        auto* how =
            new QLabel(u"انسخ هذا المفتاح وأضفه إلى تطبيق المصادقة (Google Authenticator):"_s, box);
        // Wrapped, and giving way to a narrow window instead of pushing the dialog past it.
        how->setWordWrap(true);
        how->setMinimumWidth(1);
        col->addWidget(how);
        auto* key = new QLabel(secret, box);
        key->setObjectName(u"two_factor_secret"_s);
        key->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(u"monospace"_s);
        mono.setBold(true);
        key->setFont(mono);
        key->setContentsMargins(8, 8, 8, 8);
        SettingsStyle::tint(key, QColor(), 0.4, 4);
        col->addWidget(key);
        auto* copy = new QPushButton(u"نسخ المفتاح"_s, box);
        copy->setObjectName(u"two_factor_copy"_s);
        copy->setFlat(true);
        // The secret is captured by value because a click comes long after the reference argument
        // is gone. With `box` as context, the connection ends with the dialog.
        QObject::connect(copy, &QPushButton::clicked, box, [box, secret] {
            QGuiApplication::clipboard()->setText(secret);
            SettingsMessages::note(box, u"تم النسخ!"_s);
        });
        col->addWidget(copy, 0, Qt::AlignLeading);
    }
    *field = new QLineEdit(box);
    (*field)->setObjectName(u"two_factor_code"_s);
    (*field)->setPlaceholderText(u"أدخل الرمز (6 أرقام)"_s);
    (*field)->setInputMethodHints(Qt::ImhDigitsOnly);
    // The digits hint only steers input methods and refuses no typed letters, so the callers test
    // the entry themselves.
    col->addWidget(*field);
    auto* row = new QHBoxLayout;
    *cancel = new QPushButton(u"إلغاء"_s, box);
    (*cancel)->setObjectName(u"two_factor_cancel"_s);
    *ok = new QPushButton(okText, box);
    (*ok)->setObjectName(u"two_factor_ok"_s);
    row->addStretch(1);
    row->addWidget(*cancel);
    row->addWidget(*ok);
    col->addLayout(row);
    return box;
}

} // namespace

TwoFactorAuthPage::TwoFactorAuthPage(supabase::SupabaseClient& client, QWidget* parent)
    : SettingsPageFrame(u"التحقق بخطوتين"_s, u"two_factor_page"_s, parent)
    , m_client(client) {
    QVBoxLayout* col = content();
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    m_heading = new QLabel(this);
    m_heading->setObjectName(u"two_factor_heading"_s);
    m_heading->setAlignment(Qt::AlignCenter);
    QFont hf = m_heading->font();
    hf.setBold(true);
    hf.setPixelSize(20);
    m_heading->setFont(hf);
    auto* text = new QLabel(
        u"المصادقة الثنائية (2FA) تضيف طبقة إضافية من الأمان لحسابك عن طريق طلب رمز من تطبيق المصادقة عند تسجيل الدخول."_s,
        this);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    m_action = new QPushButton(this);
    m_action->setObjectName(u"two_factor_action"_s);
    m_action->setMinimumHeight(44);
    // m_enabled is read at the click, so one connection serves both directions as the state
    // changes.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_enabled)
            spawn(_unenroll(), u"two-factor off"_s);
        else
            spawn(_enroll(), u"two-factor on"_s);
    });
    col->addWidget(m_icon);
    col->addWidget(m_heading);
    col->addWidget(text);
    col->addWidget(m_action);
    col->addStretch(1);
    AppTheme::onThemeChange(this, [this] { refresh(); });
    // Until the first check ends, m_enabled holds its default false, which would read as "off" for
    // an account that has a factor.
    setLoading(true);
    spawn(_checkStatus(), u"two-factor status"_s);
}

void TwoFactorAuthPage::refresh() {
    m_icon->setPixmap(Icons::icon(m_enabled ? u"verified_user"_s : u"shield"_s,
                                  m_enabled ? QColor(0x2E, 0x7D, 0x32) : QColor(0x9E, 0x9E, 0x9E),
                                  72)
                          .pixmap(72, 72));
    m_heading->setText(m_enabled ? u"المصادقة الثنائية مفعلة"_s : u"المصادقة الثنائية غير مفعلة"_s);
    m_action->setText(m_enabled ? u"تعطيل المصادقة الثنائية"_s : u"تفعيل المصادقة الثنائية"_s);
    // The empty style sheet takes the red look away again once the factor is off.
    m_action->setStyleSheet(
        m_enabled
            ? u"QPushButton { background: %1; color: %2; border-radius: 8px; }"_s.arg(
                  AppTheme::css(AppTheme::getErrorColor(this)), AppTheme::css(QColor(Qt::white)))
            : QString());
}

QCoro::Task<> TwoFactorAuthPage::_checkStatus() {
    QPointer self{this};
    try {
        const supabase::AuthMfaApi::Factors factors = co_await client().auth().mfa().listFactors();
        if (!self)
            co_return;
        // Replaced only after the answer has arrived, so a failed request leaves the last known
        // ids in place.
        m_factors.clear();
        for (const QJsonValue& f : factors.totp)
            m_factors.append(f.toObject().value(u"id"_s).toString());
        // One listed TOTP factor is enough: two entries give two ids and true, an empty list gives
        // false.
        m_enabled = !m_factors.isEmpty();
    } catch (const std::exception& e) {
        // A failure reaches only the log. The page then shows the state it had before, still
        // leaves loading and still emits statusChecked.
        qCDebug(lcSettings) << "MFA Check Error: " << e.what();
        if (!self)
            co_return;
    }
    refresh();
    setLoading(false);
    Q_EMIT statusChecked(m_enabled);
}

QCoro::Task<> TwoFactorAuthPage::_enroll() {
    QPointer self{this};
    setLoading(true);
    QString failure;
    supabase::AuthMfaApi::EnrollResponse enrolled;
    try {
        // As named locals these live in the coroutine frame, and so outlast the wait even if the
        // call holds only references to them.
        const QString noName;
        const QString by = issuer;
        enrolled = co_await client().auth().mfa().enroll(noName, by);
    } catch (const std::exception& e) {
        // Only the text is taken out of the handler; showing it waits until the page is known to
        // be alive.
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    setLoading(false);
    if (!failure.isEmpty()) {
        SettingsMessages::error(this, u"فشل بدء التفعيل: "_s + failure);
        Q_EMIT failed(failure);
        co_return;
    }
    // Both strings are taken by value, so the dialog's coroutine has its own copies across its
    // waits.
    co_await _showVerifyDialog(enrolled.id, enrolled.secret);
}

QCoro::Task<> TwoFactorAuthPage::_showVerifyDialog(QString factorId, QString secret) {
    QPointer self{this};
    QLineEdit* field = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QWidget* box =
        codeDialog(u"إعداد المصادقة الثنائية"_s, secret, &field, &ok, &cancel, u"تفعيل"_s);
    QPointer<QWidget> boxAlive{box};
    connect(ok, &QPushButton::clicked, box, [box, field] {
        // Trimming lets a code pasted with spaces pass: " 123456 " becomes 123456. Only the length
        // is tested, so "12a456" goes on too and is left to the backend.
        const QString code = field->text().trimmed();
        // Anything but six characters leaves the dialog open.
        if (code.size() == 6)
            closeDialog(box, code);
    });
    connect(cancel, &QPushButton::clicked, box, [this, box, factorId] {
        // The factor just made is not verified yet: it goes, then the dialog.
        auto drop = [](supabase::SupabaseClient* c, QString id,
                       QPointer<QWidget> dialog) -> QCoro::Task<> {
            try {
                co_await c->auth().mfa().unenroll(id);
            } catch (const std::exception& e) {
                qCDebug(lcSettings) << "unverified factor not removed:" << e.what();
                co_return;
            }
            if (dialog)
                closeDialog(dialog);
        };
        // The removal outlasts this click handler, so the coroutine gets what it needs as
        // parameters, which its frame keeps; captures would die with the lambda object. The
        // QPointer turns null if the dialog is destroyed meanwhile.
        spawn(drop(&client(), factorId, QPointer<QWidget>(box)), u"two-factor cancel"_s);
    });
    DialogOptions options;
    // Leaving has to go through the cancel button, since that is where the unverified factor is
    // removed.
    options.dismissible = false;
    const PageResult result = showDialog(this, box, options);
    // Emitted before the wait, because after it the dialog has already been answered.
    Q_EMIT secretShown(factorId, secret);
    const QVariant answer = co_await result;
    if (!self || !answer.isValid() || answer.toString().isEmpty())
        co_return;
    // Spawned and not awaited, so the task of _enroll() ends with the dialog; how the verification
    // went is told by statusChecked or `failed`.
    spawn(_verifyAndEnable(factorId, answer.toString()), u"two-factor verify"_s);
}

QCoro::Task<> TwoFactorAuthPage::_verifyAndEnable(QString factorId, QString code) {
    QPointer self{this};
    setLoading(true);
    QString failure;
    try {
        co_await client().auth().mfa().challengeAndVerify(factorId, code);
    } catch (const std::exception& e) {
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    // Only the failure path ends the loading state itself; after a success _checkStatus() does so,
    // once it has read the new factor list.
    if (!failure.isEmpty()) {
        setLoading(false);
        SettingsMessages::error(this, u"فشل التحقق: "_s + failure);
        Q_EMIT failed(failure);
        co_return;
    }
    co_await _checkStatus();
    if (!self)
        co_return;
    SettingsMessages::success(this, u"تم تفعيل المصادقة الثنائية بنجاح!"_s);
}

QCoro::Task<> TwoFactorAuthPage::_unenroll(QString code) {
    // Without a known factor there is nothing to check a code against, and first() below needs a
    // list that is not empty.
    if (m_factors.isEmpty())
        co_return;
    QPointer self{this};
    // A caller that brings a code skips the dialog, and with it the six-character test.
    if (code.isEmpty()) {
        QLineEdit* field = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        QWidget* box =
            codeDialog(u"تعطيل المصادقة الثنائية"_s, QString(), &field, &ok, &cancel, u"تعطيل"_s);
        auto* note = new QLabel(u"هل أنت متأكد؟ ستقل حماية حسابك."_s, box);
        // Without a secret the layout holds the heading at 0 and the field at 1, so inserting at 1
        // puts the warning between them.
        static_cast<QVBoxLayout*>(box->layout())->insertWidget(1, note);
        connect(ok, &QPushButton::clicked, box, [box, field] {
            const QString typed = field->text().trimmed();
            if (typed.size() == 6)
                closeDialog(box, typed);
        });
        // Closes without a value, which the isValid() test below takes as a refusal. Unlike in
        // enrolment, cancelling has no factor to remove.
        connect(cancel, &QPushButton::clicked, box, [box] { closeDialog(box); });
        const PageResult result = showDialog(this, box);
        const QVariant answer = co_await result;
        if (!self || !answer.isValid())
            co_return;
        code = answer.toString();
    }
    setLoading(true);
    QString failure;
    // The loop below waits between removals; a copy keeps it steady if a _checkStatus() run clears
    // and refills m_factors meanwhile.
    const QStringList factors = m_factors;
    try {
        // The code lifts the session to the second level, which the removal needs.
        const QString first = factors.first();
        co_await client().auth().mfa().challengeAndVerify(first, code);
        // One code serves the whole list: with factors A and B, A is verified, then A and B are
        // both removed.
        for (const QString& id : factors)
            co_await client().auth().mfa().unenroll(id);
    } catch (const std::exception& e) {
        failure = SettingsMessages::textOf(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        setLoading(false);
        SettingsMessages::error(this, u"خطأ: "_s + failure);
        Q_EMIT failed(failure);
        co_return;
    }
    co_await _checkStatus();
    if (!self)
        co_return;
    SettingsMessages::note(this, u"تم تعطيل المصادقة الثنائية"_s);
}

} // namespace halvio
