#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

namespace halvio::media {

// A waveform in the layout of the audiowaveform data format: per pixel a minimum and a maximum
// sample (data[2p] and data[2p + 1]), 16-bit unless `flags` is not 0 (8-bit).
struct Waveform {
    int flags = 0;
    int sampleRate = 0;
    int samplesPerPixel = 0;
    int length = 0; // pixels
    QList<int> data;

    qint64 durationUs() const;
    // The pixel of a position in microseconds, truncated toward zero.
    qint64 pixelAt(qint64 us) const;
    // data[index], 0 outside the data.
    int at(qint64 index) const;

    // Min/max per pixel of mono signed 16-bit little-endian samples.
    static Waveform fromPcm16(const QByteArray& samples, int sampleRate, int samplesPerPixel);
};

// Decodes an audio (or video) file with ffmpeg and reduces it to a Waveform.
class WaveformReader {
public:
    static constexpr int kSampleRate = 8000;
    static constexpr int kSamplesPerPixel = 64;

    // Throws MediaError for a missing, empty or undecodable file.
    static QCoro::Task<Waveform> read(QString path, int samplesPerPixel = kSamplesPerPixel);
};

} // namespace halvio::media
