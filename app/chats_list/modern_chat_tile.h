#pragma once

#include "app/chats/chat.h"

#include <QFrame>

#include <functional>

class QLabel;

namespace halvio {

// One conversation of the chats tab: the other member with their online dot, the last message
// and its time, the read mark of the user's own last message, typing, the unread count and two
// call buttons that place no call (disabled, saying so).
class ModernChatTile : public QFrame {
    Q_OBJECT
public:
    struct Handlers {
        std::function<void()> open;
        std::function<void()> openProfile;
        std::function<void()> showOptions;
        std::function<void(QUrl)> openLink;
    };
    ModernChatTile(const Chat& chat, bool online, bool typing, const QString& presenceText,
                   Handlers handlers, QWidget* parent = nullptr);

    const QString& chatId() const { return m_chatId; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_chatId;
    Handlers m_handlers;
    QLabel* m_lastMessage = nullptr;
    QString m_linkUnderMouse; // the last message's link under the mouse, if any
    QWidget* m_avatar = nullptr;
};

} // namespace halvio
