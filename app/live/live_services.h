#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

class QObject;

namespace halvio {

class LiveApi;
class LiveStreamRecorder;
namespace live {
class LiveRoom;
}
namespace supabase {
class SupabaseClient;
}

// What the live pages are handed by the composition root.
struct LiveServices {
    LiveApi* api = nullptr;
    LiveStreamRecorder* recorder = nullptr; // required: the root's
    // A new room client; null: the local media server's, with the capture the settings name.
    std::function<live::LiveRoom*(QObject* parent)> makeRoom;
    // The device's answer for the camera and for the microphone; null: granted (the desktop
    // asks nothing of its own).
    std::function<QCoro::Task<bool>()> requestCamera;
    std::function<QCoro::Task<bool>()> requestMicrophone;
};

} // namespace halvio
