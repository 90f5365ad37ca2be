#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTimer;
class QToolButton;
class QVariantAnimation;

namespace halvio {

class IconLabel;
namespace media {
class AudioRecorder;
}

// The card's recording dialog for a voice comment: it starts recording as it opens, counts the
// seconds, stops by itself at 60, and hands the finished file on after it has closed. Without a
// microphone, or when the recorder fails, it closes with nothing.
class QuickVoiceRecordingDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxSeconds = 60;

    QuickVoiceRecordingDialog(std::unique_ptr<media::AudioRecorder> recorder,
                              std::function<void(QString path, int seconds)> onRecorded,
                              QWidget* parent = nullptr);
    ~QuickVoiceRecordingDialog() override;

    // Shows the dialog (tapping outside does not close it) over the window of `context`.
    static QuickVoiceRecordingDialog* open(QWidget* context,
                                           std::unique_ptr<media::AudioRecorder> recorder,
                                           std::function<void(QString, int)> onRecorded);

    bool isRecording() const { return _isRecording; }
    int seconds() const { return _seconds; }
    QString timeText() const;

    void _startRecording();
    QCoro::Task<> _stopRecording();

private:
    void tick();
    void refresh();

    std::unique_ptr<media::AudioRecorder> _recorder;
    std::function<void(QString, int)> m_onRecorded;
    bool _isRecording = false;
    bool m_stopping = false;
    int _seconds = 0;
    QTimer* _timer = nullptr;
    QVariantAnimation* _pulseController = nullptr;
    IconLabel* m_mic = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_time = nullptr;
    QToolButton* m_stop = nullptr;
};

} // namespace halvio
