/*
 * Hands a test the sound service's play calls as a list of member function pointers, so one loop
 * can run each of them on a service the test built itself.
 */
#pragma once

#include "app/sound/sound_service.h"

#include <QList>

namespace halvio::test {

// Every play call of the sound service, in the order it declares them.
inline QList<void (SoundService::*)()> allSounds() {
    // The device test expects exactly 15 started sounds from this list, so adding or removing an
    // entry changes that number too.
    return {&SoundService::playSuccessSound,      &SoundService::playErrorSound,
            &SoundService::playRefreshSound,      &SoundService::playUploadSound,
            &SoundService::playMessageSentSound,  &SoundService::playMessageReceivedSound,
            &SoundService::playNotificationSound, &SoundService::playPollVoteSound,
            &SoundService::playLikeSound,         &SoundService::playReactionSound,
            &SoundService::playDislikeSound,      &SoundService::playFollowSound,
            &SoundService::playUnfollowSound,     &SoundService::playCommentSound,
            &SoundService::playShareSound};
}

} // namespace halvio::test
