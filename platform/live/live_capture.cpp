/*
 * Feeds an ffmpeg child process with raw pictures and sound, which it encodes into a live stream
 * and a recording. start() opens two loopback ports, launches ffmpeg to connect to them and starts
 * a timer; the device callbacks only store the newest picture and the waiting sound, and tick()
 * takes from these stores at a fixed pace and writes to both sockets. Every ending, whether asked
 * for by stop() or caused by ffmpeg, goes through finish(), which acts once. An ended capture
 * can't be started again.
 */
#include "platform/live/live_capture.h"

#include "platform/live/live_video_track.h"
#include "platform/media/media_system.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <cmath>

Q_LOGGING_CATEGORY(lcLiveCapture, "halvio.live.capture")

using namespace Qt::StringLiterals;

namespace halvio::live {

namespace {

// What ffmpeg may hold back before a socket counts as stuck (a second of pictures).
constexpr qint64 kMaxPending =
    qint64(LiveCapture::kWidth) * LiveCapture::kHeight * 3 * LiveCapture::kFps;

// The system picks the port in listen(), so this gives a usable address only for a server that is
// already listening.
QString tcpInput(const QTcpServer* server) {
    return QStringLiteral("tcp://127.0.0.1:%1").arg(server->serverPort());
}

} // namespace

LiveCapture::LiveCapture(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_track(new LiveVideoTrack(true, this))
    , m_cameraId(m_options.cameraId) {
    // The test pattern carries text, which would read backwards if mirrored.
    m_track->setMirrored(m_options.source == Source::Camera);
    // Each tick stands for exactly one picture's time, 1000 / 25 = 40 ms, and a coarse timer may
    // drift from that by a few percent.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000 / kFps);
    QObject::connect(&m_timer, &QTimer::timeout, this, &LiveCapture::tick);
}

// May block for seconds while ffmpeg completes the recording, and emits ended() if the capture was
// still running.
LiveCapture::~LiveCapture() {
    stop();
}

LiveCapture::Source LiveCapture::sourceFromSetting(const QString& setting) {
    if (setting == QLatin1String("test_pattern"))
        return Source::TestPattern;
    // Any setting other than "test_pattern" asks for the camera.
    return media::MediaSystem::instance().cameras().isEmpty() ? Source::TestPattern
                                                              : Source::Camera;
}

bool LiveCapture::start() {
    // A second call while running changes nothing and gives true; after the end it gives false.
    if (m_running || m_finished)
        return m_running;
    m_videoServer = new QTcpServer(this);
    m_audioServer = new QTcpServer(this);
    if (!m_videoServer->listen(QHostAddress::LocalHost) ||
        !m_audioServer->listen(QHostAddress::LocalHost)) {
        // Nothing was launched yet, so ended() isn't emitted here: the caller learns of it from
        // the result and lastError().
        m_error = QStringLiteral("no loopback port for the capture");
        return false;
    }
    // One connection each, from ffmpeg; nobody else gets in after it.
    QObject::connect(m_videoServer, &QTcpServer::newConnection, this, [this] {
        auto* s = m_videoServer->nextPendingConnection();
        if (m_videoSocket || !s)
            return s ? s->deleteLater() : void();
        m_videoSocket = s;
        m_videoServer->close();
    });
    QObject::connect(m_audioServer, &QTcpServer::newConnection, this, [this] {
        auto* s = m_audioServer->nextPendingConnection();
        if (m_audioSocket || !s)
            return s ? s->deleteLater() : void();
        m_audioSocket = s;
        m_audioServer->close();
    });

    const QString size = QStringLiteral("%1x%2").arg(kWidth).arg(kHeight);
    // The maps take pictures from the first input and sound from the second, so the order of the
    // inputs below matters. A key frame comes at least every 25 pictures, once a second; the
    // recording starts a new fragment at each, so a cut costs about the last second.
    const QStringList encoding{u"-map"_s,     u"0:v"_s,
                               u"-map"_s,     u"1:a"_s,
                               u"-c:v"_s,     u"libx264"_s,
                               u"-preset"_s,  u"veryfast"_s,
                               u"-tune"_s,    u"zerolatency"_s,
                               u"-pix_fmt"_s, u"yuv420p"_s,
                               u"-g"_s,       QString::number(kFps),
                               u"-b:v"_s,     u"1200k"_s,
                               u"-c:a"_s,     u"aac"_s,
                               u"-b:a"_s,     u"96k"_s};
    // Raw input has no header to describe itself. Size, pixel format, rate and channel count must
    // therefore match what tick() writes: 640x360 in 3 bytes a pixel, and mono 16-bit samples at
    // 44100 a second.
    QStringList args{u"-hide_banner"_s,
                     u"-loglevel"_s,
                     u"error"_s,
                     u"-f"_s,
                     u"rawvideo"_s,
                     u"-pix_fmt"_s,
                     u"rgb24"_s,
                     u"-s"_s,
                     size,
                     u"-framerate"_s,
                     QString::number(kFps),
                     u"-i"_s,
                     tcpInput(m_videoServer),
                     u"-f"_s,
                     u"s16le"_s,
                     u"-ar"_s,
                     QString::number(kSampleRate),
                     u"-ac"_s,
                     u"1"_s,
                     u"-i"_s,
                     tcpInput(m_audioServer)};
    // The live stream, then the recording: the same pictures and sound, fragmented so that a
    // cut (the server gone, the process killed) still leaves a playable file.
    args << encoding << u"-f"_s << u"flv"_s
         << m_options.token.ffmpegOptions(m_options.target.left(m_options.target.lastIndexOf(u'/')))
         << m_options.target;
    // ffmpeg applies output options only to the next output, so the encoding list is given again
    // for the recording.
    args << encoding << u"-f"_s << u"mp4"_s << u"-movflags"_s
         << u"+frag_keyframe+empty_moov+default_base_moof"_s << m_options.recordingPath;
    m_process = new QProcess(this);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Also runs inside waitForFinished(), so stop() and finish() can be on the stack when it calls
    // finish(). Exit code 0 ends without an error; otherwise ffmpeg's own message is used, passed
    // through the token's scrub() before it is logged or emitted.
    QObject::connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus) {
        const QString err =
            m_options.token.scrub(QString::fromUtf8(m_process->readAllStandardError()).trimmed());
        finish(m_error.isEmpty() && code != 0
                   ? (err.isEmpty() ? QStringLiteral("ffmpeg stopped (%1)").arg(code) : err)
                   : m_error);
    });
    // A process that failed to start never emits finished(), so the handler above wouldn't run.
    QObject::connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            finish(QStringLiteral("ffmpeg could not be started"));
    });
    m_process->start(m_options.ffmpeg, args);
    m_running = true;
    // Switches set before start() were only remembered; the devices are opened here.
    if (m_videoOn)
        openCamera();
    if (m_audioOn)
        openMicrophone();
    m_timer.start();
    return true;
}

