#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace halvio {

class FollowRequestService;
class NotificationsApi;
class SocialGraphApi;
class SpaceMembersApi;
class SpacesApi;
struct PostCardContext;
struct ShareServices;
template <typename T> class Notifier;
namespace media {
class CameraCapture;
class MediaPicker;
} // namespace media

// What the space screens are handed by the composition root.
struct SpaceServices {
    SpacesApi* api = nullptr;
    SpaceMembersApi* members = nullptr; // role holders and invitations
    PostCardContext* cards = nullptr;
    ShareServices* share = nullptr;
    SocialGraphApi* social = nullptr;          // required: the root's
    FollowRequestService* follows = nullptr;   // required: the root's
    NotificationsApi* notifications = nullptr; // marks answered invitations read
    Notifier<int>* postsRefresh = nullptr;     // the space page reloads its posts on it
    media::MediaPicker* picker = nullptr;      // null: the desktop's file dialog
    media::CameraCapture* camera = nullptr;    // null: the machine's camera
    // The space composer of the publishing area; `onPosted` runs after a publish. Empty: the
    // buttons that open it are hidden.
    std::function<void(QWidget* from, QString spaceId, QString spaceName,
                       std::function<void()> onPosted)>
        openComposer;
    // The space's saved draft strip of the publishing area; empty: none shown.
    std::function<QWidget*(QString spaceId, QString spaceName, std::function<void()> onPosted)>
        draftsWidget;
};

} // namespace halvio
