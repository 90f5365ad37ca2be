#pragma once

#include "platform/media/waveform.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QLabel;
class QSlider;
class QToolButton;
class QVariantAnimation;

namespace halvio {

namespace media {
class AudioPlayer;
}

// The inline player of audio and voice posts: play / pause, replay, a seek slider, the speed
// and the time, over a row of 20 bars drawn from the file's real waveform (animated stand-ins
// while none is known). Voice posts are indigo with a red microphone mark.
class FeedAudioPlayer : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBarCount = 20;

    FeedAudioPlayer(const QString& mediaUrl, bool isVoice, QWidget* parent = nullptr);
    ~FeedAudioPlayer() override;

    bool isPlaying() const { return m_isPlaying; }
    qint64 position() const { return _position; }
    qint64 duration() const { return _duration; }
    double speed() const { return _speed; }
    QString speedLabel() const;
    QString timeText() const;
    std::optional<QList<double>> barSamples() const { return m_barSamples; }
    // Bar heights in pixels as drawn now.
    QList<double> barHeights() const;
    bool waveformDone() const { return m_waveformDone; }
    media::AudioPlayer* player() const { return m_player; }

    QCoro::Task<> _toggle();
    QCoro::Task<> _replay();
    QCoro::Task<> _changeSpeed();

    static QString _format(qint64 ms);
    static QList<double> computeBarSamples(const media::Waveform& waveform, int bars = kBarCount);
    static QString speedText(double speed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> _prepareWaveform();
    void refresh();

    QString m_mediaUrl;
    bool m_isVoice;
    media::AudioPlayer* m_player;
    bool m_isPlaying = false;
    qint64 _position = 0;
    qint64 _duration = 0;
    double _speed = 1.0;
    QVariantAnimation* m_vizController;
    std::optional<media::Waveform> m_waveform;
    std::optional<QList<double>> m_barSamples;
    bool m_waveformRequested = false;
    bool m_waveformDone = false;

    QToolButton* m_play;
    QToolButton* m_replay;
    QSlider* m_slider;
    QWidget* m_bars;
    QLabel* m_time;
    QToolButton* m_speed;
};

} // namespace halvio
