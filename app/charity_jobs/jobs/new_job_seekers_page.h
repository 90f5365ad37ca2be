#pragma once

#include "app/charity_jobs/jobs/contact_request.h"
#include "app/charity_jobs/jobs/job_category.h"
#include "app/charity_jobs/jobs/professional_profile.h"
#include "app/charity_jobs/jobs/professional_service.h"
#include "app/core/reported_call.h"
#include "app/core/safe_link.h"
#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace halvio {
class UserSettingsApi;
}

namespace halvio::jobs {

class JobCategoriesTab;
class JobRequestsTab;
class JobSearchTab;
class MyProfessionalProfileTab;

// The filters every load of results uses until they change or are reset.
struct JobFilters {
    QString searchText;
    std::optional<QString> categoryId;
    std::optional<QString> city;
    std::optional<int> minExperience;
    std::optional<int> maxExperience;
    std::optional<bool> isAvailable; // true or none
};

// The five job settings kept by the page.
struct JobSettings {
    bool showEmail = false;
    bool allowDirectMessages = true;
    bool notifyContactRequests = true;
    bool notifyJobOffers = true;
    bool notifyProfileViews = true;
};

// The jobs screen: four tabs (search, categories, the own profile, job offers) over one state
// that this page holds; the tabs and sheets are views of it that call back its operations.
class NewJobSeekersPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ProfessionalService* service = nullptr; // required; the page works on a view of it
        UserSettingsApi* settings = nullptr;    // required: the root's
        // The direct chat with a user (throws a UserFacingError when refused) and its page.
        std::function<QCoro::Task<QString>(QString)> getOrCreateChat;
        std::function<QWidget*(QString chatId, QString userId, QString name, QString avatar)>
            chatPage;
        // Opens a checked address; empty: the system's handler.
        LinkOpenFunction openLink;
        // Tests: the pause after the last keystroke before a search.
        int searchDelayMs = 300;
    };

    enum Tab { SearchTab = 0, CategoriesTab = 1, MyProfileTab = 2, RequestsTab = 3 };

    explicit NewJobSeekersPage(Options options, QWidget* parent = nullptr);
    ~NewJobSeekersPage() override;

    // ---- State, read by the tabs and sheets ----
    const QList<ProfessionalProfile>& profiles() const { return m_profiles; }
    const QList<JobCategory>& categories() const { return m_categories; }
    const std::optional<ProfessionalProfile>& ownProfile() const { return m_ownProfile; }
    const QList<ContactRequest>& incomingRequests() const { return m_requests; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    int pageCounter() const { return m_page; }
    const JobFilters& filters() const { return m_filters; }
    JobFilters& editableFilters() { return m_filters; }
    const JobSettings& jobSettings() const { return m_settings; }
    int pendingRequestCount() const;
    bool isRepresented(const JobCategory& category) const;
    std::optional<QString> currentUserId() const { return m_service->currentUserId(); }
    int currentTab() const;
    void setCurrentTab(int index, bool animated = false);

    // ---- Operations ----
    QCoro::Task<> _loadInitialData();
    QCoro::Task<> _loadProfiles(bool reset = false);
    // A changed search text: the search runs after the pause, the newest answer wins.
    void _onSearch(const QString& text);
    void _onCategorySelected(const std::optional<QString>& categoryId);
    void _showAdvancedFilters();
    // The sheet's two buttons.
    void applyFilters();
    void resetFilters();
    void _showProfileDetails(const ProfessionalProfile& profile);
    QCoro::Task<> _sendContactRequest(ProfessionalProfile profile, QString contactType);
    QCoro::Task<> _startChatWithProfile(ProfessionalProfile profile);
    QCoro::Task<> _sendProfessionalEmail(ProfessionalProfile profile);
    QCoro::Task<> _respondToRequest(QString requestId, QString status);
    QCoro::Task<> _toggleAvailability();
    QCoro::Task<> _togglePrivacy();
    QCoro::Task<> _showDeleteConfirmation();
    QCoro::Task<> _deleteProfile();
    QCoro::Task<> _showCreateProfileDialog();
    QCoro::Task<> _loadJobSeekerSettings();
    QCoro::Task<> _showSettingsDialog();
    QCoro::Task<> _saveJobSeekerSettings();
    // Takes the five values of a settings result, keeping those it lacks.
    void applySettingsResult(const QVariantMap& result);

    void _showError(const QString& text);
    void showMessage(const QString& text, const QColor& color, int ms = 4000);

    ProfessionalService& service() const { return *m_service; }

    // Cache keys of the page.
    static const QString kCategoriesCache;
    static const QString kProfilesCache;

Q_SIGNALS:
    // The state changed: the tabs rebuild what they show.
    void stateChanged();
    // The results list changed (replaced when `reset`, else appended).
    void profilesChanged(bool reset);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshShell();
    void placeFloatingButton();
    void setProfiles(QList<ProfessionalProfile> list, bool reset);
    // After a change of one's own side: the own profile and, when asked, the incoming
    // requests are read again; the results, their page and the categories stay.
    QCoro::Task<> reloadOwnSide(bool requests);
    // A call whose failure is logged under the page's name and `what` and handed to `report`, or
    // shown as `failure`.
    QCoro::Task<> reported(QString what, ReportedStep step, FailureReport report);
    QCoro::Task<> reported(QString what, ReportedStep step, QString failure);

    Options m_options;
    std::unique_ptr<ProfessionalService> m_service;
    std::unique_ptr<UserSettingsApi> m_userSettings;

    QList<ProfessionalProfile> m_profiles;
    QList<JobCategory> m_categories;
    std::optional<ProfessionalProfile> m_ownProfile;
    QList<ContactRequest> m_requests;
    bool m_loading = true;
    bool m_loadingMore = false;
    bool m_hasMore = true;
    int m_page = 0;
    JobFilters m_filters;
    JobSettings m_settings;
    bool m_started = false;
    // The newest search wins: an older answer never touches the list or the counter.
    Generation m_searches;
    QTimer m_searchDelay;

    QToolButton* m_settingsButton = nullptr;
    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    JobSearchTab* m_searchTab = nullptr;
    JobCategoriesTab* m_categoriesTab = nullptr;
    MyProfessionalProfileTab* m_myProfileTab = nullptr;
    JobRequestsTab* m_requestsTab = nullptr;
    QPushButton* m_fab = nullptr;
};

} // namespace halvio::jobs