void LiveCapture::stop() {
    if (!m_running)
        return;
    // No tick may write to the sockets while they are being drained and closed.
    m_timer.stop();
    closeCamera();
    closeMicrophone();
    // The end of both inputs lets ffmpeg finish its outputs. The wait below holds the event
    // loop, so each input is closed here and now: a socket still closing would keep ffmpeg
    // reading it, deaf to "q", until it is killed with its last fragment unwritten.
    for (QTcpSocket* socket : {m_videoSocket.data(), m_audioSocket.data()}) {
        if (!socket)
            continue;
        socket->waitForBytesWritten(500);
        socket->disconnectFromHost();
        // disconnectFromHost() may have closed an already drained socket at once, and waiting is
        // only valid on one that is still closing.
        if (socket->state() != QAbstractSocket::UnconnectedState &&
            !socket->waitForDisconnected(500))
            socket->abort();
    }
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // "q" asks ffmpeg to finish its outputs even while an input still hangs.
        m_process->write("q");
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(15000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    // If ffmpeg ended during the wait, its finished handler has already called finish() and this
    // call does nothing.
    finish(QString());
}

void LiveCapture::finish(const QString& error) {
    if (m_finished)
        return;
    // Set before the kill below, because waiting for the process emits finished(), whose handler
    // calls finish() again.
    m_finished = true;
    m_running = false;
    m_timer.stop();
    closeCamera();
    closeMicrophone();
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(2000);
    }
    if (!error.isEmpty())
        qCWarning(lcLiveCapture) << "capture ended:" << error;
    m_error = error;
    Q_EMIT ended(error);
}

