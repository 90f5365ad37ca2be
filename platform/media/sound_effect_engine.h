#pragma once

namespace halvio::media {

// A short WAV sound held in memory and played straight to the sound device, without a decoding
// pipeline: interface sounds come in bursts, and now and then a pipeline given a new file locks
// the UI thread inside the media system.
class SoundEffectEngine {
public:
    virtual ~SoundEffectEngine() = default;
    // From the start, at `volume` (0..1); played once loaded when it is still loading.
    virtual void play(float volume) = 0;
    virtual void stop() = 0;
    // False once the file was found unreadable or not a WAV.
    virtual bool isUsable() const = 0;
};

} // namespace halvio::media
