#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QSize>
#include <QString>
#include <QStringList>

namespace halvio::media {

// What ffprobe tells of a media file.
struct MediaInfo {
    qint64 durationMs = 0;
    QSize videoSize{}; // empty without a video stream
    bool hasVideo = false;
    bool hasAudio = false;
};

// Debian's ffmpeg command-line tools as child processes, always with argument lists (never a
// shell string), each with a time limit. Every call throws MediaError: ToolMissing when the
// tools are not installed, BadInput when the file is missing, empty or not decodable.
class MediaTools {
public:
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    static bool available();
    static QString ffmpeg();
    static QString ffprobe();

    // Runs a tool and waits for it; a crash, a failure to start or the time limit gives
    // exitCode -1 (the process is killed).
    static QCoro::Task<Result> run(QString program, QStringList arguments, int timeoutMs);

    static QCoro::Task<MediaInfo> probe(QString path);

    // The frame at `atMs` as JPEG bytes of the given quality (0-100), at most `maxWidth` wide.
    static QCoro::Task<QByteArray> thumbnail(QString path, int atMs, int quality, int maxWidth);

    // The audio decoded to mono signed 16-bit little-endian samples at `sampleRate`.
    static QCoro::Task<QByteArray> decodePcm(QString path, int sampleRate);

    // A local path as an ffmpeg input or output name.
    static QString localInput(const QString& path);

    // Throws BadInput unless the file exists and is not empty.
    static void requireFile(const QString& path);
};

} // namespace halvio::media
