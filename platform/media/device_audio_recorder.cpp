/*
 * Records through a RecorderEngine that is created on the first start() and reused afterwards. The
 * engine's state callback is turned into a Qt signal, which lets stop() wait for the file to be
 * finished. stop() and cancel() work out the path in the same way, one to return the file and the
 * other to delete it.
 */
#include "platform/media/device_audio_recorder.h"

#include "platform/media/media_error.h"
#include "platform/media/media_system.h"

#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace halvio::media {

DeviceAudioRecorder::DeviceAudioRecorder(QObject* parent)
    : AudioRecorder(parent) {}

// A recording still running when the object goes is dropped together with its file.
DeviceAudioRecorder::~DeviceAudioRecorder() {
    if (isRecording())
        cancel();
}

bool DeviceAudioRecorder::hasDevice() const {
    return MediaSystem::instance().hasAudioInput();
}

void DeviceAudioRecorder::start(const QString& path) {
    if (!hasDevice())
        throw MediaError(MediaError::Kind::NoDevice, MediaError::noMicrophoneMessage());
    if (isRecording())
        throw MediaError(MediaError::Kind::Busy, u"التسجيل جارٍ بالفعل"_s);
    if (!m_recorder) {
        RecorderEngine::Events events;
        events.stateChanged = [this] { Q_EMIT recorderStateChanged(); };
        m_recorder = MediaSystem::instance().createRecorder(std::move(events));
    }
    m_path = path;
    // The engine reports failure as a text; an empty one means that recording has begun.
    const QString error = m_recorder->record(path);
    if (!error.isEmpty())
        throw MediaError(MediaError::Kind::Failed, u"تعذر بدء التسجيل"_s, error);
}

QCoro::Task<QString> DeviceAudioRecorder::stop() {
    if (!m_recorder || m_recorder->isStopped())
        throw MediaError(MediaError::Kind::Failed, u"لا يوجد تسجيل جارٍ"_s);
    QPointer self{this};
    m_recorder->stop();
    // The wait is skipped when the engine stopped at once, since its signal has then already
    // passed. After 5 seconds the code goes on anyway, and the file check below decides.
    if (!m_recorder->isStopped())
        co_await qCoro(this, &DeviceAudioRecorder::recorderStateChanged, 5s);
    if (!self)
        throw MediaError(MediaError::Kind::Failed, u"توقف التسجيل"_s);
    const QString written = m_recorder->writtenPath();
    // The path the engine reports wins over the requested one, which serves only when none is
    // reported.
    const QString path = written.isEmpty() ? m_path : written;
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw MediaError(MediaError::Kind::Failed, u"لم يُسجَّل أي صوت"_s);
    co_return path;
}

// Also works when nothing is running: it then removes the file of the last recording, if there is
// one.
void DeviceAudioRecorder::cancel() {
    if (!m_recorder)
        return;
    m_recorder->stop();
    const QString written = m_recorder->writtenPath();
    const QString path = written.isEmpty() ? m_path : written;
    if (!path.isEmpty())
        QFile::remove(path);
}

bool DeviceAudioRecorder::isRecording() const {
    return m_recorder && m_recorder->isRecording();
}

qint64 DeviceAudioRecorder::durationMs() const {
    return m_recorder ? m_recorder->durationMs() : 0;
}

} // namespace halvio::media
