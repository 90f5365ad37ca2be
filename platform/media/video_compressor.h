#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace halvio::media {

// Re-encodes a video with ffmpeg (H.264 + AAC in MP4). One job at a time: a request while one
// runs gets nothing at once. The result is a temporary file (TempFiles) the caller removes.
class VideoCompressor {
public:
    enum class Quality { Low, Medium, Highest };

    struct Options {
        Quality quality = Quality::Highest;
        int frameRate = 30;
        bool includeAudio = true;
    };

    static VideoCompressor& instance();

    bool isBusy() const { return m_busy; }

    // The compressed copy's path, or nothing when busy, when the tools are missing, when the
    // file is not a video or when the copy would not be smaller. The source stays.
    QCoro::Task<std::optional<QString>> compress(QString path, Options options);

    // The longest side of the output for a quality.
    static int maxSide(Quality quality);

private:
    VideoCompressor() = default;
    bool m_busy = false;
};

} // namespace halvio::media
