#pragma once

#include <QWidget>

#include <functional>

namespace halvio {

// A widget that runs `tap` on a left click inside it (a counts line, a photo tile).
class CommunityTapArea : public QWidget {
public:
    CommunityTapArea(std::function<void()> tap, QWidget* parent);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::function<void()> m_tap;
};

} // namespace halvio
