/*
 * Makes one asynchronous attempt to use the link that opened the page and shows its stages as a
 * spinner or an icon with a text. The first showEvent queues _process, which picks a credential
 * from the query, hands it to _exchange and ends in _succeed or in a failure text with the back
 * button. Message and busy flag change only through _setState, which redraws as well, so the
 * widgets stay in step with them. The page can be destroyed during a network wait, so _process
 * tests a QPointer before touching it again.
 */
#include "app/accounts/reset_handler.h"

#include "app/accounts/accounts_api.h"
#include "app/core/app_notifiers.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/core/supabase_service.h"
#include "platform/supabase/supabase_client.h"
#include "platform/ui/icons.h"
#include "platform/ui/router.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The order of the keys sets the priority, and a parameter that is present but empty is passed
// over: with code= and token=abc the result is abc. An empty result means that none of the keys
// had a value.
QString firstPresent(const QHash<QString, QString>& query, const QStringList& keys) {
    for (const QString& k : keys) {
        const auto it = query.constFind(k);
        if (it != query.constEnd() && !it->isEmpty())
            return *it;
    }
    return {};
}

} // namespace

ResetHandler::ResetHandler(AccountsApi& accounts, QHash<QString, QString> query, QWidget* parent)
    : QWidget(parent)
    , m_accounts(accounts)
    , m_query(std::move(query))
    , m_message(u"جاري معالجة الرابط..."_s) {
    setObjectName(u"resetHandler"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QLabel(u"معالجة الرابط"_s, this);
    bar->setObjectName(u"resetTitle"_s);
    bar->setProperty("halvioRole", u"appBar"_s);
    bar->setAlignment(Qt::AlignCenter);
    bar->setMinimumHeight(56);
    QFont titleFont = bar->font();
    titleFont.setPixelSize(20);
    titleFont.setBold(true);
    bar->setFont(titleFont);
    layout->addWidget(bar);

    auto* body = new QVBoxLayout();
    body->setContentsMargins(24, 24, 24, 24);
    body->setSpacing(16);
    body->addStretch();

    // _render selects these pages by number, 0 for the spinner and 1 for the icon, so the order of
    // the two addWidget calls matters.
    m_indicator = new QStackedWidget(this);
    m_indicator->setFixedSize(64, 64);
    m_spinner = new LoadingSpinner(32, AppTheme::getTextSecondaryColor(this), 2);
    auto* spinnerBox = new QWidget();
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_indicator->addWidget(spinnerBox);
    m_icon = new QLabel();
    m_icon->setObjectName(u"resetIcon"_s);
    m_icon->setAlignment(Qt::AlignCenter);
    m_indicator->addWidget(m_icon);
    body->addWidget(m_indicator, 0, Qt::AlignCenter);

    m_text = new QLabel(this);
    m_text->setObjectName(u"resetMessage"_s);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    QFont textFont = m_text->font();
    textFont.setPixelSize(16);
    m_text->setFont(textFont);
    body->addWidget(m_text);

    m_backButton = new QPushButton(u"العودة إلى تسجيل الدخول"_s, this);
    m_backButton->setObjectName(u"resetBackToLogin"_s);
    connect(m_backButton, &QPushButton::clicked, this, [this] { goToRoute(this, Route::Login); });
    body->addWidget(m_backButton, 0, Qt::AlignCenter);
    body->addStretch();
    layout->addLayout(body, 1);

    _render();
}

void ResetHandler::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events come again whenever the page is uncovered, but the link is to be tried once, so
    // later ones stop here.
    if (m_started)
        return;
    m_started = true;
    // Once the first frame is drawn.
    QTimer::singleShot(0, this, [this] { spawn(_process(), u"reset link"_s); });
}

void ResetHandler::_setState(const QString& message, bool busy) {
    m_message = message;
    m_busy = busy;
    _render();
    Q_EMIT stateChanged();
}

// Success is not a stored flag: succeeded() searches m_message for a word. The text given to
// _setState therefore also decides the icon, its colour and whether the back button appears, and a
// failure text must not contain that word.
void ResetHandler::_render() {
    const bool success = succeeded();
    m_indicator->setCurrentIndex(m_busy ? 0 : 1);
    if (!m_busy) {
        const QColor color =
            success ? AppTheme::getSuccessColor(this) : AppTheme::getErrorColor(this);
        m_icon->setPixmap(Icons::pixmap(success ? u"check_circle"_s : u"error"_s, color, 64));
    }
    m_text->setText(m_message);
    m_backButton->setVisible(!m_busy && !success);
}

