/*
 * Plays one local sound file through a single QSoundEffect, so a new play cuts off the one before
 * instead of overlapping it.
 */
#include "platform/media_system/qt_sound_effect_engine.h"

#include <QUrl>

namespace halvio::media {

QtSoundEffectEngine::QtSoundEffectEngine(const QString& wavPath) {
    m_effect.setSource(QUrl::fromLocalFile(wavPath));
}

void QtSoundEffectEngine::play(float volume) {
    m_effect.setVolume(volume);
    // A sound still playing starts again from its beginning.
    if (m_effect.isPlaying())
        m_effect.stop();
    m_effect.play();
}

void QtSoundEffectEngine::stop() {
    m_effect.stop();
}

bool QtSoundEffectEngine::isUsable() const {
    // A source that is still loading counts as usable until it fails.
    return m_effect.status() != QSoundEffect::Error;
}

} // namespace halvio::media
