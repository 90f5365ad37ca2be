/*
 * Makes a smaller H.264 copy of a video by probing it and then running ffmpeg into a temporary
 * file. The copy is handed over only when it is smaller than the source. A busy compressor, a file
 * without video, a failed run or a caught MediaError gives an empty result instead, and the source
 * is left as it is. A single flag, held for the whole coroutine, keeps jobs from overlapping.
 */
#include "platform/media/video_compressor.h"

#include "platform/media/media_error.h"
#include "platform/media/media_tools.h"
#include "platform/media/temp_files.h"

#include <QFileInfo>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

namespace halvio::media {

namespace {
Q_LOGGING_CATEGORY(lcVideoCompressor, "halvio.media.compress")

struct BusyFlag {
    explicit BusyFlag(bool& flag)
        : m_flag(flag) {
        m_flag = true;
    }
    ~BusyFlag() { m_flag = false; }
    bool& m_flag;
};
} // namespace

VideoCompressor& VideoCompressor::instance() {
    static VideoCompressor compressor;
    return compressor;
}

int VideoCompressor::maxSide(Quality quality) {
    switch (quality) {
    case Quality::Low:
        return 640;
    case Quality::Medium:
        return 1280;
    case Quality::Highest:
        // Even the highest quality is capped, at the 1920 returned below.
        break;
    }
    return 1920;
}

QCoro::Task<std::optional<QString>> VideoCompressor::compress(QString path, Options options) {
    if (m_busy) {
        qCDebug(lcVideoCompressor) << "busy, sending the file unchanged";
        co_return std::nullopt;
    }
    // Nothing is awaited between the check and this line, so another request on the same thread
    // cannot slip in.
    BusyFlag busy(m_busy);
    try {
        const MediaInfo info = co_await MediaTools::probe(path);
        if (!info.hasVideo)
            co_return std::nullopt;
        const int side = maxSide(options.quality);
        // For x264 a higher CRF means a smaller file and a coarser picture.
        const int crf = options.quality == Quality::Low      ? 32
                        : options.quality == Quality::Medium ? 28
                                                             : 24;
        // Fit inside side × side keeping the proportions, even dimensions for H.264.
        const QString scale =
            u"scale='if(gt(iw,ih),min(%1,iw),-2)':'if(gt(iw,ih),-2,min(%1,ih))'"_s.arg(side);
        const QString out = TempFiles::instance().create(u"compressed_"_s, u".mp4"_s);
        QStringList args{u"-v"_s,       u"error"_s,
                         u"-nostdin"_s, u"-y"_s,
                         u"-i"_s,       MediaTools::localInput(path),
                         u"-vf"_s,      scale,
                         u"-r"_s,       QString::number(options.frameRate),
                         u"-c:v"_s,     u"libx264"_s,
                         u"-preset"_s,  u"veryfast"_s,
                         u"-crf"_s,     QString::number(crf),
                         u"-pix_fmt"_s, u"yuv420p"_s};
        // A source without sound also takes the -an branch.
        if (options.includeAudio && info.hasAudio)
            args << u"-c:a"_s << u"aac"_s << u"-b:a"_s << u"128k"_s;
        else
            args << u"-an"_s;
        // Moves the MP4 index to the front, so playback can start before the whole file has
        // arrived.
        args << u"-movflags"_s << u"+faststart"_s << MediaTools::localInput(out);
        const auto r = co_await MediaTools::run(MediaTools::ffmpeg(), args, 10 * 60 * 1000);
        const qint64 before = QFileInfo(path).size();
        const qint64 after = QFileInfo(out).size();
        // A missing output file has size 0 and counts as a failure.
        if (r.exitCode != 0 || after <= 0 || after >= before) {
            qCDebug(lcVideoCompressor)
                << "no smaller copy" << before << after << QString::fromUtf8(r.err).left(200);
            TempFiles::instance().remove(out);
            co_return std::nullopt;
        }
        co_return out;
    } catch (const MediaError& e) {
        qCDebug(lcVideoCompressor) << "not compressed:" << e.message() << e.detail().left(200);
    }
    co_return std::nullopt;
}

} // namespace halvio::media
