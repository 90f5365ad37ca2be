#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

namespace halvio {

// The TV page's control bar: the "القنوات" pill, previous, next, the round play/pause button,
// full screen, reload and mute, spread over its width.
class LuxuryControlBar : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openDrawer, previous, next, playPause, fullscreen, reload, mute;
    };

    LuxuryControlBar(Actions actions, QWidget* parent = nullptr);
    void setState(bool playing, bool muted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* m_play = nullptr;
    QToolButton* m_mute = nullptr;
};

} // namespace halvio
