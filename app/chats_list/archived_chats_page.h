/*
 * Declares a page that gets its backend and callbacks through Options and starts loading as soon
 * as it is constructed.
 */
#pragma once

#include "app/chats/chat.h"
#include "platform/ui/notifier.h"

#include <QCoroTask>
#include <QSet>
#include <QWidget>

#include <functional>

class QStackedWidget;
class QVBoxLayout;
class QLabel;

namespace halvio {

class ChatsListApi;

// The one-to-one chats the user archived: each opens, or leaves the archive.
class ArchivedChatsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ChatsListApi* api = nullptr; // required
        // May be null; restoring a chat then updates no shared set.
        Notifier<QSet<QString>>* hiddenChatIds = nullptr;
        // May be empty; clicking a row then does nothing.
        std::function<void(QWidget*, const Chat&)> openChat;
    };
    explicit ArchivedChatsPage(Options options, QWidget* parent = nullptr);

    QCoro::Task<> _load();
    QCoro::Task<> _unarchive(Chat chat);

private:
    void show(const QList<Chat>& chats);

    Options m_options;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_message = nullptr;
    // Holds the rows followed by one stretch, which show() relies on.
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
