#pragma once

#include "platform/ui/notifier.h"

#include <QSet>
#include <QString>
#include <QWidget>

class QLabel;

namespace halvio {

// The bar above a conversation: back, the other member's picture and name with their online
// dot and typing line, and the profile, refresh and menu buttons.
class ChatHeader : public QWidget {
    Q_OBJECT
public:
    struct Person {
        QString id;
        QString name;
        QString avatar;
    };

    // `withProfile`: whether the profile button is offered.
    ChatHeader(Person other, bool withProfile, QWidget* parent = nullptr);

    // Follows the online users: the dot shows whether the other member is among them.
    void followPresence(Notifier<QSet<QString>>* onlineUserIds);
    void setTyping(bool typing);

Q_SIGNALS:
    void backRequested();
    void profileRequested();
    void refreshRequested();
    void menuRequested();

private:
    const Person m_other;
    QLabel* m_onlineDot = nullptr;
    QLabel* m_typing = nullptr;
};

} // namespace halvio
