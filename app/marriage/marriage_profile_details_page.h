#pragma once

#include "app/marriage/marriage_profile.h"
#include "platform/async/single_flight.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace halvio {

class MarriageService;
class MarriageChatService;

// One marriage profile in full. Another user's hidden name, photo and contacts show only once
// a request between the two was accepted (the backend sends them only then); the own profile
// shows everything and offers editing, the settings and deletion. Closes with true after a
// deletion, after the settings closed with true and after the editor closed.
class MarriageProfileDetailsPage : public QWidget {
    Q_OBJECT
public:
    MarriageProfileDetailsPage(MarriageProfile profile, bool isOwnProfile,
                               const MarriageService& service, QWidget* parent = nullptr);
    ~MarriageProfileDetailsPage() override;

    // Reads profile `profileId` as the viewer may see it and pushes its page over `from`, or
    // says it is not there.
    static void openById(QWidget* from, MarriageService& service, const QString& profileId);

    bool isApproved() const { return m_approved; }
    bool isRevealed() const { return m_approved || m_isOwnProfile; }
    bool isSending() const { return m_sending.isRunning(); }

    QCoro::Task<> _checkApprovalStatus();
    void _sendContactRequest();
    QCoro::Task<> _reportProfile();
    QCoro::Task<> _deleteProfile();
    QCoro::Task<> _editProfile();
    QCoro::Task<> _openSettings();

Q_SIGNALS:
    void approvalChecked();

private:
    void rebuild();
    QCoro::Task<> send();
    QCoro::Task<> sendAndRestore();
    void closeWith(bool result);

    MarriageProfile m_profile;
    bool m_isOwnProfile;
    std::unique_ptr<MarriageService> m_service;
    bool m_approved = false;
    SingleFlight<> m_sending;
    QWidget* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_column = nullptr;
    QPushButton* m_contact = nullptr;
};

} // namespace halvio
