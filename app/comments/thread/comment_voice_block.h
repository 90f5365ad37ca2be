#pragma once

#include "app/comments/comment.h"

#include "platform/media/media_playback.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace halvio {

struct CommentThreadContext;

// The voice block of a comment: play / pause, 15 bars that fill with the progress, the time,
// the listen count and a download button. The player is made at the first play, is this
// block's own (other comments keep playing) and goes with it. Every start of playback asks
// the backend to count a listen; the count shown rises only when it did.
class CommentVoiceBlock : public QWidget {
    Q_OBJECT

public:
    CommentVoiceBlock(Comment comment, CommentThreadContext& context, QWidget* parent = nullptr);
    ~CommentVoiceBlock() override;

    bool isPlaying() const { return m_isPlaying; }
    qint64 position() const { return m_position; }
    qint64 total() const { return m_total; }
    media::MediaPlayback* player() const { return m_player; }
    int listenCountShown() const;
    QString timeText() const;

    void _playVoiceMessage();
    void _downloadVoiceMessage();

Q_SIGNALS:
    // A listen record finished; `counted` when the backend took it.
    void listenRecorded(bool counted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> recordListen();
    void onPosition(qint64 ms);
    void onDuration(qint64 ms);
    void onFinished();
    void onError(const QString& message);
    void refresh();

    Comment m_comment;
    CommentThreadContext& m_context;
    QPointer<media::MediaPlayback> m_player;
    bool m_isPlaying = false;
    qint64 m_position = 0;
    qint64 m_total = 0;
    QHash<QString, int> m_localListenCounts;

    QToolButton* m_play = nullptr;
    QWidget* m_bars = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_listens = nullptr;
    QLabel* m_equaliser = nullptr;
};

} // namespace halvio
