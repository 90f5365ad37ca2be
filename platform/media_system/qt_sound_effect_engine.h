#pragma once

#include "platform/media/sound_effect_engine.h"

#include <QSoundEffect>
#include <QString>

namespace halvio::media {

// SoundEffectEngine on QSoundEffect: the file is read once, each play goes to the default
// sound device.
class QtSoundEffectEngine : public SoundEffectEngine {
public:
    explicit QtSoundEffectEngine(const QString& wavPath);

    void play(float volume) override;
    void stop() override;
    bool isUsable() const override;

private:
    QSoundEffect m_effect;
};

} // namespace halvio::media
