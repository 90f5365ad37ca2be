#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace halvio {

class FollowRequestService;
class MediaApi;
class ProfileManageApi;
class ProfilePage;
class SocialGraphApi;
namespace media {
class MediaPicker;
}

// The openers of the profile management screens, each on the root's `api`; what they open
// elsewhere goes through the window's screen opener.
struct ProfileManageScreens {
    // The pages of this area, pushed on the navigator of `from`.
    static void openVisitors(QWidget* from, ProfileManageApi& api,
                             std::optional<QString> userId = std::nullopt);
    // The options sheet of another user's profile, and the owner's edit sheet (the details
    // card's "تعديل التفاصيل" and the profile's edit entry open it).
    static void openOptionsSheet(ProfilePage& page, ProfileManageApi& api, SocialGraphApi& social,
                                 FollowRequestService& follows);
    static void openEditSheet(ProfilePage& page, ProfileManageApi& api);
    // The owner's picture entry (app bar edit button, side panel): the sheet with the current
    // picture and cover, their change flows (picking through `picker`) and the way to the edit
    // dialog; `media` uploads the new pictures.
    static void openPictureSheet(ProfilePage& page, ProfileManageApi& api,
                                 media::MediaPicker& picker, MediaApi& media);
};

} // namespace halvio