void LiveCapture::setVideoEnabled(bool enabled) {
    m_videoOn = enabled;
    if (!m_running)
        return;
    if (enabled)
        openCamera();
    else
        closeCamera();
}

void LiveCapture::setAudioEnabled(bool enabled) {
    m_audioOn = enabled;
    if (!m_running)
        return;
    if (enabled)
        openMicrophone();
    else
        closeMicrophone();
}

void LiveCapture::switchCamera(const QString& deviceId) {
    const auto cameras = media::MediaSystem::instance().cameras();
    if (cameras.isEmpty())
        return;
    QString next = deviceId;
    if (next.isEmpty()) {
        int at = 0;
        // Steps past the current camera and wraps around: with three cameras, index 2 leads to (2
        // + 1) % 3 = 0. If the current id isn't in the list, the first camera is taken.
        for (int i = 0; i < cameras.size(); ++i)
            if (cameras[i].id == m_cameraId)
                at = (i + 1) % int(cameras.size());
        next = cameras[at].id;
    }
    m_cameraId = next;
    // With the camera off only the choice is stored, and the next openCamera() uses it.
    if (m_camera) {
        closeCamera();
        openCamera();
    }
}

void LiveCapture::openCamera() {
    if (m_options.source != Source::Camera || m_camera)
        return;
    media::MediaSystem& system = media::MediaSystem::instance();
    const auto cameras = system.cameras();
    if (cameras.isEmpty())
        return;
    // The first camera stands in when no device has the wanted id, or when none faces the user.
    // The id really opened is then stored, so switchCamera() steps on from there.
    media::MediaSystem::Camera device = cameras.first();
    for (const auto& c : cameras)
        if (m_cameraId.isEmpty() ? c.facesUser : c.id == m_cameraId) {
            device = c;
            break;
        }
    m_cameraId = device.id;
    // Only the newest picture is kept: tick() repeats it when the camera is slower than 25 a
    // second and misses some when it is faster.
    m_camera = system.openCamera(device.id, [this](const QImage& frame) { m_cameraFrame = frame; });
}

void LiveCapture::closeCamera() {
    if (!m_camera)
        return;
    m_camera.reset();
    // Without this, reopening would show the old picture until the device delivers a new one.
    m_cameraFrame = QImage();
}

void LiveCapture::openMicrophone() {
    if (m_options.source != Source::Camera || m_mic)
        return;
    m_mic = media::MediaSystem::instance().openMicrophone(
        kSampleRate, [this](const QByteArray& pcm) { m_micBuffer += pcm; });
}

void LiveCapture::closeMicrophone() {
    if (!m_mic)
        return;
    m_mic.reset();
    // Sound left from before the switch-off must not be heard after the microphone is reopened.
    m_micBuffer.clear();
}

QImage LiveCapture::testPattern() const {
    QImage img(kWidth, kHeight, QImage::Format_RGB888);
    static const QColor bars[] = {Qt::white,   Qt::yellow, Qt::cyan, Qt::green,
                                  Qt::magenta, Qt::red,    Qt::blue};
    QPainter p(&img);
    // 640 / 7 gives 91, so the last bar takes the remainder, 640 - 6 * 91 = 94, and no column is
    // left unpainted.
    const int w = kWidth / 7;
    for (int i = 0; i < 7; ++i)
        p.fillRect(i * w, 0, i == 6 ? kWidth - i * w : w, kHeight, bars[i]);
    // A moving block shows the picture is live.
    const int x = int((m_ticks * 8) % kWidth);
    p.fillRect(x, kHeight - 60, 40, 40, Qt::black);
    p.fillRect(0, 20, kWidth, 70, QColor(0, 0, 0, 170));
    QFont f(QStringLiteral("Noto Sans Arabic"));
    f.setPixelSize(36);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 20, kWidth, 70), Qt::AlignCenter, QStringLiteral("نمط اختبار"));
    f.setPixelSize(20);
    p.setFont(f);
    p.drawText(QRect(0, 100, kWidth, 30), Qt::AlignCenter,
               QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz")));
    return img;
}

