#pragma once

#include "tests/support/await_outcome.h"

#include <QByteArray>
#include <QString>
#include <functional>

// Small media files made at test time, and the text of a failed task.
namespace halvio::test {

// Mono 16-bit PCM WAV; `amplitude(t)` (0 … 1, t in seconds) shapes a 440 Hz tone.
QByteArray makeWav(double seconds, int sampleRate, const std::function<double(double)>& amplitude);

// A clip made with ffmpeg (testsrc video, sine audio), or empty when ffmpeg is missing.
QString makeClip(const QString& folder, const QString& name, int width, int height, double seconds,
                 const QStringList& extraArgs = {});

bool writeFile(const QString& path, const QByteArray& bytes);

// The text of the error a task ended with (a media error's is its message for the user); empty
// when it gave a value or no answer in time.
template <typename T> QString failureText(const Outcome<T>& out) {
    if (out.backendError)
        return out.backendError->message;
    return out.kind == Outcome<T>::Kind::OtherError ? out.otherError : QString();
}

} // namespace halvio::test

namespace halvio::test {
// A WAV file of a 440 Hz tone whose amplitude rises linearly from 0 to full scale.
bool writeWav(const QString& path, double seconds);
} // namespace halvio::test
