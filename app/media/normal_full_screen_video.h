#pragma once

#include "app/media/media_bar_builder.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace halvio {

class SmallVideoControls;

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The feed video full screen on black: the same playing video with its controls, a menu
// (download, share, TV view, dim light) and the post card's rows under it. It shares the inline
// player's controller and never owns it; it is left with the navigator's back action.
class NormalFullScreenVideo : public QWidget {
    Q_OBJECT
public:
    NormalFullScreenVideo(media::VideoPlayer* playerController, std::function<void()> onDownload,
                          std::function<void()> onShare, std::function<void()> onTv,
                          MediaBarBuilder actionBarBuilder = {},
                          MediaBarBuilder statsBarBuilder = {}, QWidget* parent = nullptr);

    bool isDark() const { return m_isDark; }
    void _toggleDark();
    // Runs a menu value: "download", "share", "tv", "dim".
    void choose(const QString& value);
    bool hasBars() const { return m_bottom != nullptr; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutOverlays();

    QPointer<media::VideoPlayer> m_controller;
    std::function<void()> m_onDownload;
    std::function<void()> m_onShare;
    std::function<void()> m_onTv;
    bool m_isDark = false;
    QWidget* m_dim;
    media::VideoView* m_view;
    SmallVideoControls* m_controls;
    QToolButton* m_menu;
    QToolButton* m_light;
    QWidget* m_bottom = nullptr;
};

} // namespace halvio
