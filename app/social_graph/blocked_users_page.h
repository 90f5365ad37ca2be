#pragma once

#include "app/social_graph/follow_person.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class SocialGraphApi;

// The people the signed-in user blocked, each with a button that lifts the block. Loads once
// when created and again after each unblock; a failed unblock leaves the list and says so.
class BlockedUsersPage : public QWidget {
    Q_OBJECT

public:
    // `api`: the root's.
    explicit BlockedUsersPage(SocialGraphApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<FollowPerson>& entries() const { return m_entries; }

private:
    QCoro::Task<> _load();
    QCoro::Task<> _unblock(QString userId);
    void show_();
    SocialGraphApi& api() const;

    SocialGraphApi* m_api;
    QVBoxLayout* m_list = nullptr;
    QList<FollowPerson> m_entries;
    bool m_loading = true;
};

} // namespace halvio
