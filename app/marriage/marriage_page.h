#pragma once

#include "app/marriage/marriage_profile.h"
#include "app/marriage/marriage_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QPushButton;
class QStackedLayout;
class QTabBar;
class QToolButton;

namespace halvio {

class LazyList;
class MarriageChatService;
class MarriageService;

// The entry screen of the marriage area: the active profiles with a local filter, the user's
// own profile, and for a user with one the contact requests and the marriage chats.
class MarriagePage : public QWidget {
    Q_OBJECT
public:
    // What is known of the user's own profile: nothing yet, none, or the profile.
    enum class Own { Unknown, None, Known };

    MarriagePage(const MarriageService& service, const MarriageChatService& chats,
                 QWidget* parent = nullptr);
    ~MarriagePage() override;

    bool isLoading() const { return m_loading; }
    const QList<MarriageProfile>& profiles() const { return m_profiles; }
    Own ownState() const { return m_own; }
    const std::optional<MarriageProfile>& ownProfile() const { return m_myProfile; }
    const MarriageRules::Filter& filter() const { return m_filter; }
    void setFilter(const MarriageRules::Filter& filter);
    QList<MarriageProfile> _filteredProfiles() const;
    QTabBar* tabs() const { return m_tabs; }
    int chatsGeneration() const { return m_chatsGeneration; }

    QCoro::Task<> _loadData();
    QCoro::Task<> _showFilterDialog();
    QCoro::Task<> _openProfileDetails(MarriageProfile profile);
    QCoro::Task<> _viewMyProfile();
    QCoro::Task<> openEditor();

    static const QString kProfilesCacheKey;
    static const QString kMyProfileCacheKey;

Q_SIGNALS:
    // The backend's answers arrived (before the screen shows them); then shown.
    void answered();
    void loaded();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void showState();
    void _buildProfilesTab();
    void _buildRequestsTab();
    void _buildChatsTab();
    QWidget* createPrompt(const QString& icon, const QString& line, const QString& objectName);
    void placeFab();

    std::unique_ptr<MarriageService> m_service;
    std::unique_ptr<MarriageChatService> m_chats;
    QList<MarriageProfile> m_profiles;
    QList<MarriageProfile> m_shown;
    std::optional<MarriageProfile> m_myProfile;
    Own m_own = Own::Unknown;
    bool m_loading = true;
    bool m_started = false;
    MarriageRules::Filter m_filter;
    int m_chatsGeneration = 0;
    QTabBar* m_tabs = nullptr;
    QStackedLayout* m_tabPages = nullptr;
    QStackedLayout* m_profilesStack = nullptr;
    LazyList* m_list = nullptr;
    QWidget* m_emptyCreate = nullptr;
    QWidget* m_requestsHolder = nullptr;
    QWidget* m_chatsHolder = nullptr;
    QToolButton* m_mine = nullptr;
    QPushButton* m_fab = nullptr;
};

} // namespace halvio
