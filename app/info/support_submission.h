#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class MessagesService;

// The sending sequence the support forms share: a progress dialog that a tap outside does
// not close, the send, then a dialog with the outcome.
class SupportSubmission {
public:
    struct Texts {
        QString progress;
        QString successTitle = QStringLiteral("تم الإرسال بنجاح");
        QString successText;
        QString successButton = QStringLiteral("موافق");
        QString failureTitle = QStringLiteral("فشل الإرسال");
        QString failureText;
        QString failureButton = QStringLiteral("حسناً");
    };
    enum class Outcome {
        Gone,      // the form closed meanwhile
        Failed,    // not sent; the failure dialog was closed
        Sent,      // sent; the success dialog closed without its button
        Confirmed, // sent and confirmed with the success button
    };

    // Runs `send` between the two dialogs over the window of `form`.
    static QCoro::Task<Outcome> run(QWidget* form, Texts texts,
                                    std::function<QCoro::Task<bool>()> send);
    // One support message as a form composed it (e-mail and name trimmed).
    struct Message {
        QString content;
        QString page;
        QString email;
        QString name;
    };
    // `run` with the message sent through `messages`; true once the success dialog was closed
    // with its button while the form still stands.
    static QCoro::Task<bool> sendAndConfirm(QWidget* form, Texts texts, MessagesService* messages,
                                            Message message);
    // `sendAndConfirm`, then `clear` once the sender confirmed and the form still stands.
    static QCoro::Task<> sendThenClear(QWidget* form, Texts texts, MessagesService* messages,
                                       Message message, std::function<void()> clear);
    // A dialog of a title, a text and one button; true when the button closed it.
    static QCoro::Task<bool> notice(QWidget* context, QString objectName, QString title,
                                    QString text, QString button);
};

} // namespace halvio
