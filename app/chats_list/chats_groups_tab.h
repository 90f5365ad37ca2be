#pragma once

#include "app/groups/chat_group.h"

#include <QList>
#include <QScrollArea>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace halvio {

class GroupService;

// The groups tab of the chats page: the user's groups, live, as a strip of circles (two or
// fewer) or as rows, under the create and discover buttons.
class ChatsGroupsTab : public QScrollArea {
    Q_OBJECT
public:
    // Without a service the tab stays empty.
    explicit ChatsGroupsTab(GroupService* groups, QWidget* parent = nullptr);

    // The lists the stream has given so far.
    int listsReceived() const { return m_lists; }

Q_SIGNALS:
    void createRequested();
    void discoverRequested();
    // The group as last read, whatever the tile was built from.
    void groupOpened(const ChatGroup& group);

private:
    void refresh();
    // What the tab shows of the stream's list: a list that changes none of it (a message in any
    // group moves its activity time) keeps the tiles.
    QStringList shownState() const;
    void open(const ChatGroup& group);
    QWidget* groupCircle(const ChatGroup& group);
    QWidget* groupTile(const ChatGroup& group);

    GroupService* m_service = nullptr;
    std::optional<QList<ChatGroup>> m_groups;
    QVBoxLayout* m_body = nullptr;
    std::optional<QStringList> m_shown;
    int m_lists = 0;
};

} // namespace halvio
