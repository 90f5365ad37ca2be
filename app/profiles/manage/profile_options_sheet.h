#pragma once

#include "app/profiles/manage/profile_options_state.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace halvio {

class FollowRequestService;
class ProfileManageApi;
class SocialGraphApi;
class SupabaseService;

// The account actions on another user's profile, in four titled sections (security, content,
// relationship, sharing), and the account report. Every toggle shows at once, is written to the
// backend, and is put back when the write fails. The flags live on the profile screen; the
// sheet reads them through `read` and changes them through `write` while that screen is shown.
class ProfileOptionsSheet : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<ProfileOptionsState()> read;
        std::function<void(const ProfileOptionsState&)> write;
        std::function<QCoro::Task<>()> loadRelationshipState;
        std::function<QCoro::Task<>()> loadProfile;
        // Hands the share text to the desktop's sharing facility (the mail composer).
        std::function<void(const QUrl&)> openLink;
        QString webAddress;                    // empty: the product site of the settings
        SocialGraphApi* socialGraph = nullptr; // required
        FollowRequestService* follows = nullptr;
        ProfileManageApi* api = nullptr; // required
    };

    // `screen` is the profile screen whose messenger shows the messages.
    ProfileOptionsSheet(QWidget* screen, QString userId, QString openedUserName, Hooks hooks,
                        QWidget* parent = nullptr);

    // Refreshes the relationship flags, then shows the sheet over `screen`.
    static QCoro::Task<> show(QWidget* screen, QString userId, QString openedUserName, Hooks hooks);

    const QString& profileLink() const { return m_link; }
    const ProfileOptionsState& state() const { return m_state; }

    // The flows behind the lines; public so the profile screen's side panel can run them.
    QCoro::Task<> toggleBlock();
    QCoro::Task<> toggleMute();
    QCoro::Task<> toggleContentMute(QString kind);
    QCoro::Task<> toggleRelationship();
    QCoro::Task<> _showReportAccountDialog();
    void copyLink();
    void shareProfile();

private:
    using Change = std::function<void(ProfileOptionsState&)>;
    void updateSheetState(const Change& change);
    void rebuild();
    void say(const QString& text);
    bool screenShown() const { return !m_screen.isNull(); }
    SocialGraphApi& socialGraph() const;
    FollowRequestService& follows() const;
    ProfileManageApi& api() const;
    SupabaseService& service() const;

    QPointer<QWidget> m_screen;
    QString m_userId;
    Hooks m_hooks;
    QString m_link;
    ProfileOptionsState m_state;
    QVBoxLayout* m_sections = nullptr;
};

} // namespace halvio
