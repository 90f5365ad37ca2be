/*
 * Carries a support message from a filled form to a closed outcome dialog, as a chain of
 * coroutines. The innermost step shows the progress dialog, awaits the send and then shows success
 * or failure; the outer ones supply the real send, reduce the outcome to a yes or no and clear the
 * form. The form can be destroyed during any wait, so it is watched through a QPointer and checked
 * after each one before it is used again.
 */
#include "app/info/support_submission.h"

#include "app/core/loading_spinner.h"
#include "app/info/info_style.h"
#include "app/settings/messages_service.h"
#include "platform/ui/dialog.h"
#include "platform/ui/page_result.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QCoro::Task<bool> SupportSubmission::notice(QWidget* context, QString objectName, QString title,
                                            QString text, QString button) {
    auto* content = new QWidget;
    content->setObjectName(objectName);
    content->setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(12);
    auto* t = InfoStyle::label(title, 18, true, InfoStyle::primary(), content);
    // The part names derive from the given one: "support_result" yields "support_result_title",
    // "support_result_text" and "support_result_ok".
    t->setObjectName(objectName + u"_title"_s);
    col->addWidget(t);
    auto* body = InfoStyle::label(text, 14, false, InfoStyle::secondary(), content);
    body->setObjectName(objectName + u"_text"_s);
    col->addWidget(body);
    auto* ok = new QPushButton(button, content);
    ok->setObjectName(objectName + u"_ok"_s);
    ok->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    col->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, ok, [ok] { closeDialog(ok, true); });
    const PageResult result = showDialog(context, content);
    const QVariant value = co_await result;
    // The button closes the dialog with true. A dialog closed without a value gives an empty
    // QVariant, which toBool turns into false.
    co_return value.toBool();
}

QCoro::Task<SupportSubmission::Outcome>
SupportSubmission::run(QWidget* form, Texts texts, std::function<QCoro::Task<bool>()> send) {
    QPointer<QWidget> self(form);
    auto* progress = new QWidget;
    progress->setObjectName(u"support_progress"_s);
    progress->setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(progress);
    row->setContentsMargins(24, 20, 24, 20);
    row->setSpacing(16);
    row->addWidget(new LoadingSpinner(28, InfoStyle::brandRed, 3, progress));
    auto* label = InfoStyle::label(texts.progress, 15, false, InfoStyle::primary(), progress);
    label->setObjectName(u"support_progress_text"_s);
    row->addWidget(label, 1);
    DialogOptions options;
    options.dismissible = false;
    options.maxWidth = 420;
    // The result is not awaited here, because the dialog has to stay open while the send below
    // runs.
    const PageResult shown = showDialog(form, progress, options);
    QPointer<QWidget> progressGuard(progress);
    QCoro::Task<bool> sending = send();
    const bool sent = co_await std::move(sending);
    // The progress widget may have gone together with its window during the send, so it is closed
    // only if it still exists.
    if (progressGuard)
        closeDialog(progressGuard);
    // With the form gone there is no widget to show a dialog over, so the outcome is Gone whether
    // or not the message was sent.
    if (!self)
        co_return Outcome::Gone;
    if (!sent) {
        QCoro::Task<bool> shownFailure = notice(form, u"support_result"_s, texts.failureTitle,
                                                texts.failureText, texts.failureButton);
        co_await std::move(shownFailure);
        // The failure dialog was another wait, so the form is checked once more before Failed is
        // reported.
        co_return self ? Outcome::Failed : Outcome::Gone;
    }
    QCoro::Task<bool> shownSuccess = notice(form, u"support_result"_s, texts.successTitle,
                                            texts.successText, texts.successButton);
    const bool confirmed = co_await std::move(shownSuccess);
    if (!self)
        co_return Outcome::Gone;
    co_return confirmed ? Outcome::Confirmed : Outcome::Sent;
}

QCoro::Task<bool> SupportSubmission::sendAndConfirm(QWidget* form, Texts texts,
                                                    MessagesService* messages, Message message) {
    // The lambda owns a copy of the message, so the texts stay valid for as long as the send
    // function is kept.
    auto send = [messages, message] {
        return messages->sendMessage(message.content, message.page, message.email, message.name);
    };
    QCoro::Task<Outcome> running = run(form, std::move(texts), std::move(send));
    const Outcome outcome = co_await std::move(running);
    // Sent also means the message went out, but it gives false here: only the success button
    // counts as confirmation.
    co_return outcome == Outcome::Confirmed;
}

QCoro::Task<> SupportSubmission::sendThenClear(QWidget* form, Texts texts,
                                               MessagesService* messages, Message message,
                                               std::function<void()> clear) {
    QPointer<QWidget> standing{form};
    QCoro::Task<bool> confirming =
        sendAndConfirm(form, std::move(texts), messages, std::move(message));
    const bool confirmed = co_await std::move(confirming);
    // After a failure, or a success dialog closed without its button, the form keeps its text.
    if (standing && confirmed)
        clear();
}

} // namespace halvio
