#pragma once

#include "app/posts/post.h"
#include "app/profiles/card/profile_view_state.h"
#include "app/social_graph/follow_button.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

namespace halvio {

struct PostCardContext;

class BioView;
class FollowRequestService;
class ProfileCardApi;
class ProfilesApi;
class RecentFollowersStrip;

// The header of the profile screen: cover, picture, name with badges, user name with the
// last-active text, the three counts, the follows-you mark, the recent followers, the buttons
// and the bio. Another user's profile adds the message and follow buttons; a profile locked
// for the viewer shows the locked card instead. Rebuilt from the screen's state on each
// change; the followers strip and the follow button stay across rebuilds of the same user.
class ProfileCard : public QWidget {
    Q_OBJECT
public:
    struct Options {
        ProfileCardApi* api = nullptr;    // the card's reads; required
        ProfilesApi* profiles = nullptr;  // the picture posts' reads; required
        PostCardContext* cards = nullptr; // the picture posts' cards; required
    };

    explicit ProfileCard(Options options, QWidget* parent = nullptr);

    void setState(const ProfileViewState& state);
    const ProfileViewState& state() const { return m_state; }
    // The medal keys the screen holds for the shown user (the badges sheet reloads them).
    void setMedalKeys(const QStringList& keys) { m_medalKeys = keys; }

    RecentFollowersStrip* followersStrip() const { return m_strip; }
    FollowButton* followButton() const { return m_follow; }
    BioView* bio() const { return m_bio; }
    QString lastActiveText() const;
    // The labels of the button row, right to left.
    QStringList buttonLabels() const;

    // The picture taps: the post behind the profile picture or the cover, on the avatar-post
    // page; a cover without a post but with a picture opens a post made up on the device.
    QCoro::Task<> _openAvatarPost();
    QCoro::Task<> _openCoverPost();
    // The device-only cover post; its id is no backend id, so nothing is written against it.
    static Post syntheticCoverPost(const ProfileViewState& state, const QDateTime& nowUtc);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildHeader();
    QWidget* buildNameRow();
    QWidget* buildClickableStats();
    QWidget* buildButtons();
    QPushButton* actionButton(const QString& text, const QString& icon, bool filled);
    QCoro::Task<> _sendMessage();
    void _openFollowers();
    void _openFollowing();

    Options m_options;
    ProfileViewState m_state;
    QStringList m_medalKeys;
    QWidget* m_content = nullptr;
    QWidget* m_header = nullptr;
    QWidget* m_cover = nullptr;
    QWidget* m_avatar = nullptr;
    QLabel* m_lastActive = nullptr;
    QWidget* m_buttons = nullptr;
    BioView* m_bio = nullptr;
    RecentFollowersStrip* m_strip = nullptr;
    QPointer<FollowButton> m_follow;
};

} // namespace halvio
