#pragma once

#include <QFrame>

#include <functional>

namespace halvio {

// The last page of the reels card: a play mark and "عرض المزيد", opening the videos tab.
class ViewMoreCard : public QFrame {
    Q_OBJECT
public:
    ViewMoreCard(int width, int height, std::function<void(QWidget* from)> openVideosSection,
                 QWidget* parent = nullptr);

    void _openVideosSection();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void(QWidget*)> m_open;
};

} // namespace halvio
