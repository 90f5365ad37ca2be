#pragma once

#include "app/profiles/manage/profile_visitor.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace halvio {

class ProfileManageApi;

// Who visited the owner's profile, newest as the backend orders them: when each last came and
// how often. Without a user id it shows the signed-in user's visitors.
class ProfileVisitorsPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // Opens a visitor's profile; unset: the profile opener registered at start-up.
        std::function<void(QWidget* from, const QString& userId)> openProfile;
    };

    explicit ProfileVisitorsPage(ProfileManageApi& api,
                                 std::optional<QString> userId = std::nullopt,
                                 QWidget* parent = nullptr);
    ProfileVisitorsPage(ProfileManageApi& api, std::optional<QString> userId, Options options,
                        QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    bool isOwn() const { return m_own; }
    const QList<ProfileVisitor>& visitors() const { return m_visitors; }

    QCoro::Task<> _refresh();

private:
    void _checkIfOwnProfile();
    QCoro::Task<> _loadVisitors();
    QWidget* _buildVisitorCard(const ProfileVisitor& visitor);
    void _navigateToProfile(const QString& userId);
    void show_();
    ProfileManageApi& api() const;

    ProfileManageApi& m_api;
    std::optional<QString> m_userId;
    Options m_options;
    QList<ProfileVisitor> m_visitors;
    bool m_loading = true;
    bool m_own = true;
    QLabel* m_title = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QVBoxLayout* m_list = nullptr;
};

} // namespace halvio
