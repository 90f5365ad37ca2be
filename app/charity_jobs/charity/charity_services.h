#pragma once

#include "app/core/safe_link.h"

#include <functional>

class QWidget;

namespace halvio {

class CharityService;
class UserSettingsApi;
namespace media {
class MediaPicker;
}

// What the charity screens are handed by the composition root.
struct CharityServices {
    CharityService* charity = nullptr;    // required
    UserSettingsApi* settings = nullptr;  // required: the root's
    media::MediaPicker* picker = nullptr; // null: pictures cannot be picked
    // Hands "tel:" links to the desktop; empty: the system's handler.
    LinkOpenFunction openLink{};
    // The profile editor; empty: the "not available yet" page.
    std::function<QWidget*()> profileInfoPage{};
};

} // namespace halvio
