#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class QToolButton;

namespace halvio {

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The floating player above every page: the video cut to cover a 200 × 112 box, play-pause,
// close and expand buttons, a tap that expands and a drag that moves it, held 8 px inside the
// window. It draws the player it is given and never one that is gone.
class MiniPlayerWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 112;
    static constexpr int kMargin = 8;

    MiniPlayerWidget(media::VideoPlayer* player, std::function<void()> onClose,
                     std::function<void()> onExpand, QPoint start, QWidget* parent = nullptr);

    media::VideoPlayer* player() const { return m_player; }
    QPoint position() const { return m_pos; }
    bool isPlaying() const { return m_playing; }
    bool isDragging() const { return m_dragging; }
    // Where the box goes in a window of `window` (its position held inside the margins; a
    // window too small for the box keeps it at the top-left margin).
    QRect placedIn(const QSize& window) const;
    // The drop position `at` held inside a window of `window`.
    static QPoint clampedDrop(QPoint at, const QSize& window);

    void _onCtrl();
    // The end of a drag: the box's corner dropped at `corner` (window coordinates).
    void dropAt(QPoint corner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QToolButton* button(const QString& icon, const QString& name, const QString& label);
    void layoutButtons();

    QPointer<media::VideoPlayer> m_player;
    std::function<void()> m_onClose;
    std::function<void()> m_onExpand;
    QPoint m_pos;
    bool m_playing = false;
    media::VideoView* m_view;
    QToolButton* m_playPause;
    QToolButton* m_close;
    QToolButton* m_expand;
    QPoint m_grab;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
};

} // namespace halvio
