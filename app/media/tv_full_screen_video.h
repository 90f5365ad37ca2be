#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;

namespace halvio {

namespace media {
class VideoPlayer;
class VideoView;
} // namespace media

// The TV view: the bare video covering the page, a close button and a dim-light toggle. Taller
// than wide (a portrait window) closes it. It shares the inline player's controller.
class TVFullScreenVideo : public QWidget {
    Q_OBJECT
public:
    TVFullScreenVideo(media::VideoPlayer* videoController, std::function<void()> onExit,
                      QWidget* parent = nullptr);

    bool isDim() const { return m_isDim; }
    void toggleDim();
    // Once only: pops this page and calls onExit.
    void _exit();
    bool exiting() const { return m_isExiting; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutOverlays();

    std::function<void()> m_onExit;
    bool m_isExiting = false;
    bool m_isDim = false;
    media::VideoView* m_view;
    QToolButton* m_close;
    QToolButton* m_light;
    QWidget* m_dim;
};

} // namespace halvio
