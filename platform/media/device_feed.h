#pragma once

namespace halvio::media {

// A camera or microphone the media system has open, handing what it takes to a callback;
// destroying it closes the device.
class DeviceFeed {
public:
    virtual ~DeviceFeed() = default;
};

} // namespace halvio::media
