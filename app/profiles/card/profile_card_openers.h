#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

struct ProfileViewState;

// Where the profile card hands over to screens that other areas own: the studio's statistics,
// awards, levels and verification screens, the one-to-one chat and the posts behind the
// pictures. An area that builds one of them sets its entry at start-up; an entry left unset
// opens a page that names the screen.
class ProfileCardOpeners {
public:
    using UserScreen = std::function<void(QWidget* context, const QString& userId)>;

    // Studio hand-over.
    std::function<void(QWidget* context, const QString& userId, const QString& userName)>
        openUserStatistics;
    UserScreen openUserAwards;
    UserScreen openUserLevels;
    std::function<void(QWidget* context)> openVerifyAccount;
    // Chat hand-over: after the backend said the viewer may message the user.
    std::function<void(QWidget* context, const QString& userId, const QString& userName,
                       const QString& avatarUrl)>
        openChat;
    // The posts behind the profile picture and the cover; unset: a tap does nothing.
    std::function<void(QWidget* context, const ProfileViewState& state)> openAvatarPost;
    std::function<void(QWidget* context, const ProfileViewState& state)> openCoverPost;

    static ProfileCardOpeners& instance();

    void userStatistics(QWidget* context, const QString& userId, const QString& userName) const;
    void userAwards(QWidget* context, const QString& userId) const;
    void userLevels(QWidget* context, const QString& userId) const;
    void verifyAccount(QWidget* context) const;
    void chat(QWidget* context, const QString& userId, const QString& userName,
              const QString& avatarUrl) const;
};

} // namespace halvio
