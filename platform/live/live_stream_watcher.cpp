/*
 * Runs ffmpeg as a child process that decodes a stream to raw RGB pictures on its standard output,
 * then cuts those bytes into frames for a LiveVideoTrack. start() launches the process, onOutput()
 * gathers bytes until a whole picture is there, and ended() carries the error text once the
 * process finishes by itself. stop() must come before another start(), since a process object that
 * is still held makes start() return at once.
 */
#include "platform/live/live_stream_watcher.h"

#include "platform/live/live_video_track.h"

#include <QImage>
#include <QProcess>

using namespace Qt::StringLiterals;

namespace halvio::live {

namespace {
// Raw output has no headers between pictures, so this size is the only frame boundary: 640 × 360 ×
// 3 = 691200 bytes.
constexpr qsizetype kFrameBytes =
    qsizetype(LiveStreamWatcher::kWidth) * LiveStreamWatcher::kHeight * 3;
} // namespace

LiveStreamWatcher::LiveStreamWatcher(QString source, LiveTokenPieces token, QObject* parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_token(std::move(token))
    , m_track(new LiveVideoTrack(false, this)) {}

LiveStreamWatcher::~LiveStreamWatcher() {
    stop();
}

bool LiveStreamWatcher::isRunning() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

void LiveStreamWatcher::start() {
    if (m_process)
        return;
    m_process = new QProcess(this);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &LiveStreamWatcher::onOutput);
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        // ffmpeg may quote its addresses in an error, so the token pieces are taken out before the
        // text leaves this class.
        const QString err =
            m_token.scrub(QString::fromUtf8(m_process->readAllStandardError()).trimmed());
        Q_EMIT ended(code == 0 ? QString() : err);
    });
    // The picture is shrunk or grown to fit and then padded to exactly 640 × 360, since onOutput()
    // relies on a fixed size. A 480 × 640 source becomes 270 × 360 with bars of 185 at each side.
    const QString scale = QStringLiteral("scale=%1:%2:force_original_aspect_ratio=decrease,"
                                         "pad=%1:%2:(ow-iw)/2:(oh-ih)/2")
                              .arg(kWidth)
                              .arg(kHeight);
    QStringList args{u"-hide_banner"_s, u"-loglevel"_s, u"error"_s,    u"-fflags"_s,
                     u"nobuffer"_s,     u"-flags"_s,    u"low_delay"_s};
    // The token options stand before -i because ffmpeg applies options to the file that follows
    // them. Cutting the source at its last slash leaves the live address without room and query.
    args << m_token.ffmpegOptions(m_source.left(m_source.lastIndexOf(u'/'))) << u"-i"_s << m_source
         << u"-an"_s << u"-vf"_s << scale << u"-f"_s << u"rawvideo"_s << u"-pix_fmt"_s << u"rgb24"_s
         << u"pipe:1"_s;
    m_process->start(u"ffmpeg"_s, args);
}

void LiveStreamWatcher::stop() {
    if (!m_process)
        return;
    // Disconnecting first keeps the kill from being reported through ended() as if the stream had
    // failed.
    disconnect(m_process, nullptr, this, nullptr);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    delete m_process;
    m_process = nullptr;
}

void LiveStreamWatcher::onOutput() {
    m_pending += m_process->readAllStandardOutput();
    // One read may hold part of a picture or several, so whole frames are taken off the front and
    // the rest waits for the next read.
    while (m_pending.size() >= kFrameBytes) {
        QImage frame(reinterpret_cast<const uchar*>(m_pending.constData()), kWidth, kHeight,
                     kWidth * 3, QImage::Format_RGB888);
        // The QImage only borrows the buffer's memory; the copy must be made before those bytes
        // are removed.
        m_track->pushFrame(frame.copy());
        m_pending.remove(0, kFrameBytes);
    }
}

} // namespace halvio::live
