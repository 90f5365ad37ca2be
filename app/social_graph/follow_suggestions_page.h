#pragma once

#include "app/social_graph/directory_user.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace halvio {

class SocialGraphApi;

// The registration step "اختر من تريد متابعته": people from the public list, chosen with a tap
// (nothing is sent from here), at least five encouraged. Create and skip hand over to the
// wizard and stay disabled while it works, so one press makes one account.
class FollowSuggestionsPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTarget = 5;
    static constexpr int kScale = 15;

    // `social`: the root's, kept as long as the page.
    FollowSuggestionsPage(std::shared_ptr<SocialGraphApi> social,
                          std::function<void(QStringList)> onComplete, std::function<void()> onSkip,
                          QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const QList<DirectoryUser>& users() const { return m_users; }
    const QStringList& chosen() const { return m_chosen; }
    // The wizard says whether it is creating the account; both buttons wait meanwhile.
    void setWorking(bool working);
    bool isWorking() const { return m_working; }

    void toggleFollow(const QString& userId);

private:
    QCoro::Task<> _loadUsers();
    void showUsers();
    void updatePanels();

    std::shared_ptr<SocialGraphApi> m_social;
    std::function<void(QStringList)> m_onComplete;
    std::function<void()> m_onSkip;
    QList<DirectoryUser> m_users;
    QStringList m_chosen;
    bool m_loading = true;
    bool m_working = false;
    QVBoxLayout* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_chip = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_bottom = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_skip = nullptr;
};

} // namespace halvio
