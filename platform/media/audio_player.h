#pragma once

#include "platform/media/media_playback.h"

namespace halvio::media {

// An audio player on Qt Multimedia (local files and http(s) addresses).
class AudioPlayer : public MediaPlayback {
    Q_OBJECT
public:
    explicit AudioPlayer(QObject* parent = nullptr);
};

} // namespace halvio::media
