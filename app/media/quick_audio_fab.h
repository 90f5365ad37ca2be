#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>

class QTimer;

namespace halvio {

class MediaApi;
class PostCreateApi;
class RecordingBubble;

namespace media {
class AudioRecorder;
}

// A small green button that records from the microphone and, once stopped, publishes the
// recording as an audio post with no text. While it records, a bubble above the window's bottom
// shows the elapsed time and a stop button.
class QuickAudioFab : public QToolButton {
    Q_OBJECT
public:
    struct Options {
        // Null: the machine's microphone.
        media::AudioRecorder* recorder = nullptr;
    };

    QuickAudioFab(MediaApi& media, PostCreateApi& posts, QWidget* parent = nullptr);
    QuickAudioFab(MediaApi& media, PostCreateApi& posts, Options options,
                  QWidget* parent = nullptr);
    ~QuickAudioFab() override;

    bool isRecording() const { return m_isRecording; }
    int elapsedSeconds() const { return m_seconds; }
    // Shown while recording, else null.
    RecordingBubble* bubble() const { return m_bubble; }

    QCoro::Task<> _startRecording();
    QCoro::Task<> _stopRecording();

    // "audio/" + user + "/" + ms + "_" + the recorded file's own name, spaces made "_".
    static QString storagePath(const QString& userId, qint64 ms, const QString& filePath);

Q_SIGNALS:
    // The post went out with this address.
    void posted(const QString& mediaUrl);

private:
    void tick();
    void _showOverlay();
    void _removeOverlay();
    void updateIcon();

    MediaApi& m_media;
    PostCreateApi& m_posts;
    std::unique_ptr<media::AudioRecorder> m_ownRecorder;
    media::AudioRecorder* m_recorder;
    bool m_isRecording = false;
    bool m_stopping = false;
    int m_seconds = 0;
    QTimer* m_timer;
    QPointer<RecordingBubble> m_bubble;
};

} // namespace halvio
