#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace halvio {

// A filled circle around a picture (the floating avatar, the member circles); a tap runs `tap`.
class CommunityRing : public QWidget {
public:
    CommunityRing(int diameter, QColor colour, QWidget* parent, std::function<void()> tap = {});
    void setColour(QColor c);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QColor m_colour;
    std::function<void()> m_tap;
};

} // namespace halvio