// Percent-encoding keeps the credential one query value: a+b&c becomes a%2Bb%26c. A refusal and an
// exception both return false, with the reason in `error` unless that is null. After the wait only
// the parameters are used, not the page, so the caller must keep them alive; _process holds them
// in its own frame.
QCoro::Task<bool> ResetHandler::_exchange(const QString& credential, bool recovery,
                                          QString* error) {
    // Only a code is ever exchanged, and only with this installation's verifier; a token in
    // the link fails here instead of becoming a session.
    QString link = u"halvio://auth-callback?code="_s +
                   QString::fromLatin1(QUrl::toPercentEncoding(credential));
    if (recovery)
        link += u"&type=recovery"_s;
    try {
        const bool ok = co_await m_accounts.client().auth().handleIncomingLink(QUrl(link));
        if (!ok && error)
            *error = u"فشل في استرجاع الجلسة"_s;
        co_return ok;
    } catch (const std::exception& e) {
        if (error)
            *error = ErrorUtils::errorText(e);
    }
    co_return false;
}

// processingFinished is sent at once, about a second before the move to the home route, so a
// listener must not take it to mean that the page has gone.
void ResetHandler::_succeed(bool recovery) {
    _setState(u"تم استرجاع الجلسة بنجاح"_s, false);
    if (recovery) {
        SnackBarOptions options;
        options.durationMs = 4000;
        options.background = AppTheme::getSuccessColor(this);
        options.textColor = Qt::white;
        showSnackBar(this, u"تم معالجة رابط إعادة التعيين بنجاح"_s, options);
    }
    // The timer dies with the page, and a page covered by another one is no longer shown: in
    // both cases leaving within the second cancels the move.
    QTimer::singleShot(1000, this, [this] {
        if (!isVisible())
            return;
        goToRoute(this, Route::Home);
    });
    Q_EMIT processingFinished();
}

QCoro::Task<> ResetHandler::_process() {
    QPointer self{this};
    try {
        const QString token =
            firstPresent(m_query, {u"code"_s, u"access_token"_s, u"token"_s, u"accessToken"_s});
        const QString kind = m_query.value(u"type"_s);
        if (!token.isEmpty() && kind == u"recovery"_s) {
            _setState(u"استرجاع الجلسة..."_s, true);
            QString firstError;
            const bool ok = co_await _exchange(token, true, &firstError);
            // The page may have been destroyed during the exchange, so members are off limits
            // until this test has passed.
            if (!self)
                co_return;
            if (ok) {
                _succeed(true);
                co_return;
            }
            // An exception from this second attempt is swallowed; the failure text further down
            // shows the reason of the first attempt, kept in firstError.
            bool fallbackOk = false;
            try {
                co_await m_accounts.session().completeOAuthWithTokens(token);
                fallbackOk = true;
            } catch (const std::exception&) {
            }
            if (!self)
                co_return;
            if (fallbackOk) {
                _succeed(true);
                co_return;
            }
            _setState(u"فشل في استرجاع الجلسة: "_s + firstError, false);
            Q_EMIT processingFinished();
            co_return;
        }
        // Without type=recovery there is a single attempt. The null error pointer drops the
        // reason, and the user gets one fixed text.
        if (!token.isEmpty()) {
            _setState(u"جاري محاولة استرجاع الجلسة..."_s, m_busy);
            const bool ok = co_await _exchange(token, false, nullptr);
            if (!self)
                co_return;
            if (ok) {
                _succeed(false);
                co_return;
            }
            _setState(u"الرابط غير صالح أو منتهي الصلاحية"_s, false);
            Q_EMIT processingFinished();
            co_return;
        }
        _setState(u"الرابط غير كامل. يرجى التحقق من الرابط"_s, false);
        Q_EMIT processingFinished();
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        _setState(u"حدث خطأ أثناء معالجة الرابط: "_s + ErrorUtils::errorText(e), false);
        Q_EMIT processingFinished();
    }
}

} // namespace halvio
