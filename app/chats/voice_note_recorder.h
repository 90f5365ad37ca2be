#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <optional>

namespace halvio {

namespace media {
class AudioRecorder;
}

// The recording of one voice note for a conversation's composer (direct and group chats): a
// temporary .m4a file, a clock of whole seconds while it runs, and the file handed over on stop.
// A start that fails leaves no timer; a cancel, or the end of the owner, deletes the file.
class VoiceNoteRecorder : public QObject {
    Q_OBJECT
public:
    // The recorder is borrowed; null: nothing can be recorded.
    explicit VoiceNoteRecorder(media::AudioRecorder* recorder, QObject* parent = nullptr);
    ~VoiceNoteRecorder() override;

    bool isRecording() const { return m_recording; }
    int elapsedSeconds() const { return m_elapsed; }
    bool timerActive() const { return m_timer.isActive(); }
    // "m:ss" of the clock.
    QString elapsedText() const;

    bool hasMicrophone() const;
    // What the voice-note buttons say on a machine without a microphone.
    static QString noMicrophoneText();
    // False (silently) without a microphone, or when the recorder refuses to start.
    bool start();
    // Ends the recording and gives the file, which the caller sends and then hands to
    // discard(); nothing when there was no recording. Throws MediaError when nothing usable
    // was recorded (the file is deleted then).
    QCoro::Task<std::optional<QString>> stop();
    void cancel();
    // Deletes a file stop() gave.
    static void discard(const QString& path);

Q_SIGNALS:
    void changed();

private:
    media::AudioRecorder* m_recorder;
    bool m_recording = false;
    int m_elapsed = 0;
    QString m_path;
    QTimer m_timer;
};

} // namespace halvio
