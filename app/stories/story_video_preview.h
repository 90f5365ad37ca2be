#pragma once

#include <QCoroTask>
#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;
class QToolButton;

namespace halvio {

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The picked video of the add-story sheet played in place: its still until the player is
// ready, the play mark over it and the mute toggle in its corner.
class StoryVideoPreview : public QWidget {
    Q_OBJECT
public:
    explicit StoryVideoPreview(QWidget* parent = nullptr);

    // Null before a video is prepared and after release.
    media::VideoPlayer* player() const { return m_player; }
    bool isMuted() const { return m_muted; }

    // Makes the still of the local video and then its player; a video picked meanwhile wins.
    QCoro::Task<> prepare(QString path);
    // Frees the player and forgets the still and the mute choice.
    void release();
    void refresh();

Q_SIGNALS:
    // The still, the player's state or the mute choice changed.
    void changed();

private:
    QString m_source;
    QImage m_still;
    bool m_muted = false;
    media::VideoPlayer* m_player = nullptr;
    QLabel* m_stillLabel = nullptr;
    media::VideoView* m_view = nullptr;
    QToolButton* m_playMark = nullptr;
    QToolButton* m_muteToggle = nullptr;
};

} // namespace halvio