// Makes one picture and the sound of the same length, whatever the devices delivered, so that
// ffmpeg's inputs keep flowing while a device is off or late.
void LiveCapture::tick() {
    ++m_ticks;
    QImage frame;
    if (!m_videoOn) {
        frame = QImage(kWidth, kHeight, QImage::Format_RGB888);
        frame.fill(Qt::black);
    } else if (m_options.source == Source::TestPattern) {
        frame = testPattern();
    } else if (!m_cameraFrame.isNull()) {
        frame = m_cameraFrame.scaled(kWidth, kHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_RGB888);
        // A picture of another shape is centred on black: 1280x960 scales to 480x360 and is drawn
        // at x = (640 - 480) / 2 = 80.
        if (frame.size() != QSize(kWidth, kHeight)) {
            QImage boxed(kWidth, kHeight, QImage::Format_RGB888);
            boxed.fill(Qt::black);
            QPainter(&boxed).drawImage((kWidth - frame.width()) / 2, (kHeight - frame.height()) / 2,
                                       frame);
            frame = boxed;
        }
    } else {
        frame = QImage(kWidth, kHeight, QImage::Format_RGB888);
        frame.fill(Qt::black);
    }
    // With the video off the black picture goes to ffmpeg only, not to the track.
    if (m_videoOn)
        m_track->pushFrame(frame);

    // The sound of one picture's time: the tone, the microphone, or silence.
    const int samples = kSampleRate / kFps;
    // 44100 / 25 = 1764 samples, or 3528 bytes. Zero is silence in signed samples, so a microphone
    // buffer that is too short is simply followed by silence.
    QByteArray audio(samples * 2, '\0');
    if (m_audioOn && m_options.source == Source::TestPattern) {
        auto* out = reinterpret_cast<qint16*>(audio.data());
        for (int i = 0; i < samples; ++i) {
            out[i] = qint16(std::sin(m_phase) * 6000);
            // The phase carries over between ticks: a tick holds 440 / 25 = 17.6 waves, so
            // starting from zero each time would break the tone with a click.
            m_phase += 2 * M_PI * 440.0 / kSampleRate;
        }
        m_phase = std::fmod(m_phase, 2 * M_PI);
    } else if (m_audioOn && m_mic) {
        const qsizetype n = qMin<qsizetype>(m_micBuffer.size(), audio.size());
        memcpy(audio.data(), m_micBuffer.constData(), size_t(n));
        m_micBuffer.remove(0, n);
        // More than 25 ticks of waiting sound, one second, is thrown away, or the sound would stay
        // that far behind the picture.
        if (m_micBuffer.size() > audio.size() * kFps)
            m_micBuffer.clear();
    }

    // A picture is queued whole or not at all. Raw video has no picture marks, so a partial one
    // would shift all that follow.
    if (m_videoSocket && m_videoSocket->state() == QAbstractSocket::ConnectedState &&
        m_videoSocket->bytesToWrite() < kMaxPending) {
        const QImage rgb = frame.format() == QImage::Format_RGB888
                               ? frame
                               : frame.convertToFormat(QImage::Format_RGB888);
        // Rows go out one by one because QImage may pad them, while ffmpeg expects exactly 640 * 3
        // = 1920 bytes each.
        for (int y = 0; y < kHeight; ++y)
            m_videoSocket->write(reinterpret_cast<const char*>(rgb.constScanLine(y)), kWidth * 3);
    }
    if (m_audioSocket && m_audioSocket->state() == QAbstractSocket::ConnectedState &&
        m_audioSocket->bytesToWrite() < kMaxPending)
        m_audioSocket->write(audio);
}

} // namespace halvio::live
