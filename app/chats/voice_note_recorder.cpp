/*
 * Runs one voice recording at a time into a temporary file, with a one-second timer counting its
 * length. start() sets the recording flag only once the recorder runs; stop() and cancel() clear
 * it before they touch the recorder, so a repeated call returns at once.
 */
#include "app/chats/voice_note_recorder.h"

#include "app/chats/chats_logging.h"
#include "app/chats/message_bubble_rules.h"
#include "platform/media/audio_recorder.h"
#include "platform/media/media_error.h"
#include "platform/media/temp_files.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace halvio {

VoiceNoteRecorder::VoiceNoteRecorder(media::AudioRecorder* recorder, QObject* parent)
    : QObject(parent)
    , m_recorder(recorder) {
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        ++m_elapsed;
        Q_EMIT changed();
    });
}

VoiceNoteRecorder::~VoiceNoteRecorder() {
    // A recording still running when the screen closes is discarded with its file.
    if (m_recording)
        cancel();
}

QString VoiceNoteRecorder::elapsedText() const {
    return MessageBubbleRules::formatDuration(m_elapsed);
}

bool VoiceNoteRecorder::hasMicrophone() const {
    return m_recorder && m_recorder->hasDevice();
}

QString VoiceNoteRecorder::noMicrophoneText() {
    return u"لا يوجد ميكروفون متصل بهذا الجهاز"_s;
}

bool VoiceNoteRecorder::start() {
    if (m_recording || !m_recorder || !m_recorder->hasDevice())
        return false;
    // The file is created before the recorder starts, so a failed start has to remove it again.
    const QString path = media::TempFiles::instance().create(u"voice_"_s, u".m4a"_s);
    try {
        m_recorder->start(path);
    } catch (const std::exception& e) {
        qCDebug(lcChats) << "recorder did not start:" << e.what();
        media::TempFiles::instance().remove(path);
        return false;
    }
    m_path = path;
    m_recording = true;
    m_elapsed = 0;
    m_timer.start();
    Q_EMIT changed();
    return true;
}

QCoro::Task<std::optional<QString>> VoiceNoteRecorder::stop() {
    if (!m_recording)
        co_return std::nullopt;
    m_timer.stop();
    m_recording = false;
    // The path moves to a local before the wait: a start() during the suspension sets m_path for
    // its own recording.
    const QString started = m_path;
    m_path.clear();
    Q_EMIT changed();
    QString file;
    try {
        file = co_await m_recorder->stop();
    } catch (...) {
        discard(started);
        throw;
    }
    if (file.isEmpty() || !QFile::exists(file)) {
        discard(started);
        co_return std::nullopt;
    }
    // The recorder may answer with another file than the one asked for; the unused one is then
    // deleted.
    if (file != started)
        discard(started);
    co_return file;
}

void VoiceNoteRecorder::cancel() {
    if (!m_recording)
        return;
    m_timer.stop();
    m_recording = false;
    // stop() leaves the count standing until the next start, while a cancel clears it at once.
    m_elapsed = 0;
    if (m_recorder)
        m_recorder->cancel();
    discard(m_path);
    m_path.clear();
    Q_EMIT changed();
}

void VoiceNoteRecorder::discard(const QString& path) {
    if (path.isEmpty())
        return;
    media::TempFiles& temp = media::TempFiles::instance();
    // A path that TempFiles does not hold is deleted from disk directly.
    if (temp.holds(path))
        temp.remove(path);
    else
        QFile::remove(path);
}

} // namespace halvio
