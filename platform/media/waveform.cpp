/*
 * Reduces 16-bit mono PCM to a minimum and a maximum per pixel and converts between time and
 * pixels. The reader awaits the decoded samples at its fixed rate and passes them to the same
 * reduction that callers can use directly.
 */
#include "platform/media/waveform.h"

#include "platform/media/media_tools.h"

#include <QtEndian>
#include <algorithm>

namespace halvio::media {

qint64 Waveform::durationUs() const {
    if (sampleRate <= 0)
        return 0;
    // Widened before multiplying, as the product soon exceeds an int: 100 pixels of 64 samples at
    // 8000 Hz are 800000 µs.
    return qint64(length) * samplesPerPixel * 1000000 / sampleRate;
}

qint64 Waveform::pixelAt(qint64 us) const {
    if (samplesPerPixel <= 0)
        return 0;
    return us * sampleRate / (qint64(samplesPerPixel) * 1000000);
}

int Waveform::at(qint64 index) const {
    return index >= 0 && index < data.size() ? data.at(index) : 0;
}

Waveform Waveform::fromPcm16(const QByteArray& samples, int sampleRate, int samplesPerPixel) {
    Waveform w;
    w.sampleRate = sampleRate;
    w.samplesPerPixel = std::max(1, samplesPerPixel);
    const qsizetype count = samples.size() / 2;
    const auto* raw = reinterpret_cast<const uchar*>(samples.constData());
    // Rounded up so that a partial tail gets its own pixel: 130 samples at 64 per pixel make 3
    // pixels, the last from 2 samples.
    w.length = int((count + w.samplesPerPixel - 1) / w.samplesPerPixel);
    w.data.reserve(qsizetype(w.length) * 2);
    for (int p = 0; p < w.length; ++p) {
        // Starting both at 0 keeps the zero line inside each range: samples between 5 and 9 give 0
        // and 9.
        int lo = 0;
        int hi = 0;
        const qsizetype end = std::min<qsizetype>(count, qsizetype(p + 1) * w.samplesPerPixel);
        for (qsizetype i = qsizetype(p) * w.samplesPerPixel; i < end; ++i) {
            const int v = qFromLittleEndian<qint16>(raw + 2 * i);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        w.data << lo << hi;
    }
    return w;
}

QCoro::Task<Waveform> WaveformReader::read(QString path, int samplesPerPixel) {
    const QByteArray pcm = co_await MediaTools::decodePcm(path, kSampleRate);
    co_return Waveform::fromPcm16(pcm, kSampleRate, samplesPerPixel);
}

} // namespace halvio::media
