#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <functional>

// Small media files made at test time, and a bounded way to run a task.
namespace halvio::test {

// Mono 16-bit PCM WAV; `amplitude(t)` (0 … 1, t in seconds) shapes a 440 Hz tone.
QByteArray makeWav(double seconds, int sampleRate, const std::function<double(double)>& amplitude);

// A clip made with ffmpeg (testsrc video, sine audio), or empty when ffmpeg is missing.
QString makeClip(const QString& folder, const QString& name, int width, int height, double seconds,
                 const QStringList& extraArgs = {});

bool writeFile(const QString& path, const QByteArray& bytes);

// Runs the task with a bounded wait. False when it did not finish or threw; the exception's
// text goes to `error`.
bool runTask(QCoro::Task<> task, int timeoutMs = 20000, QString* error = nullptr);

} // namespace halvio::test

namespace halvio::test {
// A WAV file of a 440 Hz tone whose amplitude rises linearly from 0 to full scale.
bool writeWav(const QString& path, double seconds);
} // namespace halvio::test
