#pragma once

#include "app/media/chat_summary.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedWidget;
class QVBoxLayout;

namespace halvio {

class ChatDirectory;

// "إرسال في الدردشة": lists the reader's direct chats and forwards an image address into the one
// tapped. The full-screen pages open it from their menus; after a send the page that opened it
// closes too, unless told to stay (the post image viewer).
class SendInChatDialog : public QWidget {
    Q_OBJECT
public:
    // Unavailable: no chats were handed (a page no root reaches).
    enum class State { Loading, Empty, Listed, Unavailable };

    struct Options {
        // Close the full-screen page holding `context` after a successful send.
        bool closePageOnSend = true;
        // The small grey spinner of the post image viewer instead of the default indicator.
        bool smallSpinner = false;
        // The root's; null: the list says chats are not available.
        ChatDirectory* directory = nullptr;
        // Set: a failed send says ErrorUtils::userFriendlyMessage(error, this) instead of
        // "فشل في الإرسال: " and the error's own text.
        std::optional<QString> failureFallback{};
    };

    SendInChatDialog(QString mediaUrl, QWidget* page, Options options, QWidget* parent = nullptr);

    // Opens the dialog over the window of `context` (a widget of the full-screen page).
    static SendInChatDialog* open(QWidget* context, const QString& mediaUrl, Options options);
    // The shown instance on the window of `context`, or null.
    static SendInChatDialog* shownOn(QWidget* context);

    State state() const { return m_state; }
    QList<ChatSummary> chats() const { return m_chats; }
    // Taps the row of `index` as the user would.
    void choose(int index);

private:
    QCoro::Task<> load();
    QCoro::Task<> send(ChatSummary chat);
    QWidget* makeRow(const ChatSummary& chat, int index);

    QString m_mediaUrl;
    QPointer<QWidget> m_page;
    Options m_options;
    State m_state = State::Loading;
    QList<ChatSummary> m_chats;
    bool m_sending = false;
    QStackedWidget* m_box;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
