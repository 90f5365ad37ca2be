#pragma once

#include <QWidget>

namespace halvio {

// The placeholder row of a loading list, the size of a notification row: a card holding a
// shimmering circle and two bars. Other screens use it as their loading row too.
class NotificationSkeleton : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSkeleton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_shimmer;
};

} // namespace halvio
