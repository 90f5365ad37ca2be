/*
 * Records the session's audio input to an MPEG-4 file with AAC sound through Qt's capture classes.
 * The constructor joins input and recorder in one session and forwards the recorder's state
 * changes to the owner's callback. record() sets format, quality and location before it starts,
 * and the queries read straight from the recorder.
 */
#include "platform/media_system/qt_recorder_engine.h"

#include <QAudioInput>
#include <QMediaCaptureSession>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>

namespace halvio::media {

QtRecorderEngine::QtRecorderEngine(Events events)
    : m_events(std::move(events))
    , m_session(new QMediaCaptureSession(this))
    , m_input(new QAudioInput(this))
    , m_recorder(new QMediaRecorder(this)) {
    m_session->setAudioInput(m_input);
    m_session->setRecorder(m_recorder);
    connect(m_recorder, &QMediaRecorder::recorderStateChanged, this, [this] {
        if (m_events.stateChanged)
            m_events.stateChanged();
    });
}

QtRecorderEngine::~QtRecorderEngine() {
    // The recorder is a child, destroyed in the QObject base destructor after m_events is gone, so
    // a state change at that point must not reach the lambda.
    disconnect(m_recorder, nullptr, this, nullptr);
}

QString QtRecorderEngine::record(const QString& path) {
    QMediaFormat format(QMediaFormat::MPEG4);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    m_recorder->setMediaFormat(format);
    m_recorder->setQuality(QMediaRecorder::HighQuality);
    m_recorder->setOutputLocation(QUrl::fromLocalFile(path));
    m_recorder->record();
    // Covers an error already set when record() returns. An empty result means success, so an
    // error without a text gets a fallback text.
    if (m_recorder->error() != QMediaRecorder::NoError) {
        const QString text = m_recorder->errorString();
        return text.isEmpty() ? QStringLiteral("recorder error") : text;
    }
    return {};
}

void QtRecorderEngine::stop() {
    m_recorder->stop();
}

bool QtRecorderEngine::isRecording() const {
    return m_recorder->recorderState() == QMediaRecorder::RecordingState;
}

bool QtRecorderEngine::isStopped() const {
    return m_recorder->recorderState() == QMediaRecorder::StoppedState;
}

QString QtRecorderEngine::writtenPath() const {
    const QUrl location = m_recorder->actualLocation();
    // An empty or non-local location gives an empty path.
    return location.isLocalFile() ? location.toLocalFile() : QString();
}

qint64 QtRecorderEngine::durationMs() const {
    return m_recorder->duration();
}

} // namespace halvio::media
