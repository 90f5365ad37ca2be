#pragma once

namespace halvio {

class GroupService;
namespace media {
class AudioRecorder;
class MediaPicker;
} // namespace media

// What the group screens are built on (groupChatPage), filled by the composition root.
struct GroupServices {
    GroupService* service = nullptr; // required
    media::MediaPicker* picker = nullptr;
    media::AudioRecorder* recorder = nullptr;
};

} // namespace halvio
