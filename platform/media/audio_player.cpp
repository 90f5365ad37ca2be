/*
 * Only passes the parent on; all playback behaviour comes from MediaPlayback.
 */
#include "platform/media/audio_player.h"

namespace halvio::media {

AudioPlayer::AudioPlayer(QObject* parent)
    : MediaPlayback(parent) {}

} // namespace halvio::media
