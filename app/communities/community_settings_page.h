#pragma once

#include "app/communities/communities_api.h"
#include "app/communities/model/community.h"
#include "platform/ui/form_fields.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

namespace halvio {

struct CommunityServices;

// The owner's screen of one community, in four tabs: its name, description and category with
// the member list; its avatar and cover; how it works (privacy, joining, posting, invitations,
// the way into the roles manager); and archiving, disabling and deletion. Only the owner's
// writes go through: the backend refuses everyone else's. `changed` fires after every saved
// change, so the community page reads the community again.
class CommunitySettingsPage : public QWidget {
    Q_OBJECT
public:
    CommunitySettingsPage(const Community& community, CommunityServices& services,
                          QWidget* parent = nullptr);
    ~CommunitySettingsPage() override;

    // The words of a refused or failed info save.
    static QString saveFailureText(const QString& error);
    static QString joinTypeText(const QString& joinType);
    static QString postPermissionText(const QString& permission);
    static QString statusText(const Community& community);
    // Joined fewer than four whole days before `now`.
    static bool joinedRecently(const QJsonValue& joinedAt, const QDateTime& now);

    QCoro::Task<> _saveBasicInfo();
    QCoro::Task<> _saveSettings();
    QCoro::Task<> _loadMembers();
    QCoro::Task<> _refreshCommunityData();
    QCoro::Task<> _removeMember(QString userId);
    QCoro::Task<> _disableCommunity();
    QCoro::Task<> _archiveCommunity();
    QCoro::Task<> _deleteCommunity();
    QCoro::Task<> _pickAndUploadImage(QString kind);
    QCoro::Task<> _openRolesManager();
    // Uploads the picture at `path` as `kind`: the picker's half left out.
    QCoro::Task<> uploadPicked(QString kind, QString path);

    const Community& community() const { return _comm; }
    bool isBusy() const { return m_busy; }
    const QList<QJsonObject>& members() const { return m_members; }
    QTabWidget* tabs() const { return _tabController; }

Q_SIGNALS:
    void changed();

private:
    QWidget* buildInfoTab();
    QWidget* buildImagesTab();
    QWidget* buildSettingsTab();
    QWidget* buildManagementTab();
    void fillFromCommunity();
    void setBusy(bool busy);
    QCoro::Task<> changeStatus(bool archive);
    void showMembers();
    void showImages();
    void showManagement();
    void showSettings();

    CommunityServices& m_services;
    Community _comm;
    bool m_busy = false;
    QList<QJsonObject> m_members;
    // The settings tab's working copy.
    CommunitiesApi::Settings m_settings;
    // The info tab's texts and the settings tab's switches and choices, by object name.
    FormFields m_fields;

    QTabWidget* _tabController = nullptr;
    QPushButton* m_saveInfo = nullptr;
    QVBoxLayout* m_memberRows = nullptr;
    QVBoxLayout* m_images = nullptr;
    QVBoxLayout* m_management = nullptr;
    QLabel* m_joinText = nullptr;
    QLabel* m_postText = nullptr;
    QPushButton* m_saveSettings = nullptr;
};

} // namespace halvio
