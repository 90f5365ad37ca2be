#pragma once

#include "app/chats_list/listed_user.h"

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;

namespace halvio {

class ChatsListApi;
class LazyList;
class PresenceService;

// The users tab of the chats page: every user to start a conversation with, or the matches of
// the search field above them.
class ChatsUsersTab : public QWidget {
    Q_OBJECT
public:
    ChatsUsersTab(ChatsListApi& api, PresenceService* presence, QWidget* parent = nullptr);

    QCoro::Task<> loadAllUsers();

Q_SIGNALS:
    void chatRequested(const ListedUser& user);

private:
    void onSearchChanged(const QString& text);
    QCoro::Task<> search(QString query);
    void refresh();
    QWidget* userTile(const ListedUser& user);

    ChatsListApi& m_api;
    PresenceService* m_presence = nullptr;
    QLineEdit* m_search = nullptr;
    QList<ListedUser> m_results;
    QTimer* m_debounce = nullptr;
    bool m_searching = false;
    std::optional<QList<ListedUser>> m_allUsers;
    LazyList* m_list = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_empty = nullptr;
};

} // namespace halvio
