/*
 * Makes the sound and video files the media tests work on, so that none has to be stored with the
 * sources. WAV files are built byte by byte in memory, while clips come from running ffmpeg on its
 * generated test sources. Failure is told by an empty path or by false, which the caller has to
 * check.
 */
#include "tests/platform/media/media_fixtures.h"

#include "platform/media/media_tools.h"
#include "tests/support/test_support.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio::test {

// Computes count samples of two bytes each: 0.2 s at 8000 Hz gives 1600 samples and 3200 bytes.
// The amplitude must stay within 1, as 32767 is the largest sample a qint16 holds.
QByteArray makeWav(double seconds, int sampleRate, const std::function<double(double)>& amplitude) {
    const int count = int(seconds * sampleRate);
    QByteArray data(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / sampleRate;
        const double v = amplitude(t) * std::sin(2 * M_PI * 440.0 * t);
        qToLittleEndian<qint16>(qint16(std::lround(v * 32767.0)), data.data() + 2 * i);
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The size of all that follows this field: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of the
    // data chunk's header make 36, plus the samples.
    u32(quint32(36 + data.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(sampleRate));
    // Bytes per second: one channel of two-byte samples.
    u32(quint32(sampleRate * 2));
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(data.size()));
    wav.append(data);
    return wav;
}

QString makeClip(const QString& folder, const QString& name, int width, int height, double seconds,
                 const QStringList& extraArgs) {
    const QString ffmpeg = media::MediaTools::ffmpeg();
    if (ffmpeg.isEmpty())
        return {};
    const QString out = folder + u'/' + name;
    QStringList args{u"-v"_s,       u"error"_s,
                     u"-nostdin"_s, u"-y"_s,
                     u"-f"_s,       u"lavfi"_s,
                     u"-i"_s,       u"testsrc2=size=%1x%2:rate=30"_s.arg(width).arg(height),
                     u"-f"_s,       u"lavfi"_s,
                     u"-i"_s,       u"sine=frequency=440:sample_rate=44100"_s,
                     u"-t"_s,       QString::number(seconds),
                     u"-c:v"_s,     u"libx264"_s,
                     u"-preset"_s,  u"ultrafast"_s,
                     u"-pix_fmt"_s, u"yuv420p"_s,
                     u"-c:a"_s,     u"aac"_s};
    // The extra arguments go before the output path, since ffmpeg applies options to the file
    // named after them.
    args << extraArgs << out;
    QProcess p;
    p.start(ffmpeg, args);
    // Also true when ffmpeg could not be started or took over two minutes.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << "ffmpeg failed" << p.readAllStandardError();
        return {};
    }
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A short write counts as a failure too.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace halvio::test

namespace halvio::test {
bool writeWav(const QString& path, double seconds) {
    return writeFile(path, makeWav(seconds, 16000, [seconds](double t) { return t / seconds; }));
}
} // namespace halvio::test
