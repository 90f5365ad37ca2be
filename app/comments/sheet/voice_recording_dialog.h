#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace halvio {

namespace media {
class AudioRecorder;
}

// The content of the voice comment dialog: records from the microphone into the temporary
// folder as soon as it is shown, at most 60 seconds. The stop button (or the limit) reports
// the file and its length; closing it any other way ends the recording and deletes the file.
class VoiceRecordingDialog : public QWidget {
    Q_OBJECT
public:
    // Takes `recorder` over. `tickMs` is the clock's second (tests run it faster).
    explicit VoiceRecordingDialog(media::AudioRecorder* recorder, QWidget* parent = nullptr,
                                  int tickMs = 1000);
    ~VoiceRecordingDialog() override;

    bool isRecording() const { return _isRecording; }
    int seconds() const { return _seconds; }

    // Opens the dialog over `context`; `onRecordingComplete` runs with the path and whole
    // seconds of a finished recording, never for one cut off.
    static void open(QWidget* context, media::AudioRecorder* recorder,
                     std::function<void(QString, int)> onRecordingComplete, int tickMs = 1000);

Q_SIGNALS:
    void recordingComplete(const QString& path, int seconds);

private:
    void _startRecording();
    QCoro::Task<> _stopRecording();
    void close();
    void tick();

    media::AudioRecorder* m_recorder;
    bool _isRecording = false;
    bool m_stopping = false;
    bool m_reported = false;
    int _seconds = 0;
    QString m_path;
    QTimer* _timer;
    QVariantAnimation* _pulseController;
    QWidget* m_mic;
    QLabel* m_status;
    QLabel* m_clock;
    QToolButton* m_stop;
};

} // namespace halvio
