#include "platform/media/device_audio_recorder.h"

#include "platform/media/media_error.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QCoro/QCoroSignal>
#include <QFile>
#include <QFileInfo>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QPointer>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace halvio::media {

DeviceAudioRecorder::DeviceAudioRecorder(QObject* parent)
    : AudioRecorder(parent) {}

DeviceAudioRecorder::~DeviceAudioRecorder() {
    if (isRecording())
        cancel();
}

bool DeviceAudioRecorder::hasDevice() const {
    return !QMediaDevices::audioInputs().isEmpty();
}

void DeviceAudioRecorder::start(const QString& path) {
    if (!hasDevice())
        throw MediaError(MediaError::Kind::NoDevice, MediaError::noMicrophoneMessage());
    if (isRecording())
        throw MediaError(MediaError::Kind::Busy, u"التسجيل جارٍ بالفعل"_s);
    if (!m_session) {
        m_session = new QMediaCaptureSession(this);
        m_input = new QAudioInput(this);
        m_recorder = new QMediaRecorder(this);
        m_session->setAudioInput(m_input);
        m_session->setRecorder(m_recorder);
    }
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder->setMediaFormat(format);
    m_recorder->setQuality(QMediaRecorder::HighQuality);
    m_path = path;
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder->record();
    if (m_recorder->error() != QMediaRecorder::NoError)
        throw MediaError(MediaError::Kind::Failed, u"تعذر بدء التسجيل"_s,
                         m_recorder->errorString());
}

QCoro::Task<QString> DeviceAudioRecorder::stop() {
    if (!m_recorder || m_recorder->recorderState() == QMediaRecorder::StoppedState)
        throw MediaError(MediaError::Kind::Failed, u"لا يوجد تسجيل جارٍ"_s);
    QPointer self{this};
    QMediaRecorder* recorder = m_recorder;
    m_recorder->stop();
    if (recorder->recorderState() != QMediaRecorder::StoppedState)
        co_await qCoro(recorder, &QMediaRecorder::recorderStateChanged, 5s);
    if (!self)
        throw MediaError(MediaError::Kind::Failed, u"توقف التسجيل"_s);
    const QString path = recorder->actualLocation().isLocalFile()
                             ? recorder->actualLocation().toLocalFile()
                             : m_path;
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw MediaError(MediaError::Kind::Failed, u"لم يُسجَّل أي صوت"_s);
    co_return path;
}

void DeviceAudioRecorder::cancel() {
    if (!m_recorder)
        return;
    m_recorder->stop();
    const QString path = m_recorder->actualLocation().isLocalFile()
                             ? m_recorder->actualLocation().toLocalFile()
                             : m_path;
    if (!path.isEmpty())
        QFile::remove(path);
}

bool DeviceAudioRecorder::isRecording() const {
    return m_recorder && m_recorder->recorderState() == QMediaRecorder::RecordingState;
}

qint64 DeviceAudioRecorder::durationMs() const {
    return m_recorder ? m_recorder->duration() : 0;
}

} // namespace halvio::media
