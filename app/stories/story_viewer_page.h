#pragma once

#include "app/stories/story.h"

#include <QCoroTask>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace halvio {

class GlowingAvatar;
class StoriesStream;
class StoryVideoPlayer;
struct StoriesContext;

// One author's active stories, full screen, newest first: each runs for its time under a row of
// progress bars; a tap pauses or resumes, a double tap moves on, a long press opens the options.
// The viewer never goes back and closes after the last story, at once when the author has none
// the reader may see, and from its close button in every state.
class StoryViewerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStoryDuration = 180;

    StoryViewerPage(StoriesContext& context, QString userId, QWidget* parent = nullptr);
    ~StoryViewerPage() override;

    // Pushes the viewer of `userId`'s stories over `from`.
    static void open(QWidget* from, StoriesContext& context, const QString& userId);

    const QList<Story>& stories() const { return _stories; }
    int currentIndex() const { return _currentIndex; }
    bool isLiked() const { return _isLiked; }
    int viewsCount() const { return _viewsCount; }
    int likesCount() const { return _likesCount; }
    bool isRunning() const;
    qreal progress() const;
    int storyDuration() const { return m_durationSeconds; }
    StoryVideoPlayer* videoPlayer() const { return m_video; }
    bool isOwner() const;

    void _next();
    void _pauseStoryTimer();
    void _resumeStoryTimer();
    void _startStoryTimer();
    int _getStoryDuration() const { return kStoryDuration; }
    QCoro::Task<> _toggleLike();
    QCoro::Task<> _showStoryOptions();
    QCoro::Task<> _replyStory();
    QCoro::Task<> _deleteStory(bool fromHeader);
    QCoro::Task<> _showViewers(bool likers);
    QCoro::Task<> _openLink();

Q_SIGNALS:
    void storyShown(int index);
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> load(QList<Story> stories);
    QCoro::Task<> _updateLikedState();
    QCoro::Task<> _refreshStats();
    void showCurrent();
    void closeViewer();
    void place();
    void refreshCounters();
    void paintText(QPainter& p, const Story& s);
    void paintImage(QPainter& p, const Story& s);
    void singleTap();
    const Story* current() const;

    StoriesContext& m_context;
    QString m_userId;
    QList<Story> _stories;
    int _currentIndex = 0;
    bool _isLiked = false;
    int _viewsCount = 0;
    int _likesCount = 0;
    int m_durationSeconds = kStoryDuration;
    bool m_loaded = false;
    bool m_closing = false;
    bool m_longPressed = false;
    QVariantAnimation* _progressController;
    QTimer m_startDelay;
    QTimer m_tapDelay;
    QTimer m_longPress;
    QPointer<StoriesStream> m_stream;
    QImage m_picture;
    QString m_pictureFor;
    GlowingAvatar* m_avatar;
    QToolButton* m_close;
    QToolButton* m_delete;
    QLabel* m_views;
    QLabel* m_likes;
    QToolButton* m_like;
    QToolButton* m_reply;
    QPushButton* m_link;
    QLabel* m_loading;
    StoryVideoPlayer* m_video = nullptr;
};

} // namespace halvio
